#!/usr/bin/env bash
# trellic under a limit of its address space (ulimit -v): a deep expression
# is either handled or refused with the depth error, status 1; running out
# of memory ends with the out-of-memory failure, status 2; nothing crashes.
# Under a limit the work thread's stack is smaller, so at least one run of
# the table must be refused.
# Usage: trellic_stack.sh <trellic> <ON|OFF: sanitizer build>
# Exits 77 (skipped) in the sanitizer build: ASan does not start under
# ulimit -v.
set -u
trellic=$1
[ "${2:-OFF}" = ON ] && { echo "skipped: sanitizer build"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
depth=300000
python3 "$here/../gen/gen_deep.py" binary "$depth" "$work/deep.ec"
refusal="Error. expression nested $((depth + 1)) deep: more than this run's stack allows"
memory="Fatal error: exception Out_of_memory"

failed=0
refused=0
# options | limit (KiB)
while IFS='|' read -r options limit; do
  (ulimit -v "$limit"; exec "$trellic" $options "$work/deep.ec" >"$work/out" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
  case "$status:$err" in
    0:) tail -n 2 "$work/out" | grep -qx tel || { echo "$options, $limit KiB: output cut"; failed=1; } ;;
    "1:$refusal") refused=$((refused + 1)) ;;
    "2:$memory") ;;
    *) echo "$options, $limit KiB: status $status: $err"; failed=1 ;;
  esac
done <<'TABLE'
|150000
-inline n|150000
-inline n|200000
-usrint|150000
-clean|150000
-simp|200000
TABLE
if [ "$refused" = 0 ]; then
  echo "no run was refused: the stack is not sized to the limit"
  failed=1
fi
exit $failed
