#!/usr/bin/env python3
"""Random one-node ec programs that both trellic and brindle read, for the
cross-checks of the two tools.

    gen_ec.py SEED [--sound] [--depth N]
    gen_ec.py SEED --count N --out DIR [--sound] [--depth N]

Writes the program of SEED on standard output, the same for the same
arguments; with --count, the programs of seeds SEED to SEED+N-1 as
DIR/<seed>.ec. Every program passes ecmodel.check: one node with bool, int
and real inputs, outputs and locals, some on clocks (one clock may run on
another), built from pre, ->, when, current, if, arithmetic, comparisons,
logic and #, printed fully parenthesised.

--sound keeps every flow valid at every step, whatever the inputs: each
pre under an ->, every divisor unable to be zero, every current of a flow
whose clock is true at its first instant. Such programs can be compared
with an independent implementation that knows nothing of nil.

As a module: generate(seed, sound, depth) -> ecmodel.Program, and
input_trace(program, seed, steps) -> the inputs of each step.
"""
import argparse
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ecmodel as m  # noqa: E402
from ecmodel import BOOL, INT, REAL, Exp, Var, lit, op, var  # noqa: E402

INT_LITERALS = ["0", "1", "2", "3", "5", "7", "10", "42", "100", "255", "1000", "65536"]
INT_WEIGHTS = [6, 8, 6, 5, 4, 3, 3, 2, 2, 1, 1, 1]
# At most 7 significant digits, within single precision: what both tools
# read alike, and what -simp prints back.
REAL_LITERALS = ["0.0", "0.5", "1.0", "1.5", "2.0", "0.1", "0.25", "3.75", "10.0", "100.0",
                 "1.5e3", "2.5E-3", "0.001", "12.5", "1234.567", "3.0e38", "7.0E-30"]
NONZERO = {INT: ["1", "2", "3", "7", "10"], REAL: ["0.5", "1.5", "2.0", "0.1", "10.0"]}
ZERO = {INT: "0", REAL: "0.0"}
ONE = {INT: "1", REAL: "1.5"}


