#!/usr/bin/env bash
# Load time (read + normalise + minimise + interface) and peak memory of
# generated programs of growing size, four shapes, through the netdump test
# tool; then a chain of 1,000,000 dependent equations under the ordinary
# 8 MiB stack.  Usage: bench/bench_load.sh <build folder> [sizes...]
# The ratio columns compare each size with the one 4 times smaller.
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
shift || true
sizes=${*:-10000 40000 160000 640000}
here=$(cd "$(dirname "$0")" && pwd)
genec=$here/genec.py
netdump=$build/tests/netdump
# generated programs are kept between runs, apart for each version of the generator
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_load}/$(cksum <"$genec" | cut -d" " -f1)
mkdir -p "$work"

program() {  # shape n -> path of the generated program (cached)
  local path=$work/$1.$2.ec
  [ -f "$path" ] || python3 "$genec" --dialect brindle --shape "$1" -n "$2" --no-items -o "$path"
  echo "$path"
}

measure() {  # path -> "seconds kilobytes"
  /usr/bin/time -f "%e %M" -o "$work/time.out" "$netdump" -stats "$1" >"$work/stats.out"
  cat "$work/time.out"
}

printf '%-7s %8s %9s %8s %8s %10s %8s\n' shape equations nodes seconds x4-time peak-MiB x4-mem
for shape in wide deep memory shared; do
  prev_t='' prev_m=''
  for n in $sizes; do
    read -r t m < <(measure "$(program "$shape" "$n")")
    nodes=$(awk '{print $4}' "$work/stats.out")
    rt=-; rm=-
    if [ -n "$prev_t" ]; then
      rt=$(awk -v a="$t" -v b="$prev_t" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')
      rm=$(awk -v a="$m" -v b="$prev_m" 'BEGIN{printf "%.2f", a / b}')
    fi
    printf '%-7s %8d %9d %8.2f %8s %10.1f %8s\n' "$shape" "$n" "$nodes" "$t" "$rt" \
      "$(awk -v m="$m" 'BEGIN{print m / 1024}')" "$rm"
    prev_t=$t prev_m=$m
  done
done

chain=$(program deep 1000000)
if (ulimit -s 8192 && "$netdump" -stats "$chain" >"$work/stats.out"); then
  echo "chain of 1000000 equations: loaded ($(cat "$work/stats.out"))"
else
  echo "chain of 1000000 equations: FAILED"
  exit 1
fi
