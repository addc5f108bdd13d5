#!/usr/bin/env bash
# The programs of the cross-check generator (tests/gen/gen_ec.py) are inside
# what every action of trellic accepts: plain printing, -simp, -flat on the
# node, -clean and -cleanall all succeed on every one of them, sound or not.
# Usage: trellic_gen_ec.sh <trellic> [count]
set -u
trellic=$1
count=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/plain" "$work/sound"
python3 "$here/../gen/gen_ec.py" 1 --count "$count" --out "$work/plain"
python3 "$here/../gen/gen_ec.py" 1 --count "$count" --out "$work/sound" --sound
failed=0
for file in "$work"/plain/*.ec "$work"/sound/*.ec; do
  for action in "" -simp "-flat n" -clean -cleanall; do
    # shellcheck disable=SC2086  # the action is one or two words
    if ! "$trellic" $action "$file" >/dev/null 2>"$work/err"; then
      echo "trellic $action on $(head -n 1 "$file" | sed 's/^-- //'): $(head -c 400 "$work/err")"
      failed=1
    fi
  done
done
exit $failed
