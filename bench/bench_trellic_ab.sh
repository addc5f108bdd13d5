#!/usr/bin/env bash
# trellic's read-and-print and -tparse on one large generated program (wide
# shape, 54 MB by default), measured side by side in one run against `wc -l`
# and `cat` on the same file and, when given, against another trellic (a
# build of an earlier commit): CPU seconds (user + system, best of three,
# runs interleaved so that a busy machine disturbs all alike), MB/s, the
# ratio to `wc -l`, and the peak resident memory per input byte.
# Usage: bench/bench_trellic_ab.sh <build folder> [other trellic] [bytes]
set -eu
build=$(cd "${1:-build}" && pwd)
other=${2:-}
bytes=${3:-54000000}
here=$(cd "$(dirname "$0")" && pwd)
genec=${GENEC:-$here/genec.py}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/big.ec
python3 "$genec" --dialect trellic --shape wide --bytes "$bytes" --no-items -o "$file"

python3 - "$file" "$build/bin/trellic" "$other" <<'PY'
import os, resource, subprocess, sys
path, after, before = sys.argv[1], sys.argv[2], sys.argv[3]
mb = os.path.getsize(path) / 1e6
runs = [("wc -l", ["wc", "-l", path]), ("cat", ["cat", path]),
        ("print", [after, path]), ("-tparse", [after, "-tparse", path])]
if before:
    runs += [("print (before)", [before, path]), ("-tparse (before)", [before, "-tparse", path])]
best = {}
for _ in range(3):
    for name, cmd in runs:
        r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
        with open(os.devnull, "w") as null:
            if subprocess.call(cmd, stdout=null) != 0:
                sys.exit("failed: " + " ".join(cmd))
        r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = (r1.ru_utime - r0.ru_utime) + (r1.ru_stime - r0.ru_stime)
        best[name] = min(best.get(name, t), t)
print("file %.1f MB" % mb)
print("%-17s %8s %8s %9s %10s" % ("", "cpu s", "MB/s", "x wc -l", "bytes/B"))
wc = best["wc -l"]
for name, _ in runs:
    t = best[name]
    rss = ""
    if "print" in name or "tparse" in name:
        # Peak memory, from one more run of the command alone.
        cmd = dict(runs)[name]
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True).stderr.strip().splitlines()[-1]
        rss = "%.2f" % (int(out) * 1024 / (mb * 1e6))
    print("%-17s %8.3f %8.1f %9.1f %10s" % (name, t, mb / t if t else 0, t / wc if wc else 0, rss))
if before:
    for name in ("print", "-tparse"):
        print("before/after %-8s %.2f" % (name, best[name + " (before)"] / best[name]))
PY
