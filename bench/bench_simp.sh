#!/usr/bin/env bash
# Static simplification (-simp) on generated programs at sizes N, 4N, 16N:
#   wide    a node of N equations (16N = 100,000)
#   deep    a chain of N variables, each defined from the previous one
#   nested  one expression nested N levels deep (16N = 1,000,000)
# For each file, the time of -simp is put beside the time of -tparse on the
# same file (the parse is part of -simp), and the growth from one size to
# the next (4 for linear work) is printed. CPU seconds, the median of
# ROUNDS alternating rounds (bench/timeit.py).
# Usage: bench/bench_simp.sh <build folder>
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=${1:-build}
trellic=$build/bin/trellic
here=$(cd "$(dirname "$0")" && pwd)
genec=$here/genec.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU seconds of -tparse and -simp on a file, and their ratio, side by side
# through bench/timeit.py.
parse_simp() {
  bench_timeit --json --rounds "${ROUNDS:-3}" parse "$trellic -tparse $1" simp "$trellic -simp $1" |
    python3 -c 'import json, sys; r = json.load(sys.stdin)["results"]; print(r[0]["cpu_s"], r[1]["cpu_s"], r[1]["ratio"])'
}

printf '%-7s %9s %10s %10s %10s %12s\n' shape size parse_s simp_s simp/parse 'growth(x4)'
for shape in wide deep nested; do
  n=6250
  [ "$shape" = nested ] && n=62500
  previous=
  for size in $n $((4 * n)) $((16 * n)); do
    file=$work/$shape-$size.ec
    python3 "$genec" --dialect trellic --shape "$shape" -n "$size" -o "$file"
    read -r parse simp ratio < <(parse_simp "$file")
    growth=$(awk -v s="$simp" -v p="$previous" 'BEGIN { if (p == "") print "-"; else printf "%.2f", s / p }')
    printf '%-7s %9d %10.3f %10.3f %10.2f %12s\n' "$shape" "$size" "$parse" "$simp" "$ratio" "$growth"
    previous=$simp
  done
done
