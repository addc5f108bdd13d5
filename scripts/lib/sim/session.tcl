# The session of the simulator window: history, steps, runs, scenarios and
# traces from the menu (see tessary-sim.tcl).

# --- History and chronogram of the session ----------------------------------

# Every port and every local the program lists is recorded from the first
# step on (the window loads with -observe all), shown or not; the layout
# says which rows are drawn. keep keeps the layout (a reload).
proc ::tessary_sim::start_history {{keep 0}} {
    variable ids
    variable group_of
    hist::clear
    set ids {}
    set group_of {}
    foreach side {in out} list {inputs outputs} group {inputs outputs} {
        foreach i [connectable $list] {
            set port [lindex [set [namespace current]::$list] $i]
            set name [dict get $port name]
            hist::add $side$i $name [dict get $port kind]
            dict set ids $name $side$i
            dict set group_of $name $group
        }
    }
    dict for {name info} [program_locals] {
        if {![chartable [dict get $info type]]} continue
        hist::add loc:$name $name [kind_of [dict get $info type]]
        dict set ids $name loc:$name
        dict set group_of $name [expr {[layout::is_property $name] ? "properties" : "locals"}]
    }
    set chrono::first 0
    set chrono::follow 1
    set chrono::cursor ""
    layout::adopt $group_of $keep
    variable path
    if {!$keep && $path ne ""} {layout::read $path $group_of}
    chart_signals
}

# The chronogram's rows as the layout orders them; the locals panel marks
# the locals drawn.
proc ::tessary_sim::chart_signals {} {
    variable ids
    variable group_of
    variable charted
    set rows {}
    set charted {}
    foreach row [layout::rows $group_of] {
        if {[string match group:* $row]} {
            lappend rows $row
            continue
        }
        lappend rows [dict get $ids $row]
        if {[dict get $group_of $row] in {locals properties}} {lappend charted $row}
    }
    chrono::set_signals $rows
    show_chart_marks
}

# Records the step just committed: inputs as sent, outputs with their
# statuses, locals as the locals subcommand gives them.
proc ::tessary_sim::record {statuses locals} {
    variable ids
    set values {}
    foreach i [connectable inputs] {
        dict set values in$i [list valid [set in::$i]]
    }
    foreach j [connectable outputs] {
        set name [dict get [lindex [set [namespace current]::outputs] $j] name]
        dict set values out$j [list [dict get $statuses $name] [set out::$j]]
    }
    dict for {name info} $locals {
        if {[dict exists $ids $name]} {
            dict set values loc:$name [list [dict get $info status] [dict get $info value]]
        }
    }
    hist::record $values
}

# --- Stepping -----------------------------------------------------------------

# One step as the user asked for it (Step, a key, or a run's timer): the
# fields are committed, a replay applies its next row, then the program
# steps. Answers 1 when the step was committed.
proc ::tessary_sim::step {} {
    variable busy
    variable steppable
    if {$busy || !$steppable} {return 0}
    set busy 1
    set code [catch {step_now} committed]
    set busy 0
    if {$code} {return -code $code $committed}
    return $committed
}

proc ::tessary_sim::step_now {} {
    variable note_kind
    if {$note_kind eq "error"} {say ""}
    field::commit_all
    if {[scenario::replaying] && ![scenario::before_step]} {
        pause
        return 0
    }
    lassign [attempt] code message
    scenario::after_step
    if {$code} {
        failed $message
        return 0
    }
    committed
    return 1
}

# Steps under the user's policy, except during a run, which steps under
# the error policy so that it stops at the first run-time error before any
# dialog opens; under the dialog policy the failed step is then taken again
# with the dialogs, the run paused. A run under the continue policy asks
# nothing and does not stop. Answers {code message}.
proc ::tessary_sim::attempt {} {
    variable running
    variable policy
    if {!$running || $policy eq "continue"} {return [step_under $policy]}
    lassign [step_under error] code message
    if {!$code} {return [list 0 ""]}
    pause
    if {$policy eq "dialog" && [lrange $::errorCode 0 1] eq {TESSARY RUNTIME}} {
        return [step_under dialog]
    }
    return [list $code $message]
}

