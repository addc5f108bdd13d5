#!/usr/bin/env bash
# Properties of trellic's printer on generated programs:
#  - printing is idempotent: printing the printed text gives the same text;
#  - with -usrint -usrreal -usrbool on a program of int, real and bool
#    operators only, no built-in operator survives in the expressions.
# Usage: trellic_print.sh <trellic> [count]
default_count=25
. "$(dirname "$0")/common.sh"
gen_all

for seed in $(seq 1 "$count"); do
  for mode in "" .basic; do
    if ! "$trellic" "$work/$seed$mode.ec" >"$work/once.ec" 2>"$work/err"; then
      fail "seed $seed $mode: first print failed: $(cat "$work/err")"; continue
    fi
    if ! "$trellic" "$work/once.ec" >"$work/twice.ec" 2>"$work/err"; then
      fail "seed $seed $mode: second print failed: $(cat "$work/err")"; continue
    fi
    if ! cmp -s "$work/once.ec" "$work/twice.ec"; then
      fail "seed $seed $mode: printing is not idempotent"
      diff "$work/once.ec" "$work/twice.ec" | head -n 10
    fi
  done
  # Every built-in operator on int, real or bool operands must be replaced.
  if ! "$trellic" -usrint -usrreal -usrbool "$work/$seed.basic.ec" >"$work/usr.ec" 2>"$work/err"; then
    fail "seed $seed: -usr print failed: $(cat "$work/err")"; continue
  fi
  # Expressions only: the text after the first " = " of equations and assertions.
  left=$(sed -n -e 's/^   assert //p' -e 's/^   [^=]* = //p' "$work/usr.ec" |
         grep -o -E ' (\+|-|\*|/|div|mod|and|or|xor|=>|<|<=|>|>=|=|<>) |(^|[ (])(not|-)\(|\(if ' | sort -u)
  if [ -n "$left" ]; then
    fail "seed $seed: built-in operators left under -usr flags: $left"
  fi
done
# The sample programs too (those the printer can write: enumerated types
# cannot be printed).
for example in "$here"/../../examples/trellic/*.ec; do
  [ -e "$example" ] || continue
  "$trellic" "$example" >"$work/once.ec" 2>/dev/null || continue
  "$trellic" "$work/once.ec" >"$work/twice.ec" 2>"$work/err" &&
    cmp -s "$work/once.ec" "$work/twice.ec" ||
    fail "$(basename "$example"): printing is not idempotent $(cat "$work/err")"
done
exit $failed
