#!/usr/bin/env bash
# Speed of trellic -inline: a chain of nodes, each calling the next once
# (bench/genchain.py; 100 nodes of 1,000 equations by default, so 100,000
# equations expanded into one node), against plain printing of the same
# file. Best of three, elapsed and CPU (user+sys) seconds, and the ratio
# -inline / plain of each.
# Usage: bench_inline.sh <build-folder> [nodes] [equations]
set -eu
build=${1:-build}
nodes=${2:-100}
equations=${3:-1000}
trellic=$build/bin/trellic
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of three runs of a command: "elapsed cpu".
measure() {
  local best_e="" best_c=""
  for _ in 1 2 3; do
    local e c
    /usr/bin/time -o "$work/time" -f "%e %U %S" "$@" >/dev/null 2>&1
    read -r e c < <(awk '{ print $1, $2 + $3 }' "$work/time")
    if [ -z "$best_e" ] || [ "$(echo "$e < $best_e" | bc -l)" = 1 ]; then best_e=$e; fi
    if [ -z "$best_c" ] || [ "$(echo "$c < $best_c" | bc -l)" = 1 ]; then best_c=$c; fi
  done
  echo "$best_e $best_c"
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

file=$work/chain.ec
python3 "$here/genchain.py" --nodes "$nodes" --equations "$equations" -o "$file"
"$trellic" -inline n1 "$file" >"$work/out.ec" || { echo "trellic -inline failed"; exit 1; }
read -r pe pc < <(measure "$trellic" "$file")
read -r ie ic < <(measure "$trellic" -inline n1 "$file")
printf '%d nodes x %d equations, %s bytes in, %s bytes out\n' "$nodes" "$equations" \
  "$(stat -c %s "$file")" "$(stat -c %s "$work/out.ec")"
printf '%-8s %9s %9s\n' action elapsed_s cpu_s
printf '%-8s %9s %9s\n' plain "$pe" "$pc" -inline "$ie" "$ic"
printf 'ratio -inline/plain: elapsed %s, cpu %s\n' "$(ratio "$ie" "$pe")" "$(ratio "$ic" "$pc")"