proc ::tessary_sim::step_under {chosen} {
    variable obj
    variable policy
    $obj on_error $chosen
    set code [catch {$obj step} message]
    $obj on_error $policy
    return [list $code [lindex [split $message \n] end]]
}

proc ::tessary_sim::committed {} {
    variable obj
    variable count
    variable charted
    variable stale [$obj statuses]
    incr count
    show_count
    record $stale [program_locals]
    scenario::record $count
    # A field refused during this step keeps its message.
    variable note_kind
    if {$note_kind eq "error"} {
    } elseif {[scenario::replaying]} {
        say "step $count, row [set scenario::next] of [file tail [set scenario::file]]"
    } else {
        say "step $count"
    }
    refresh
}

# The panels and the chronogram after a step. Drawing them costs more than
# a step, so a run refreshes them at most 25 times a second, however short
# its period, and once more when it pauses. Only a committed step is shown:
# the statuses are those it left, whatever failed after it.
proc ::tessary_sim::refresh {} {
    variable running
    variable refreshed
    variable deferred
    if {!$running || [clock milliseconds] - $refreshed >= 40} {
        refresh_now
    } elseif {$deferred eq ""} {
        set deferred [after 40 [namespace code refresh_now]]
    }
}

proc ::tessary_sim::refresh_now {} {
    variable refreshed [clock milliseconds]
    variable stale
    forget_refresh
    if {$stale eq ""} return
    show_outputs $stale
    set stale ""
    show_locals
    chrono::stepped
}

# Drops a pending refresh (a reset or another program makes it pointless).
proc ::tessary_sim::forget_refresh {} {
    variable deferred
    after cancel $deferred
    set deferred ""
}

# A step that was not committed: the package's message, without the line
# naming the object; the outputs keep their values.
proc ::tessary_sim::failed {message} {
    variable count
    variable source_map
    regsub {^=> } $message "" message
    if {$source_map ne ""} {set message [tessary::inline::placed $source_map $message]}
    if {![regexp {^step [0-9]+ } $message]} {set message "step [expr {$count + 1}]: $message"}
    say $message error
}

proc ::tessary_sim::reset {} {
    variable busy
    variable steppable
    if {$busy || !$steppable} return
    reset_now
}

proc ::tessary_sim::reset_now {} {
    variable obj
    variable count
    $obj reset
    scenario::record_reset
    variable stale ""
    forget_refresh
    set count 0
    show_count
    show_state
    hist::mark_reset
    chrono::redraw
    say "reset"
}

proc ::tessary_sim::show_count {} {
    variable count
    variable counter "Step $count"
}

# --- Running ------------------------------------------------------------------
# A run steps on a timer, one step per period, through the event loop: the
# window, the timers of the program and its dialogs keep working. Each run
# has its generation, so that a pause followed by a run never leaves two
# chains of timers.

proc ::tessary_sim::run {} {
    variable running
    variable steppable
    variable gen
    if {$running || !$steppable} return
    set running 1
    controls
    variable timer [after 0 [namespace code [list tick [incr gen]]]]
}

proc ::tessary_sim::pause {} {
    variable running
    variable timer
    if {!$running} return
    set running 0
    after cancel $timer
    controls
    refresh_now
}

proc ::tessary_sim::toggle_run {} {
    variable running
    if {$running} pause else run
}

proc ::tessary_sim::tick {generation} {
    variable running
    variable gen
    variable period
    variable timer
    if {!$running || $generation != $gen} return
    step
    update idletasks
    if {$running && $generation == $gen} {
        set timer [after $period [namespace code [list tick $generation]]]
    }
}

