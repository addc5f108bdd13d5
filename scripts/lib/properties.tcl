# Tessary::properties: the properties of an ec program, as tessary-check
# searches them and tessary-run -properties reports them. A property is a
# bool flow: a local that trellic -inline writes for a property with the
# comment "-- NAME: PROPERTY <expression> (line N)", or a flow that a
# "--%PROPERTY NAME;" pragma names.
package require Tcl 8.6
package provide Tessary::properties 2.0

namespace eval ::tessary::properties {}

# {name line ...} of the properties of the ec file at path, in file order
# (the comments first); empty when the file cannot be read.
proc ::tessary::properties::lines {path} {
    if {[catch {open [file normalize $path]} channel]} { return {} }
    set text [read $channel]
    close $channel
    set found {}
    set comment {^\s*--\s*([A-Za-z_][A-Za-z0-9_]*): PROPERTY .*\(line (\d+)\)\s*$}
    foreach {- name line} [regexp -all -inline -line $comment $text] {
        if {![dict exists $found $name]} { dict set found $name $line }
    }
    set number 0
    foreach row [split $text \n] {
        incr number
        if {[regexp {^\s*--%PROPERTY\s+([A-Za-z_][A-Za-z0-9_]*)\s*;} $row - name]
            && ![dict exists $found $name]} {
            dict set found $name $number
        }
    }
    return $found
}

# Whether the ec file at path states a property as an expression
# ("--%PROPERTY <expression>;") that no "-- _prop_k: PROPERTY" comment
# stands for yet: such a file goes through trellic -inline first.
proc ::tessary::properties::needs_inline {path} {
    if {[catch {open [file normalize $path]} channel]} { return 0 }
    set text [read $channel]
    close $channel
    if {[regexp -line {^\s*--\s*_prop_\d+: PROPERTY } $text]} { return 0 }
    foreach {- body} [regexp -all -inline -line {^\s*--%PROPERTY\s+(.*)$} $text] {
        if {![regexp {^[A-Za-z_][A-Za-z0-9_]*\s*;} $body]} { return 1 }
    }
    return 0
}

# The node of a one-node ec file at path ("" when there is not exactly one).
proc ::tessary::properties::only_node {path} {
    if {[catch {open [file normalize $path]} channel]} { return "" }
    set text [read $channel]
    close $channel
    set nodes [regexp -all -inline -line {^\s*node\s+([A-Za-z_][A-Za-z0-9_]*)} $text]
    expr {[llength $nodes] == 2 ? [lindex $nodes 1] : ""}
}
