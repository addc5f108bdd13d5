#!/usr/bin/env bash
# make demo: a short run of each tool on the shipped examples.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
cd "$top"
for example in examples/*.ec; do
  [ -e "$example" ] || continue
  echo "== trellic $example"
  "$build/bin/trellic" "$example"
done
if [ -f examples/sim/simulate.tcl ] && [ -f "$build/lib/libbrindle.so" ]; then
  echo "== simulation: tclsh examples/sim/simulate.tcl"
  TESSARY_LIB="$build/lib" tclsh examples/sim/simulate.tcl
fi
