"""A one-node ec program as data: declarations, and one equation per
variable whose right-hand side is an expression tree.

Used by the random program generator (gen_ec.py), the translation to C
(c_step.py) and the cross-check tests. The module holds:

- the tree (Exp) and the program (Program, Var);
- the printer, fully parenthesised so that trellic and brindle read the same
  grouping (their precedences differ);
- the checker: types, clocks, instantaneous cycles, and the forms every
  tool accepts, and, in the sound mode, that no flow is ever nil or divided
  by zero;
- a model of trellic's -simp folding, to reject programs that it cannot
  fold (a divisor folding to 0, a constant leaving 32 bits, a real
  conversion that does not print back);
- the shrinking moves: smaller programs derived from a failing one.

The language kept here: one node; bool, int and real flows; `pre`, `->`,
`when` (only at the top of a right-hand side), `current` (only of a name),
`if`, arithmetic, comparisons, logic, `#`; literals only on the base clock
(a clocked constant is a local `k = (1 when c)`); no `int` conversion.
"""
import re

BOOL, INT, REAL = "bool", "int", "real"
TYPES = (BOOL, INT, REAL)

ARITH = ("+", "-", "*")
DIVIDE = ("/", "div", "mod")
LOGIC = ("and", "or", "xor", "=>")
ORDER = ("<", "<=", ">", ">=")
EQUALITY = ("=", "<>")
BINARY = ARITH + DIVIDE + LOGIC + ORDER + EQUALITY + ("->", "when")
UNARY = ("pre", "current", "not", "neg", "real")

INT_MIN, INT_MAX = -(2**31), 2**31 - 1


class Invalid(Exception):
    """A program outside the language kept here."""


class Unfoldable(Invalid):
    """A program that -simp cannot fold, or folds into text that does not
    read back."""


class Exp:
    """An expression: op is "var" (text: the name), "lit" (text: the
    literal as printed), a unary op of UNARY, a binary op of BINARY, "if"
    (condition, then, else) or "#" (one or more operands)."""

    __slots__ = ("op", "args", "text")

    def __init__(self, op, args=(), text=None):
        self.op = op
        self.args = list(args)
        self.text = text

    def key(self):
        """Structural identity, for comparisons and sets."""
        return (self.op, self.text, tuple(a.key() for a in self.args))

    def copy(self):
        return Exp(self.op, [a.copy() for a in self.args], self.text)

    def __repr__(self):
        return print_exp(self)


def var(name):
    return Exp("var", text=name)


def lit(text):
    return Exp("lit", text=text)


def op(o, *args):
    return Exp(o, args)


def lit_type(text):
    if text in ("true", "false"):
        return BOOL
    return REAL if any(ch in text for ch in ".eE") else INT


class Var:
    """A declared flow; clock is None for the base clock."""

    __slots__ = ("name", "type", "clock", "kind")

    def __init__(self, name, type_, clock=None, kind="local"):
        self.name, self.type, self.clock, self.kind = name, type_, clock, kind


class Program:
    """One node. eqs maps every output and local to its right-hand side;
    order is the order in which the equations are printed."""

    def __init__(self, name="n"):
        self.name = name
        self.inputs, self.outputs, self.locals = [], [], []
        self.eqs = {}
        self.order = []

    def decls(self):
        return {v.name: v for v in self.inputs + self.outputs + self.locals}

    def copy(self):
        p = Program(self.name)
        p.inputs = [Var(v.name, v.type, v.clock, v.kind) for v in self.inputs]
        p.outputs = [Var(v.name, v.type, v.clock, v.kind) for v in self.outputs]
        p.locals = [Var(v.name, v.type, v.clock, v.kind) for v in self.locals]
        p.eqs = {x: e.copy() for x, e in self.eqs.items()}
        p.order = list(self.order)
        return p

    def clocks(self):
        """Names used as clocks, each once, in declaration order."""
        seen = []
        for v in self.inputs + self.outputs + self.locals:
            if v.clock and v.clock not in seen:
                seen.append(v.clock)
        return seen


# ---- Printing ------------------------------------------------------------------------------

UNARY_TEXT = {"pre": "pre", "current": "current", "neg": "-", "real": "real"}


