#!/usr/bin/env bash
# The step of the simulator library against the compiled C of the same
# network, in instructions per step under valgrind's callgrind: a count that
# a busy machine does not move, so that two runs agree wherever they run
# (libm may pick other code on another CPU, hence the CPU line). For each
# program, each side runs twice, for 0 and for STEPS steps; the difference
# over STEPS is the cost of one step, without the load and the start-up.
# The library's side is bench/drive.tcl -mode count (the inputs set once,
# "step" in a Tcl loop, so the Tcl call and the connectors are counted);
# the C side draws its inputs and sums its outputs at each step (a few
# dozen instructions). Several builds print side by side.
# usage: bench/bench_step_ir.sh BUILD [BUILD...]   (env: SIZES, STEPS)
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
[ $# -ge 1 ] || { echo "usage: $0 BUILD [BUILD...]" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "bench_step_ir: valgrind is not installed (make deps)"; exit 1; }
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
sizes=${SIZES:-1000 10000 100000}
steps=${STEPS:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run of a command under callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
per_step() { echo $((($2 - $1) / steps)); }

printf '%-8s %-10s' items c_ir/step
for k in "${!builds[@]}"; do printf ' %-12s %-7s' "b$k:ir/step" ratio; done
echo
for n in $sizes; do
  g=$work/sim$n
  items=$(bench_sim_program "$n" "$g")
  c=$(per_step "$(instructions "$g.bin" 0 0)" "$(instructions "$g.bin" "$steps" 0)")
  printf '%-8s %-10s' "$items" "$c"
  for k in "${!builds[@]}"; do
    run() {
      BRINDLE_LIB=${builds[k]}/lib/libbrindle.so instructions tclsh "$here/drive.tcl" "$g.ec" \
        -io "$g.io" -mode count -steps "$1"
    }
    lib=$(per_step "$(run 0)" "$(run "$steps")")
    printf ' %-12s %-7s' "$lib" "$(awk -v l="$lib" -v c="$c" 'BEGIN { printf "%.2fx", l / c }')"
  done
  echo
done
