#!/usr/bin/env bash
# Plain printing speed and memory of trellic: reads a generated program and
# prints it back, at sizes N, 4N and 16N (16N about 50 MB by default). For
# each size, read-and-print, -tparse and `wc -l` run side by side on the
# same file through bench/timeit.py (alternating rounds, the median of
# ROUNDS; fast runs repeated up to 1% resolution):
#   print    CPU seconds (user + system) of read-and-print, and its MB/s;
#   parse    CPU seconds of -tparse alone, so the printer's share shows;
#   wc       CPU milliseconds of `wc -l`, and the print/wc and parse/wc
#            ratios (medians of the ratios of each round);
#   B/B      peak resident memory of read-and-print per input byte.
# Usage: bench_print.sh <build-folder> [bytes-of-16N]   (env: ROUNDS)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=${1:-build}
big=${2:-52428800}
trellic=$(cd "$build" && pwd)/bin/trellic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench_cpu
printf '%-4s %7s | %7s %7s | %8s | %7s %8s %8s | %5s\n' size MB print_s MB/s parse_s wc_ms \
  print/wc parse/wc B/B
for mult in 1 4 16; do
  file=$work/wide_$mult.ec
  python3 "$here/genec.py" --dialect trellic --shape wide --bytes $((big * mult / 16)) --no-items -o "$file"
  bench_timeit --json --peak --rounds "${ROUNDS:-5}" wc "wc -l $file" print "$trellic $file" \
    parse "$trellic -tparse $file" >"$work/t.json"
  python3 - "$file" "${mult}N" "$work/t.json" <<'PY'
import json, os, sys
path, size, figures = sys.argv[1:]
mb = os.path.getsize(path) / 1048576
r = {x["name"]: x for x in json.load(open(figures))["results"]}
pr, pa, wc = r["print"], r["parse"], r["wc"]
bpb = "%.2f" % (pr["peak_kib"] * 1024 / os.path.getsize(path)) if pr["peak_kib"] else "-"
print("%-4s %7.1f | %7.3f %7.1f | %8.3f | %7.2f %8.1f %8.1f | %5s" % (
    size, mb, pr["cpu_s"], mb / pr["cpu_s"], pa["cpu_s"], wc["cpu_s"] * 1e3,
    pr["ratio"], pa["ratio"], bpb))
PY
  rm -f "$file"
done