def print_exp(e):
    """Fully parenthesised: every binary operation and conditional in
    parentheses, every unary operator applied to a parenthesised operand,
    and `not` in parentheses of its own: both grammars bind it looser than
    `when` and the arithmetic operators, so not(x) when c would read as
    not (x when c)."""
    parts = []
    stack = [e]
    while stack:  # iterative: generated expressions stay small, shrunk ones too,
        x = stack.pop()  # but a hand-made deep tree must not overflow
        if isinstance(x, str):
            parts.append(x)
        elif x.op in ("var", "lit"):
            parts.append(x.text)
        elif x.op == "not":
            stack += [")", x.args[0], "(not "]
        elif x.op in UNARY_TEXT:
            stack += [")", x.args[0], UNARY_TEXT[x.op] + "("]
        elif x.op == "if":
            c, a, b = x.args
            stack += [")", b, " else ", a, " then ", c, "(if "]
        elif x.op == "#":
            items = [")"]
            for k, a in enumerate(reversed(x.args)):
                items += [a] if k == len(x.args) - 1 else [a, ", "]
            stack += items + ["#("]
        else:
            a, b = x.args
            stack += [")", b, " %s " % x.op, a, "("]
    return "".join(parts)


def print_decl(v):
    text = "%s : %s" % (v.name, v.type)
    return "(%s) when %s" % (text, v.clock) if v.clock else text


def print_program(p, comment=None):
    out = []
    if comment:
        out += ["-- " + line for line in comment.splitlines()]
    out.append("node %s (" % p.name)
    out.append(";\n".join("   " + print_decl(v) for v in p.inputs))
    out.append(") returns (")
    out.append(";\n".join("   " + print_decl(v) for v in p.outputs))
    out.append(");")
    if p.locals:
        out.append("var")
        out.append(";\n".join("   " + print_decl(v) for v in p.locals) + ";")
    out.append("let")
    for x in p.order:
        out.append("   %s = %s;" % (x, print_exp(p.eqs[x])))
    out.append("tel")
    return "\n".join(out) + "\n"


# ---- Reading printed programs -------------------------------------------------------------

TOKEN = re.compile(r"\s*(?:--[^\n]*\n?\s*)*(\d+\.\d*(?:[eE][-+]?\d+)?|\d+[eE][-+]?\d+|\d+|"
                   r"[A-Za-z_][A-Za-z_0-9]*|->|=>|<=|>=|<>|[-+*/=<>(),;:#])")


class Reader:
    """Reads back what print_program writes, and what trellic prints of
    such a program: `not(x)`, `# (` and negative values such as -5 or
    -2.500000E+00."""

    def __init__(self, text):
        self.tokens = []
        pos = 0
        text = re.sub(r"--[^\n]*", "", text)
        while text[pos:].strip():
            mt = TOKEN.match(text, pos)
            if not mt:
                raise Invalid("unreadable text at %r" % text[pos:pos + 20])
            self.tokens.append(mt.group(1))
            pos = mt.end()
        self.k = 0

    def peek(self):
        return self.tokens[self.k] if self.k < len(self.tokens) else None

    def take(self, want=None):
        t = self.peek()
        if t is None or (want is not None and t != want):
            raise Invalid("expected %s, got %s" % (want, t))
        self.k += 1
        return t

    def program(self):
        self.take("node")
        p = Program(self.take())
        self.take("(")
        p.inputs = self.decls("input", ")")
        self.take("returns")
        self.take("(")
        p.outputs = self.decls("output", ")")
        self.take(";")
        if self.peek() == "var":
            self.take()
            p.locals = self.decls("local", "let")
        self.take("let")
        while self.peek() != "tel":
            x = self.take()
            self.take("=")
            p.eqs[x] = self.exp()
            p.order.append(x)
            self.take(";")
        self.take("tel")
        return p

    def decls(self, kind, end):
        out = []
        while self.peek() != end:
            if self.peek() == "(":
                self.take()
                name = self.take()
                self.take(":")
                t = self.take()
                self.take(")")
                self.take("when")
                out.append(Var(name, t, self.take(), kind))
            else:
                name = self.take()
                self.take(":")
                out.append(Var(name, self.take(), None, kind))
            if self.peek() == ";":
                self.take()
        self.take(end) if end == ")" else None
        return out

    def exp(self):
        t = self.take()
        if t == "-" and re.match(r"\d", self.peek() or ""):
            return lit("-" + self.take())  # a negative value, as -simp prints it
        if t in ("pre", "current", "real", "-", "not"):
            self.take("(")
            e = op({"-": "neg"}.get(t, t), self.exp())
            self.take(")")
            return e
        if t == "#":
            self.take("(")
            args = [self.exp()]
            while self.peek() == ",":
                self.take()
                args.append(self.exp())
            self.take(")")
            return Exp("#", args)
        if t != "(":
            return var(t) if re.match(r"[A-Za-z_]", t) and t not in ("true", "false") else lit(t)
        if self.peek() == "if":
            self.take()
            c = self.exp()
            self.take("then")
            a = self.exp()
            self.take("else")
            e = op("if", c, a, self.exp())
        else:
            if self.peek() == "not":  # (not x), or trellic's (not(x) op y)
                self.take()
                a = op("not", self.exp())
                if self.peek() == ")":
                    self.take()
                    return a
            else:
                a = self.exp()
                if self.peek() == ")":  # trellic's not(x): one expression in parentheses
                    self.take()
                    return a
            o = self.take()
            e = op(o, a, self.exp())
        self.take(")")
        return e


