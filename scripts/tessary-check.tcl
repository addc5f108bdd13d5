#!/usr/bin/env tclsh
# tessary-check: searches the input sequences of an ec program for one that
# breaks a property, shrinks it, and writes it as a scenario that
# tessary-run -properties replays (manual page: tessary-check(1)).
#
#   tessary-check ?options? PROGRAM.ec ?options?
#       ?-node NAME? ?-dialect ec|kind2? ?-property NAME ...? ?-depth N? ?-time S? ?-runs N?
#       ?-seed S? ?-range NAME=LO..HI ...? ?-overflow note|reject?
#       ?-cex DIR? ?-trace DIR? ?-json FILE?
#
# PROGRAM is an ec file or a kind2 one (.lus), as tessary-run takes them.
# One line per property on the standard output. Exit status: 1 when a
# property is falsified, nil or divides by zero; 0 otherwise (the tool never
# says valid); 2 for a usage or load error (the message on the standard
# error). The search itself runs inside the package (the object's check
# operation); this script reads the options and writes the files.

# The package, beside this script in the build tree or installed.
set bin [file dirname [file normalize [info script]]]
foreach dir [list [file join $bin .. lib] [file join $bin .. lib tcltk tessary2.0]] {
    if {[file exists [file join $dir pkgIndex.tcl]]} {
        set auto_path [linsert $auto_path 0 [file normalize $dir]]
        break
    }
}
unset bin dir
package require Tessary 2.0
package require Tessary::properties 2.0

namespace eval check {
    variable usage "usage: tessary-check ?-node NAME? ?-dialect ec|kind2? ?-property NAME? ?-depth N? ?-time S?\
?-runs N? ?-seed S? ?-range NAME=LO..HI? ?-overflow note|reject? ?-cex DIR? ?-trace DIR?\
?-json FILE? PROGRAM.ec"
    # Options that take a value, and those that may be given more than once.
    variable valued {-node -dialect -property -depth -time -runs -seed -range -overflow -cex -trace -json}
    variable repeated {-property -range}
    variable opt [dict create -depth 50 -seed 1 -overflow note -cex . -property {} -range {}]
    variable obj ::check::program
    namespace eval port {}
}

proc check::usage_error {message} {
    variable usage
    puts stderr "tessary-check: $message"
    puts stderr $usage
    exit 2
}

proc check::load_error {message} {
    puts stderr "tessary-check: $message"
    exit 2
}

# The message of an object error: its second line, without "=> ".
proc check::said {message} {
    set lines [split $message \n]
    if {[llength $lines] == 2 && [string match "=> *" [lindex $lines 1]]} {
        return [string range [lindex $lines 1] 3 end]
    }
    return $message
}

proc check::given {name} {
    variable opt
    dict exists $opt $name
}

proc check::parse {argv} {
    variable opt
    variable valued
    variable repeated
    variable usage
    set program {}
    for {set k 0} {$k < [llength $argv]} {incr k} {
        set word [lindex $argv $k]
        if {$word in {-help --help}} { puts $usage; exit 0 }
        if {$word in $valued} {
            if {$k + 1 >= [llength $argv]} { usage_error "$word needs a value" }
            set value [lindex $argv [incr k]]
            if {$word in $repeated} { dict lappend opt $word $value } else { dict set opt $word $value }
        } elseif {[string match -* $word] && $word ne "-"} {
            usage_error "unknown option '$word'"
        } elseif {$program ne ""} {
            usage_error "unexpected argument '$word'"
        } else {
            set program $word
        }
    }
    if {$program eq ""} { usage_error "no program given" }
    dict set opt program $program
    foreach {name min} {-depth 1 -runs 0} {
        if {[given $name] && (![string is entier -strict [dict get $opt $name]]
                              || [dict get $opt $name] < $min)} {
            usage_error "$name needs a whole number not below $min, not '[dict get $opt $name]'"
        }
    }
    if {![string is wide -strict [dict get $opt -seed]]} {
        usage_error "-seed needs an integer, not '[dict get $opt -seed]'"
    }
    if {[given -time] && (![string is double -strict [dict get $opt -time]]
                          || !([dict get $opt -time] > 0))} {
        usage_error "-time needs a number of seconds above 0, not '[dict get $opt -time]'"
    }
    if {[dict get $opt -overflow] ni {note reject}} {
        usage_error "-overflow takes note or reject, not '[dict get $opt -overflow]'"
    }
    # A run budget alone is repeatable: no time budget unless one is given.
    if {![given -time]} { dict set opt -time [expr {[given -runs] ? 0 : 10}] }
}

# --- The program and its properties ------------------------------------------------

# Loads the program with its properties observed; returns {name line ...}
# of the properties to check.
proc check::load_program {} {
    variable opt
    variable obj
    set file [dict get $opt program]
    if {![file readable $file] || [file isdirectory $file]} { load_error "can't read '$file'" }
    set path [file normalize $file]
    # kind2's language always goes through trellic -inline, ec when a node
    # is named or the file has several nodes or properties (node "-": the
    # one trellic chooses); trellic writes each property as a bool flow.
    package require Tessary::inline 2.0
    set dialect [expr {[given -dialect] ? [dict get $opt -dialect]
                       : [tessary::inline::dialect_of $file]}]
    if {[given -node] || $dialect eq "kind2" || [tessary::inline::wanted $path]} {
        set node [expr {[given -node] ? [dict get $opt -node] : "-"}]
        if {[catch {tessary::inline::expand $file $node $dialect} said]} {
            load_error "can't expand node $node of '$file': $said"
        }
        set path $said
        dict set opt expanded 1
    }
    # Line numbers of the pragmas are those of the file given.
    set all [dict merge [tessary::properties::lines $path] \
                 [tessary::properties::lines [file normalize $file]]]
    set chosen [dict get $opt -property]
    if {![llength $chosen]} { set chosen [dict keys $all] }
    if {![llength $chosen]} {
        if {[given expanded]} { file delete -force $path }
        load_error "'$file' has no property"
    }
    set props {}
    foreach name $chosen {
        if {![dict exists $all $name]} {
            if {[given expanded]} { file delete -force $path }
            load_error "'$file' has no property '$name'"
        }
        dict set props $name [dict get $all $name]
    }
    dict set opt loaded $path
    set failed [catch {ecload $obj $path -quiet -observe [dict keys $props]} message options]
    if {$failed} {
        if {[given expanded]} { file delete -force $path }
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] eq {TESSARY LOAD}} { set message [lindex $code 2] }
        load_error "can't load '$file': [string trimright $message \n]"
    }
    return $props
}

