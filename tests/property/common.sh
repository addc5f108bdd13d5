# Preamble of the property scripts, sourced first:
#   default_count=N
#   . "$(dirname "$0")/common.sh"
# Reads the arguments <trellic> [count] and sets trellic, count (default
# $default_count), here (the scripts' folder), work (a fresh folder removed
# on exit) and failed=0, which the script exits with at its end.
set -u
trellic=$1
count=${2:-$default_count}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# fail <message>: reports a property that does not hold.
fail() {
  echo "$*"
  failed=1
}

# gen <seed> [options]: a generated program (see ../gen/gen_trellic.py).
gen() {
  python3 "$here/../gen/gen_trellic.py" "$@"
}

# gen_all: the programs of seeds 1 to count, as $work/<seed>.ec, and with
# int, real and bool operators only, as $work/<seed>.basic.ec.
gen_all() {
  gen 1 --count "$count" --out "$work"
  gen 1 --count "$count" --out "$work" --basic
}
