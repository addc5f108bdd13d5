# Checked fields of the simulator window (see tessary-sim.tcl for the whole).

# --- Checked fields ---------------------------------------------------------
# An entry or spinbox whose text is checked as it changes, marked invalid
# when it is not a value of its kind, and committed by Return, leaving the
# field, a spin or the next step: commit copies a valid text, normalised, to
# the field's target variable. An invalid text is never sent.
namespace eval ::tessary_sim::field {
    variable text       ;# array: the text of each field, by key
    variable fields     ;# key -> {widget kind target}
    array set text {}
    set fields {}
}

proc ::tessary_sim::field::create {w key kind target} {
    variable fields
    variable text
    dict set fields $key [list $w $kind $target]
    set text($key) [set $target]
    $w configure -textvariable [namespace current]::text($key)
    trace add variable [namespace current]::text($key) write [namespace code [list check $key]]
    foreach event {<Return> <KP_Enter>} {
        bind $w $event "[namespace code [list commit $key]]; break"
    }
    bind $w <FocusOut> [namespace code [list commit $key]]
}

proc ::tessary_sim::field::forget {prefix} {
    variable fields
    variable text
    foreach key [dict keys $fields $prefix*] {
        trace remove variable [namespace current]::text($key) write [namespace code [list check $key]]
        unset text($key)
        dict unset fields $key
    }
}

# Whether text is a value of kind: a 32-bit int, a real that is a number,
# a Tcl boolean, or a period (a count of milliseconds).
proc ::tessary_sim::field::valid {kind text} {
    switch -- $kind {
        int {expr {[string is wideinteger -strict $text] && $text >= -2147483648 && $text <= 2147483647}}
        real {expr {[string is double -strict $text] && [string trim [string tolower $text]] ne "nan"}}
        bool {string is boolean -strict $text}
        period {expr {[string is wideinteger -strict $text] && $text >= 0 && $text <= 3600000}}
    }
}

# The text a valid value is sent as: decimal ints, 0 or 1 for booleans.
proc ::tessary_sim::field::normal {kind text} {
    switch -- $kind {
        int - period {return [expr {wide([string trim $text])}]}
        bool {return [expr {[string trim $text] ? 1 : 0}]}
        default {return [string trim $text]}
    }
}

proc ::tessary_sim::field::check {key args} {
    variable fields
    variable text
    lassign [dict get $fields $key] w kind
    if {[winfo exists $w]} {
        $w state [expr {[valid $kind $text($key)] ? "!invalid" : "invalid"}]
    }
}

# Copies the field's text to its target when valid; 0 when it is not.
proc ::tessary_sim::field::commit {key} {
    variable fields
    variable text
    lassign [dict get $fields $key] w kind target
    if {![valid $kind $text($key)]} {
        ::tessary_sim::say "'$text($key)' is not a valid $kind: [set $target] is kept" error
        return 0
    }
    set $target [normal $kind $text($key)]
    return 1
}

proc ::tessary_sim::field::commit_all {} {
    variable fields
    foreach key [dict keys $fields] {commit $key}
}

# Shows value in the field (a value set by a scenario).
proc ::tessary_sim::field::show {key value} {
    variable text
    set text($key) $value
}
