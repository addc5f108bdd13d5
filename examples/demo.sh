#!/usr/bin/env bash
# make demo: a short run of each tool on the shipped examples, grouped by the
# tool that reads them (examples/trellic, examples/sim, examples/dro).
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")"
for example in trellic/*.ec; do
  echo "== trellic -simp examples/$example"
  "$build/bin/trellic" -simp "$example"
done
echo "== simulation of an ec program: tclsh examples/sim/simulate.tcl"
TESSARY_LIB="$build/lib" tclsh sim/simulate.tcl
echo "== quorlet build/examples/counter_dro.so"
"$build/bin/quorlet" "$build/examples/counter_dro.so"
echo "== simulation of a DRO: tclsh examples/dro/counter_dro.tcl"
TESSARY_LIB="$build/lib" tclsh dro/counter_dro.tcl "$build/examples/counter_dro.so"
