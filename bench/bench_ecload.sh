#!/usr/bin/env bash
# ecload through Tcl (read, normalise, minimise, interface, compile into
# items) for one or more builds side by side: CPU time (user + system) and
# peak memory per equation, and the growth of the time per 4x the
# equations, for every shape; then a chain of 1,000,000 equations.  Each
# figure is the best of REPS runs (the least disturbed on a shared machine).
# usage: bench/bench_ecload.sh BUILD [BUILD...]   (env: SIZES, SHAPES, REPS, CHAIN)
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
[ $# -ge 1 ] || { echo "usage: $0 BUILD [BUILD...]" >&2; exit 2; }
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
sizes=${SIZES:-10000 40000 160000}
shapes=${SHAPES:-wide deep memory shared nested}
reps=${REPS:-3}
chain=${CHAIN:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_ecload}
mkdir -p "$work"

program() {  # shape n -> path of the generated program (cached)
  local path=$work/$1.$2.ec
  [ -f "$path" ] || python3 "$here/genec.py" --dialect brindle --shape "$1" -n "$2" --no-items -o "$path"
  echo "$path"
}

# build path -> "cpu_seconds peak_kB", the best of REPS runs
measure() {
  local best_t='' best_m=''
  for _ in $(seq "$reps"); do
    BRINDLE_LIB=$1/lib/libbrindle.so /usr/bin/time -f "%U %S %M" -o "$work/time.out" \
      tclsh "$here/drive.tcl" "$2" -mode load >"$work/drive.out"
    grep -q "^ecload_s: " "$work/drive.out" || { echo "ecload failed: $2" >&2; exit 1; }
    read -r u s m <"$work/time.out"
    t=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
    if [ -z "$best_t" ] || awk -v a="$t" -v b="$best_t" 'BEGIN { exit !(a < b) }'; then best_t=$t; fi
    if [ -z "$best_m" ] || [ "$m" -lt "$best_m" ]; then best_m=$m; fi
  done
  echo "$best_t $best_m"
}

printf '%-7s %8s' shape equations
for k in "${!builds[@]}"; do printf '  %-9s %-8s %-7s' "b$k:us/eq" "B/eq" "x4-time"; done
echo
for shape in $shapes; do
  declare -A prev=()
  for n in $sizes; do
    path=$(program "$shape" "$n")
    printf '%-7s %8d' "$shape" "$n"
    for k in "${!builds[@]}"; do
      read -r t m < <(measure "${builds[k]}" "$path")
      growth=-
      [ -n "${prev[$k]:-}" ] && growth=$(awk -v a="$t" -v b="${prev[$k]}" 'BEGIN { printf "%.2f", a / b }')
      prev[$k]=$t
      printf '  %-9s %-8s %-7s' "$(awk -v t="$t" -v n="$n" 'BEGIN { printf "%.2f", t * 1e6 / n }')" \
        "$(awk -v m="$m" -v n="$n" 'BEGIN { printf "%.0f", m * 1024 / n }')" "$growth"
    done
    echo
  done
  unset prev
done

path=$(program deep "$chain")
for k in "${!builds[@]}"; do
  read -r t m < <(reps=1 measure "${builds[k]}" "$path")
  echo "b$k: chain of $chain equations: ${t} s CPU, $((m / 1024)) MB peak"
done
