#!/usr/bin/env bash
# trellic's read-and-print and -tparse on one large generated program (wide
# shape, 54 MB by default), side by side in one run with `wc -l` and `cat`
# on the same file and, when given, with another trellic (a build of an
# earlier commit), through bench/timeit.py: alternating rounds, the median
# of ROUNDS, fast runs repeated up to 1% resolution. Prints CPU seconds
# (user + system), MB/s, the ratio to `wc -l` (the median of the ratios of
# each round), and the peak resident memory per input byte.
# Usage: bench/bench_trellic_ab.sh <build folder> [other trellic] [bytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "${1:-build}" && pwd)
other=${2:-}
bytes=${3:-54000000}
genec=${GENEC:-$here/genec.py}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/big.ec
python3 "$genec" --dialect trellic --shape wide --bytes "$bytes" --no-items -o "$file"

runs=("wc -l" "wc -l $file" cat "cat $file" print "$build/bin/trellic $file"
  -tparse "$build/bin/trellic -tparse $file")
if [ -n "$other" ]; then
  runs+=("print (before)" "$other $file" "-tparse (before)" "$other -tparse $file")
fi
bench_cpu
bench_timeit --json --peak --rounds "${ROUNDS:-5}" -- "${runs[@]}" >"$work/t.json"
python3 - "$file" "$work/t.json" <<'PY'
import json, os, sys
path, figures = sys.argv[1:]
mb = os.path.getsize(path) / 1e6
rows = json.load(open(figures))["results"]
print("file %.1f MB" % mb)
print("%-17s %8s %8s %9s %10s" % ("", "cpu s", "MB/s", "x wc -l", "bytes/B"))
for r in rows:
    t = r["cpu_s"]
    rss = "%.2f" % (r["peak_kib"] * 1024 / (mb * 1e6)) if r["name"] not in ("wc -l", "cat") and r["peak_kib"] else ""
    print("%-17s %8.3f %8.1f %9.1f %10s" % (r["name"], t, mb / t if t else 0, r["ratio"], rss))
best = {r["name"]: r["cpu_s"] for r in rows}
if "print (before)" in best:
    for name in ("print", "-tparse"):
        print("before/after %-8s %.2f" % (name, best[name + " (before)"] / best[name]))
PY
