#!/usr/bin/env python3
"""trellic's transformations against brindle's simulation, on generated
programs: a transformed program behaves as the program it was made from.

    xdiff.py --trellic TRELLIC --tclsh TCLSH --lib LIBDIR [--seeds N]
             [--first S] [--steps K] [--depth D] [--work DIR] [--shrink]
             [--tcl-preload LIBS]

For the seeds S to S+N-1 (gen_ec.py; every fourth seed --sound) and the
kept cases of tests/cross/regress/ and tests/cross/xdiff_regress/, prints
the program with trellic as it is, with -simp, -flat on its node, -clean
and -cleanall, runs the program and the five results side by side in one
tclsh (xdiff.tcl: ecload, policy continue, connected by name, the same
K steps of random inputs) and compares every output at every step:

- the plain print, -flat, -clean and -cleanall: the same status (valid,
  nil, divbyzero, absent) and, when valid, the same value (reals bit for
  bit) as the program, and the same failed steps;
- -simp: wherever the program's output is valid, the simplified one is
  valid too and equal with ==. Simplification may turn a failing output
  into a valid one (x * 0 is 0 even where x is nil) but never changes a
  valid value. Where the comparison has to be narrowed, the reason is given
  at the narrowing (SimpNarrowing).

A transformation that trellic refuses, or whose result brindle does not
load, is a difference too. Every difference is printed with its seed (or
its file), its version, its step and its output; with --shrink the first
differing programs are shrunk to a small program that still differs in the
same version, to be kept in tests/cross/xdiff_regress/<name>.ec with a line
"-- inputs SEED" giving the seed of its inputs. Exit status 1 on any
difference, 2 when a tool cannot run at all.
"""
import concurrent.futures
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gen"))
import ecmodel as m  # noqa: E402
import gen_ec  # noqa: E402
import sim_vs_c  # noqa: E402
from sim_vs_c import (Case, arguments, differing, regression_cases, run_tcl_jobs,  # noqa: E402
                      shrink_case, work_folder)

# The versions of a program, in the order xdiff.tcl numbers them.
VERSIONS = ["program", "plain", "-simp", "-flat", "-clean", "-cleanall"]
EXACT = ["plain", "-flat", "-clean", "-cleanall"]


def generated_cases(first, count, depth):
    cases = []
    for s in range(first, first + count):
        sound = s % 4 == 0
        flags = (" --sound" if sound else "") + ("" if depth == 3 else " --depth %d" % depth)
        cases.append(Case("s%d" % s, gen_ec.generate(s, sound, depth), s,
                          "gen_ec.py %d%s" % (s, flags)))
    return cases


# ---- Traces ------------------------------------------------------------------------------------


class Trace:
    """What one version did: load (None, or the message of a failed load)
    and, per step, None for a failed step or {output: (status, value)}."""

    def __init__(self):
        self.load = None
        self.steps = {}
        self.locals = {}


def read_traces(path):
    traces = {k: Trace() for k in range(len(VERSIONS))}
    with open(path) as f:
        for line in f:
            words = line.split()
            k, step = int(words[0]), words[1]
            if step == "load":
                traces[k].load = words[2][1:]
            elif len(words) > 2 and words[2] == "locals":
                traces[k].locals[int(step)] = dict(outputs_of(words[3:]))
            elif len(words) > 2 and words[2].startswith("!"):
                traces[k].steps[int(step)] = None
            else:
                traces[k].steps[int(step)] = dict(outputs_of(words[2:]))
    return traces


def outputs_of(words):
    """(name, (status, value)) of each word name=status:value."""
    for w in words:
        name, rest = w.split("=", 1)
        status, value = rest.split(":", 1)
        yield name, (status, value)


def is_real(text):
    """Whether a value as xdiff.tcl writes it is a real (ints are decimal)."""
    return text == "NaN" or len(text) == 16


def equal(a, b):
    """Two values compared with ==, a NaN being equal to a NaN."""
    if not is_real(a):
        return a == b
    x, y = real_of(a), real_of(b)
    return x == y or (x != x and y != y)


def real_of(text):
    """The value of a real output as xdiff.tcl writes it."""
    return float("nan") if text == "NaN" else struct.unpack(">d", bytes.fromhex(text))[0]


def finite(text):
    x = real_of(text)
    return x == x and x not in (float("inf"), float("-inf"))


# ---- What -simp may change ----------------------------------------------------------------------


