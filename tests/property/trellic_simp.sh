#!/usr/bin/env bash
# Properties of trellic -simp on generated programs:
#  - the simplified program reads back (-tparse accepts it);
#  - printing it is stable: printing the printed text gives the same text.
# The generator writes "int" conversions, which -simp refuses by design; they
# become unary minus (same syntax level). Programs that divide by a literal
# zero stop with the division-by-zero failure, as they must, and are skipped.
# Usage: trellic_simp.sh <trellic> [count]
default_count=25
. "$(dirname "$0")/common.sh"
checked=0
gen_all

for seed in $(seq 1 "$count"); do
  for mode in "" .basic; do
    source=$work/$seed$mode.ec
    perl -pi -e 's/\bint (?=[(.0-9]|(?!when\b)[A-Za-z_])/- /g' "$source"
    if ! "$trellic" -simp "$source" >"$work/simp.ec" 2>"$work/err"; then
      grep -qx "Fatal error: exception Division_by_zero" "$work/err" && continue
      fail "seed $seed$mode: -simp failed: $(cat "$work/err")"; continue
    fi
    if ! "$trellic" -tparse "$work/simp.ec" 2>"$work/err"; then
      fail "seed $seed$mode: -simp output does not read back: $(cat "$work/err")"; continue
    fi
    "$trellic" "$work/simp.ec" >"$work/once.ec" 2>"$work/err" &&
      "$trellic" "$work/once.ec" >"$work/twice.ec" 2>>"$work/err" || {
      fail "seed $seed$mode: printing the -simp output failed: $(cat "$work/err")"; continue; }
    checked=$((checked + 1))
    if ! cmp -s "$work/once.ec" "$work/twice.ec"; then
      fail "seed $seed$mode: printing the -simp output is not stable"
      diff "$work/once.ec" "$work/twice.ec" | head -n 10
    fi
  done
done
[ "$checked" -gt 0 ] || fail "no program got through -simp"
exit $failed
