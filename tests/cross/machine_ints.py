#!/usr/bin/env python3
"""kind2's machine integers at the edges of their ranges, against C.

One program in kind2's language computes, for each type the simulator
takes (int8, int16, int32, uint8, uint16), every arithmetic operator on
pairs of values at the edges of the type's range, unary minus, and
conversions of integers out of range. Its node has no inputs: it reads
"()". The same arithmetic is written in C with the <stdint.h> types. Both
of trellic's paths must give C's values:
  - trellic -kind2 -simp, which folds each output to a constant;
  - trellic -kind2 -inline, whose lowering to the simulator's int is run
    for one step by tessary-run.

    machine_ints.py --trellic PATH --tclsh PATH --run PATH --cc PATH [--work DIR]
                    [--tcl-preload LIBS]
"""
import argparse
import csv
import os
import re
import subprocess
import sys
import tempfile

TYPES = {
    # name: (C type, minimum, maximum)
    "int8": ("int8_t", -2**7, 2**7 - 1),
    "int16": ("int16_t", -2**15, 2**15 - 1),
    "int32": ("int32_t", -2**31, 2**31 - 1),
    "uint8": ("uint8_t", 0, 2**8 - 1),
    "uint16": ("uint16_t", 0, 2**16 - 1),
}
OPS = ["+", "-", "*", "div", "mod"]
C_OPS = {"+": "+", "-": "-", "*": "*", "div": "/", "mod": "%"}


def edges(lo, hi):
    values = {lo, lo + 1, hi - 1, hi, 0, 1, 2, 3}
    if lo < 0:
        values |= {-1, -2, -3}
    return sorted(values)


def literal(t, v):
    """The value v of type t in kind2's text (the simulator reads no
    literal below -2^31 + 1: the minimum of int32 is made by arithmetic)."""
    if t == "int32" and v == -2**31:
        return "(int32 (-2147483647) - 1)"
    return f"({t} ({v}))" if v < 0 else f"({t} {v})"


def c_value(ct, v):
    return f"(({ct}) ({v}LL))"


def cases():
    """(kind2 expression of type int, C expression of type long long)."""
    out = []
    for t, (ct, lo, hi) in TYPES.items():
        vals = edges(lo, hi)
        for a in vals:
            out.append((f"int (- {literal(t, a)})",
                        f"(long long)({ct})(0u - (unsigned long long){c_value(ct, a)})"))
            for b in vals:
                for op in OPS:
                    if op in ("div", "mod") and b == 0:
                        continue
                    if t == "int32" and op in ("div", "mod") and a == lo and b == -1:
                        continue  # C leaves it undefined
                    if op in ("div", "mod"):
                        c = (f"(long long)({ct})((long long){c_value(ct, a)} {C_OPS[op]} "
                             f"(long long){c_value(ct, b)})")
                    else:
                        c = (f"(long long)({ct})((unsigned long long){c_value(ct, a)} "
                             f"{C_OPS[op]} (unsigned long long){c_value(ct, b)})")
                    out.append((f"int ({literal(t, a)} {op} {literal(t, b)})", c))
        for v in (hi + 1, lo - 1, 3 * hi + 7, -(3 * hi + 7)):
            out.append((f"int ({t} ({v} + 0))", f"(long long)({ct})({v}LL)"))
    return out


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, text=True, **kw)
    if done.returncode not in (0,):
        sys.exit(f"{' '.join(args)}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--trellic", required=True)
    ap.add_argument("--tclsh", required=True)
    ap.add_argument("--run", required=True, help="the tessary-run script")
    ap.add_argument("--cc", required=True)
    ap.add_argument("--work")
    ap.add_argument("--tcl-preload", default="", help="LD_PRELOAD for tclsh (sanitizer runtimes)")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="machine_ints.")
    os.makedirs(work, exist_ok=True)
    table = cases()

    outs = ", ".join(f"o{i}" for i in range(len(table)))
    lus = os.path.join(work, "edges.lus")
    with open(lus, "w") as f:
        f.write(f"node edges () returns ({outs} : int);\nlet\n")
        for i, (k2, _) in enumerate(table):
            f.write(f"  o{i} = {k2};\n")
        f.write("tel\n")

    c_file = os.path.join(work, "edges.c")
    with open(c_file, "w") as f:
        f.write("#include <stdint.h>\n#include <stdio.h>\nint main(void) {\n")
        for _, c in table:
            f.write(f'  printf("%lld\\n", {c});\n')
        f.write("  return 0;\n}\n")
    exe = os.path.join(work, "edges")
    run([args.cc, "-O0", "-fwrapv", "-o", exe, c_file])
    expected = [int(x) for x in run([exe]).split()]

    # -simp: each output folded to a constant.
    folded = {}
    for line in run([args.trellic, "-kind2", "-simp", lus]).splitlines():
        m = re.match(r"\s*o(\d+) = \(?(-?)\(?(\d+)\)?\)?;$", line)
        if m:
            folded[int(m.group(1))] = int(m.group(3)) * (-1 if m.group(2) else 1)

    # -inline, simulated for one step.
    trace = os.path.join(work, "edges.csv")
    env = dict(os.environ)
    if args.tcl_preload.strip():
        env["LD_PRELOAD"] = args.tcl_preload.strip()
    run([args.tclsh, args.run, lus, "-node", "edges", "-random", "1", "-csv", trace], env=env)
    with open(trace, newline="") as f:
        rows = list(csv.reader(f))
    header, values = rows[0], rows[1]
    simulated = {int(name[1:]): int(values[k]) for k, name in enumerate(header)
                 if re.fullmatch(r"o\d+", name)}

    bad = 0
    for i, (k2, c) in enumerate(table):
        for path, got in (("-simp", folded.get(i)), ("simulation", simulated.get(i))):
            if got != expected[i]:
                bad += 1
                if bad <= 20:
                    print(f"o{i} = {k2}: {path} gives {got}, C gives {expected[i]}")
    if bad:
        sys.exit(f"machine_ints: {bad} differences")
    print(f"machine_ints: {len(table)} expressions agree with C, folded and simulated")


if __name__ == "__main__":
    main()