def read_program(text):
    return Reader(text).program()


# ---- Types and clocks -----------------------------------------------------------------------


class Checker:
    """Types and clocks of the expressions of one program, with the rules
    both tools apply: operands of an operator on one clock, literals on
    the base clock, `when` at the top only, `current` of a name only."""

    def __init__(self, p):
        self.p = p
        self.decls = p.decls()

    def decl(self, name):
        v = self.decls.get(name)
        if v is None:
            raise Invalid("undeclared %s" % name)
        return v

    def clock_of_clock(self, c):
        v = self.decl(c)
        if v.type != BOOL:
            raise Invalid("clock %s is not bool" % c)
        return v.clock

    def rhs(self, x):
        """Type and clock of the right-hand side of x, checked against x."""
        e = self.p.eqs[x]
        v = self.decl(x)
        if e.op == "when":
            inner, c = e.args
            if c.op != "var":
                raise Invalid("when on an expression")
            t, k = self.infer(inner)
            if k != self.clock_of_clock(c.text):
                raise Invalid("when: operand not on the clock of %s" % c.text)
            got = (t, c.text)
        else:
            got = self.infer(e)
        if got != (v.type, v.clock):
            raise Invalid("%s declared %s on %s, defined %s on %s" % ((x, v.type, v.clock) + got))
        return got

    def infer(self, e):
        """(type, clock) of e, which holds no `when`."""
        o, a = e.op, e.args
        if o == "var":
            v = self.decl(e.text)
            return v.type, v.clock
        if o == "lit":
            return lit_type(e.text), None
        if o == "when":
            raise Invalid("when inside an expression")
        if o == "current":
            if a[0].op != "var":
                raise Invalid("current of an expression")
            t, k = self.infer(a[0])
            if k is None:
                raise Invalid("current of a base-clock flow")
            return t, self.clock_of_clock(k)
        types, clocks = zip(*[self.infer(x) for x in a])
        if len(set(clocks)) != 1:
            raise Invalid("operands of %s on different clocks" % o)
        return self.result_type(o, types), clocks[0]

    @staticmethod
    def result_type(o, ts):
        def need(ok):
            if not ok:
                raise Invalid("bad types for %s: %s" % (o, ts))

        if o in ("pre", "->"):
            need(len(set(ts)) == 1)
            return ts[0]
        if o == "not":
            need(ts == (BOOL,))
            return BOOL
        if o == "neg":
            need(ts[0] in (INT, REAL))
            return ts[0]
        if o == "real":
            need(ts == (INT,))
            return REAL
        if o in ARITH or o == "/":
            need(ts[0] == ts[1] and ts[0] in (INT, REAL))
            return ts[0]
        if o in ("div", "mod"):
            need(ts == (INT, INT))
            return INT
        if o in LOGIC:
            need(ts == (BOOL, BOOL))
            return BOOL
        if o in ORDER:
            need(ts[0] == ts[1] and ts[0] in (INT, REAL))
            return BOOL
        if o in EQUALITY:
            need(ts[0] == ts[1])
            return BOOL
        if o == "if":
            need(ts[0] == BOOL and ts[1] == ts[2])
            return ts[1]
        if o == "#":
            need(len(ts) >= 1 and all(t == BOOL for t in ts))
            return BOOL
        raise Invalid("unknown operator %s" % o)


