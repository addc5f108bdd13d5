#!/usr/bin/env bash
# Memory of a long scenario: tessary-run replays ROWS rows (10 million by
# default, about 90 MB) on the echo DRO, recording a CSV trace and comparing
# it with a reference, then `replay` reads the same file in one tclsh. The
# reader streams, so the peak resident size stays that of a short run; the
# script prints the file size, the time and the peak of each, and fails when
# a peak passes LIMIT_MB (default 200).
# usage: bench/bench_scenario.sh BUILD_DIR [ROWS]   (LIMIT_MB)
set -eu
build=$(cd "${1:-build}" && pwd)
rows=${2:-10000000}
limit=${LIMIT_MB:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo_dro=$build/fixtures/echo.so
[ -f "$echo_dro" ] || { echo "bench_scenario: $echo_dro not built" >&2; exit 1; }

python3 - "$rows" "$work/long.csv" "$work/ref.csv" <<'PY'
import sys
rows, scen, ref = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with open(scen, "w") as s, open(ref, "w") as r:
    s.write("#step,b,i,d\n")
    r.write("#step,ob,oi,od\n")
    for n in range(1, rows + 1):
        line = "%d,%d,%d,%d.5\n" % (n, n & 1, n % 1000, n % 97)
        s.write(line)
        r.write(line)
PY
echo "scenario: $rows rows, $(( $(stat -c %s "$work/long.csv") / 1000000 )) MB"

# Runs the command under GNU time: prints seconds and peak MB; fails past the limit.
measure() {
  local name=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1 || true
  read -r secs kb <"$work/time"
  echo "$name: ${secs} s, peak $(( kb / 1024 )) MB ($(tail -1 "$work/out"))"
  [ $(( kb / 1024 )) -le "$limit" ] || { echo "$name: peak above $limit MB" >&2; exit 1; }
}

measure tessary-run tclsh "$build/bin/tessary-run" "$echo_dro" -inputs "$work/long.csv" \
  -csv "$work/run.csv" -expect "$work/ref.csv"
cat >"$work/replay.tcl" <<TCL
lappend auto_path $build/lib
package require Tessary 2.0
droload e $echo_dro
puts "replayed [e replay $work/long.csv] steps"
TCL
measure replay tclsh "$work/replay.tcl"