# --- Files -------------------------------------------------------------------------------

proc check::make_dir {dir} {
    if {[catch {file mkdir $dir} message]} { load_error "can't make the folder '$dir': $message" }
}

proc check::base_name {} {
    variable opt
    file rootname [file tail [dict get $opt program]]
}

# The counterexample as a scenario: "#step" and the inputs, one row per step.
proc check::write_cex {path inputs rows} {
    if {[catch {open $path w} f]} { load_error "can't write '$path': $f" }
    puts $f [join [list #step {*}$inputs] ,]
    set k 0
    foreach row $rows { puts $f [join [list [incr k] {*}$row] ,] }
    close $f
}

# The trace of a counterexample with every local, as CSV and VCD: the
# scenario replayed on a second object of the program.
proc check::write_trace {dir name inputs rows} {
    variable opt
    set o ::check::traced
    if {[catch {ecload $o [dict get $opt loaded] -observe all} message]} { load_error [said $message] }
    $o connect ::check::port::
    $o on_error continue
    set csv [file join $dir ${name}_trace.csv]
    set vcd [file join $dir $name.vcd]
    if {[catch {$o trace start $csv -format csv -locals} message]} { load_error [said $message] }
    foreach row $rows {
        foreach input $inputs value $row { set ::check::port::$input $value }
        catch {$o step}
    }
    $o trace stop
    if {[catch {$o trace convert $csv $vcd} message]} { load_error [said $message] }
    rename $o {}
}

proc check::json_string {text} {
    set map [list \\ \\\\ \" \\\" \n \\n \r \\r \t \\t]
    return "\"[string map $map $text]\""
}

proc check::json_number {value} {
    expr {$value eq "" || $value == 0 ? "null" : $value}
}

proc check::write_json {path records} {
    variable opt
    set items {}
    foreach r $records {
        set fields {}
        foreach {key kind} {name s line n verdict s step n overflow_step n runs i depth i
                            seconds f cex s} {
            set v [dict get $r $key]
            switch -- $kind {
                s { set text [expr {$v eq "" ? "null" : [json_string $v]}] }
                n { set text [expr {[string is entier -strict $v] ? [json_number $v] : "null"}] }
                i { set text $v }
                f { set text [format %.6f $v] }
            }
            lappend fields "[json_string $key]: $text"
        }
        lappend items "    {[join $fields {, }]}"
    }
    set text "\{\"program\": [json_string [dict get $opt program]],\
\"seed\": [dict get $opt -seed],\n  \"properties\": \[\n[join $items ,\n]\n  \]\}"
    if {[catch {open $path w} f]} { load_error "can't write '$path': $f" }
    puts $f $text
    close $f
}

# --- Main ------------------------------------------------------------------------------

proc check::main {argv} {
    variable opt
    variable obj
    parse $argv
    set props [load_program]
    set args [list -property [dict keys $props] -depth [dict get $opt -depth] \
                  -seed [dict get $opt -seed] -time [dict get $opt -time] \
                  -overflow [dict get $opt -overflow] -range [dict get $opt -range]]
    if {[given -runs]} { lappend args -runs [dict get $opt -runs] }
    if {[catch {$obj check {*}$args} result]} { usage_error [said $result] }
    set inputs [dict get $result inputs]
    set depth [dict get $result depth]
    set bad 0
    set records {}
    foreach p [dict get $result properties] {
        set name [dict get $p name]
        set line [dict get $props $name]
        set verdict [dict get $p verdict]
        set step [dict get $p step]
        set cex ""
        if {$verdict ne "none"} {
            incr bad
            make_dir [dict get $opt -cex]
            set cex [file join [dict get $opt -cex] [base_name]_$name.csv]
            write_cex $cex $inputs [dict get $p cex]
            if {[given -trace]} {
                make_dir [dict get $opt -trace]
                write_trace [dict get $opt -trace] [base_name]_$name $inputs [dict get $p cex]
            }
        }
        set head "property $name (line $line):"
        switch -- $verdict {
            falsified {
                set text "$head falsified at step $step ($cex)"
                if {[dict get $p overflow_step]} {
                    append text ", after an int overflow at step [dict get $p overflow_step]"
                }
            }
            none {
                set text "$head no counterexample in [dict get $p runs] runs of up to $depth steps\
                    ([format %.1f [dict get $p seconds]] s)"
            }
            default { set text "$head $verdict at step $step" }
        }
        puts $text
        lappend records [dict create name $name line $line verdict $verdict step $step \
                             overflow_step [dict get $p overflow_step] runs [dict get $p runs] \
                             depth $depth seconds [dict get $p seconds] cex $cex]
    }
    if {[given -json]} { write_json [dict get $opt -json] $records }
    if {[given expanded]} { file delete -force [dict get $opt loaded] }
    exit [expr {$bad ? 1 : 0}]
}

check::main $argv
