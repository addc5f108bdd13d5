#!/usr/bin/env python3
"""brindle's simulation against compiled C, on generated sound programs.

    sim_vs_c.py --tclsh TCLSH --lib LIBDIR [--seeds N] [--first S] [--steps K]
                [--depth D] [--cc CC] [--work DIR] [--shrink] [--tcl-preload LIBS]

For the seeds S to S+N-1 (gen_ec.py --sound) and for every regression case
of tests/cross/regress/*.ec, writes the program and K steps of random
inputs, translates the program into a C step function (tests/gen/c_step.py),
compiles all of them into one program with CC, runs it, runs brindle on
the same inputs (drive.tcl, one tclsh for all), and compares the output
traces at every step: ints and bools equal, reals bit for bit. A step
where the C side reports that an output was never present is skipped (the
simulator's variable then holds the output slot's initial content); after
the first presence an absent output holds its last value on both sides.

Sound programs are never nil and never divide by zero, so any run-time
error dialog of brindle is a difference too.

Every difference is printed with its seed, its step and its output; with
--shrink the first failing programs are shrunk to a small program that
still differs (to be kept as tests/cross/regress/<name>.ec, with a line
"-- inputs SEED" giving the seed of its inputs). Exit status 1 on any
difference, 2 when a tool cannot run at all.
"""
import argparse
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gen"))
import c_step  # noqa: E402
import ecmodel as m  # noqa: E402
import gen_ec  # noqa: E402


class Case:
    def __init__(self, ident, program, input_seed, origin):
        self.ident = ident  # a C identifier
        self.program = program
        self.input_seed = input_seed
        self.origin = origin  # how to get the program again


def generated_cases(first, count, depth):
    flags = "--sound" + ("" if depth == 3 else " --depth %d" % depth)
    return [Case("s%d" % s, gen_ec.generate(s, True, depth), s, "gen_ec.py %d %s" % (s, flags))
            for s in range(first, first + count)]


def regression_cases(folder, sound=True):
    """The kept cases of folder: its .ec files, each with the seed of its
    inputs on a line "-- inputs SEED" (1 without one)."""
    cases = []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not name.endswith(".ec"):
            continue
        path = os.path.join(folder, name)
        with open(path) as f:
            text = f.read()
        seed = 1
        for line in text.splitlines():
            if line.startswith("-- inputs "):
                seed = int(line.split()[2])
        p = m.read_program(text)
        m.check(p, sound=sound)
        ident = "r_" + "".join(ch if ch.isalnum() else "_" for ch in name[:-3])
        cases.append(Case(ident, p, seed, path))
    return cases


def run_tcl_jobs(args, work, script, cases, job_line, output):
    """Runs script (a list: the file in tests/cross/, then the arguments
    after the jobs file) in one tclsh (args.tclsh, with args.lib and
    LD_PRELOAD=args.tcl_preload) on a jobs file of one job_line(case) per
    case. When tclsh dies (a fatal error of the simulator ends the process),
    runs the cases whose output(case) was not written one by one, so that
    the fault is pinned on its program. Returns {ident: what tclsh said}
    for the cases that still fail."""
    env = dict(os.environ)
    if args.tcl_preload.strip():
        env["LD_PRELOAD"] = args.tcl_preload
    errors = {}

    def drive(batch):
        jobs = os.path.join(work, "jobs")
        with open(jobs, "w") as f:
            for c in batch:
                f.write(job_line(c) + "\n")
        return subprocess.run([args.tclsh, os.path.join(HERE, script[0]), args.lib, jobs] +
                              script[1:], capture_output=True, text=True, env=env)

    r = drive(cases)
    if r.returncode != 0:
        for c in cases:
            if not os.path.exists(output(c)):
                r1 = drive([c])
                if r1.returncode != 0:
                    errors[c.ident] = (r1.stdout + r1.stderr).strip()[-2000:]
    return errors


