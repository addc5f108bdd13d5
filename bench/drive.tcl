# drive.tcl: loads an ec program into the simulator, connects every input
# and output, and steps it; prints each figure as "name: value".
#
#   BRINDLE_LIB=build/lib/libbrindle.so tclsh drive.tcl FILE.ec ?option value ...?
#     -mode load|check|fixed|count   (default check)
#            load   the library and the program only, timed
#            check  -steps steps with the pseudo-random inputs of the C
#                   program that genec.py --c writes (same generator, same
#                   order), then the checksum of the outputs
#            fixed  the inputs set once, then as many steps as fit in -secs
#            count  the inputs set once, then exactly -steps steps and no
#                   clock (for instruction counts, bench_step_ir.sh)
#     -steps S   steps of the check run (default 1000)
#     -seed N    seed of the inputs (default 12345)
#     -secs T    length of the fixed run in seconds (default 2)
#     -io FILE   the interface written by genec.py --io; without it the
#                object is asked (nb_ins, in_type, ...)
#     -trace FILE  record a trace of the steps (trace start FILE; CSV, or
#                VCD for a name ending in .vcd)
#     -locals 0|1  with -trace, the locals too (default 0)
# The library is loaded with "load $BRINDLE_LIB Brindle" (default
# build/lib/libbrindle.so); run-time errors, which would open dialogs, are
# counted as failed steps (without Tk the dialog cannot open and the step
# is aborted).

namespace eval drive {
    variable options {-mode check -steps 1000 -seed 12345 -secs 2.0 -io {} -trace {} -locals 0}
}

proc drive::say {name value} {
    puts "$name: $value"
    flush stdout
}

proc drive::usage {} {
    puts stderr "usage: tclsh drive.tcl FILE.ec ?-mode load|check|fixed|count? ?-steps S? ?-seed N? ?-secs T? ?-io FILE? ?-trace FILE? ?-locals 0|1?"
    exit 2
}

proc drive::seconds_since {start} {
    format %.6f [expr {([clock microseconds] - $start) / 1e6}]
}

proc drive::load_library {} {
    global env
    set lib build/lib/libbrindle.so
    if {[info exists env(BRINDLE_LIB)] && $env(BRINDLE_LIB) ne ""} {
        set lib $env(BRINDLE_LIB)
    }
    set lib [file normalize $lib]
    set start [clock microseconds]
    if {[catch {load $lib Brindle} message]} {
        puts stderr "load $lib: $message"
        exit 1
    }
    say lib_load_s [seconds_since $start]
}

# The types of the inputs and outputs, from the -io file or the object.
proc drive::interface {obj iofile} {
    if {$iofile ne ""} {
        set f [open $iofile]
        set io [read $f]
        close $f
        return [list [dict get $io inputs] [dict get $io outputs]]
    }
    set ins {}
    set outs {}
    for {set i 0} {$i < [$obj nb_ins]} {incr i} { lappend ins [$obj in_type $i] }
    for {set j 0} {$j < [$obj nb_outs]} {incr j} { lappend outs [$obj out_type $j] }
    return [list $ins $outs]
}

proc drive::connect {obj ins outs} {
    set i 0
    foreach type $ins {
        set ::in$i [expr {$type eq "real" ? 0.0 : 0}]
        $obj add_in in$i $type
        incr i
    }
    set j 0
    foreach type $outs {
        set ::out$j 0
        $obj add_out out$j $type
        incr j
    }
}

# The next input value of a type from the generator state s (a variable of
# the caller): the C program's formulas.
proc drive::next_input {stateVar type} {
    upvar 1 $stateVar s
    set s [expr {($s * 1103515245 + 12345) & 0x7FFFFFFF}]
    switch -- $type {
        int {return [expr {(($s >> 4) % 201) - 100}]}
        real {return [expr {((($s >> 4) % 20001) - 10000) / 1000.0}]}
        default {return [expr {($s >> 4) & 1}]}
    }
}

# steps steps with pseudo-random inputs; returns {checksum failed-steps}.
proc drive::check {obj ins outs steps seed} {
    set s $seed
    set hi 0
    set hr 0.0
    set failed 0
    for {set k 0} {$k < $steps} {incr k} {
        set i 0
        foreach type $ins {
            set ::in$i [next_input s $type]
            incr i
        }
        if {[catch {$obj step}]} { incr failed }
        set j 0
        foreach type $outs {
            set y [set ::out$j]
            if {$type eq "real"} {
                set hr [expr {$hr + $y}]
            } else {
                set hi [expr {($hi * 31 + $y) & 0xFFFFFFFF}]
            }
            incr j
        }
    }
    return [list [format "%08x %.17g" $hi $hr] $failed]
}

# Exactly steps steps with the inputs unchanged; returns the failed steps.
proc drive::count {obj steps} {
    set failed 0
    for {set k 0} {$k < $steps} {incr k} {
        if {[catch {$obj step}]} { incr failed }
    }
    return $failed
}

# Steps with the inputs unchanged for about secs seconds; returns
# {steps seconds failed-steps}.
proc drive::fixed {obj secs} {
    set steps 0
    set failed 0
    set start [clock microseconds]
    set stop [expr {$start + int($secs * 1e6)}]
    while {[clock microseconds] < $stop} {
        for {set k 0} {$k < 64} {incr k} {
            if {[catch {$obj step}]} { incr failed }
        }
        incr steps 64
    }
    return [list $steps [expr {([clock microseconds] - $start) / 1e6}] $failed]
}

proc drive::main {argv} {
    variable options
    if {[llength $argv] < 1 || [llength $argv] % 2 == 0} usage
    set opt $options
    foreach {key value} [lrange $argv 1 end] {
        if {![dict exists $opt $key]} usage
        dict set opt $key $value
    }
    set mode [dict get $opt -mode]
    if {$mode ni {load check fixed count}} usage
    load_library
    set start [clock microseconds]
    if {[catch {ecload program [lindex $argv 0]} message]} {
        puts stderr "ecload: $message"
        exit 1
    }
    say ecload_s [seconds_since $start]
    if {$mode eq "load"} return
    lassign [interface program [dict get $opt -io]] ins outs
    say nb_inputs [llength $ins]
    say nb_outputs [llength $outs]
    connect program $ins $outs
    if {[dict get $opt -trace] ne ""} {
        program trace start [dict get $opt -trace] {*}[expr {[dict get $opt -locals] ? "-locals" : ""}]
    }
    if {$mode eq "check"} {
        set steps [dict get $opt -steps]
        set start [clock microseconds]
        lassign [check program $ins $outs $steps [dict get $opt -seed]] sum failed
        set elapsed [seconds_since $start]
        say checksum $sum
        say check_steps $steps
        say check_step_errors $failed
        say check_s $elapsed
        say check_steps_per_s [format %.1f [expr {$steps / max($elapsed, 1e-9)}]]
    } elseif {$mode eq "count"} {
        say count_steps [dict get $opt -steps]
        say count_step_errors [count program [dict get $opt -steps]]
    } else {
        lassign [fixed program [dict get $opt -secs]] steps elapsed failed
        say fixed_steps $steps
        say fixed_step_errors $failed
        say fixed_steps_per_s [format %.1f [expr {$steps / $elapsed}]]
        say fixed_us_per_step [format %.4f [expr {1e6 * $elapsed / $steps}]]
    }
}

drive::main $argv
exit 0
