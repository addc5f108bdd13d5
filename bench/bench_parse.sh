#!/usr/bin/env bash
# bench_parse.sh <build>: trellic -tparse throughput on generated ec files.
# First -tparse and `wc -l` side by side on the same ~50 MB file through
# bench/timeit.py (alternating rounds, the median of ROUNDS, `wc -l`
# repeated up to 1% resolution): CPU (user + system) and elapsed
# milliseconds of each, and the median ratio of the rounds. Then the -tparse
# time at sizes N, 4N and 16N, to show that the growth is linear.
# (env: ROUNDS)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build}
trellic=$(cd "$build" && pwd)/bin/trellic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-5}

gen() { python3 "$here/genec.py" --dialect trellic --shape wide --bytes "$1" --no-items -o "$2"; }
mb() { python3 -c "import os,sys; print('%.1f' % (os.path.getsize(sys.argv[1]) / 1e6))" "$1"; }

bench_cpu
big=$work/big.ec
gen 50000000 "$big"
echo "file $(mb "$big") MB"
bench_timeit --rounds "$rounds" -- wc "wc -l $big" -tparse "$trellic -tparse $big"
rm -f "$big"

base=3000000
args=()
for factor in 1 4 16; do
  gen $((base * factor)) "$work/n$factor.ec"
  args+=("${factor}N:$(mb "$work/n$factor.ec")MB" "$trellic -tparse $work/n$factor.ec")
done
echo "growth: the x column is the time over that of 1N (4 and 16 when linear)"
bench_timeit --rounds "$rounds" -- "${args[@]}"

# One long token (a comment, a block comment, a pragma, an identifier, a
# number) of 1, 4 and 16 MB: the lexer's time must grow linearly with it.
for kind in comment block pragma ident number; do
  args=()
  for mb in 1 4 16; do
    file=$work/$kind$mb.ec
    python3 - "$kind" "$mb" "$file" <<'PY'
import sys
kind, n, out = sys.argv[1], int(sys.argv[2]) * 1000000, sys.argv[3]
head, node = "", "node n (a : int) returns (x : int);\nlet\n  x = a%s;\ntel\n"
tail = ""
if kind == "comment": head = "-- " + "x" * n + "\n"
if kind == "block": head = "(* " + "x" * n + " *)\n"
if kind == "pragma": head = "--%" + "x" * n + "\n"
if kind == "ident": tail = " + " + "b" * n
if kind == "number": tail = " + " + "1" * n
with open(out, "w") as f:
    f.write(head + node % tail)
PY
    args+=("$kind:${mb}MB" "$trellic -tparse $file")
  done
  echo "one $kind of 1, 4 and 16 MB (the x column 4 and 16 when linear)"
  bench_timeit --rounds "$rounds" "${args[@]}"
  rm -f "$work/$kind"*.ec
done
