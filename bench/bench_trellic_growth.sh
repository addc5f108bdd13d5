#!/usr/bin/env bash
# Growth of every trellic action on every shape of generated program: for
# each shape (wide, deep, nested, memory, shared) the program is generated
# with N and 4N equations (nested: one expression N levels deep), and each
# action runs on both; the x4 column is the time ratio, which linear work
# keeps near 4 (the target is at most 4.6). Times are CPU seconds (user +
# system), best of three, so a busy machine disturbs them less.
# With a second trellic (for example a build of an earlier commit), both run
# side by side on the same files and the before/after ratio is printed.
# Usage: bench/bench_trellic_growth.sh <build folder> [N] [other trellic]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
n=${2:-32000}
other=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
genec=${GENEC:-$here/genec.py}
trellic=$build/bin/trellic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu <trellic> <args...>: best CPU seconds of three runs (fails when trellic does).
cpu() {
  python3 - "$@" <<'PY'
import os, resource, subprocess, sys
best = None
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(os.devnull, "w") as null:
        status = subprocess.call(sys.argv[1:], stdout=null, stderr=null)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if status != 0:
        sys.exit("failed: " + " ".join(sys.argv[1:]))
    t = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    best = t if best is None else min(best, t)
print("%.3f" % best)
PY
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

actions=("print:" "tparse:-tparse" "tlex:-tlex" "simp:-simp" "flat:-flat top" "clean:-clean"
  "cleanall:-cleanall" "k2l:-k2l verif" "usrint:-usrint" "usrall:-usrint -usrreal -usrbool")

header="%-7s %-9s %8s %8s %6s"
[ -n "$other" ] && header="$header %9s %6s"
printf "$header\n" shape action "N" "4N" x4 ${other:+before4N} ${other:+b/a}
for shape in wide deep nested memory shared; do
  for size in "$n" $((4 * n)); do
    python3 "$genec" --dialect trellic --shape "$shape" -n "$size" --no-items -o "$work/$shape.$size.ec"
  done
  for entry in "${actions[@]}"; do
    name=${entry%%:*}
    read -r -a args <<<"${entry#*:}"
    small=$(cpu "$trellic" "${args[@]}" "$work/$shape.$n.ec")
    large=$(cpu "$trellic" "${args[@]}" "$work/$shape.$((4 * n)).ec")
    line=$(printf "%-7s %-9s %8s %8s %6s" "$shape" "$name" "$small" "$large" "$(ratio "$large" "$small")")
    if [ -n "$other" ]; then
      before=$(cpu "$other" "${args[@]}" "$work/$shape.$((4 * n)).ec" || echo -)
      line="$line $(printf "%9s %6s" "$before" "$(ratio "$before" "$large")")"
    fi
    echo "$line"
  done
done
