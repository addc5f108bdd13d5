#!/usr/bin/env bash
# Plain printing speed and memory of trellic: reads a generated program and
# prints it back, at sizes N, 4N and 16N (16N about 50 MB by default).
# For each size: MB/s of read-and-print, the ratio of its time to `wc -l`
# on the same file (measured side by side), and the peak resident memory
# per input byte.
# Usage: bench_print.sh <build-folder> [bytes-of-16N]
set -eu
build=${1:-build}
big=${2:-52428800}
trellic=$build/bin/trellic
genec=${GENEC:-$(cd "$(dirname "$0")/../.." && pwd)/shared/bench/genec.py}
[ -f "$genec" ] || genec=/work/shared/bench/genec.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three elapsed times, in seconds, of a command.
best_time() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1 t
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

printf '%-6s %10s %9s %9s %10s %12s\n' size bytes print_s wc_s MB/s 'peak B/B'
for mult in 1 4 16; do
  bytes=$((big * mult / 16))
  file=$work/wide_$mult.ec
  python3 "$genec" --dialect trellic --shape wide --bytes "$bytes" --no-items -o "$file"
  size=$(stat -c %s "$file")
  tp=$(best_time "$trellic" "$file")
  tw=$(best_time wc -l "$file")
  peak_kb=$( { /usr/bin/time -f %M "$trellic" "$file" >/dev/null; } 2>&1 | tail -n 1)
  printf '%-6s %10d %9.3f %9.3f %10.1f %12.1f   (print/wc %.1fx)\n' "${mult}N" "$size" "$tp" "$tw" \
    "$(echo "$size / 1048576 / $tp" | bc -l)" "$(echo "$peak_kb * 1024 / $size" | bc -l)" \
    "$(echo "$tp / $tw" | bc -l)"
done
