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

