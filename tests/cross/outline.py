#!/usr/bin/env python3
"""trellic -inline against brindle's simulation, on generated programs: a
program cut into nodes and expanded back behaves as the program itself.

    outline.py --trellic TRELLIC --tclsh TCLSH --lib LIBDIR [--seeds N] [--kind2]
               [--first S] [--steps K] [--depth D] [--work DIR] [--tcl-preload LIBS]

For the seeds S to S+N-1 (gen_ec.py, as xdiff.py draws them), moves
subexpressions of the program, those holding pre and -> among them, into
new nodes whose inputs are the subexpression's free flows, and calls those
nodes where the subexpressions were: inside a moved subexpression the same
is done again, two or three levels deep; subexpressions of one shape (the
same up to the names of their flows) share one node, so a node is called
from several sites; a subexpression on a clock gives a call on that clock.
trellic -inline then expands the outlined program back into one node, and
the program and the expansion run side by side in one tclsh (xdiff.tcl,
the same K steps of random inputs): every output must have the same status
and value (reals bit for bit) at every step, and the same steps fail.

The run also counts the calls made on a clock, the nodes called from
several sites and the deepest nesting, and fails when the seeds made none
of one of them: the test must go through what it is for. Exit status 1 on
any difference, 2 when a tool cannot run at all.

With --kind2 the outlined program is read and expanded with trellic -kind2
-inline: the generator prints every operation in parentheses, so both
readings must give the same program, and the same simulation.
"""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gen"))
import ecmodel as m  # noqa: E402
import sim_vs_c  # noqa: E402
import xdiff  # noqa: E402
from sim_vs_c import run_tcl_jobs, work_folder  # noqa: E402

MAX_LEVEL = 3  # nodes nest at most this deep
CHANCE = 0.3  # of moving an eligible subexpression


def call(name, args):
    """A call of node name: an Exp of its own kind, lowered before printing."""
    return m.Exp("call", args, name)


def lower(e):
    """e with its calls as names whose text is the call, for m.print_exp."""
    if e.op == "call":
        return m.var("%s(%s)" % (e.text, ", ".join(m.print_exp(lower(a)) for a in e.args)))
    return m.Exp(e.op, [lower(a) for a in e.args], e.text)


class Outliner:
    """Cuts one program into nodes. stats counts what the cutting made."""

    def __init__(self, p, rng, stats):
        self.p, self.rng, self.stats = p, rng, stats
        self.checker = m.Checker(p)
        self.nodes = []  # node texts, each after the nodes it calls
        self.shapes = {}  # shape -> node name
        self.sites = {}  # node name -> calls

    @staticmethod
    def eligible(e):
        """A subexpression that can move: an operation over at least one
        flow, without `current` (its operand is on another clock than the
        result) and without `when` (only at the top of an equation)."""
        if not e.args:
            return False
        ops = [x.op for x in m.walk(e)]
        return "var" in ops and "current" not in ops and "when" not in ops

    def rewrite(self, e, level):
        if level < MAX_LEVEL and self.eligible(e) and self.rng.random() < CHANCE:
            return self.outline(e, level)
        return m.Exp(e.op, [self.rewrite(a, level) for a in e.args], e.text)

    def outline(self, e, level):
        """The call of a node computing e; e's own subexpressions may move
        again, one level deeper, inside that node."""
        t, clock = self.checker.infer(e)
        body = self.rewrite(e.copy(), level + 1)
        flows = []
        for x in m.walk(body):
            if x.op == "var" and x.text not in flows:
                flows.append(x.text)
        inputs = {x: "a%d" % k for k, x in enumerate(flows)}
        shape = self.rename(body, inputs)
        types = [self.p.decls()[x].type for x in flows]
        key = (m.print_exp(lower(shape)), tuple(types))
        name = self.shapes.get(key)
        if name is None:
            name = "part%d" % (len(self.shapes) + 1)
            self.shapes[key] = name
            decls = "; ".join("%s : %s" % (inputs[x], u) for x, u in zip(flows, types))
            self.nodes.append("node %s (%s) returns (o : %s);\nlet\n   o = %s;\ntel\n" %
                              (name, decls, t, m.print_exp(lower(shape))))
            self.stats["deepest"] = max(self.stats["deepest"], level + 1)
            if any(x.op in ("pre", "->") for x in m.walk(e)):
                self.stats["with memory"] += 1
        self.sites[name] = self.sites.get(name, 0) + 1
        self.stats["calls"] += 1
        if clock:
            self.stats["on a clock"] += 1
        return call(name, [m.var(x) for x in flows])

    def rename(self, e, names):
        if e.op == "var":
            return m.var(names[e.text])
        return m.Exp(e.op, [self.rename(a, names) for a in e.args], e.text)

    def program(self):
        """The outlined program's text: the nodes, then the program's node."""
        q = self.p.copy()
        for x in q.order:
            q.eqs[x] = lower(self.rewrite(self.p.eqs[x], 0))
        self.stats["shared"] += sum(1 for n in self.sites.values() if n > 1)
        return "".join(self.nodes) + m.print_program(q)


