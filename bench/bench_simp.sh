#!/usr/bin/env bash
# Static simplification (-simp) on generated programs at sizes N, 4N, 16N:
#   wide    a node of N equations (16N = 100,000)
#   deep    a chain of N variables, each defined from the previous one
#   nested  one expression nested N levels deep (16N = 1,000,000)
# For each file, the time of -simp is put beside the time of -tparse on the
# same file (the parse is part of -simp), and the growth from one size to
# the next (4 for linear work) is printed. Best of two runs.
# Usage: bench/bench_simp.sh <build folder>
set -eu
build=${1:-build}
trellic=$build/bin/trellic
here=$(cd "$(dirname "$0")" && pwd)
genec=$here/genec.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seconds of the best of two runs of: trellic <option> <file>
best_time() {
  local best=
  for _ in 1 2; do
    local t0 t1
    t0=$(date +%s.%N)
    "$trellic" "$1" "$2" >/dev/null || { echo "trellic $1 $2 failed" >&2; exit 1; }
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; if (m == "" || d < m) m = d; print m }')
  done
  echo "$best"
}

printf '%-7s %9s %10s %10s %10s %12s\n' shape size parse_s simp_s simp/parse 'growth(x4)'
for shape in wide deep nested; do
  n=6250
  [ "$shape" = nested ] && n=62500
  previous=
  for size in $n $((4 * n)) $((16 * n)); do
    file=$work/$shape-$size.ec
    python3 "$genec" --dialect trellic --shape "$shape" -n "$size" -o "$file"
    parse=$(best_time -tparse "$file")
    simp=$(best_time -simp "$file")
    growth=$(awk -v s="$simp" -v p="$previous" 'BEGIN { if (p == "") print "-"; else printf "%.2f", s / p }')
    printf '%-7s %9d %10.3f %10.3f %10.2f %12s\n' "$shape" "$size" "$parse" "$simp" \
      "$(awk -v s="$simp" -v p="$parse" 'BEGIN { print s / p }')" "$growth"
    previous=$simp
  done
done
