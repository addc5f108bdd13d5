#!/usr/bin/env bash
# Plain printing speed and memory of trellic: reads a generated program and
# prints it back, at sizes N, 4N and 16N (16N about 50 MB by default).
# For each size, measured side by side on the same file (best of three):
#   print    elapsed and CPU (user+sys) seconds of read-and-print, and MB/s
#            of each (CPU figures stay meaningful on a busy machine);
#   parse    CPU seconds of -tparse alone, so the printer's share shows;
#   wc       elapsed seconds of `wc -l`, and the print/wc ratio;
#   peak     resident memory per input byte of read-and-print.
# Usage: bench_print.sh <build-folder> [bytes-of-16N]
set -eu
build=${1:-build}
big=${2:-52428800}
trellic=$build/bin/trellic
genec=$(cd "$(dirname "$0")" && pwd)/genec.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three runs of a command: "elapsed cpu peak_kb".
measure() {
  local best_e="" best_c="" peak=0
  for _ in 1 2 3; do
    local e c k
    /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >/dev/null 2>&1
    read -r e c k < <(awk '{ print $1, $2 + $3, $4 }' "$work/time")
    if [ -z "$best_e" ] || [ "$(echo "$e < $best_e" | bc -l)" = 1 ]; then best_e=$e; fi
    if [ -z "$best_c" ] || [ "$(echo "$c < $best_c" | bc -l)" = 1 ]; then best_c=$c; fi
    peak=$k
  done
  echo "$best_e $best_c $peak"
}
div() { echo "scale=2; $1 / $2" | bc -l; }

printf '%-4s %9s | %8s %8s %7s %7s | %8s | %7s %8s | %6s\n' size MB print_s cpu_s MB/s cpuMB/s \
  parse_cpu wc_s print/wc 'B/B'
for mult in 1 4 16; do
  bytes=$((big * mult / 16))
  file=$work/wide_$mult.ec
  python3 "$genec" --dialect trellic --shape wide --bytes "$bytes" --no-items -o "$file"
  size=$(stat -c %s "$file")
  mb=$(div "$size" 1048576)
  read -r pe pc pk < <(measure "$trellic" "$file")
  read -r _ tc _ < <(measure "$trellic" -tparse "$file")
  read -r we _ _ < <(measure wc -l "$file")
  printf '%-4s %9s | %8s %8s %7s %7s | %8s | %7s %8s | %6s\n' "${mult}N" "$mb" "$pe" "$pc" \
    "$(div "$mb" "$pe")" "$(div "$mb" "$pc")" "$tc" "$we" "$(div "$pe" "$we")" \
    "$(div "$((pk * 1024))" "$size")"
done