def walk(e):
    """Every subexpression of e, e first."""
    stack = [e]
    while stack:
        x = stack.pop()
        yield x
        stack.extend(reversed(x.args))


def instant_refs(e):
    """Names read at the instant itself: every name outside `pre`."""
    found, stack = [], [e]
    while stack:
        x = stack.pop()
        if x.op == "var":
            found.append(x.text)
        elif x.op != "pre":
            stack.extend(x.args)
    return found


def dependencies(p):
    """name -> names it needs at the same instant: those its right-hand
    side reads outside `pre`, and its clock."""
    deps = {}
    for v in p.outputs + p.locals:
        if v.name not in p.eqs:
            continue
        d = instant_refs(p.eqs[v.name])
        if v.clock:
            d.append(v.clock)
        deps[v.name] = d
    return deps


def instant_order(p):
    """Outputs and locals in an order where each comes after what it needs
    at the same instant (inputs need nothing); Invalid on a cycle."""
    deps = dependencies(p)
    inputs = {v.name for v in p.inputs}
    done, order = set(inputs), []
    state = {}
    for root in [v.name for v in p.outputs + p.locals]:
        stack = [(root, 0)]
        while stack:
            x, k = stack.pop()
            if x in done:
                continue
            if k == 0:
                if state.get(x) == "open":
                    raise Invalid("instantaneous cycle through %s" % x)
                state[x] = "open"
            ds = deps.get(x, [])
            if k < len(ds):
                stack.append((x, k + 1))
                if ds[k] not in done:
                    if state.get(ds[k]) == "open":
                        raise Invalid("instantaneous cycle through %s" % ds[k])
                    stack.append((ds[k], 0))
                continue
            done.add(x)
            order.append(x)
    return order


# ---- Sound programs: never nil, never divided by zero ---------------------------------------


class Soundness:
    """Which flows are never nil and never divided by zero, whatever the
    inputs.

    - `pre` is sound inside the right operand of an `->` (read from the
      second instant of its clock on) when its operand is sound;
    - `current x` is sound when x is and x's clock is true at the first
      instant of its own clock: defined as (T -> e) with T a true constant;
    - a divisor is sound when it cannot be zero: a non-zero literal, a
      clocked constant that is not zero, or (if (d = Z) then O else d) with
      Z zero and O not.
    """

    def __init__(self, p):
        self.p = p
        self.decls = p.decls()
        self.state = None

    def constant(self, e):
        """The literal text of a constant expression: a literal, its
        negation, or a chain of clocked constants (k = (1 when c),
        k2 = (k when d)); else None."""
        sign = ""
        for _ in range(len(self.decls) + 2):
            if e.op == "lit":
                return sign + e.text
            if e.op == "var" and e.text in self.p.eqs:
                e = self.p.eqs[e.text]
            elif e.op == "when" or (e.op == "neg" and not sign):
                sign = "-" if e.op == "neg" else sign
                e = e.args[0]
            else:
                return None
        return None

    def nonzero(self, e):
        text = self.constant(e)
        return text is not None and text not in ("true", "false") and float(text) != 0.0

    def zero(self, e):
        text = self.constant(e)
        return text is not None and text not in ("true", "false") and float(text) == 0.0

    def safe_divisor(self, d):
        if self.nonzero(d):
            return True
        if d.op != "if":
            return False
        c, a, b = d.args
        return (c.op == "=" and self.zero(c.args[1]) and c.args[0].key() == b.key()
                and self.nonzero(a))

    def first_true(self, c):
        """Clock c is true at the first instant of the clock it runs on."""
        e = self.p.eqs.get(c)
        return e is not None and e.op == "->" and self.constant(e.args[0]) == "true"

    def var_sound(self, x):
        if self.state is None:
            self.state = self.fixpoint()
        return self.state[x]

    def fixpoint(self):
        """Soundness of every flow: the greatest solution, since a cycle
        through `pre` makes no nil by itself. Every flow starts sound and
        loses it while some flow it reads is not."""
        self.state = {x: True for x in self.decls}
        changed = True
        while changed:
            changed = False
            for x, v in self.decls.items():
                if not self.state[x] or v.kind == "input":
                    continue
                ok = x in self.p.eqs and self.sound(self.p.eqs[x])
                ok = ok and (v.clock is None or self.state[v.clock])
                if not ok:
                    self.state[x] = False
                    changed = True
        return self.state

    def sound(self, e, guarded=False):
        """Never nil nor divided by zero; guarded inside the right operand
        of an `->` (whose clock is that of everything inside it)."""
        o, a = e.op, e.args
        if o == "lit":
            return True
        if o == "var":
            return self.var_sound(e.text)
        if o == "pre":
            return guarded and self.sound(a[0])
        if o == "->":
            return self.sound(a[0], guarded) and self.sound(a[1], True)
        if o == "current":
            x = a[0].text
            return self.var_sound(x) and self.first_true(self.decls[x].clock)
        if o in DIVIDE and not self.safe_divisor(a[1]):
            return False
        if o == "when":
            return self.sound(a[0], guarded)
        return all(self.sound(x, guarded) for x in a)


