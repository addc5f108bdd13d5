#!/usr/bin/env bash
# The step of the simulator library against the compiled C of the same
# network, for one or more builds side by side in one run (for example the
# build of an older commit beside the current one).  The programs are timed
# in turn, REPS rounds of SECS seconds each; each round gives the ratio of C
# steps per second over library steps per second (lower is better) from runs
# next to each other in time, and the figure is the median round, which a
# busy machine disturbs least.  The steps per second shown are the best.
# The checksum of a 1000-step run with varying inputs must equal the C one.
# usage: bench/bench_step_ab.sh BUILD [BUILD...]   (env: SIZES, REPS, SECS)
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
[ $# -ge 1 ] || { echo "usage: $0 BUILD [BUILD...]" >&2; exit 2; }
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
sizes=${SIZES:-1000 10000 100000}
reps=${REPS:-5}
secs=${SECS:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

field() { sed -n "s/^$1: //p" "$2" | head -1; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

printf '%-8s %-12s' items c_steps/s
for k in "${!builds[@]}"; do printf ' %-14s %-7s %-5s' "b$k:steps/s" ratio check; done
echo
for n in $sizes; do
  g=$work/sim$n
  items=$(bench_sim_program "$n" "$g")
  "$g.bin" 1000 0 >"$g.cout"
  c_best=0
  lib_best=()
  same=()
  for k in "${!builds[@]}"; do
    lib_best[k]=0
    BRINDLE_LIB=${builds[k]}/lib/libbrindle.so tclsh "$here/drive.tcl" "$g.ec" -io "$g.io" \
      -mode check -steps 1000 >"$g.check$k"
    same[k]=$([ "$(field checksum "$g.cout")" = "$(field checksum "$g.check$k")" ] && echo ok || echo DIFF)
  done
  for k in "${!builds[@]}"; do : >"$g.ratios$k"; done
  for _ in $(seq "$reps"); do
    "$g.bin" 1000 "$secs" >"$g.ct"
    c_sps=$(field c_steps_per_s "$g.ct")
    c_best=$(best "$c_best" "$c_sps")
    for k in "${!builds[@]}"; do
      BRINDLE_LIB=${builds[k]}/lib/libbrindle.so tclsh "$here/drive.tcl" "$g.ec" -io "$g.io" \
        -mode fixed -secs "$secs" >"$g.fixed"
      lib_sps=$(field fixed_steps_per_s "$g.fixed")
      lib_best[k]=$(best "${lib_best[k]}" "$lib_sps")
      awk -v c="$c_sps" -v l="$lib_sps" 'BEGIN { print c / l }' >>"$g.ratios$k"
    done
  done
  printf '%-8s %-12s' "$items" "$c_best"
  for k in "${!builds[@]}"; do
    printf ' %-14s %-7s %-5s' "${lib_best[k]}" \
      "$(sort -g "$g.ratios$k" | awk '{ r[NR] = $1 } END { printf "%.2fx", r[int((NR + 1) / 2)] }')" \
      "${same[k]}"
  done
  echo
done
