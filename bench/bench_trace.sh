#!/usr/bin/env bash
# The cost of recording a trace: steps per second of the 1,000-item
# simulation program of genec.py (shape sim) without a trace, with a CSV
# trace, a VCD trace, and a CSV trace with the locals. The runs alternate,
# ROUNDS times each (the best of each kind counts), so that a machine
# busy with something else slows them alike. Prints microseconds per step,
# the ratio to the run without a trace, and the bytes written per step.
# usage: bench/bench_trace.sh BUILD_DIR [ITEMS]   (BENCH_SECS, ROUNDS)
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
items=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
lib=$build/lib/libbrindle.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
secs=${BENCH_SECS:-2}
rounds=${ROUNDS:-3}

g=$work/sim$items
python3 "$here/genec.py" --dialect brindle --shape sim --items "$items" -o "$g.ec" --io "$g.io" >/dev/null

# kind -> the drive.tcl options that make it
declare -A how=([none]="" [csv]="-trace $work/t.csv" [vcd]="-trace $work/t.vcd"
                [csv_locals]="-trace $work/l.csv -locals 1")
kinds="none csv vcd csv_locals"
declare -A best bytes
for round in $(seq "$rounds"); do
  for kind in $kinds; do
    # shellcheck disable=SC2086
    BRINDLE_LIB=$lib tclsh "$here/drive.tcl" "$g.ec" -io "$g.io" -mode fixed -secs "$secs" \
      ${how[$kind]} >"$work/out"
    sps=$(sed -n 's/^fixed_steps_per_s: //p' "$work/out")
    steps=$(sed -n 's/^fixed_steps: //p' "$work/out")
    if [ -z "${best[$kind]:-}" ] || python3 -c "import sys; sys.exit(not $sps > ${best[$kind]})"; then
      best[$kind]=$sps
    fi
    file=$(echo "${how[$kind]}" | awk '{print $2}')
    [ -n "$file" ] && bytes[$kind]=$(python3 -c "print('%.0f' % ($(stat -c %s "$file") / $steps))")
  done
done

printf '%-11s %-12s %-10s %-10s %-8s\n' trace steps/s us/step ratio B/step
for kind in $kinds; do
  python3 - "$kind" "${best[$kind]}" "${best[none]}" "${bytes[$kind]:--}" <<'PY'
import sys
kind, sps, base, size = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
print('%-11s %-12.1f %-10.3f %-10s %-8s' % (kind, sps, 1e6 / sps, '%.2fx' % (base / sps), size))
PY
done
