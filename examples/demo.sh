#!/usr/bin/env bash
# make demo: a short run of each tool on the shipped examples, grouped by the
# tool that reads them (examples/trellic, examples/sim, examples/inline,
# examples/dro), and a batch run of a scenario that leaves its traces in
# <build>/demo/.
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")"
for example in trellic/*.ec; do
  echo "== trellic -simp examples/$example"
  "$build/bin/trellic" -simp "$example"
done
echo "== simulation of an ec program: tclsh examples/sim/simulate.tcl"
TESSARY_LIB="$build/lib" tclsh sim/simulate.tcl
echo "== batch run with traces: tessary-run examples/sim/accumulate.ec -inputs examples/sim/accumulate.csv"
mkdir -p "$build/demo"
"$build/bin/tessary-run" sim/accumulate.ec -inputs sim/accumulate.csv \
  -csv "$build/demo/accumulate.csv" -vcd "$build/demo/accumulate.vcd"
echo "traces written: $build/demo/accumulate.csv (CSV) and $build/demo/accumulate.vcd"
echo "  (VCD: gtkwave $build/demo/accumulate.vcd)"
echo "== a program of several nodes: tessary-run examples/inline/controller.ec -node regulator"
"$build/bin/tessary-run" inline/controller.ec -node regulator -random 50 -seed 3 \
  -csv "$build/demo/regulator.csv"
echo "trace written: $build/demo/regulator.csv"
echo "== quorlet build/examples/counter_dro.so"
"$build/bin/quorlet" "$build/examples/counter_dro.so"
echo "== simulation of a DRO: tclsh examples/dro/counter_dro.tcl"
TESSARY_LIB="$build/lib" tclsh dro/counter_dro.tcl "$build/examples/counter_dro.so"
