#!/usr/bin/env bash
# Per-step cost of the connectors: steps per second of a DRO with ten int
# inputs and ten outputs driven from Tcl ("step" in a loop, variables set and
# read each step), against a C loop calling the same DRO step directly.
# usage: bench_dro.sh <build folder> [steps]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
steps=${2:-200000}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target brindle dro_ten >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -I "$here/../brindle/programs" -o "$work/dro_direct" "$here/dro_direct.c" -ldl
dro=$build/fixtures/ten.so
c_rate=$("$work/dro_direct" "$dro" $((steps * 20)))
tcl_rate=$(tclsh "$here/dro_tcl.tcl" "$build/lib" "$dro" "$steps")
loop_rate=$(tclsh "$here/dro_tcl.tcl" "$build/lib" "$dro" "$steps" nostep)
echo "DRO 10 in / 10 out, steps per second (same run)"
echo "  C loop, direct step         : $c_rate"
echo "  Tcl loop, object step       : $tcl_rate"
echo "  Tcl loop alone, no step     : $loop_rate"
awk -v c="$c_rate" -v t="$tcl_rate" -v l="$loop_rate" 'BEGIN {
  printf "  Tcl / C ratio               : 1/%.0f\n", c / t
  printf "  object step incl. connectors: %.2f us (loop alone %.2f us)\n", 1e6 / t - 1e6 / l, 1e6 / l
}'