class Gen:
    def __init__(self, rng, sound, depth):
        self.rng = rng
        self.sound = sound
        self.depth = depth
        self.p = m.Program("n")
        self.parent = {}  # clock -> the clock it runs on (None: base)
        self.defined = {}  # (clock, type) -> names readable at the instant
        self.declared = {}  # (clock, type) -> names readable under pre
        self.consts = {}  # (literal, clock) -> clocked constant name
        self.counter = {}
        self.sound_flows = set()  # names of flows known sound: inputs, clocks, constants
        self.first_true = set()  # clocks true at the first instant of their own clock

    def fresh(self, prefix):
        k = self.counter.get(prefix, 0)
        self.counter[prefix] = k + 1
        return "%s%d" % (prefix, k)

    def chance(self, x):
        return self.rng.random() < x

    def pick(self, seq):
        return self.rng.choice(seq)

    def pick_type(self):
        return self.rng.choices([BOOL, INT, REAL], [3, 4, 3])[0]

    # ---- Declarations -----------------------------------------------------------------------

    def declare(self, v):
        {"input": self.p.inputs, "output": self.p.outputs, "local": self.p.locals}[v.kind].append(v)
        self.declared.setdefault((v.clock, v.type), []).append(v.name)
        if v.kind == "input":
            self.defined.setdefault((v.clock, v.type), []).append(v.name)
            self.sound_flows.add(v.name)

    def defined_now(self, v):
        self.defined.setdefault((v.clock, v.type), []).append(v.name)

    def build(self):
        rng = self.rng
        for _ in range(rng.randint(1, 4)):
            self.declare(Var(self.fresh("i"), self.pick_type(), None, "input"))
        clock_inputs = [v.name for v in self.p.inputs if v.type == BOOL]
        clocks = []  # local clocks, to be defined
        for _ in range(rng.choices([0, 1, 2], [3, 4, 3])[0]):
            if clock_inputs and self.chance(0.5):
                c = self.pick(clock_inputs)
                if c not in self.parent:
                    self.parent[c] = None
                continue
            c = Var(self.fresh("c"), BOOL, None)
            self.declare(c)
            self.parent[c.name] = None
            clocks.append(c)
        if self.parent and self.chance(0.3):
            d = Var(self.fresh("d"), BOOL, self.pick(sorted(self.parent)))
            self.declare(d)
            self.parent[d.name] = d.clock
            clocks.append(d)
        for c in [c for c in self.parent if c in clock_inputs]:
            if self.chance(0.5):
                self.declare(Var(self.fresh("i"), self.pick_type(), c, "input"))
        flows = []
        for kind, prefix, count in (("output", "o", rng.randint(1, 3)),
                                    ("local", "x", rng.randint(0, 5))):
            for _ in range(count):
                clock = self.pick(sorted(self.parent)) if self.parent and self.chance(0.35) else None
                v = Var(self.fresh(prefix), self.pick_type(), clock, kind)
                self.declare(v)
                flows.append(v)
        self.define_all(clocks, flows)
        if self.chance(0.5):
            rng.shuffle(self.p.order)
        return self.p

    def define_all(self, clocks, flows):
        """Defines every output and local in a random order in which each
        clock comes before the flows on it."""
        ready = {c for c, parent in self.parent.items() if c not in [v.name for v in clocks]}
        ready.add(None)
        todo = clocks + flows
        while todo:
            v = self.pick([v for v in todo if v.clock in ready])
            todo.remove(v)
            rhs = self.clock_def(v) if v in clocks else self.flow_def(v)
            self.p.eqs[v.name] = rhs
            self.p.order.append(v.name)
            self.defined_now(v)
            if v in clocks:
                ready.add(v.name)
                self.sound_flows.add(v.name)

    def clock_def(self, c):
        """A clock: never nil. Half of them true at the first instant of
        their own clock, (T -> e), so that `current` may read the flows on
        them in sound programs."""
        if self.chance(0.5):
            e = self.exp(BOOL, c.clock, self.depth - 1, sound=True)
            self.first_true.add(c.name)
            return op("->", self.constant("true", c.clock), e)
        if c.clock and self.chance(0.5):
            return op("when", self.exp(BOOL, self.parent[c.clock], self.depth - 1, sound=True),
                      var(c.clock))
        return self.exp(BOOL, c.clock, self.depth - 1, sound=True)

    def parent_of(self, clock):
        return self.parent[clock] if clock else None

    def flow_def(self, v):
        if v.clock and self.chance(0.4):
            return op("when", self.exp(v.type, self.parent[v.clock], self.depth), var(v.clock))
        return self.exp(v.type, v.clock, self.depth)

    # ---- Expressions ------------------------------------------------------------------------

    def exp(self, t, clock, depth, sound=None, guarded=False, in_pre=False):
        """An expression of type t on clock. sound: never nil nor divided by
        zero (the program's mode unless given); guarded: inside the right
        operand of an ->; in_pre: under pre, where every name may be read."""
        sound = self.sound if sound is None else sound
        if depth <= 0 or self.chance(0.2):
            return self.leaf(t, clock, in_pre, sound)
        sub = lambda u, g=guarded: self.exp(u, clock, depth - 1, sound, g, in_pre)
        forms = [(2, lambda: op("if", sub(BOOL), sub(t), sub(t))),
                 (2, lambda: self.arrow(t, clock, depth, sound, in_pre))]
        if not sound or guarded:
            forms.append((2, lambda: op("pre", self.exp(t, clock, depth - 1, sound, False, True))))
        if t in (INT, REAL):
            forms += [(6, lambda: op(self.pick(m.ARITH), sub(t), sub(t))),
                      (1, lambda: op("neg", sub(t)))]
            ops = ["div", "mod", "/"] if t == INT else ["/"]
            forms.append((3, lambda: op(self.pick(ops), sub(t),
                                        self.divisor(t, clock, depth - 1, sound, guarded, in_pre))))
            if t == REAL:
                forms.append((2, lambda: op("real", sub(INT))))
        else:
            forms += [(4, lambda: op(self.pick(m.LOGIC), sub(BOOL), sub(BOOL))),
                      (1, lambda: op("not", sub(BOOL))),
                      (3, lambda: self.compare(sub)),
                      (1, lambda: Exp("#", [sub(BOOL) for _ in range(self.rng.randint(1, 3))]))]
        weights, makers = zip(*forms)
        return self.rng.choices(makers, weights)[0]()

    def compare(self, sub):
        u = self.pick([INT, INT, REAL, BOOL])
        ops = m.EQUALITY if u == BOOL else m.ORDER + m.EQUALITY
        return op(self.pick(ops), sub(u), sub(u))

    def arrow(self, t, clock, depth, sound, in_pre):
        first = self.exp(t, clock, depth - 1, sound, False, in_pre)
        if self.chance(0.6):
            rest = op("pre", self.exp(t, clock, depth - 2, sound, False, True))
        else:
            rest = self.exp(t, clock, depth - 1, sound, True, in_pre)
        return op("->", first, rest)

    def divisor(self, t, clock, depth, sound, guarded, in_pre):
        """A divisor that cannot be zero (always, in the sound mode): a
        non-zero constant, or (if (d = 0) then 1 else d)."""
        r = self.rng.random()
        if r < 0.35:
            return self.constant(self.pick(NONZERO[t]), clock)
        if r < 0.7 or sound:
            d = self.exp(t, clock, depth, sound, guarded, in_pre)
            return op("if", op("=", d, self.constant(ZERO[t], clock)), self.constant(ONE[t], clock),
                      d.copy())
        return self.exp(t, clock, depth, sound, guarded, in_pre)

    def leaf(self, t, clock, in_pre, sound):
        """A name, a current of a name, or a constant. In a sound
        expression of an unsound program (a clock's definition), only names
        known sound: inputs, clocks and constants."""
        pool = self.declared if in_pre else self.defined
        names = pool.get((clock, t), [])
        currents = [x for d, parent in self.parent.items() if parent == clock
                    for x in pool.get((d, t), []) if not sound or d in self.first_true]
        if sound and not self.sound:
            names = [x for x in names if x in self.sound_flows]
            currents = []
        r = self.rng.random()
        if currents and r < 0.15:
            return op("current", var(self.pick(currents)))
        if names and r < 0.75:
            return var(self.pick(names))
        return self.constant(self.literal(t), clock)

    def literal(self, t):
        if t == BOOL:
            return self.pick(["true", "false"])
        if t == INT:
            return self.rng.choices(INT_LITERALS, INT_WEIGHTS)[0]
        return self.pick(REAL_LITERALS)

    def constant(self, text, clock):
        """The literal on the base clock; on another clock, a local defined
        as the literal sampled down the clock chain."""
        if clock is None:
            return lit(text)
        key = (text, clock)
        if key not in self.consts:
            v = Var(self.fresh("k"), m.lit_type(text), clock)
            self.declare(v)
            self.p.eqs[v.name] = op("when", self.constant(text, self.parent[clock]), var(clock))
            self.p.order.append(v.name)
            self.defined_now(v)
            self.sound_flows.add(v.name)
            self.consts[key] = v.name
        return var(self.consts[key])