class Runner(sim_vs_c.Runner):
    """Writes the program and its inputs as sim_vs_c does, then the
    outlined program and its expansion by trellic."""

    def __init__(self, args, work):
        super().__init__(args, work)
        self.stats = {"calls": 0, "on a clock": 0, "shared": 0, "deepest": 0, "with memory": 0}

    def write(self, case):
        """trellic's message when it refuses the outlined program, else None."""
        self.write_inputs(case)
        outliner = Outliner(case.program, random.Random("outline/%d" % case.input_seed),
                            self.stats)
        with open(self.path(case, ".outlined.ec"), "w") as f:
            f.write(outliner.program())
        mode = ["-kind2"] if self.a.kind2 else []
        r = subprocess.run([self.a.trellic] + mode + ["-inline", case.program.name,
                            self.path(case, ".outlined.ec")], capture_output=True, text=True)
        with open(self.path(case, ".inline.ec"), "w") as f:
            f.write(r.stdout)
        return (r.stdout + r.stderr).strip()[-500:] if r.returncode else None

    def compare(self, case, refused, tcl_error):
        if refused is not None:
            return "trellic -inline failed: %s" % refused
        if tcl_error is not None:
            return "brindle failed: %s" % tcl_error
        traces = xdiff.read_traces(self.path(case, ".trace"))
        base, t = traces[0], traces[1]
        if base.load is not None:
            return "brindle does not load the program: %s" % base.load
        if t.load is not None:
            return "brindle does not load the expansion: %s" % t.load
        return xdiff.Runner.compare_exact(self, base, t)

    def check(self, cases):
        refused = {c.ident: self.write(c) for c in cases}
        line = lambda c: " ".join([self.path(c, ".in"), self.path(c, ".trace"),
                                   self.path(c, ".ec"), self.path(c, ".inline.ec")])
        errors = run_tcl_jobs(self.a, self.work, ["xdiff.tcl", "none"], cases, line,
                              lambda c: self.path(c, ".trace"))
        return sim_vs_c.differing(cases, lambda c: self.compare(c, refused[c.ident],
                                                                errors.get(c.ident)))


def main():
    a = xdiff.trellic_arguments(__doc__.split("\n\n")[0], "outline",
                                [("--kind2", "expand with trellic -kind2 -inline")])
    if a is None:
        return 2
    with work_folder(a, "outline_") as work:
        cases = xdiff.generated_cases(a.first, a.seeds, a.depth)
        runner = Runner(a, work)
        found = runner.check(cases)
        for c in cases:
            if c.ident in found:
                print("%s (%s): %s" % (c.ident, c.origin, found[c.ident]))
        st = runner.stats
        print("%d calls, %d on a clock, %d nodes called from several sites, %d nodes with pre "
              "or ->, nesting %d deep" % (st["calls"], st["on a clock"], st["shared"],
                                          st["with memory"], st["deepest"]))
        missing = [k for k in ("on a clock", "shared", "with memory") if not st[k]]
        if st["deepest"] < 2:
            missing.append("nesting")
        if missing:
            print("outline: the seeds made no %s" % ", ".join(missing))
        print("%d programs outlined, %d steps: %d differ" % (len(cases), a.steps, len(found)))
        return 1 if found or missing else 0


if __name__ == "__main__":
    sys.exit(main())
