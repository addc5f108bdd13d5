#!/usr/bin/env bash
# Properties of trellic's -flat, -clean, -cleanall and -k2l on generated
# programs:
#  - every output reads back and prints identically (the output of -clean
#    and -cleanall holds nodes only, so it is read back after the
#    declarations of the program);
#  - flattening is a fixpoint: flattening a flattened node changes nothing;
#  - cleanup is a fixpoint: cleaning a cleaned program removes nothing more.
# Flattening moves no sampled operand or structure, which it cannot type, so
# it runs on the programs of int, real and bool operators only.
# Usage: trellic_trans.sh <trellic> [count]
default_count=8
. "$(dirname "$0")/common.sh"

# run <output> <args...>: trellic with the arguments, output to a file.
run() {
  local out=$1
  shift
  "$trellic" "$@" >"$out" 2>"$work/err" || { fail "trellic $*: $(head -c 400 "$work/err")"; return 1; }
}

# same <what> <a> <b>
same() {
  cmp -s "$2" "$3" || { fail "$1"; diff "$2" "$3" | head -n 10; return 1; }
}

check_flat() {
  local seed=$1 node
  for node in $(sed -n 's/^node \([A-Za-z0-9_]*\) (.*/\1/p' "$work/in.ec"); do
    run "$work/flat.ec" -flat "$node" "$work/in.ec" || continue
    run "$work/again.ec" "$work/flat.ec" || continue
    same "seed $seed: -flat $node does not print back identically" "$work/flat.ec" "$work/again.ec"
    run "$work/again.ec" -flat "$node" "$work/flat.ec" || continue
    same "seed $seed: -flat $node is not a fixpoint" "$work/flat.ec" "$work/again.ec"
  done
}

check_clean() {
  local seed=$1 mode
  run "$work/printed.ec" "$work/in.ec" || return
  # The declarations: the printed program without its nodes.
  sed '/^node /,/^tel$/d' "$work/printed.ec" >"$work/decls.ec"
  for mode in -clean -cleanall; do
    run "$work/clean.ec" "$mode" "$work/in.ec" || continue
    cat "$work/decls.ec" "$work/clean.ec" >"$work/whole.ec"
    run "$work/again.ec" "$work/whole.ec" || continue
    same "seed $seed: $mode does not print back identically" "$work/whole.ec" "$work/again.ec"
    run "$work/again.ec" "$mode" "$work/whole.ec" || continue
    same "seed $seed: $mode is not a fixpoint" "$work/clean.ec" "$work/again.ec"
  done
}

check_k2l() {
  local seed=$1
  grep -q -- '--%PROPERTY ' "$work/in.ec" || return
  run "$work/k2l.ec" -k2l verif "$work/in.ec" || return
  run "$work/again.ec" "$work/k2l.ec" || return
  same "seed $seed: -k2l does not print back identically" "$work/k2l.ec" "$work/again.ec"
}

for seed in $(seq 1 "$count"); do
  gen "$seed" --basic >"$work/in.ec"
  check_flat "$seed"
  check_clean "$seed"
  gen "$seed" >"$work/in.ec"
  check_clean "$seed"
  check_k2l "$seed"
done
exit $failed