class SimpNarrowing:
    """Where the comparison of -simp with the program is narrowed, and why.

    Real folding. Simplification rewrites x * 0.0 and 0.0 * x as 0.0,
       x + 0.0 and 0.0 + x as x, 0.0 - x as -x, a = a, a <= a and a >= a as
       true, a <> a, a < a and a > a as false, whatever the real a or x is.
       In IEEE arithmetic these identities hold for finite values only, up
       to the sign of a zero: inf * 0.0 is NaN, -0.0 + 0.0 is +0.0, NaN = NaN
       is false. (A changed sign of zero is invisible here: -0.0 == 0.0, and
       a division by a zero of either sign is a division by zero.) So an
       output whose equations (its own, or those it reads at the instant,
       through a memory or as a clock) hold such a folding is compared only
       up to the first step where one of the real flows it depends on is an
       infinity or a NaN in the program: from there on, that value, or what
       a memory kept of it, may differ. The flow of every subexpression is
       seen in the -flat version, which names each of them and is itself
       compared with the program step by step. ecmodel.Folder says which
       equations hold such a folding; an output that depends on none is
       compared at every step.

    A literal that -simp leaves where an expression on a clock was ((a =>
    a) into true, x div x into 1) needs no narrowing: brindle gives an
    operator the clock of its first operand that is not a constant, and a
    literal the clock of where it is used."""

    def __init__(self, program, flat):
        """program, and its -flat version as read back (None when trellic or
        brindle did not give one)."""
        self.deps = dependencies(flat or program)
        self.real_folds = m.check_folding(program)
        self.seen_inside = flat is not None

    def cone(self, name):
        """name and every flow it depends on, at the instant or through pre."""
        seen, todo = set(), [name]
        while todo:
            x = todo.pop()
            if x not in seen:
                seen.add(x)
                todo.extend(self.deps.get(x, ()))
        return seen

    @staticmethod
    def outputs(program):
        return [v.name for v in program.outputs]

    def last_compared(self, output, nonfinite):
        """The last step at which output is compared (None: every step):
        nonfinite maps flows to the first step where they are an infinity
        or a NaN in the program."""
        cone = self.cone(output)
        if not cone & self.real_folds:
            return None
        if not self.seen_inside:
            return 0
        steps = [nonfinite[x] for x in cone if x in nonfinite]
        return min(steps) - 1 if steps else None


def dependencies(p):
    """name -> the names its equation reads (anywhere, under pre too) and
    its clock."""
    deps = {}
    for v in p.outputs + p.locals:
        e = p.eqs.get(v.name)
        names = [x.text for x in m.walk(e) if x.op == "var"] if e is not None else []
        deps[v.name] = names + ([v.clock] if v.clock else [])
    return deps


# ---- Running ------------------------------------------------------------------------------------


