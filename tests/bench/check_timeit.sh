#!/usr/bin/env bash
# The timing driver's contract, not its figures: the JSON it prints (every
# command, its repetitions, the reference's ratio of 1), the CPU line, and
# its refusals: a command that fails, odd or empty pairs, names twice, an
# unknown reference. No time is compared with anything.
# usage: check_timeit.sh
set -eu
timeit=$(cd "$(dirname "$0")/../../bench" && pwd)/timeit.py
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$(python3 "$timeit" --json --rounds 2 --min-time 0 -- a true -b "sh -c 'exit 0'")
python3 - "$out" <<'PY' || fail "json: $out"
import json, sys
r = json.loads(sys.argv[1])
assert r["rounds"] == 2 and r["ref"] == "a" and r["cpu"], r
rows = {x["name"]: x for x in r["results"]}
assert list(rows) == ["a", "-b"], rows
assert rows["a"]["ratio"] == 1.0 and rows["-b"]["command"] == "sh -c 'exit 0'", rows
assert all(x["reps"] >= 1 and x["wall_s"] > 0 and x["peak_kib"] is None for x in rows.values())
PY
cpu=$(python3 "$timeit" --cpu)
[[ $cpu =~ \([0-9]+\ cores\)$ ]] || fail "cpu line: $cpu"

# arguments | what the error says
while IFS='|' read -r args message; do
  set +e
  err=$(eval "python3 \"$timeit\" --rounds 1 --min-time 0 $args" 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -ne 0 ] && [[ $err == *"$message"* ]] || fail "$args: status $status, $err"
done <<'CASES'
a false|timeit: exit status 1 from: false
a true b|give commands as NAME COMMAND pairs
a ''|timeit: empty command for a
a true a true|the names must differ
--ref c a true|--ref c names no command
--rounds 0 a true|--rounds must be at least 1
CASES
exit $failed
