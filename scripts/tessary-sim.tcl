#!/bin/sh
# Restarted by wish, with "--" so that wish leaves every argument, -help \
exec wish "$0" -- "$@"

# tessary-sim: the simulator window. It loads an ec program or a DRO with
# the Tessary package, shows a row per input (to edit), per output and per
# local (with their statuses), steps the program one step at a time or on a
# timer, and draws the session as a chronogram. Scenarios (the inputs of a
# session, as CSV) are recorded and replayed here, one step per turn of the
# event loop; traces are written by the package's own recorder.
#
#   tessary-sim ?options? ?PROGRAM.ec|PROGRAM.lus|PROGRAM.so?
#
# The namespace ::tessary_sim holds the window and the session; its children
# hold the parts that stand alone. The program's ports are connected to the
# variables ::tessary_sim::in::<i> and ::tessary_sim::out::<j>, named by
# position. The tests source this file: main runs only when wish was started
# with it. The code is one file per concern, in lib/sim beside the package
# (scripts/lib/sim in the sources), sourced here in this order:
#   field.tcl     checked entries (namespace field)
#   hist.tcl      the packed history of every port and local (hist)
#   chrono.tcl    the chronogram, the only thing drawn by hand (chrono)
#   layout.tcl    the chronogram's signal list: order, hidden, groups,
#                 curves; PROGRAM.layout (layout)
#   scenario.tcl  CSV scenarios, recorded and replayed (scenario)
#   program.tcl   loading, connecting, opening, reloading, watching
#   panels.tcl    the inputs, outputs and locals panels and their filter
#   session.tcl   history of the session, steps, runs, scenarios and traces
#   window.tcl    menus, tool bar, frames, keys, export
# and this file keeps the window's state and the command line.

namespace eval ::tessary_sim {
    # The package beside this script: ../lib in the build tree,
    # ../lib/tcltk/tessary2.0 once installed; else Tcl's own search path.
    proc find_package {} {
        set bin [file dirname [file normalize [info script]]]
        foreach dir [list [file join $bin .. lib] [file join $bin .. lib tcltk tessary2.0]] {
            if {[file exists [file join $dir pkgIndex.tcl]]} {
                set ::auto_path [linsert $::auto_path 0 [file normalize $dir]]
                return
            }
        }
    }
    find_package

    # The window's files: lib/sim beside this script in the sources and the
    # build tree, lib/tcltk/tessary2.0/sim once installed.
    proc source_parts {} {
        set bin [file dirname [file normalize [info script]]]
        foreach dir [list [file join $bin lib sim] [file join $bin .. lib sim] \
                         [file join $bin .. lib tcltk tessary2.0 sim]] {
            if {[file exists [file join $dir window.tcl]]} break
        }
        foreach part {field hist chrono layout scenario program panels session window} {
            uplevel #0 [list source [file join $dir $part.tcl]]
        }
    }
}

package require Tk 8.6
package require cmdline

namespace eval ::tessary_sim {
    namespace eval in {}
    namespace eval out {}

    variable options {
        {period.arg 200 "milliseconds between two steps of a run"}
        {on-error.arg dialog "run-time error policy: dialog, abort, continue or error"}
        {node.arg "" "run this node of a program of several nodes (trellic -inline)"}
        {replay.arg "" "replay this scenario and pause on its last row"}
        {watch "reload the program when its file changes"}
        {dialect.arg "" "read the program as kind2 or ec (default: kind2 for a .lus file)"}
    }
    variable usage "?options? ?PROGRAM.ec|PROGRAM.lus|PROGRAM.so?"
    # The dialect named by -dialect; empty: by the file's name.
    variable dialect ""
    variable policies {dialog abort continue error}