def check(p, sound=False):
    """Raises Invalid unless p is in the language kept here; with sound,
    also unless every flow of p is sound. Clocks must be sound in any case
    (a nil clock ends the simulator)."""
    ch = Checker(p)
    if not p.inputs or not p.outputs:
        raise Invalid("a node needs inputs and outputs")
    names = [v.name for v in p.inputs + p.outputs + p.locals]
    if len(set(names)) != len(names):
        raise Invalid("a name declared twice")
    for v in p.inputs:
        if v.clock and ch.decl(v.clock).kind != "input":
            raise Invalid("input %s on a clock that is no input" % v.name)
    for v in p.outputs + p.locals:
        if v.name not in p.eqs:
            raise Invalid("no equation for %s" % v.name)
    if sorted(p.order) != sorted(p.eqs) or set(p.eqs) != {v.name for v in p.outputs + p.locals}:
        raise Invalid("equations and declarations differ")
    for v in p.inputs + p.outputs + p.locals:
        if v.clock:
            ch.clock_of_clock(v.clock)
    for x in p.order:
        ch.rhs(x)
    instant_order(p)
    s = Soundness(p)
    for c in p.clocks():
        if not s.var_sound(c):
            raise Invalid("clock %s may be nil" % c)
    if sound:
        for x in p.order:
            if not s.var_sound(x):
                raise Invalid("%s may be nil or divided by zero" % x)
    check_folding(p)


# ---- What -simp folds ------------------------------------------------------------------------

# A model of trellic's static simplification, enough to know what it folds:
# the simplified form of an expression is a tuple ("ival", n), ("rval", x),
# ("true",), ("false",), ("var", name), or (op, operand forms...). Structural
# equality of the forms is the `a = b` of the rules.

TRUE, FALSE = ("true",), ("false",)


def is_leaf(f):
    return f[0] in ("ival", "rval", "true", "false", "var")


