#!/usr/bin/env bash
# Steps per second of ec programs run by the simulator library, against the
# equivalent compiled C program on the same network in the same run.
# Networks of about 1k, 10k and 100k evaluation items come from genec.py
# (shape sim); the Tcl driver steps them with the inputs fixed.  Also prints
# the load time and the memory per item (peak RSS of a load-only run minus
# that of an empty program, divided by the generator's item estimate).
# usage: bench/bench_step.sh BUILD_DIR [SIZES...]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
shift || true
sizes=${*:-1000 10000 100000}
here=$(cd "$(dirname "$0")" && pwd)
lib=$build/lib/libbrindle.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
secs=${BENCH_SECS:-2}

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
field() { sed -n "s/^$1: //p" "$2" | head -1; }

printf '%s\n' "node e(a : int) returns (b : int); let b = a; tel." >"$work/empty.ec"
base_kb=$(BRINDLE_LIB=$lib peak_kb tclsh "$here/drive.tcl" "$work/empty.ec" -mode load)

printf '%-8s %-8s %-12s %-12s %-8s %-10s %-10s %-8s\n' items check lib_steps/s c_steps/s ratio load_s B/item fixed_err
for n in $sizes; do
  g=$work/sim$n
  python3 "$here/genec.py" --dialect brindle --shape sim --items "$n" -o "$g.ec" --c "$g.c" \
    --io "$g.io" --meta "$g.json" >/dev/null
  cc -O2 -w -o "$g.bin" "$g.c" -lm
  items=$(python3 -c "import json,sys; m=json.load(open(sys.argv[1])); print(m.get('items_est', $n))" "$g.json" 2>/dev/null || echo "$n")
  "$g.bin" 1000 "$secs" >"$g.cout"
  BRINDLE_LIB=$lib tclsh "$here/drive.tcl" "$g.ec" -io "$g.io" -mode check -steps 1000 >"$g.check"
  BRINDLE_LIB=$lib tclsh "$here/drive.tcl" "$g.ec" -io "$g.io" -mode fixed -secs "$secs" >"$g.fixed"
  kb=$(BRINDLE_LIB=$lib peak_kb tclsh "$here/drive.tcl" "$g.ec" -mode load)
  same=$([ "$(field checksum "$g.cout")" = "$(field checksum "$g.check")" ] && echo ok || echo DIFF)
  lib_sps=$(field fixed_steps_per_s "$g.fixed")
  c_sps=$(field c_steps_per_s "$g.cout")
  ratio=$(python3 -c "print('%.2f' % ($c_sps / $lib_sps))")
  bpi=$(python3 -c "print('%.0f' % (max($kb - $base_kb, 0) * 1024.0 / $items))")
  printf '%-8s %-8s %-12s %-12s %-8s %-10s %-10s %-8s\n' "$items" "$same" "$lib_sps" "$c_sps" "${ratio}x" \
    "$(field ecload_s "$g.check")" "$bpi" "$(field fixed_step_errors "$g.fixed")"
done