class Runner:
    def __init__(self, args, work):
        self.a = args
        self.work = work

    def path(self, case, ext):
        return os.path.join(self.work, case.ident + ext)

    def write_inputs(self, case):
        p = case.program
        with open(self.path(case, ".ec"), "w") as f:
            f.write(m.print_program(p, case.origin))
        rows = gen_ec.input_trace(p, case.input_seed, self.a.steps)
        with open(self.path(case, ".in"), "w") as f:
            f.write(" ".join(v.name for v in p.inputs) + "\n")
            for row in rows:
                f.write(" ".join(row) + "\n")

    def run_c(self, cases):
        source = os.path.join(self.work, "sim.c")
        binary = os.path.join(self.work, "sim")
        with open(source, "w") as f:
            f.write(c_step.translate([(c.ident, c.program) for c in cases]))
        cc = [self.a.cc, "-O0", "-ffp-contract=off", "-w", "-o", binary, source]
        r = subprocess.run(cc, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("sim_vs_c: %s failed:\n%s" % (" ".join(cc), r.stderr[:2000]))
        argv = [binary]
        for c in cases:
            argv += [c.ident, self.path(c, ".in"), self.path(c, ".c.out")]
        r = subprocess.run(argv, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("sim_vs_c: the C program failed:\n%s" % r.stderr[:2000])

    def run_tcl(self, cases):
        line = lambda c: "%s %s %s" % (self.path(c, ".ec"), self.path(c, ".in"),
                                       self.path(c, ".tcl.out"))
        return run_tcl_jobs(self.a, self.work, ["drive.tcl"], cases, line,
                            lambda c: self.path(c, ".tcl.out"))

    def compare(self, case, tcl_error):
        """The first difference of one case, as a text, or None."""
        if tcl_error is not None:
            return "brindle failed: %s" % tcl_error
        with open(self.path(case, ".c.out")) as f:
            c_rows = [line.split() for line in f]
        with open(self.path(case, ".tcl.out")) as f:
            names = f.readline().split()
            t_rows = [line.split() for line in f]
        outputs = [v.name for v in case.program.outputs]
        if sorted(names) != sorted(outputs):
            return "brindle lists the outputs %s, the program %s" % (names, outputs)
        if len(c_rows) != len(t_rows):
            return "%d steps in C, %d in brindle" % (len(c_rows), len(t_rows))
        for c_row, t_row in zip(c_rows, t_rows):
            step = c_row[0]
            bad = [w for w in c_row + t_row if w.startswith("!")]
            if bad:
                return "step %s: run-time errors %s" % (step, " ".join(bad))
            for k, x in enumerate(outputs):
                want, got = c_row[1 + k], t_row[1 + names.index(x)]
                if want != "-" and want != got:
                    return "step %s: output %s is %s in C, %s in brindle" % (step, x, want, got)
        return None

    def check(self, cases):
        """{ident: difference} for the cases that differ."""
        for c in cases:
            self.write_inputs(c)
        self.run_c(cases)
        errors = self.run_tcl(cases)
        return differing(cases, lambda c: self.compare(c, errors.get(c.ident)))


def differing(cases, difference):
    """{ident: what differs} of the cases for which difference(case) says something."""
    found = {}
    for c in cases:
        d = difference(c)
        if d:
            found[c.ident] = d
    return found


def shrink_case(args, case, runner, differs, sound, budget):
    """A smaller program of the case for which differs(runner(args,
    work).check([case])) still holds, within the language (sound with
    sound), in at most budget runs."""

    def fails(p):
        work = tempfile.mkdtemp(prefix="cross_shrink_")
        try:
            return differs(runner(args, work).check([Case(case.ident, p, case.input_seed, "")]))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    return m.shrink(case.program, fails, sound=sound, budget=budget)


def arguments(description):
    """The options of the cross-checks; the caller adds its own."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--tclsh", required=True)
    ap.add_argument("--lib", required=True, help="the folder of libbrindle.so and pkgIndex.tcl")
    ap.add_argument("--tcl-preload", default="", help="LD_PRELOAD for tclsh only")
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--seeds", type=int, default=300)
    ap.add_argument("--steps", type=int, default=50)
    ap.add_argument("--depth", type=int, default=3, help="expression depth of the generator")
    ap.add_argument("--work", help="keep the files in this folder")
    ap.add_argument("--shrink", action="store_true")
    return ap


@contextlib.contextmanager
def work_folder(a, prefix):
    """a.work, or a fresh folder removed at the end."""
    work = a.work or tempfile.mkdtemp(prefix=prefix)
    os.makedirs(work, exist_ok=True)
    try:
        yield work
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


def main():
    ap = arguments(__doc__.split("\n\n")[0])
    ap.add_argument("--cc", default="cc")
    ap.add_argument("--regress", default=os.path.join(HERE, "regress"))
    a = ap.parse_args()
    with work_folder(a, "sim_vs_c_") as work:
        cases = generated_cases(a.first, a.seeds, a.depth) + regression_cases(a.regress)
        found = Runner(a, work).check(cases)
        for c in cases:
            if c.ident in found:
                print("%s (%s): %s" % (c.ident, c.origin, found[c.ident]))
        if found and a.shrink:
            for c in [c for c in cases if c.ident in found][:3]:
                small = shrink_case(a, c, Runner, bool, sound=True, budget=400)
                print("\nshrunk %s, inputs seed %d:" % (c.origin, c.input_seed))
                print(m.print_program(small, "inputs %d" % c.input_seed), end="")
        print("%d programs, %d steps each: %d differ" % (len(cases), a.steps, len(found)))
        return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