class Folder:
    """Raises Invalid where -simp would fail or print a value that does not
    read back: a divisor folding to zero, an integer constant outside 32
    bits, an integer converted to real beyond 7 digits."""

    def __init__(self, p):
        self.p = p
        self.var_forms = {}
        self.folding = []  # the variables whose equations are being folded, innermost last
        # Variables in whose equation a rule folds reals in a way that holds
        # for finite values only (see real_fold_outside_ieee).
        self.real_folds = set()

    def var(self, x):
        if x not in self.var_forms:
            self.var_forms[x] = None
            self.folding.append(x)
            self.var_forms[x] = self.exp(self.p.eqs[x])
            self.folding.pop()
        form = self.var_forms[x]
        return form if form is not None else ("var", x)

    def real_fold_outside_ieee(self, e, args):
        """Whether the rule for e, on the simplified operands args, folds
        reals by an identity that IEEE arithmetic keeps for finite values
        only: x * 0.0 and 0.0 * x are 0.0 (NaN for an infinite or NaN x),
        x + 0.0 and 0.0 + x are x (+0.0 for x = -0.0), 0.0 - x is -x, and
        a = a, a <= a, a >= a are true, a <> a, a < a, a > a false (the
        opposite for a NaN)."""
        rzero = [f[0] == "rval" and f[1] == 0.0 for f in args]
        o = e.op
        if o in ("+", "*"):
            return any(rzero)
        if o == "-":
            return rzero[0]
        if o in EQUALITY + ORDER and args[0] == args[1] and args[0][0] != "rval":
            return Checker(self.p).infer(e.args[0])[0] == REAL
        return False

    def exp(self, e):
        o = e.op
        if o == "lit":
            t = lit_type(e.text)
            if t == BOOL:
                return TRUE if e.text == "true" else FALSE
            return ("ival", int(e.text)) if t == INT else ("rval", float(e.text))
        if o == "var":
            if e.text in self.p.eqs:
                d = self.var(e.text)
                if is_leaf(d):
                    return d
            return ("var", e.text)
        if o == "pre":
            return ("pre", raw(e.args[0]))
        if o == "when":
            return ("when", self.exp(e.args[0]), ("var", e.args[1].text))
        args = [self.exp(a) for a in e.args]
        if self.folding and self.real_fold_outside_ieee(e, args):
            self.real_folds.add(self.folding[-1])
        rule = getattr(self, "rule_" + RULE_NAMES.get(o, ""), None)
        return rule(*args) if rule else (o,) + tuple(args)

    @staticmethod
    def ival(n):
        if not INT_MIN <= n <= INT_MAX:
            raise Unfoldable("a constant folds to %d, outside 32 bits" % n)
        return ("ival", n)

    def rule_not(self, x):
        if x == TRUE:
            return FALSE
        if x == FALSE:
            return TRUE
        if x[0] == "not":
            return x[1]
        return ("not", x)

    def rule_neg(self, x):
        if x[0] == "neg":
            return x[1]
        if x[0] == "ival":
            return self.ival(-x[1])
        if x[0] == "rval":
            return ("rval", -x[1])
        return ("neg", x)

    def rule_and(self, a, b):
        if a == TRUE:
            return b
        if b == FALSE:
            return b
        if b == TRUE:
            return a
        if a == FALSE:
            return a
        if a == b:
            return a
        return ("and", a, b)

    def rule_or(self, a, b):
        if a == TRUE or b == FALSE:
            return a
        if a == FALSE or b == TRUE:
            return b
        if a == b:
            return a
        return ("or", a, b)

    def rule_impl(self, a, b):
        if a == TRUE:
            return b
        if b == FALSE:
            return self.rule_not(a)
        if b == TRUE:
            return b
        if a == FALSE:
            return TRUE
        if a == b:
            return TRUE
        return ("=>", a, b)

    def rule_xor(self, a, b):
        if a == TRUE:
            return self.rule_not(b)
        if b == TRUE:
            return self.rule_not(a)
        if a == FALSE:
            return b
        if b == FALSE:
            return a
        if a == b:
            return FALSE
        return ("xor", a, b)

    def rule_if(self, c, a, b):
        if c == TRUE:
            return a
        if c == FALSE:
            return b
        if a == TRUE:
            return c if b == FALSE else ("or", c, b)
        if a == FALSE:
            return self.rule_not(c) if b == TRUE else ("and", self.rule_not(c), b)
        if b == TRUE:
            return ("or", self.rule_not(c), a)
        if b == FALSE:
            return ("and", c, a)
        if a == b:
            return a
        return ("if", c, a, b)

    def rule_eq(self, a, b):
        if a == TRUE:
            return b
        if a[0] == b[0] and a[0] in ("ival", "rval"):
            return TRUE if a[1] == b[1] else FALSE
        if b == TRUE:
            return a
        if a == FALSE:
            return self.rule_not(b)
        if b == FALSE:
            return self.rule_not(a)
        if a == b:
            return TRUE
        return ("=", a, b)

    def rule_neq(self, a, b):
        if a == TRUE:
            return self.rule_not(b)
        if a[0] == b[0] and a[0] in ("ival", "rval"):
            return TRUE if a[1] != b[1] else FALSE
        if b == TRUE:
            return self.rule_not(a)
        if a == FALSE:
            return b
        if b == FALSE:
            return a
        if a == b:
            return FALSE
        return ("<>", a, b)

    def compare(self, o, a, b):
        if a[0] == b[0] and a[0] in ("ival", "rval"):
            x, y = a[1], b[1]
            return TRUE if {"<": x < y, "<=": x <= y, ">": x > y, ">=": x >= y}[o] else FALSE
        if a == b:
            return TRUE if o in ("<=", ">=") else FALSE
        return (o, a, b)

    def rule_lt(self, a, b):
        return self.compare("<", a, b)

    def rule_le(self, a, b):
        return self.compare("<=", a, b)

    def rule_gt(self, a, b):
        return self.compare(">", a, b)

    def rule_ge(self, a, b):
        return self.compare(">=", a, b)

    @staticmethod
    def truncated(m, n):
        q = abs(m) // abs(n)
        return q if (m >= 0) == (n > 0) else -q

    def rule_div(self, a, b, o="div"):
        if b[0] == "ival" and b[1] == 0:
            raise Unfoldable("a divisor folds to 0")
        if a[0] == "ival" and b[0] == "ival":
            return self.ival(self.truncated(a[1], b[1]))
        if b == ("ival", 1):
            return a
        if a == b and o == "div":
            return ("ival", 1)
        return (o, a, b)

    def rule_mod(self, a, b):
        if b[0] == "ival" and b[1] == 0:
            raise Unfoldable("a divisor folds to 0")
        if a[0] == "ival" and b[0] == "ival":
            return self.ival(a[1] - b[1] * self.truncated(a[1], b[1]))
        if b == ("ival", 1) or a == b:
            return ("ival", 0)
        return ("mod", a, b)

    def rule_slash(self, a, b):
        if b[0] == "rval":
            if b[1] == 0.0:
                raise Unfoldable("a divisor folds to 0.0")
            return a if b[1] == 1.0 else ("/", a, b)
        return self.rule_div(a, b, "/")

    def rule_plus(self, a, b):
        if a[0] == "ival" and b[0] == "ival":
            return self.ival(a[1] + b[1])
        if b == ("ival", 0) or (b[0] == "rval" and b[1] == 0.0):
            return a
        if a == ("ival", 0) or (a[0] == "rval" and a[1] == 0.0):
            return b
        return ("+", a, b)

    def rule_minus(self, a, b):
        if a[0] == "ival" and b[0] == "ival":
            return self.ival(a[1] - b[1])
        if b == ("ival", 0):
            return a
        if a == ("ival", 0):
            return self.rule_neg(b)
        if b[0] == "ival" and b[1] < 0:
            return ("+", a, self.ival(-b[1]))
        if b[0] == "rval" and b[1] == 0.0:
            return a
        if a[0] == "rval" and a[1] == 0.0:
            return self.rule_neg(b)
        if b[0] == "rval" and b[1] < 0:
            return ("+", a, ("rval", -b[1]))
        return ("-", a, b)

    def rule_times(self, a, b):
        if a[0] == "ival":
            if b[0] == "ival":
                return self.ival(a[1] * b[1])
            if a[1] == 0:
                return a
        if b == ("ival", 0):
            return b
        if b == ("ival", 1):
            return a
        if a == ("ival", 1):
            return b
        rzero = lambda f: f[0] == "rval" and f[1] == 0.0
        rone = lambda f: f[0] == "rval" and f[1] == 1.0
        if rzero(a):
            return a
        if rzero(b):
            return b
        if rone(b):
            return a
        if rone(a):
            return b
        return ("*", a, b)

    def rule_real(self, x):
        if x[0] == "ival":
            if abs(x[1]) >= 10**7:
                raise Unfoldable("real of %d does not print back" % x[1])
            return ("rval", float(x[1]))
        return ("real", x)


