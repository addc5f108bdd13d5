# Tessary::inline: the shipped scripts' -node option. A program of several
# nodes goes through trellic -inline, which expands the node calls of one
# node into the single node that ecload reads. A program in kind2's
# language (a .lus file, or the dialect kind2 named) is read with
# trellic -kind2.
package require Tcl 8.6
package provide Tessary::inline 2.0

namespace eval ::tessary::inline {
    # This file's folder: build/lib in the build tree,
    # <prefix>/lib/tcltk/tessary2.0 once installed.
    variable here [file dirname [file normalize [info script]]]
}

# trellic, in the bin folder beside the package's folder.
proc ::tessary::inline::trellic {} {
    variable here
    foreach bin [list [file join $here .. bin] [file join $here .. .. .. bin]] {
        set path [file normalize [file join $bin trellic]]
        if {[file executable $path] && ![file isdirectory $path]} { return $path }
    }
    return -code error "trellic not found beside the package ($here)"
}

# 1 when name can be a node of an ec program: an identifier (letters,
# digits, _), qualified or not. Only such a name is handed to trellic, so
# that no value from the command line can reach exec as a redirection
# (">file", "<file", "|", "2>@1") or as one of trellic's own options.
proc ::tessary::inline::is_node_name {name} {
    regexp {^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)?$} $name
}

# The message of a -node value that is not a node name, for the scripts'
# usage errors.
proc ::tessary::inline::bad_node_name {name} {
    return "-node needs a node name (letters, digits, _), not '$name'"
}

# The dialect of `file`: kind2 for a name ending in .lus, else ec.
proc ::tessary::inline::dialect_of {file} {
    expr {[string match -nocase *.lus $file] ? "kind2" : "ec"}
}

# trellic's options that read `file` in `dialect` (empty: by the file's name).
proc ::tessary::inline::options {file {dialect {}}} {
    if {$dialect eq ""} { set dialect [dialect_of $file] }
    if {$dialect ni {kind2 ec}} {
        return -code error -errorcode [list TESSARY INLINE dialect] \
            "unknown dialect '$dialect': kind2 or ec"
    }
    expr {$dialect eq "kind2" ? [list -kind2 -inline] : [list -inline]}
}

# Expands the node calls of `node` in `file`, read in `dialect` (kind2 or
# ec; by default, by the file's name); node "-" lets trellic choose the
# node that holds --%MAIN, or the file's only node. Returns the name of a
# temporary file that holds the result, which the caller deletes once it
# is loaded. Fails with trellic's own message (its standard error) when
# trellic refuses the program; what trellic warns of on success goes to
# the standard error. Every word given to exec is a checked name, "-" or
# an absolute path, which no redirection starts with.
proc ::tessary::inline::expand {file node {dialect {}}} {
    if {$node ne "-" && ![is_node_name $node]} {
        set message [bad_node_name $node]
        return -code error -errorcode [list TESSARY INLINE $message] $message
    }
    set how [options $file $dialect]
    set trellic [trellic]
    close [file tempfile output tessary-inline.ec]
    close [file tempfile diagnostics tessary-inline.err]
    set failed [catch {
        exec -ignorestderr -- $trellic {*}$how $node [file normalize $file] \
            >$output 2>$diagnostics
    } message options]
    set channel [open $diagnostics]
    set said [string trimright [read $channel] \n]
    close $channel
    file delete -force $diagnostics
    if {$failed} {
        file delete -force $output
        if {[lindex [dict get $options -errorcode] 0] ne "CHILDSTATUS" || $said eq ""} {
            set said $message
        }
        return -code error -errorcode [list TESSARY INLINE $said] $said
    }
    if {$said ne ""} { puts stderr $said }
    return $output
}
