#!/usr/bin/env bash
# Time (CPU seconds, user + system) and peak memory of trellic -flat and
# -clean on generated programs of growing size, side by side with -tparse on
# the same file: a main node of N equations (wide), a chain of N variables
# each defined from the previous one (deep), one expression N levels deep
# (nested). The x4 columns compare each size with the one 4 times smaller:
# about 4 means linear growth. Ends with a 1,000,000-level expression
# through both transformations.
# Usage: bench/bench_trans.sh <build folder> [sizes...]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
shift || true
sizes=${*:-6250 25000 100000}
here=$(cd "$(dirname "$0")" && pwd)
genec=$here/genec.py
trellic=$build/bin/trellic
# generated programs are kept between runs, apart for each version of the generator
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_trans}/$(cksum <"$genec" | cut -d" " -f1)
mkdir -p "$work"

program() {  # shape n -> path of the generated program (cached)
  local path=$work/$1.$2.ec
  [ -f "$path" ] || python3 "$genec" --dialect trellic --shape "$1" -n "$2" --no-items -o "$path"
  echo "$path"
}

measure() {  # args... -> "cpu-seconds peak-MiB"; fails when trellic does
  /usr/bin/time -f "%U %S %M" -o "$work/time.out" "$trellic" "$@" >/dev/null 2>"$work/err" ||
    { echo "trellic $* failed: $(head -c 300 "$work/err")" >&2; return 1; }
  awk '{printf "%.2f %.1f\n", $1 + $2, $3 / 1024}' "$work/time.out"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

printf '%-7s %7s %7s | %7s %6s %5s %8s | %7s %6s %5s %8s\n' shape n parse \
  flat /parse x4 peak-MiB clean /parse x4 peak-MiB
for shape in wide deep nested; do
  prev_f='' prev_c=''
  for n in $sizes; do
    file=$(program "$shape" "$n")
    read -r p _ < <(measure -tparse "$file")
    read -r f fm < <(measure -flat top "$file")
    read -r c cm < <(measure -clean "$file")
    xf=-; xc=-
    [ -n "$prev_f" ] && xf=$(ratio "$f" "$prev_f") && xc=$(ratio "$c" "$prev_c")
    printf '%-7s %7d %7.2f | %7.2f %6s %5s %8.1f | %7.2f %6s %5s %8.1f\n' "$shape" "$n" "$p" \
      "$f" "$(ratio "$f" "$p")" "$xf" "$fm" "$c" "$(ratio "$c" "$p")" "$xc" "$cm"
    prev_f=$f prev_c=$c
  done
done

file=$(program nested 1000000)
read -r p _ < <(measure -tparse "$file")
read -r f fm < <(measure -flat top "$file")
read -r c cm < <(measure -clean "$file")
printf '%-7s %7d %7.2f | %7.2f %6s %5s %8.1f | %7.2f %6s %5s %8.1f\n' nested 1000000 "$p" \
  "$f" "$(ratio "$f" "$p")" - "$fm" "$c" "$(ratio "$c" "$p")" - "$cm"