RULE_NAMES = {"not": "not", "neg": "neg", "and": "and", "or": "or", "=>": "impl", "xor": "xor",
              "if": "if", "=": "eq", "<>": "neq", "<": "lt", "<=": "le", ">": "gt", ">=": "ge",
              "div": "div", "mod": "mod", "/": "slash", "+": "plus", "-": "minus", "*": "times",
              "real": "real"}


def raw(e):
    """The unsimplified form (under `pre`)."""
    if e.op == "var":
        return ("var", e.text)
    if e.op == "lit":
        t = lit_type(e.text)
        if t == BOOL:
            return (e.text,)
        return ("iconst" if t == INT else "rconst", e.text)
    return (e.op,) + tuple(raw(a) for a in e.args)


def check_folding(p):
    """The variables in whose equations -simp folds reals by an identity
    that holds for finite values only (Folder.real_fold_outside_ieee)."""
    f = Folder(p)
    for x in p.order:
        f.var(x)
    return f.real_folds


# ---- Shrinking --------------------------------------------------------------------------------


def replacements(e, t, clock):
    """Smaller expressions that could stand for e, of type t on the clock:
    each operand (the checker rejects those of another type or clock),
    then a literal on the base clock."""
    out = [a for a in e.args]
    if clock is None and e.op != "lit":
        out.append(lit({BOOL: "true", INT: "1", REAL: "1.0"}[t]))
    return out


