#!/usr/bin/env bash
# The simulator window over a long session of a large program:
# build/bin/tessary-sim on examples/sim/plant.ec (33 inputs, 31 outputs,
# 6 locals, every one recorded), stepped through its Step path (fields
# committed, a step, the history recorded) for a number of steps, 100,000
# by default. Prints, at the start and at the end, the time of a step by
# hand (the panels and the chronogram refreshed), of a step of a run (which
# refreshes on a timer) and of a redraw of the chronogram (the last steps,
# then the whole run zoomed to fit), then the history's size per step and
# signal: the times stay flat when only the steps in view are drawn, and a
# step takes at most 9 bytes a signal (a status byte and the value).
# Needs Xvfb (make deps). Usage: bench/bench_sim.sh <build folder> [steps]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
steps=${2:-100000}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_sim}
mkdir -p "$work"

cat >"$work/session.tcl" <<'TCL'
lassign $argv sim program steps
source $sim
tessary_sim::main [list $program]
wm geometry . 1280x800
update
# Microseconds per call of script over count calls.
proc per_call {count script} {
    lindex [time {uplevel #0 $script} $count] 0
}
set ::i 0
proc one_step {} {
    incr ::i
    set k 0
    foreach port $::tessary_sim::inputs {
        set ::tessary_sim::in::$k [dict get {bool {$::i % 3 == 0} int {$::i % 7} real {$::i * 0.5}} \
                                        [dict get $port kind]]
        set ::tessary_sim::in::$k [expr [set ::tessary_sim::in::$k]]
        incr k
    }
    tessary_sim::step
}
# A step by hand refreshes everything; a step of a run only records (the
# run refreshes the panels at most 25 times a second, on a timer).
proc measure {} {
    set ::tessary_sim::running 0
    set hand [per_call 100 one_step]
    set ::tessary_sim::running 1
    set run [per_call 1000 one_step]
    set ::tessary_sim::running 0
    set ::tessary_sim::chrono::follow 1
    set draw [per_call 10 tessary_sim::chrono::redraw]
    tessary_sim::chrono::zoom_fit
    set fit [per_call 3 tessary_sim::chrono::redraw]
    set ::tessary_sim::chrono::cell 52.0
    list $hand $run $draw $fit
}
lassign [measure] hand_first run_first draw_first fit_first
set ::tessary_sim::running 1
for {set k 1200} {$k < $steps - 1200} {incr k} {one_step}
set ::tessary_sim::running 0
lassign [measure] hand_last run_last draw_last fit_last
set n [tessary_sim::hist::count]
set signals [llength $tessary_sim::hist::ids]
set bytes [tessary_sim::hist::bytes]
puts [format "%d steps of %d signals; at the start and at the end:" $n $signals]
puts [format "  a step by hand (panels and chronogram redrawn): %.0f us, %.0f us" $hand_first $hand_last]
puts [format "  a step of a run (recorded only):                %.0f us, %.0f us" $run_first $run_last]
puts [format "  a redraw of the chronogram (last steps):        %.0f us, %.0f us" $draw_first $draw_last]
puts [format "  a redraw of the whole run (zoom to fit):        %.0f us, %.0f us" $fit_first $fit_last]
puts [format "history: %d bytes, %.2f bytes per step and signal" $bytes \
          [expr {double($bytes) / $n / $signals}]]
exit 0
TCL
xvfb-run -a wish "$work/session.tcl" "$build/bin/tessary-sim" \
    "$here/../examples/sim/plant.ec" "$steps"
