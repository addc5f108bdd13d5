#!/usr/bin/env bash
# Runs one golden case: run_case.sh <program> <case-folder>. See cmake/golden.cmake.
set -u
program=$1
case_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cd "$case_dir" || exit 1
eval "set -- $(cat args)"
if [ -f stdin ]; then
  "$program" "$@" <stdin >"$out/stdout" 2>"$out/stderr"
else
  "$program" "$@" </dev/null >"$out/stdout" 2>"$out/stderr"
fi
echo $? >"$out/status"

expected_status=0
[ -f status ] && expected_status=$(tr -d ' \n' <status)
failed=0
if [ "$(cat "$out/status")" != "$expected_status" ]; then
  echo "exit status: expected $expected_status, got $(cat "$out/status")"
  failed=1
fi
for stream in stdout stderr; do
  expected=$stream
  [ -f "$expected" ] || expected=/dev/null
  if [ -f partial ] && grep -qx "$stream" partial; then
    if ! python3 - "$expected" "$out/$stream" <<'PY'
import sys
want = open(sys.argv[1], 'rb').read()
got = open(sys.argv[2], 'rb').read()
sys.exit(0 if want in got else 1)
PY
    then
      echo "$stream does not contain the expected text:"
      cat "$expected"
      echo "--- got:"
      head -c 4000 "$out/$stream"
      failed=1
    fi
  elif ! cmp -s "$expected" "$out/$stream"; then
    echo "$stream differs (expected, actual):"
    diff "$expected" "$out/$stream" | head -n 40
    failed=1
  fi
done
exit $failed