def generate(seed, sound=False, depth=3):
    """The program of seed. Drafts that -simp could not fold are drawn
    again from the same generator, so the result depends on seed only."""
    rng = random.Random(seed)
    for _ in range(100):
        p = Gen(rng, sound, depth).build()
        try:
            m.check(p, sound)
            return p
        except m.Unfoldable:
            continue
    raise RuntimeError("seed %d: no foldable program in 100 drafts" % seed)


# ---- Inputs -------------------------------------------------------------------------------------


def input_trace(p, seed, steps):
    """Values of every input at every step, as text both C and Tcl read
    exactly: [[text per input] per step]. Each input has its own generator,
    so removing an input (while shrinking) leaves the others' values alone."""
    clocks = set(p.clocks())
    columns = []
    for v in p.inputs:
        rng = random.Random("%d/%s" % (seed, v.name))
        columns.append([value(rng, v.type, v.name in clocks) for _ in range(steps)])
    return [list(row) for row in zip(*columns)]


def value(rng, t, is_clock):
    if t == BOOL:
        return "1" if rng.random() < (0.7 if is_clock else 0.5) else "0"
    r = rng.random()
    if t == INT:
        if r < 0.1:
            return str(rng.choice([m.INT_MIN, m.INT_MAX, -1, 0, 1]))
        if r < 0.55:
            return str(rng.randint(-10, 10))
        if r < 0.75:
            return str(rng.randint(-1000, 1000))
        return str(rng.randint(m.INT_MIN, m.INT_MAX))
    if r < 0.1:
        x = rng.choice([0.0, -0.0, 1.0, -1.0, 1e300, -1e-300, 5e-324])
    elif r < 0.4:
        x = float(rng.randint(-10, 10))
    elif r < 0.8:
        x = rng.uniform(-100.0, 100.0)
    else:
        x = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
        if x != x or x in (float("inf"), float("-inf")):
            x = 0.5
    return repr(x)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("seed", type=int)
    ap.add_argument("--sound", action="store_true")
    ap.add_argument("--depth", type=int, default=3)
    ap.add_argument("--count", type=int, default=0)
    ap.add_argument("--out")
    a = ap.parse_args()
    flags = " --sound" if a.sound else ""
    if not a.count:
        p = generate(a.seed, a.sound, a.depth)
        print(m.print_program(p, "gen_ec.py %d%s" % (a.seed, flags)), end="")
        return
    for seed in range(a.seed, a.seed + a.count):
        p = generate(seed, a.sound, a.depth)
        with open(os.path.join(a.out, "%d.ec" % seed), "w") as f:
            f.write(m.print_program(p, "gen_ec.py %d%s" % (seed, flags)))


if __name__ == "__main__":
    main()
