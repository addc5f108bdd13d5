# Scenarios of the simulator window: CSV files of inputs (see tessary-sim.tcl).

# --- Scenarios ----------------------------------------------------------------
# A scenario is a CSV file read by the package's scenario reader
# (tessary::scenario), under the rules every reader of scenarios follows: a
# header row naming every input (outputs and locals of a trace are
# skipped), then one row per step; an empty field keeps the input's
# previous value, a "#step" of "reset" resets the program. Recording writes
# the inputs of each committed step. Replaying applies one row before each
# step, through the window's own stepping, so a run replays it one step
# per turn of the event loop, Pause stops it and Step advances it by one
# row. A row the reader refuses pauses the replay there, marked in the
# input's field for a value that is not of its type; the row's step is
# taken when the user steps again.
namespace eval ::tessary_sim::scenario {
    variable out ""        ;# channel of the scenario being recorded
    variable file ""       ;# the scenario replayed
    variable handle ""     ;# its reader
    variable count 0       ;# the rows stepped so far
    variable next 0        ;# the rows read so far, resets included
    variable waiting 0     ;# a row is applied and waits for its step
    variable cursor_at_end 0 ;# the replay ends with the cursor on its last step
}

proc ::tessary_sim::scenario::start_recording {path} {
    variable out
    set out [open [file normalize $path] w]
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

# Loads a scenario for replay: the reader checks its header against the
# program's ports (an error names the column at fault). A trace replays as
# it is.
proc ::tessary_sim::scenario::load {path} {
    variable file
    variable handle
    variable count
    variable next
    variable waiting
    stop
    set handle [tessary::scenario open $path $::tessary_sim::obj]
    set file $path
    set count 0
    set next 0
    set waiting 0
}

proc ::tessary_sim::scenario::replaying {} {
    variable file
    expr {$file ne ""}
}

proc ::tessary_sim::scenario::stop {} {
    variable file ""
    variable handle
    variable waiting 0
    variable cursor_at_end 0
    if {$handle ne ""} {
        catch {$handle close}
        set handle ""
    }
}

# Before a step of a replay: applies the next row (reset rows on the way
# are applied as Reset would). 1 when the step may go on, 0 when the
# replay is over or the reader refuses the row (the row then waits for the
# next step).
proc ::tessary_sim::scenario::before_step {} {
    variable handle
    variable count
    variable next
    variable waiting
    variable file
    variable cursor_at_end
    if {$waiting} {return 1}
    while 1 {
        if {[catch {$handle next} row options]} {
            set waiting 1
            incr count
            incr next
            lassign [dict get $options -errorcode] - kind - - name text
            if {$kind eq "SCENARIO" && $text ne ""} {apply_value $name $text}
            ::tessary_sim::say "$row; correct it and step" error
            return 0
        }
        if {$row eq ""} {
            set message "replayed $count steps of [file tail $file]"
            set cursor $cursor_at_end
            stop
            if {$cursor} {
                ::tessary_sim::chrono::set_cursor [expr {[::tessary_sim::hist::count] - 1}]
                append message ", paused on the last"
            }
            ::tessary_sim::say $message
            return 0
        }
        incr next
        if {![dict get $row reset]} break
        ::tessary_sim::reset_now
    }
    set waiting 1
    incr count
    dict for {name text} [dict get $row values] {apply_value $name $text}
    return 1
}

proc ::tessary_sim::scenario::after_step {} {
    variable waiting 0
}

# Sets the input name to text, shown in its field (marked when it is not
# a value).
proc ::tessary_sim::scenario::apply_value {name text} {
    set i 0
    foreach port $::tessary_sim::inputs {
        if {[dict get $port name] eq $name} {
            ::tessary_sim::set_input $i $text
            return
        }
        incr i
    }
}
