#!/usr/bin/env bash
# The property checker's search loop against the plain step and against the
# compiled C of bench_step_ab.sh's `sim` shape, then its time to the
# counterexample against the depth of the counterexample for the programs
# of tests/fixtures/check.
#  1. sim shape of SIZES items: C steps/s (its own program), the plain step
#     of the library (drive.tcl -mode fixed) and the search loop (the
#     object's check operation, every step drawn, coverage noted, on a copy
#     of the program with one more bool local, always true, as the
#     property: the search never stops early).
#  2. each fixture: tessary-check -runs RUNS on SEEDS seeds, the median
#     time to the counterexample and its depth.
# usage: bench/bench_check.sh BUILD   (env: SIZES, SECS, RUNS, SEEDS)
set -eu
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build=$(cd "$1" && pwd)
sizes=${SIZES:-1000 10000}
secs=${SECS:-2}
runs=${RUNS:-20000}
seeds=${SEEDS:-1 2 3 4 5}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/fixtures/check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BRINDLE_LIB=$build/lib/libbrindle.so
field() { sed -n "s/^$1: //p" "$2" | head -1; }

echo "cpu: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
printf '%-8s %-12s %-14s %-14s %-10s %-10s\n' items c_steps/s step_steps/s search_steps/s c/search step/search
for n in $sizes; do
  g=$work/sim$n
  python3 "$here/genec.py" --dialect brindle --shape sim --items "$n" -o "$g.ec" --c "$g.c" \
    --io "$g.io" --meta "$g.json" >/dev/null
  cc -O2 -w -o "$g.bin" "$g.c" -lm
  "$g.bin" 1000 "$secs" >"$g.ct"
  c_sps=$(field c_steps_per_s "$g.ct")
  tclsh "$here/drive.tcl" "$g.ec" -io "$g.io" -mode fixed -secs "$secs" >"$g.fixed"
  step_sps=$(field fixed_steps_per_s "$g.fixed")
  # The property: a local that is always true, added to the node.
  python3 - "$g.ec" "$g.prop.ec" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
text = re.sub(r'^var\b', 'var\n  BENCH_OK : bool;', text, count=1, flags=re.M)
text = re.sub(r'^let\b', 'let\n  BENCH_OK = true;', text, count=1, flags=re.M)
open(sys.argv[2], 'w').write(text)
EOF
  search_sps=$(tclsh <<EOF
load $BRINDLE_LIB Brindle
ecload p $g.prop.ec -observe BENCH_OK
set r [p check -property BENCH_OK -time $secs]
set p [lindex [dict get \$r properties] 0]
puts [format %.0f [expr {[dict get \$r steps] / [dict get \$p seconds]}]]
EOF
)
  printf '%-8s %-12s %-14s %-14s %-10s %-10s\n' "$n" "$c_sps" "$step_sps" "$search_sps" \
    "$(awk -v a="$c_sps" -v b="$search_sps" 'BEGIN { printf "%.1fx", a / b }')" \
    "$(awk -v a="$step_sps" -v b="$search_sps" 'BEGIN { printf "%.2fx", a / b }')"
done

echo
printf '%-24s %-6s %-10s %-12s\n' program depth found median_s
for f in "$fixtures"/*.ec; do
  name=$(basename "$f" .ec)
  : >"$work/times"
  depth=-
  found=0
  for s in $seeds; do
    tclsh "$build/bin/tessary-check" "$f" -property OK -runs "$runs" -seed "$s" \
      -cex "$work" -json "$work/r.json" >/dev/null || true
    line=$(tr -d '\n ' <"$work/r.json")
    verdict=$(echo "$line" | sed -n 's/.*"verdict":"\([a-z]*\)".*/\1/p')
    [ "$verdict" = none ] && continue
    found=$((found + 1))
    depth=$(echo "$line" | sed -n 's/.*"step":\([0-9]*\).*/\1/p')
    echo "$line" | sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p' >>"$work/times"
  done
  median=$(sort -g "$work/times" | awk '{ t[NR] = $1 } END { if (NR) printf "%.4f", t[int((NR + 1) / 2)]; else print "-" }')
  printf '%-24s %-6s %-10s %-12s\n' "$name" "$depth" "$found/$(echo $seeds | wc -w)" "$median"
done
