#!/usr/bin/env bash
# Writes the generated named seeds of the fuzz corpora, fuzz/corpus/<target>/seeds/:
# programs of the test generators (tests/gen/gen_ec.py for every target,
# tests/gen/gen_trellic.py for trellic's, which reads structures, functions
# and pragmas too), the ec fixtures of the tests and, for -inline, the
# examples of several nodes. The hand-written seeds
# beside them (names not starting with gen_ or fixture_) are left alone.
# Usage: bash fuzz/seeds.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
gen_ec="python3 $root/tests/gen/gen_ec.py"
gen_trellic="python3 $root/tests/gen/gen_trellic.py"

# gen_ec <folder> <count>: that many programs of each mode, from seed 1.
gen_ec() {
  for seed in $(seq 1 "$2"); do
    $gen_ec "$seed" >"$1/gen_ec_$seed.ec"
    $gen_ec "$seed" --sound >"$1/gen_ec_sound_$seed.ec"
  done
}

for target in trellic_parse_fuzz trellic_print_fuzz trellic_trans_fuzz trellic_inline_fuzz; do
  seeds=$root/fuzz/corpus/$target/seeds
  mkdir -p "$seeds"
  rm -f "$seeds"/gen_* "$seeds"/fixture_*
  gen_ec "$seeds" 4
  for seed in 1 2 3; do
    $gen_trellic "$seed" --nodes 2 --equations 4 --depth 3 >"$seeds/gen_trellic_$seed.ec"
    $gen_trellic "$seed" --nodes 2 --equations 4 --depth 3 --basic >"$seeds/gen_trellic_basic_$seed.ec"
  done
  cp "$root/tests/fixtures/ec/language.ec" "$seeds/fixture_language.ec"
done

# Programs of several nodes, for -inline.
for example in "$root"/examples/inline/*.ec; do
  cp "$example" "$root/fuzz/corpus/trellic_inline_fuzz/seeds/fixture_inline_$(basename "$example")"
done

seeds=$root/fuzz/corpus/brindle_run_fuzz/seeds
mkdir -p "$seeds"
rm -f "$seeds"/gen_* "$seeds"/fixture_*
gen_ec "$seeds" 6
# Programs followed by a NUL and the bytes of their input values.
for seed in $(seq 1 6); do
  for sound in "" --sound; do
    { $gen_ec "$seed" $sound
      python3 -c 'import random, sys
sys.stdout.buffer.write(b"\0" + random.Random(int(sys.argv[1])).randbytes(96))' "$seed"
    } >"$seeds/gen_ec_values${sound:+_sound}_$seed"
  done
done
for fixture in "$root"/tests/fixtures/ec/*.ec; do
  cp "$fixture" "$seeds/fixture_$(basename "$fixture")"
done

# copy_fixtures <target> <prefix> <files...>: the files as seeds of the
# target named fixture_<prefix><name>, its generated seeds written anew.
copy_fixtures() {
  seeds=$root/fuzz/corpus/$1/seeds
  local prefix=$2
  shift 2
  mkdir -p "$seeds"
  rm -f "$seeds"/gen_* "$seeds"/fixture_*
  for fixture in "$@"; do cp "$fixture" "$seeds/fixture_$prefix$(basename "$fixture")"; done
}

# kind2 programs: the fixtures, and the inputs of the golden cases read with -kind2.
copy_fixtures trellic_kind2_fuzz "" "$root"/tests/fixtures/kind2/*.lus
awk -F' [|] ' '$2 ~ /-kind2/ { printf "%s", $3 > ("'"$seeds"'/fixture_golden_" $1 ".lus") }' \
  "$root/tests/golden/trellic/kind2/table"
for f in "$seeds"/fixture_golden_*; do printf '%b\n' "$(cat "$f")" >"$f"; done

# Programs with properties for the checker: its fixtures and the ec fixtures.
copy_fixtures brindle_check_fuzz check_ "$root"/tests/fixtures/check/*.ec
for fixture in locals asserts faults prearrow; do
  cp "$root/tests/fixtures/ec/$fixture.ec" "$seeds/fixture_$fixture.ec"
done