def shrink_moves(p):
    """Programs derived from p by one shrinking step, smallest changes of
    size first: drop an output, drop an equation by replacing its variable,
    replace a subexpression by an operand or a literal, drop unused
    declarations. Candidates may be invalid; the caller checks them."""
    decls = p.decls()
    ch = Checker(p)
    # drop an output (kept as a local when still read)
    if len(p.outputs) > 1:
        for v in p.outputs:
            q = p.copy()
            q.outputs = [w for w in q.outputs if w.name != v.name]
            q.locals.append(Var(v.name, v.type, v.clock, "local"))
            yield drop_unused(q)
    # drop a local: every read of it replaced by a literal or by its definition's operands
    for v in p.locals:
        for e in replacements(p.eqs[v.name], v.type, v.clock):
            if e.op == "when":
                continue
            q = p.copy()
            q.locals = [w for w in q.locals if w.name != v.name]
            del q.eqs[v.name]
            q.order.remove(v.name)
            for x in q.order:
                q.eqs[x] = substitute(q.eqs[x], v.name, e)
            yield drop_unused(q)
    # replace one subexpression
    for x in p.order:
        root = p.eqs[x]
        for path, sub in paths(root):
            if sub.op in ("var", "lit"):
                continue
            try:
                t, k = ch.infer(sub) if sub.op != "when" else (decls[x].type, decls[x].clock)
            except Invalid:
                continue
            for r in replacements(sub, t, k):
                q = p.copy()
                q.eqs[x] = replace_at(q.eqs[x], path, r.copy())
                yield drop_unused(q)


def paths(e, path=()):
    stack = [(e, path)]
    while stack:
        x, pth = stack.pop()
        yield pth, x
        for k in reversed(range(len(x.args))):
            stack.append((x.args[k], pth + (k,)))


def replace_at(e, path, r):
    if not path:
        return r
    e.args[path[0]] = replace_at(e.args[path[0]], path[1:], r)
    return e


def substitute(e, name, r):
    if e.op == "var" and e.text == name:
        return r.copy()
    e.args = [substitute(a, name, r) for a in e.args]
    return e


def drop_unused(p):
    """Removes the locals nothing reads (not even as a clock) and the inputs
    nothing reads, keeping one input."""
    while True:
        used = set()
        for e in p.eqs.values():
            used |= {x.text for x in walk(e) if x.op == "var"}
        used |= {v.clock for v in p.inputs + p.outputs + p.locals if v.clock}
        unused = [v for v in p.locals if v.name not in used]
        if not unused:
            break
        for v in unused:
            p.locals.remove(v)
            del p.eqs[v.name]
            p.order.remove(v.name)
    idle = [v for v in p.inputs if v.name not in used]
    for v in idle:
        if len(p.inputs) > 1:
            p.inputs.remove(v)
    return p


def size(p):
    return sum(sum(1 for _ in walk(e)) for e in p.eqs.values()) + len(p.decls())


def shrink(p, fails, sound=False, budget=2000):
    """The smallest program reached from p by shrinking moves that stay in
    the language (and sound, with sound) and keep fails(q) true. fails is
    called at most budget times."""
    calls = 0
    improved = True
    while improved and calls < budget:
        improved = False
        for q in shrink_moves(p):
            if size(q) >= size(p):
                continue
            try:
                check(q, sound)
            except Invalid:
                continue
            calls += 1
            if fails(q):
                p = q
                improved = True
                break
            if calls >= budget:
                break
    return p
