#!/usr/bin/env bash
# The simulator window over a long session: build/bin/tessary-sim on
# examples/sim/accumulate.ec with the accumulator's local charted, stepped
# through its Step path (fields committed, a step, the history recorded)
# for a number of steps, 432,000 by default (a day at the default period of
# 200 ms). Prints, at the start and at the end, the time of a step by hand
# (the panels and the chronogram refreshed), of a step of a run (which
# refreshes on a timer) and of a redraw of the chronogram, then the
# history's size: the times stay flat when only the steps in view are
# drawn, and the history takes a few bytes per signal and step.
# Needs Xvfb (make deps). Usage: bench/bench_sim.sh <build folder> [steps]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
steps=${2:-432000}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_sim}
mkdir -p "$work"

cat >"$work/session.tcl" <<'TCL'
lassign $argv sim program steps
source $sim
tessary_sim::main [list $program]
tessary_sim::chart_local total
update
# Microseconds per call of script over count calls.
proc per_call {count script} {
    lindex [time {uplevel #0 $script} $count] 0
}
proc history_bytes {} {
    set bytes 0
    foreach id $tessary_sim::hist::ids {
        incr bytes [string length $tessary_sim::hist::st($id)]
        incr bytes [string length $tessary_sim::hist::val($id)]
    }
    return $bytes
}
set ::i 0
proc one_step {} {
    set ::tessary_sim::in::1 [expr {[incr ::i] % 7}]
    set ::tessary_sim::in::0 [expr {$::i % 1000 == 0}]
    tessary_sim::step
}
# A step by hand refreshes everything; a step of a run only records (the
# run refreshes the panels at most 25 times a second, on a timer).
proc measure {} {
    set ::tessary_sim::running 0
    set hand [per_call 200 one_step]
    set ::tessary_sim::running 1
    set run [per_call 2000 one_step]
    set ::tessary_sim::running 0
    list $hand $run [per_call 20 tessary_sim::chrono::redraw]
}
lassign [measure] hand_first run_first draw_first
set ::tessary_sim::running 1
for {set k 2200} {$k < $steps - 2200} {incr k} {one_step}
set ::tessary_sim::running 0
lassign [measure] hand_last run_last draw_last
set n [tessary_sim::hist::count]
puts [format "%d steps; at the start and at the end:" $n]
puts [format "  a step by hand (panels and chronogram redrawn): %.0f us, %.0f us" $hand_first $hand_last]
puts [format "  a step of a run (recorded only):                %.0f us, %.0f us" $run_first $run_last]
puts [format "  a redraw of the chronogram:                     %.0f us, %.0f us" $draw_first $draw_last]
puts [format "history: %d bytes, %.1f bytes per step for %d signals" [history_bytes] \
          [expr {double([history_bytes]) / $n}] [llength $tessary_sim::hist::ids]]
exit 0
TCL
xvfb-run -a wish "$work/session.tcl" "$build/bin/tessary-sim" \
    "$here/../examples/sim/accumulate.ec" "$steps"
