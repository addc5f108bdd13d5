#!/usr/bin/env bash
# bench_parse.sh <build>: trellic -tparse throughput on generated ec files.
# Reports, side by side in one run, the time of -tparse and of `wc -l` on the
# same ~50 MB file (MB/s and their ratio), then the -tparse time at sizes N,
# 4N and 16N to show that the growth is linear. Times are CPU seconds
# (user + system) of the child, which a busy machine disturbs less than the
# wall clock; the wall clock is shown beside them.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
trellic=$(cd "$build" && pwd)/bin/trellic
genec=$here/genec.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure <command...>: prints "cpu wall" in seconds for one run.
measure() {
  python3 - "$@" <<'PY'
import os, resource, subprocess, sys, time
start = time.monotonic()
with open(os.devnull, 'w') as null:
    status = subprocess.call(sys.argv[1:], stdout=null)
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if status != 0:
    sys.exit("command failed: %s" % " ".join(sys.argv[1:]))
print("%.3f %.3f" % (usage.ru_utime + usage.ru_stime, wall))
PY
}

gen() { python3 "$genec" --dialect trellic --shape wide --bytes "$1" --no-items -o "$2"; }

big=$work/big.ec
gen 50000000 "$big"
mb=$(python3 -c "import os,sys; print('%.1f' % (os.path.getsize(sys.argv[1]) / 1e6))" "$big")
read -r parse_cpu parse_wall < <(measure "$trellic" -tparse "$big")
read -r wc_cpu wc_wall < <(measure wc -l "$big")
python3 - "$mb" "$parse_cpu" "$parse_wall" "$wc_cpu" "$wc_wall" <<'PY'
import sys
mb, pc, pw, wc, ww = map(float, sys.argv[1:])
print("file %.1f MB" % mb)
print("trellic -tparse: %6.2f s cpu (%6.2f s wall)  %7.1f MB/s cpu" % (pc, pw, mb / pc))
print("wc -l          : %6.2f s cpu (%6.2f s wall)  %7.1f MB/s cpu" % (wc, ww, mb / max(wc, 1e-3)))
print("ratio -tparse / wc -l time: %.1f" % (pc / max(wc, 1e-3)))
PY
rm -f "$big"

base=3000000
for factor in 1 4 16; do
  file=$work/n$factor.ec
  gen $((base * factor)) "$file"
  read -r cpu wall < <(measure "$trellic" -tparse "$file")
  printf 'size %2dN (%5.1f MB): %6.2f s cpu (%6.2f s wall)\n' "$factor" \
    "$(python3 -c "import os,sys; print(os.path.getsize(sys.argv[1]) / 1e6)" "$file")" "$cpu" "$wall"
  rm -f "$file"
done

# One long token (a comment, a block comment, a pragma, an identifier, a
# number) of 1, 4 and 16 MB: the lexer's time must grow linearly with it.
for kind in comment block pragma ident number; do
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
    read -r cpu wall < <(measure "$trellic" -tparse "$file")
    printf 'one %-7s of %2d MB: %6.2f s cpu (%6.2f s wall)\n' "$kind" "$mb" "$cpu" "$wall"
    rm -f "$file"
  done
done
