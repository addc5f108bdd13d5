#!/usr/bin/env bash
# Where the time of a load goes: load_stages.cc (compiled here against the
# build's static libraries) times each stage of ecload's path on generated
# programs; with IR=1 it also runs under callgrind and gives each stage's
# instruction count and share, which a busy machine does not disturb.
# usage: bench/bench_stages.sh BUILD [shape n ...]   (default: wide 160000)
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
shift || true
[ $# -ge 2 ] || set -- wide 160000
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_stages}
mkdir -p "$work"
cmake --build "$build" --target brindle_core >/dev/null
g++ -O2 -std=c++20 -I "$here/../brindle" -I "$build/brindle" "$here/load_stages.cc" \
  "$build/archive/libbrindle_core.a" "$build/archive/libbrindle_dro.a" -ldl -o "$work/load_stages"
while [ $# -ge 2 ]; do
  shape=$1 n=$2
  shift 2
  path=$work/$shape.$n.ec
  [ -f "$path" ] || python3 "$here/genec.py" --dialect brindle --shape "$shape" -n "$n" --no-items -o "$path"
  echo "== $shape, $n equations"
  "$work/load_stages" "$path"
  if [ "${IR:-0}" = 1 ]; then
    rm -f "$work"/cg.out*
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$work/load_stages" "$path" >/dev/null 2>&1
    for f in $(ls "$work"/cg.out.* | sort -t. -k3 -n); do
      part=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
      ir=$(sed -n 's/^totals: //p' "$f")
      echo "$part $ir"
    done | awk '{ ir[NR] = $2; name[NR] = $1; total += $2 }
      END { for (i = 1; i <= NR; i++) printf "%-14s %15.0f Ir %6.1f%%\n", name[i], ir[i], 100 * ir[i] / total }'
  fi
done
