#!/usr/bin/env bash
# Speed of trellic -inline: a chain of nodes, each calling the next once
# (bench/genchain.py; 100 nodes of 1,000 equations by default, so 100,000
# equations expanded into one node), against plain printing of the same
# file, side by side through bench/timeit.py: the median of ROUNDS
# alternating rounds, elapsed and CPU (user+sys) time, and the median ratio
# -inline / plain of the CPU times.
# Usage: bench_inline.sh <build-folder> [nodes] [equations]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=${1:-build}
nodes=${2:-100}
equations=${3:-1000}
trellic=$build/bin/trellic
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

file=$work/chain.ec
python3 "$here/genchain.py" --nodes "$nodes" --equations "$equations" -o "$file"
"$trellic" -inline n1 "$file" >"$work/out.ec" || { echo "trellic -inline failed"; exit 1; }
printf '%d nodes x %d equations, %s bytes in, %s bytes out\n' "$nodes" "$equations" \
  "$(stat -c %s "$file")" "$(stat -c %s "$work/out.ec")"
bench_timeit --rounds "${ROUNDS:-5}" -- plain "$trellic $file" -inline "$trellic -inline n1 $file"
