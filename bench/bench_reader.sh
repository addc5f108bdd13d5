#!/usr/bin/env bash
# Reader scale: CPU time and peak memory of reading generated brindle-dialect
# programs of 10k, 40k, 160k and 640k equations (shapes deep, wide, memory,
# shared, nested) into a network, and the growth per 4x size (target: at most
# 5x). Ends with a 1,000,000-equation chain. Usage: bench_reader.sh BUILD
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=${1:-build}
tool=$build/tests/netdump
gen=$(cd "$(dirname "$0")" && pwd)/genec.py
[ -x "$tool" ] || { echo "bench_reader: $tool not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # file -> "user_seconds peak_kB"
  /usr/bin/time -f "%U %M" -o "$work/time" "$tool" -read -count "$1" >/dev/null
  cat "$work/time"
}

printf "%-8s %8s %9s %9s %8s %8s\n" shape equations user_s peak_MB t_growth m_growth
for shape in deep wide memory shared nested; do
  prev_t="" prev_m=""
  for n in 10000 40000 160000 640000; do
    python3 "$gen" --dialect brindle --shape "$shape" -n "$n" -o "$work/p.ec" --no-items
    read -r t m < <(measure "$work/p.ec")
    tg=- mg=-
    if [ -n "$prev_t" ]; then
      tg=$(awk -v a="$t" -v b="$prev_t" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
      mg=$(awk -v a="$m" -v b="$prev_m" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf "%-8s %8d %9s %9.1f %8s %8s\n" "$shape" "$n" "$t" "$(awk -v m="$m" 'BEGIN { print m / 1024 }')" "$tg" "$mg"
    prev_t=$t prev_m=$m
  done
done
python3 "$gen" --dialect brindle --shape deep -n 1000000 -o "$work/p.ec" --no-items
read -r t m < <(measure "$work/p.ec")
echo "deep chain of 1000000 equations: ${t}s user, $((m / 1024)) MB peak"
