# Scenarios of the simulator window: CSV files of inputs (see tessary-sim.tcl).

# --- Scenarios ----------------------------------------------------------------
# A scenario is a CSV file: a header row of input names (a column "#step",
# or one naming no input, is ignored), then one row per step; an empty field
# keeps the input's previous value. Recording writes the inputs of each
# committed step. Replaying applies one row before each step, through the
# window's own stepping, so a run replays it one step per turn of the event
# loop, Pause stops it and Step advances it by one row. A field that is not
# a value of its input's type pauses the replay at its row, marked in the
# input's field; the row's step is taken when the user steps again.
namespace eval ::tessary_sim::scenario {
    variable out ""        ;# channel of the scenario being recorded
    variable file ""       ;# the scenario replayed
    variable rows {}       ;# its rows, header excluded
    variable columns {}    ;# the input of each column, -1 for none
    variable marks -1      ;# the #step column, where "reset" marks a reset
    variable next 0        ;# index of the next row to apply
    variable waiting 0     ;# a row is applied and waits for its step
    variable cursor_at_end 0 ;# the replay ends with the cursor on its last step
}

proc ::tessary_sim::scenario::start_recording {path} {
    variable out
    set out [open $path w]
    fconfigure $out -translation lf -encoding utf-8
    set names {"#step"}
    foreach input [::tessary_sim::connectable inputs] {
        lappend names [dict get [lindex $::tessary_sim::inputs $input] name]
    }
    puts $out [csv::join $names]
    flush $out
}

proc ::tessary_sim::scenario::stop_recording {} {
    variable out
    if {$out ne ""} {
        close $out
        set out ""
    }
}

# After a committed step: the step's number and the inputs it read.
proc ::tessary_sim::scenario::record {step} {
    variable out
    if {$out eq ""} return
    set row [list $step]
    foreach input [::tessary_sim::connectable inputs] {
        lappend row [set ::tessary_sim::in::$input]
    }
    puts $out [csv::join $row]
    flush $out
}

# After a reset: a row with "reset" as its step and no input.
proc ::tessary_sim::scenario::record_reset {} {
    variable out
    if {$out eq ""} return
    set row [list reset {*}[lrepeat [llength [::tessary_sim::connectable inputs]] ""]]
    puts $out [csv::join $row]
    flush $out
}

# The rows of a CSV file, each a list of fields; blank lines are skipped.
proc ::tessary_sim::scenario::read_rows {path} {
    set f [open $path r]
    fconfigure $f -encoding utf-8
    set rows {}
    set record ""
    while {[gets $f line] >= 0} {
        append record $line
        if {![csv::iscomplete $record]} {
            append record \n
            continue
        }
        if {[string trim $record] ne ""} {lappend rows [csv::split $record]}
        set record ""
    }
    close $f
    if {$record ne ""} {error "the last record of $path has an unterminated quote"}
    return $rows
}

# Loads a scenario for replay: error when it names no input. The format
# is that of the package's traces, so a trace replays as it is: a #step
# column (a row whose step is "reset" resets the program), one column per
# input given, other columns ignored.
proc ::tessary_sim::scenario::load {path} {
    variable file
    variable rows
    variable columns
    variable marks
    variable next
    variable waiting
    set all [read_rows $path]
    lset all 0 0 [string trimleft [lindex $all 0 0] "\uFEFF"]
    set marks [lsearch -exact [lindex $all 0] "#step"]
    set names {}
    foreach input [::tessary_sim::connectable inputs] {
        dict set names [dict get [lindex $::tessary_sim::inputs $input] name] $input
    }
    set columns {}
    foreach name [lindex $all 0] {
        lappend columns [expr {[dict exists $names $name] ? [dict get $names $name] : -1}]
    }
    if {[lsearch -exact -not $columns -1] < 0} {
        error "[file tail $path] names no input of [::tessary_sim::program_name] in its header"
    }
    set file $path
    set rows [lrange $all 1 end]
    set next 0
    set waiting 0
}

proc ::tessary_sim::scenario::replaying {} {
    variable file
    expr {$file ne ""}
}

proc ::tessary_sim::scenario::stop {} {
    variable file ""
    variable rows {}
    variable waiting 0
    variable cursor_at_end 0
}

# Before a step of a replay: applies the next row. 1 when the step may go
# on, 0 when the replay is over or a field is not a value (the row then
# waits for the next step).
proc ::tessary_sim::scenario::before_step {} {
    variable rows
    variable next
    variable waiting
    variable file
    variable cursor_at_end
    if {$waiting} {return 1}
    skip_resets
    if {$next >= [llength $rows]} {
        set message "replayed [steps] steps of [file tail $file]"
        set cursor $cursor_at_end
        stop
        if {$cursor} {
            ::tessary_sim::chrono::set_cursor [expr {[::tessary_sim::hist::count] - 1}]
            append message ", paused on the last"
        }
        ::tessary_sim::say $message
        return 0
    }
    set row [lindex $rows $next]
    incr next
    set waiting 1
    set bad [apply_row $row]
    if {$bad ne ""} {
        ::tessary_sim::say "row $next of [file tail $file]: $bad; correct it and step" error
        return 0
    }
    return 1
}

# The rows that are steps, not resets.
proc ::tessary_sim::scenario::steps {} {
    variable rows
    variable marks
    set n 0
    foreach row $rows {
        if {[string trim [lindex $row $marks]] ne "reset"} {incr n}
    }
    return $n
}

# The reset rows ahead, each applied as Reset would.
proc ::tessary_sim::scenario::skip_resets {} {
    variable rows
    variable next
    variable marks
    while {$marks >= 0 && $next < [llength $rows]
           && [string trim [lindex $rows $next $marks]] eq "reset"} {
        ::tessary_sim::reset_now
        incr next
    }
}

proc ::tessary_sim::scenario::after_step {} {
    variable waiting 0
}

# Sets the inputs the row gives; answers what is wrong with a field, or "".
proc ::tessary_sim::scenario::apply_row {row} {
    variable columns
    set bad ""
    foreach input $columns field $row {
        if {$input eq "" || $input < 0 || [string trim $field] eq ""} continue
        set port [lindex $::tessary_sim::inputs $input]
        set type [dict get $port kind]
        if {![::tessary_sim::field::valid $type $field]} {
            set bad "'$field' is not a valid $type for [dict get $port name]"
        }
        ::tessary_sim::set_input $input $field
    }
    return $bad
}
