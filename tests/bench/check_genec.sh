#!/usr/bin/env bash
# The benchmark generator on small sizes, every shape in both dialects:
#   trellic  the file parses, prints, and goes through -simp, -flat top and
#            -clean;
#   brindle  trellic reads it too; the simulator loads it and steps it
#            without a failed step, and the C program of --c, with the same
#            inputs, ends on the same checksum without a failed assertion;
# and the same arguments give the same bytes, --items and --bytes land near
# their targets.
# usage: check_genec.sh <build>   (TCLSH_PRELOAD: runtimes tclsh needs, if any)
set -eu
build=$(cd "$1" && pwd)
bench=$(cd "$(dirname "$0")/../../bench" && pwd)
trellic=$build/bin/trellic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
gen() { python3 "$bench/genec.py" "$@"; }

for shape in wide deep nested memory shared sim null; do
  t=$work/t_$shape.ec
  gen --dialect trellic --shape "$shape" -n 300 --items 600 -o "$t"
  for option in -tparse "" -simp "-flat top" -clean; do
    # shellcheck disable=SC2086
    "$trellic" $option "$t" >"$work/out" 2>"$work/err" ||
      fail "trellic $option on the trellic $shape shape: $(head -c 300 "$work/err")"
  done

  b=$work/b_$shape
  gen --dialect brindle --shape "$shape" -n 300 --items 600 -o "$b.ec" --c "$b.c" --io "$b.io"
  "$trellic" -tparse "$b.ec" 2>"$work/err" || fail "trellic does not read the brindle $shape shape"
  cc -O1 -w -o "$b.bin" "$b.c" -lm || { fail "the C program of $shape does not compile"; continue; }
  "$b.bin" 200 0 >"$b.cout"
  LD_PRELOAD="${TCLSH_PRELOAD:-}" BRINDLE_LIB=$build/lib/libbrindle.so \
    tclsh "$bench/drive.tcl" "$b.ec" -io "$b.io" -mode check -steps 200 >"$b.tcl" 2>"$work/err" ||
    { fail "drive.tcl on the brindle $shape shape: $(head -c 300 "$work/err")"; continue; }
  field() { sed -n "s/^$1: //p" "$2"; }
  [ "$(field checksum "$b.cout")" = "$(field checksum "$b.tcl")" ] ||
    fail "$shape: checksum $(field checksum "$b.tcl") in the simulator, $(field checksum "$b.cout") in C"
  [ "$(field check_step_errors "$b.tcl")" = 0 ] || fail "$shape: failed steps in the simulator"
  [ "$(field assert_failures "$b.cout")" = 0 ] || fail "$shape: failed assertions in C"
done

gen --dialect brindle --shape memory -n 500 -o "$work/again.ec"
gen --dialect brindle --shape memory -n 500 -o "$work/again2.ec"
cmp -s "$work/again.ec" "$work/again2.ec" || fail "two runs with the same arguments differ"
gen --dialect brindle --shape memory -n 500 --seed 2 -o "$work/seed2.ec"
cmp -s "$work/again.ec" "$work/seed2.ec" && fail "another seed gives the same program"

gen --dialect brindle --shape sim --items 5000 -o "$work/items.ec" --meta "$work/items.json"
python3 - "$work/items.json" <<'PY' || fail "--items 5000 missed its target"
import json, sys
est = json.load(open(sys.argv[1]))["items_est"]
sys.exit(0 if abs(est - 5000) <= 250 else "items_est %d" % est)
PY
gen --dialect trellic --shape wide --bytes 400000 -o "$work/bytes.ec"
size=$(stat -c %s "$work/bytes.ec")
[ "$size" -gt 360000 ] && [ "$size" -lt 440000 ] || fail "--bytes 400000 gave $size bytes"
[ $failed = 0 ] && echo "genec: every shape checked in both dialects"
exit $failed