class Runner(sim_vs_c.Runner):
    """Writes the program and its inputs as sim_vs_c does, then the versions."""

    def __init__(self, args, work):
        super().__init__(args, work)
        # -simp: outputs compared and skipped at a step (SimpNarrowing)
        self.stats = {"compared": 0, "skipped": 0}

    def write(self, case):
        """The program, its inputs and its versions by trellic; {version:
        trellic's message} for the versions trellic refuses."""
        p = case.program
        self.write_inputs(case)
        refused = {}
        options = {"plain": [], "-simp": ["-simp"], "-flat": ["-flat", p.name],
                   "-clean": ["-clean"], "-cleanall": ["-cleanall"]}
        for version, opts in options.items():
            out = self.path(case, "." + version.strip("-") + ".ec")
            r = subprocess.run([self.a.trellic] + opts + [self.path(case, ".ec")],
                               capture_output=True, text=True)
            if r.returncode != 0:
                refused[version] = (r.stdout + r.stderr).strip()[-500:]
                if os.path.exists(out):
                    os.remove(out)
            else:
                with open(out, "w") as f:
                    f.write(r.stdout)
        return refused

    def version_path(self, case, version):
        if version == "program":
            return self.path(case, ".ec")
        out = self.path(case, "." + version.strip("-") + ".ec")
        return out if os.path.exists(out) else "-"

    def run_tcl(self, cases):
        line = lambda c: " ".join([self.path(c, ".in"), self.path(c, ".trace")] +
                                  [self.version_path(c, v) for v in VERSIONS])
        return run_tcl_jobs(self.a, self.work, ["xdiff.tcl", str(VERSIONS.index("-flat"))], cases,
                            line, lambda c: self.path(c, ".trace"))

    def compare(self, case, refused, tcl_error):
        """{version: first difference} of one case."""
        if tcl_error is not None:
            return {"program": "brindle failed: %s" % tcl_error}
        found = {v: "trellic %s failed: %s" % (v, msg) for v, msg in refused.items()}
        traces = dict(zip(VERSIONS, read_traces(self.path(case, ".trace")).values()))
        base = traces["program"]
        if base.load is not None:
            return {"program": "brindle does not load the program: %s" % base.load}
        for v in EXACT:
            if v in found:
                continue
            t = traces[v]
            if t.load is not None:
                found[v] = "brindle does not load it: %s" % t.load
                continue
            d = self.compare_exact(base, t)
            if d:
                found[v] = d
        if "-simp" not in found:
            d = self.compare_simp(case, base, traces, "-flat" in found)
            if d:
                found["-simp"] = d
        return found

    def compare_exact(self, base, t):
        for step in sorted(base.steps):
            a, b = base.steps[step], t.steps.get(step)
            if a is None or b is None:
                if a is not b:
                    return "step %d: failed in %s only" % (step, "the program" if a is None else
                                                          "this version")
                continue
            if sorted(a) != sorted(b):
                return "step %d: outputs %s, the program's %s" % (step, sorted(b), sorted(a))
            for x in sorted(a):
                if a[x] != b[x]:
                    return "step %d: output %s is %s, %s in the program" % (
                        step, x, ":".join(b[x]), ":".join(a[x]))
        return None

    def version(self, case, version):
        """The version as read back, or None when there is none."""
        path = self.version_path(case, version)
        return None if path == "-" else m.read_program(open(path).read())

    def compare_simp(self, case, base, traces, flat_differs):
        t = traces["-simp"]
        flat = None if flat_differs else self.version(case, "-flat")
        narrow = SimpNarrowing(case.program, flat)
        if t.load is not None:
            return "brindle does not load it: %s" % t.load
        nonfinite = self.nonfinite(case, traces["-flat"] if flat else base)
        last = {x: narrow.last_compared(x, nonfinite) for x in narrow.outputs(case.program)}
        for step in sorted(base.steps):
            a, b = base.steps[step], t.steps.get(step)
            if a is None:
                continue
            if b is None:
                return "step %d: failed in this version only" % step
            for x in sorted(a):
                status, value = a[x]
                if status != "valid":
                    continue
                if last[x] is not None and step > last[x]:
                    self.stats["skipped"] += 1
                    continue
                self.stats["compared"] += 1
                if x not in b or b[x][0] != "valid":
                    return "step %d: output %s is %s, %s in the program" % (
                        step, x, ":".join(b.get(x, ("missing", ""))), ":".join(a[x]))
                if not equal(value, b[x][1]):
                    return "step %d: output %s is %s, %s in the program" % (
                        step, x, ":".join(b[x]), ":".join(a[x]))
        return None

    def nonfinite(self, case, trace):
        """flow -> the first step where it is an infinity or a NaN, among the
        inputs and the outputs and locals of trace."""
        first = {}
        with open(self.path(case, ".in")) as f:
            names = f.readline().split()
            for step, line in enumerate(f, 1):
                for x, text in zip(names, line.split()):
                    if x not in first and ("inf" in text or "nan" in text):
                        first[x] = step
        for step in sorted(trace.steps):
            flows = list((trace.steps[step] or {}).items()) + list(trace.locals.get(step, {}).items())
            for x, (status, value) in flows:
                if x not in first and status == "valid" and is_real(value) and not finite(value):
                    first[x] = step
        return first

    def check(self, cases):
        """{ident: {version: difference}} for the cases that differ."""
        for c in cases:
            for ext in (".trace",):
                if os.path.exists(self.path(c, ext)):
                    os.remove(self.path(c, ext))
        jobs = max(1, os.cpu_count() or 1)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            refused = dict(zip([c.ident for c in cases], pool.map(self.write, cases)))
        errors = self.run_tcl(cases)
        return differing(cases, lambda c: self.compare(c, refused[c.ident],
                                                       errors.get(c.ident)))


def trellic_arguments(description, name, switches=()):
    """The options of a cross-check of trellic, or None (said on the standard
    output) when trellic or tclsh cannot run. switches: (flag, help) pairs
    of the check's own on/off options."""
    ap = arguments(description)
    ap.add_argument("--trellic", required=True)
    for flag, text in switches:
        ap.add_argument(flag, action="store_true", help=text)
    a = ap.parse_args()
    for tool in (a.trellic, a.tclsh):
        if not os.access(tool, os.X_OK):
            print("%s: cannot run %s" % (name, tool))
            return None
    return a


def main():
    a = trellic_arguments(__doc__.split("\n\n")[0], "xdiff")
    if a is None:
        return 2
    with work_folder(a, "xdiff_") as work:
        kept = regression_cases(os.path.join(HERE, "xdiff_regress"), sound=False)
        for c in kept:
            c.ident = "x" + c.ident
        cases = (generated_cases(a.first, a.seeds, a.depth) +
                 regression_cases(os.path.join(HERE, "regress")) + kept)
        runner = Runner(a, work)
        found = runner.check(cases)
        for c in cases:
            for version, d in sorted(found.get(c.ident, {}).items()):
                print("%s (%s) %s: %s" % (c.ident, c.origin, version, d))
        if found and a.shrink:
            for c in [c for c in cases if c.ident in found][:3]:
                version = sorted(found[c.ident])[0]
                small = shrink_case(a, c, Runner, lambda f: version in f.get(c.ident, {}),
                                    sound=False, budget=300)
                print("\nshrunk %s (%s differs), inputs seed %d:" % (c.origin, version,
                                                                     c.input_seed))
                print(m.print_program(small, "inputs %d" % c.input_seed), end="")
        st = runner.stats
        print("-simp: %d valid outputs compared, %d not compared after an infinity or a NaN"
              % (st["compared"], st["skipped"]))
        print("%d programs, 6 versions each, %d steps: %d differ" % (len(cases), a.steps,
                                                                    len(found)))
        return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