# The buttons and menu entries that depend on the state.
proc ::tessary_sim::controls {} {
    variable w
    variable running
    variable steppable
    set state [expr {$steppable ? "!disabled" : "disabled"}]
    foreach b {step run reset} {$w($b) state $state}
    $w(run) configure -text [expr {$running ? "Pause" : "Run"}]
    set menu $w(menu).sim
    foreach entry {Step Run/Pause Reset} {
        $menu entryconfigure $entry -state [expr {$steppable ? "normal" : "disabled"}]
    }
    $w(menu).file entryconfigure "Stop replay" \
        -state [expr {[scenario::replaying] ? "normal" : "disabled"}]
}

proc ::tessary_sim::set_policy {} {
    variable obj
    variable policy
    variable steppable
    if {$obj ne "" && $steppable} {$obj on_error $policy}
}

# --- Scenarios and traces from the menu -------------------------------------

proc ::tessary_sim::record_scenario {} {
    variable recording
    variable obj
    if {!$recording} {
        scenario::stop_recording
        say "scenario recording stopped"
        return
    }
    set path [tk_getSaveFile -parent . -title "Record the inputs as a scenario" \
                  -defaultextension .csv -filetypes {{{CSV scenarios} {.csv}}}]
    if {$path eq "" || $obj eq ""} {
        set recording 0
        return
    }
    if {[catch {scenario::start_recording $path} message]} {
        set recording 0
        tk_messageBox -parent . -icon error -title tessary-sim -message $message
        return
    }
    say "recording the inputs of each step to [file tail $path]"
}

proc ::tessary_sim::replay_scenario {} {
    set path [tk_getOpenFile -parent . -title "Replay a scenario" \
                  -filetypes {{{CSV scenarios} {.csv}} {{All files} *}}]
    if {$path ne ""} {replay $path}
}

# Replays a scenario from its first row, running at the period; with
# cursor, the cursor goes to the last step replayed when the replay ends
# (the failing step of a counterexample).
proc ::tessary_sim::replay {path {cursor 0}} {
    variable steppable
    if {!$steppable} return
    if {[catch {scenario::load $path} message]} {
        tk_messageBox -parent . -icon error -title tessary-sim \
            -message "Cannot replay [file tail $path]" -detail $message
        return
    }
    set scenario::cursor_at_end $cursor
    say "replaying [file tail $path]"
    controls
    run
}

proc ::tessary_sim::stop_replay {} {
    scenario::stop
    pause
    controls
    say "replay stopped"
}

# Whether the package records traces (trace start/stop).
proc ::tessary_sim::can_trace {} {
    variable obj
    if {$obj eq ""} {return 0}
    catch {$obj trace} message
    expr {![string match "*unknown operation*" $message]}
}

proc ::tessary_sim::record_trace {} {
    variable tracing
    variable obj
    if {!$tracing} {
        if {$obj ne ""} {catch {$obj trace stop}}
        say "trace closed"
        return
    }
    set path [tk_getSaveFile -parent . -title "Record a trace" -defaultextension .vcd \
                  -filetypes {{{VCD traces} {.vcd}} {{CSV traces} {.csv}}}]
    if {$path eq "" || $obj eq ""} {
        set tracing 0
        return
    }
    start_trace $path
}

proc ::tessary_sim::start_trace {path} {
    variable tracing
    variable trace_locals
    variable obj
    variable kind
    set options [expr {$trace_locals && $kind eq "ec" ? "-locals" : ""}]
    if {[catch {$obj trace start $path {*}$options} message]} {
        set tracing 0
        tk_messageBox -parent . -icon error -title tessary-sim \
            -message "Cannot record a trace" -detail [lindex [split $message \n] end]
        return
    }
    set tracing 1
    say "recording a trace to [file tail $path]"
}

proc ::tessary_sim::stop_recordings {} {
    variable tracing
    variable recording
    variable obj
    if {$tracing && $obj ne ""} {catch {$obj trace stop}}
    set tracing 0
    scenario::stop_recording
    set recording 0
}