    variable obj ""        ;# object command of the program shown, "" for none
    variable path ""       ;# its file
    variable kind ""       ;# ec or dro
    variable source_map "" ;# of the program expanded by trellic -inline, "" for none
    variable inputs {}     ;# one dict per input: name type kind (bool, int, real or "") held
    variable outputs {}    ;# one dict per output: name type kind
    variable hidden {}     ;# locals of the program that stand for ports
    variable steppable 0   ;# every port is connected
    variable serial 0      ;# suffix of the next object's name
    variable policy dialog ;# the run-time error policy chosen by the user
    variable period 200    ;# milliseconds between two steps of a run
    variable running 0     ;# a run is on
    variable gen 0         ;# generation of the run's timer chain
    variable timer ""      ;# the run's next step
    variable refreshed 0   ;# when the panels were last refreshed, in milliseconds
    variable deferred ""   ;# a refresh put off during a fast run
    variable stale ""      ;# statuses of a committed step not shown yet, "" for none
    variable busy 0        ;# a step is under way (a dialog may be open)
    variable count 0       ;# steps committed since the last reset
    variable counter ""    ;# the counter's text
    variable note ""       ;# the status line
    variable note_kind info ;# info or error
    variable show_locals 1 ;# the locals panel is shown
    variable locals {}     ;# local -> its row in the locals panel
    variable charted {}    ;# locals drawn in the chronogram, in order
    variable tracing 0     ;# the package records a trace
    variable trace_locals 0
    variable recording 0   ;# the window records a scenario
    variable filter ""     ;# the filter field's text
    variable rows_of       ;# table -> {item name ...}, in the program's order
    array set rows_of {}
    variable ids {}        ;# signal name -> its id in the history
    variable group_of {}   ;# signal name -> inputs, outputs, locals or properties
    variable opened_node "" ;# the node opened (-node), for a reload
    variable watch ""      ;# the -watch timer, "" when off
    variable mtime ""      ;# the program file's modification time when loaded
    variable w             ;# widgets the code refers to, by role
    array set w {}
}

::tessary_sim::source_parts

# --- Command line ---------------------------------------------------------------

proc ::tessary_sim::main {argv} {
    variable options
    variable usage
    variable policies
    set prefix "[file tail $::argv0]: "
    set words $argv
    # Options may follow the program too: the program is moved behind them.
    set rest $argv
    catch {cmdline::getoptions rest $options $usage}
    if {[llength $rest] > 1 && [string match -* [lindex $rest 1]]} {
        set argv [concat [lrange $words 0 end-[llength $rest]] [lrange $rest 1 end] \
                      [list [lindex $rest 0]]]
        set words $argv
    }
    if {[catch {cmdline::getoptions argv $options $usage} opts]} {
        if {[llength $argv]} {finish "${prefix}bad option '[lindex $argv 0]'\n$opts" 2}
        if {[lindex $words end] in {-help -?}} {finish $opts 0}
        finish "${prefix}option [lindex $words end] needs a value\n$opts" 2
    }
    if {[llength $argv] > 1} {finish "${prefix}one program at most\n[cmdline::usage $options $usage]" 2}
    set node [dict get $opts node]
    set file [lindex $argv 0]
    if {$node ne ""} {
        package require Tessary::inline 2.0
        if {![tessary::inline::is_node_name $node]} {
            finish "${prefix}[tessary::inline::bad_node_name $node]\n[cmdline::usage $options $usage]" 2
        }
    }
    if {$node ne "" && ($file eq "" || ([file readable $file] && [is_dro $file]))} {
        finish "${prefix}-node goes with an ec program\n[cmdline::usage $options $usage]" 2
    }
    if {[dict get $opts on-error] ni $policies} {
        finish "${prefix}bad policy '[dict get $opts on-error]': [join $policies {, }] expected" 2
    }
    if {![field::valid period [dict get $opts period]]} {
        finish "${prefix}bad period '[dict get $opts period]': milliseconds expected" 2
    }
    foreach option {replay watch} {
        if {[dict get $opts $option] ni {"" 0} && $file eq ""} {
            finish "${prefix}-$option goes with a program\n[cmdline::usage $options $usage]" 2
        }
    }
    if {[dict get $opts dialect] ni {"" kind2 ec}} {
        finish "${prefix}bad dialect '[dict get $opts dialect]': kind2 or ec expected" 2
    }
    variable dialect [dict get $opts dialect]
    variable policy [dict get $opts on-error]
    variable period [dict get $opts period]
    require_packages
    build_ui
    if {![llength $argv] || ![open_program [lindex $argv 0] $node]} return
    if {[dict get $opts watch]} {start_watch}
    if {[dict get $opts replay] ne ""} {replay [dict get $opts replay] 1}
}

# The packages of the window, loaded once the command line is read (the
# usage and its errors need none of them).
proc ::tessary_sim::require_packages {} {
    package require Tessary 2.0
    package require csv
    package require scrollutil_tile
    package require tooltip
}

# Ends the program with a message: on the standard output for the usage
# asked for, on the standard error for a mistake.
proc ::tessary_sim::finish {message status} {
    puts [expr {$status ? "stderr" : "stdout"}] [string trimright $message]
    exit $status
}

if {[info exists ::argv0] && [file normalize $::argv0] eq [file normalize [info script]]} {
    ::tessary_sim::main $::argv
}
