# The packed history of a simulator session (see tessary-sim.tcl).

# --- History of the session -------------------------------------------------
# One record per committed step for every signal (every input, output and
# local, charted or not), packed: a status byte and a value (c for bool, i
# for int, d for real) appended to a byte string per signal, so that a step
# costs at most 9 bytes a signal and any step is read back in constant time.
# A local charted late thus shows its whole past. A signal added during the
# session starts at that step.
namespace eval ::tessary_sim::hist {
    variable n 0             ;# steps recorded
    variable resets {}       ;# first step after each reset, increasing
    variable ids {}          ;# signals, in the order added
    variable info            ;# id -> {label kind first}
    variable st              ;# id -> status bytes
    variable val             ;# id -> packed values
    variable codes {valid absent nil divbyzero false unused none}
    array set info {}
    array set st {}
    array set val {}
}

proc ::tessary_sim::hist::clear {} {
    variable n 0
    variable resets {}
    variable ids {}
    variable info
    variable st
    variable val
    array unset info
    array unset st
    array unset val
}

proc ::tessary_sim::hist::add {id label kind} {
    variable ids
    variable n
    variable info
    variable st
    variable val
    if {$id in $ids} return
    lappend ids $id
    set info($id) [list $label $kind $n]
    set st($id) ""
    set val($id) ""
}

proc ::tessary_sim::hist::remove {id} {
    variable ids
    variable info
    variable st
    variable val
    set ids [lsearch -all -inline -exact -not $ids $id]
    unset -nocomplain info($id) st($id) val($id)
}

proc ::tessary_sim::hist::label {id} {variable info; lindex $info($id) 0}
proc ::tessary_sim::hist::kind {id} {variable info; lindex $info($id) 1}
proc ::tessary_sim::hist::count {} {variable n; return $n}

# The binary format of a kind's values and its width in bytes.
proc ::tessary_sim::hist::format_of {kind} {
    dict get {bool {c 1} int {i 4} real {d 8}} $kind
}

# Appends a step: values maps ids to {status value}; a signal it does not
# name gets the status none.
proc ::tessary_sim::hist::record {values} {
    variable ids
    variable n
    variable codes
    variable st
    variable val
    foreach id $ids {
        lassign {none 0} status value
        if {[dict exists $values $id]} {lassign [dict get $values $id] status value}
        set format [lindex [format_of [kind $id]] 0]
        if {[catch {binary format $format $value} packed]} {
            set packed [binary format $format 0]
        }
        append st($id) [binary format c [lsearch -exact $codes $status]]
        append val($id) $packed
    }
    incr n
}

proc ::tessary_sim::hist::mark_reset {} {
    variable resets
    variable n
    if {[lindex $resets end] != $n} {lappend resets $n}
}

proc ::tessary_sim::hist::is_reset {k} {
    variable resets
    expr {$k > 0 && [lsearch -sorted -integer -exact $resets $k] >= 0}
}

# The step's number as the program counts it: from 1 after each reset.
proc ::tessary_sim::hist::number {k} {
    variable resets
    set r [lsearch -sorted -integer -bisect $resets $k]
    expr {$k + 1 - ($r < 0 ? 0 : [lindex $resets $r])}
}

# The statuses and values of id for the steps k0 .. k0+count-1 (recorded
# steps only): {statuses values}; with a stride, only every stride-th step
# from k0 (an overview of more steps than pixels).
proc ::tessary_sim::hist::range {id k0 count {stride 1}} {
    variable info
    variable codes
    variable st
    variable val
    lassign $info($id) label kind first
    lassign [format_of $kind] format width
    set pad [expr {max(0, min($count, $first - $k0))}]
    set k [expr {$k0 + $pad - $first}]
    set m [expr {max(0, min($count - $pad, [string length $st($id)] - $k))}]
    set statuses {}
    set values {}
    if {$stride > 1} {
        # Only the samples are read: an overview of 100,000 steps reads a
        # thousand of them.
        for {set i 0} {$i < $pad + $m} {incr i $stride} {
            if {$i < $pad} {
                lappend statuses none
                lappend values 0
            } else {
                set at [expr {$k + $i - $pad}]
                binary scan $st($id) @${at}c b
                binary scan $val($id) @[expr {$at * $width}]$format v
                lappend statuses [lindex $codes $b]
                lappend values $v
            }
        }
        return [list $statuses $values]
    }
    set bytes {}
    set numbers {}
    if {$m > 0} {
        binary scan $st($id) @${k}c$m bytes
        binary scan $val($id) @[expr {$k * $width}]$format$m numbers
    }
    set statuses [lrepeat $pad none]
    set values [lrepeat $pad 0]
    foreach b $bytes {lappend statuses [lindex $codes $b]}
    lappend values {*}$numbers
    return [list $statuses $values]
}

# {status value} of id at step k, {none 0} outside its history.
proc ::tessary_sim::hist::at {id k} {
    variable ids
    if {$id ni $ids} {return {none 0}}
    lassign [range $id $k 1] statuses values
    if {![llength $statuses]} {return {none 0}}
    return [list [lindex $statuses 0] [lindex $values 0]]
}

# Bytes held per step, every signal together (the bench reads it).
proc ::tessary_sim::hist::bytes {} {
    variable st
    variable val
    set total 0
    foreach id [array names st] {incr total [expr {[string length $st($id)] + [string length $val($id)]}]}
    return $total
}
