#!/usr/bin/env python3
"""Random well-typed ec programs for trellic's property tests.

    gen_trellic.py SEED [--basic] [--nodes N] [--equations N] [--depth N]
    gen_trellic.py SEED --count N --out DIR [...]

Writes one program on standard output, the same for the same arguments; with
--count, writes the programs of seeds SEED to SEED+N-1 as DIR/<seed>.ec
(DIR/<seed>.basic.ec with --basic) in one run. It
uses every declaration form the printer writes (constants with and without
types, extern, alias and struct types, functions with one and several
results, nodes with constant and clocked inputs, clocked locals, tuple
equations, assertions, pragmas) and every expression kind the parser makes
except field access, which prints as an index ("p[1]") that does not read
back.

--basic keeps to the int, real and bool operators (no structures, field
accesses or sampled operands), so that a run with -usrint -usrreal -usrbool
types every operand and must replace every built-in operator.
"""
import argparse
import os
import random

INT, REAL, BOOL, MYINT, PT, TOK = "int", "real", "bool", "myint", "pt", "tok"


class Gen:
    def __init__(self, rng, basic, depth):
        self.rng = rng
        self.basic = basic
        self.depth = depth
        self.flows = {}  # type -> names on the base clock

    def pick(self, seq):
        return self.rng.choice(seq)

    def var(self, t):
        names = self.flows.get(t, [])
        return self.pick(names) if names else None

    def literal(self, t):
        r = self.rng
        if t in (INT, MYINT):
            return self.pick(["0", "1", "7", "007", "42", "K", "K2"])
        if t == REAL:
            return self.pick(["0.5", "1.0", "2.5e-3", "1.0E+2", "KR", ".25"])
        if t == BOOL:
            return self.pick(["true", "false", "KB"])
        if t == PT:
            return "pt { px = %s; py = %s }" % (self.exp(REAL, 1), self.exp(INT, 1))
        return self.var(t) or "KT"

    def leaf(self, t):
        v = self.var(t)
        if v and self.rng.random() < 0.7:
            return v
        return self.literal(t)

    def exp(self, t, d=None):
        d = self.depth if d is None else d
        if d <= 0 or self.rng.random() < 0.2:
            return self.leaf(t)
        sub = lambda u: self.exp(u, d - 1)
        forms = self.forms(t, sub)
        return "(" + self.pick(forms)() + ")"

    def forms(self, t, sub):
        common = [
            lambda: "pre %s" % sub(t),
            lambda: "%s -> %s" % (sub(t), sub(t)),
            lambda: "if %s then %s else %s" % (sub(BOOL), sub(t), sub(t)),
        ]
        if t in (INT, MYINT):
            ops = ["+", "-", "*", "/", "div", "mod"]
            forms = [
                lambda: "%s %s %s" % (sub(INT), self.pick(ops), sub(INT)),
                lambda: "- %s" % sub(INT),
                lambda: "int %s" % sub(REAL),
                lambda: "fii(%s, %s)" % (sub(INT), sub(INT)),
            ]
            return common + forms
        if t == REAL:
            ops = ["+", "-", "*", "/"]
            return common + [
                lambda: "%s %s %s" % (sub(REAL), self.pick(ops), sub(REAL)),
                lambda: "- %s" % sub(REAL),
                lambda: "real %s" % sub(INT),
                lambda: "frr(%s)" % sub(REAL),
            ]
        if t == BOOL:
            forms = [
                lambda: "%s %s %s" % (sub(BOOL), self.pick(["and", "or", "xor", "=>"]), sub(BOOL)),
                lambda: "not %s" % sub(BOOL),
                lambda: "%s %s %s" % (sub(INT), self.pick(["<", "<=", ">", ">="]), sub(INT)),
                lambda: "%s %s %s" % (sub(REAL), self.pick(["<", ">="]), sub(REAL)),
                lambda: "(%s) %s (%s)" % (sub(BOOL), self.pick(["=", "<>"]), sub(BOOL)),
                lambda: "(%s) = (%s)" % (sub(INT), sub(INT)),
                lambda: "#(%s, %s, %s)" % (sub(BOOL), sub(BOOL), sub(BOOL)),
                lambda: "fbb(%s, %s)" % (sub(BOOL), sub(INT)),
            ]
            if not self.basic:
                forms.append(lambda: "(%s) = (%s)" % (sub(PT), sub(PT)))
                forms.append(lambda: "(%s) <> (%s)" % (self.leaf(TOK), self.leaf(TOK)))
            return common + forms
        return common


