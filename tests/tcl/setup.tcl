# Shared by the .test files: loads the package, names the fixture folder and
# offers a child interpreter process for output written by C code.
package require tcltest 2
namespace import -force ::tcltest::*
lappend auto_path $env(TESSARY_LIB)
package require Tessary 2.0
set BIN $env(FIXTURES_BIN)

# Runs script in a fresh tclsh; answers everything it wrote on its standard
# output (and error). Extra args become the script's.
proc child_run {script args} {
    set file [makeFile $script child.tcl]
    set out [exec [info nameofexecutable] $file {*}$args 2>@1]
    removeFile child.tcl
    return $out
}

# The same with the package loaded and BIN set.
proc child_output {script args} {
    set preamble "lappend auto_path [list $::env(TESSARY_LIB)]\n"
    append preamble "package require Tessary 2.0\nset BIN [list $::BIN]\n"
    child_run $preamble$script {*}$args
}

# Loads only the print_arg entry point, by the prefix given.
proc print_arg_child {prefix script args} {
    set lib [file join $::env(TESSARY_LIB) libbrindle.so]
    child_run "load [list $lib] $prefix\n$script" {*}$args
}

# A stand-in for Tk's dialog: records its arguments, answers ::dialog_answer
# (a button index) after running ::dialog_action.
set dialogs {}
set dialog_answer 0
set dialog_action {}
proc tk_dialog {args} {
    lappend ::dialogs $args
    uplevel #0 $::dialog_action
    return $::dialog_answer
}
proc reset_dialogs {{answer 0} {action {}}} {
    set ::dialogs {}
    set ::dialog_answer $answer
    set ::dialog_action $action
}