HEADER = """-- generated program
const K = 3;
const KR : real = 0.5;
const KB = true;
const KX : int;
const K2 = K + 1;
type tok;
type myint = int;
function fii (x : int; y : int) returns (z : int);
function frr (x : real) returns (y : real);
function fbb (x : bool; k : int) returns (y : bool);
unsafe function f2 (x : int; y : int) returns (p : int; q : real).
"""

STRUCT = """type pt = struct { px : real; py : int };
const KT : tok;
"""


def node(g, name, n_eqs):
    rng = g.rng
    types = [INT, REAL, BOOL] + ([] if g.basic else [MYINT, PT])
    ins = [("i%d" % k, rng.choice(types)) for k in range(3)] + [("c", BOOL), ("j", INT)]
    if not g.basic:
        ins.append(("tk", TOK))
    locs = [("w%d" % k, rng.choice(types)) for k in range(n_eqs)]
    g.flows = {}
    for v, t in ins + [("kc", INT)]:
        g.flows.setdefault(t, []).append(v)
        if t == MYINT:
            g.flows.setdefault(INT, []).append(v)
    g.flows.setdefault(BOOL, []).append("KB")
    out = []
    decl = "; ".join("%s : %s" % (v, t) for v, t in ins)
    out.append("node %s (%s; const kc : int; (d : int) when c)" % (name, decl))
    out.append("returns (o : int; (s : int) when c);")
    local_decl = "; ".join("%s : %s" % (v, t) for v, t in locs)
    out.append("var %s; h : int; u : int; r : real; (z : real) when c;" % local_decl)
    out.append("let")
    out.append("--%%PROPERTY o >= %s;" % g.leaf(INT))
    out.append("  assert %s;" % g.exp(BOOL))
    for v, t in locs:
        if rng.random() < 0.2:
            out.append("--%MAIN")
        out.append("  %s = %s;" % (v, g.exp(t)))
        g.flows.setdefault(t, []).append(v)
    out.append("  (u, r) = f2(%s, %s);" % (g.exp(INT, 2), g.exp(INT, 2)))
    if g.basic:
        out.append("  z = r when c;")
        out.append("  s = d + 1;")
        out.append("  h = u + kc;")
    else:
        out.append("  z = (%s) when c;" % g.exp(REAL, 2))
        out.append("  s = d + (%s when c);" % g.exp(INT, 1))
        out.append("  h = current(s) + u;")
    out.append("  o = %s;" % g.exp(INT))
    out.append("tel")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("seed", type=int)
    ap.add_argument("--basic", action="store_true")
    ap.add_argument("--nodes", type=int, default=3)
    ap.add_argument("--equations", type=int, default=8)
    ap.add_argument("--depth", type=int, default=4)
    ap.add_argument("--count", type=int, default=0)
    ap.add_argument("--out")
    a = ap.parse_args()
    if not a.count:
        print(program(a.seed, a), end="")
        return
    for seed in range(a.seed, a.seed + a.count):
        name = "%d%s.ec" % (seed, ".basic" if a.basic else "")
        with open(os.path.join(a.out, name), "w") as f:
            f.write(program(seed, a))


def program(seed, a):
    g = Gen(random.Random(seed), a.basic, a.depth)
    text = HEADER + ("" if a.basic else STRUCT)
    for k in range(a.nodes):
        text += node(g, "n%d" % k, a.equations)
    return text


if __name__ == "__main__":
    main()
