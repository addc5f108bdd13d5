#!/usr/bin/env python3
"""genec.py: large ec programs for the benchmarks, the same bytes for the same
arguments (every choice comes from random.Random seeded by --seed).

  genec.py --dialect trellic --shape wide -n 10000 -o wide.ec
  genec.py --dialect trellic --shape wide --bytes 50000000 -o big.ec
  genec.py --dialect brindle --shape sim --items 10000 -o sim.ec --c sim.c --io sim.io --meta sim.json

Dialects
  trellic  what the transformer reads: constants with values, an alias and an
           abstract type, user functions (one with two results, one unsafe),
           small helper nodes called from the main node "top", a tuple
           equation, pragmas.  Every file passes -tparse, prints, and goes
           through -simp, -flat top and -clean: no "int" conversion, "when"
           only at the top of a right-hand side, no literal on a clock.
  brindle  what the simulator reads and runs: one node "top", declarations of
           the mathematical functions it calls, no user function, no declared
           constant in an expression, every "pre" on the right of "->", every
           clock true at the first step, divisions by non-zero literals only.
           Every file loads with ecload and steps without a nil value, a
           division by zero or a false assertion.  trellic reads it too.

Shapes (-n is the number of equations of the main node)
  wide    independent equations of depth 2 to 4 over the inputs, summed eight
          by eight into the outputs
  deep    a chain d1 .. dN, each defined from the one before
  nested  one expression N levels deep: parenthesised wrappers for trellic; a
          chain "i0 + t1 - t2 ..." without parentheses for brindle, whose
          parser stack holds 10000 entries
  memory  mostly "pre"/"->" memories, and three clocks (c2 on c0) with
          "when"/"current"
  shared  many identical subexpressions and right-hand sides, bisimilar
          memories: work for sharing and minimisation
  sim     layers of flows, each feeding the next, with memories, clocks and
          mathematical functions; sized by --items, the estimated number of
          the simulator's evaluation items
  null    the interface of sim (7 inputs, 4 outputs, 2 assertions) and almost
          no network: the fixed cost of a step

Other outputs (brindle dialect)
  --c FILE     the same program in C with the simulator's arithmetic (32-bit
               integers that wrap, real literals in single precision): built
               with cc -O2 -lm, "prog STEPS SECONDS [SEED]" steps it with the
               pseudo-random inputs of drive.tcl and prints "checksum: ..."
               then "c_steps_per_s: ..."
  --io FILE    the interface for drive.tcl (input and output types, names)
  --meta FILE  counts as JSON; "items_est" unless --no-items
"""

import argparse
import io
import json
import math
import random
import sys

TYPES = ('int', 'real', 'bool')
INT_LITS = ('1', '2', '3', '5', '7', '10', '100')
INT_DIVISORS = ('2', '3', '5', '7', '10')
# exact in single precision (the simulator reads real literals as floats)
# and in trellic's "%E" printing of folded reals
REAL_LITS = ('0.5', '0.25', '1.5', '2.0', '0.125', '3.0', '0.75', '1.25')
REAL_DIVISORS = ('2.0', '4.0', '0.5', '8.0')
MATH = ('sqrt', 'fabs', 'sin', 'cos', 'atan', 'tanh', 'log', 'exp', 'floor', 'ceil')
BOUNDED = ('atan', 'sin', 'cos', 'tanh')   # |f(x)| <= pi/2 for every x
COMMUTATIVE = frozenset(('+', '*', 'and', 'or', 'xor', '=', '<>'))
COMPARISONS = frozenset(('=', '<>', '<', '<=', '>', '>='))
LOGIC = frozenset(('and', 'or', 'xor', '=>'))


# ------------------------------------------------------------------ expressions
class Ex(object):
    """One expression: op is 'ref' (a variable), 'lit', 'bin', 'neg', 'not',
    'if', 'call', 'conv' (arg 'real' or 'int'), 'diese', 'pre', 'current',
    'arrow' or 'when' (arg: the clock); ty its type, ck its clock (None for
    the base clock)."""
    __slots__ = ('op', 'ty', 'ck', 'arg', 'kids')

    def __init__(self, op, ty, ck, arg=None, kids=()):
        self.op, self.ty, self.ck, self.arg, self.kids = op, ty, ck, arg, kids


def lit(ty, text):
    return Ex('lit', ty, None, text)


def clock_of(*xs):
    """the clock all operands share (None: the base clock, that of literals)"""
    ck = xs[0].ck
    assert all(x.ck == ck for x in xs), [x.ck for x in xs]
    return ck


def binop(op, a, b):
    if op in LOGIC:
        assert a.ty == b.ty == 'bool'
        ty = 'bool'
    elif op in COMPARISONS:
        assert a.ty == b.ty
        ty = 'bool'
    else:
        assert a.ty == b.ty and a.ty in ('int', 'real'), (op, a.ty, b.ty)
        ty = a.ty
    return Ex('bin', ty, clock_of(a, b), op, (a, b))


def neg(a):
    return Ex('neg', a.ty, a.ck, None, (a,))


def not_(a):
    assert a.ty == 'bool'
    return Ex('not', 'bool', a.ck, None, (a,))


def if_(c, a, b):
    assert c.ty == 'bool' and a.ty == b.ty
    return Ex('if', a.ty, clock_of(c, a, b), None, (c, a, b))


def call(f, ty, *args):
    return Ex('call', ty, clock_of(*args), f, args)


def to_real_conv(a):
    assert a.ty == 'int'
    return Ex('conv', 'real', a.ck, 'real', (a,))


def to_int_conv(a):
    assert a.ty == 'real'
    return Ex('conv', 'int', a.ck, 'int', (a,))


def diese(*args):
    return Ex('diese', 'bool', clock_of(*args), None, args)


def pre(v):
    assert v.op == 'ref'
    return Ex('pre', v.ty, v.ck, None, (v,))


def arrow(a, b):
    assert a.ty == b.ty
    return Ex('arrow', a.ty, clock_of(a, b), None, (a, b))


def balanced(terms, op):
    """terms combined pairwise, so the depth grows with the log of their number"""
    while len(terms) > 1:
        pairs = [binop(op, terms[i], terms[i + 1]) for i in range(0, len(terms) - 1, 2)]
        terms = pairs + (terms[-1:] if len(terms) % 2 else [])
    return terms[0]


# ------------------------------------------------------------------ nodes
class Node(object):
    """Declarations and body of one node.  The body is a list of items
    ('eq', names, ex), ('assert', ex), ('pragma', text), or, for programs
    too large to hold, a function that yields them (called once per output)."""

    def __init__(self, name):
        self.name = name
        self.inputs = []    # (name, type, declared type, const)
        self.outputs = []   # (name, type, clock, declared type)
        self.locals = []
        self.role = {}      # name -> (type, clock, 'in' | 'out' | 'loc')
        self.clocks = {}    # clock variable -> its own clock (None: base)
        self.items = []
        self.stream = None

    def input(self, name, ty, decl=None, const=False):
        self.inputs.append((name, ty, decl or ty, const))
        self.role[name] = (ty, None, 'in')
        return Ex('ref', ty, None, name)

    def declare(self, role, name, ty, ck=None, decl=None):
        (self.outputs if role == 'out' else self.locals).append((name, ty, ck, decl or ty))
        self.role[name] = (ty, ck, role)
        return Ex('ref', ty, ck, name)

    def ref(self, name):
        ty, ck, _ = self.role[name]
        return Ex('ref', ty, ck, name)

    def define(self, name, ex):
        ty, ck, _ = self.role[name]
        assert (ex.ty, ex.ck) == (ty, ck), (name, ex.ty, ex.ck, ty, ck)
        self.items.append(('eq', [name], ex))
        return self.ref(name)

    def clock(self, name, ex, parent=None):
        self.clocks[name] = parent
        return self.define(name, ex)

    def body(self):
        return self.stream() if self.stream else iter(self.items)


def when(x, node, c):
    """x sampled on clock c (x on the clock of c)"""
    assert x.ck == node.role[c][1], (x.ck, c)
    return Ex('when', x.ty, c, c, (x,))


def current(v, node):
    """v (on a clock c) held on the clock of c"""
    assert v.op == 'ref' and v.ck is not None
    return Ex('current', v.ty, node.clocks[v.ck], None, (v,))


# ------------------------------------------------------------------ random expressions
class Gen(object):
    def __init__(self, dialect, seed):
        self.trellic = dialect == 'trellic'
        self.seed = seed
        self.rng = random.Random(seed)
        self.helpers = []   # trellic: helper nodes callable as (int, real) -> real

    def literal(self, ty):
        pick = self.rng.choice
        if ty == 'int':
            return lit('int', pick(INT_LITS))
        if ty == 'real':
            return lit('real', pick(REAL_LITS))
        return lit('bool', pick(('true', 'false')))

    # conversions between the base types, allowed in both dialects
    def to_real(self, e):
        if e.ty == 'int':
            return to_real_conv(e)
        if e.ty == 'bool':
            return if_(e, lit('real', '1.0'), lit('real', '0.0'))
        return e

    def to_int(self, e):
        if e.ty == 'bool':
            return if_(e, lit('int', '1'), lit('int', '0'))
        if e.ty == 'real':
            if self.trellic:   # trellic -simp cannot fold "int"
                return if_(binop('>', e, lit('real', '0.0')), lit('int', '1'), lit('int', '2'))
            return to_int_conv(binop('*', call('atan', 'real', e), lit('real', '1000.0')))
        return e

    def to_bool(self, e):
        if e.ty == 'int':
            return binop('=', binop('mod', e, lit('int', '3')), lit('int', '0'))
        if e.ty == 'real':
            return binop('>', e, lit('real', '0.0'))
        return e

    def to_type(self, e, ty):
        return {'int': self.to_int, 'real': self.to_real, 'bool': self.to_bool}[ty](e)

    def bounded(self, e):
        return call(self.rng.choice(BOUNDED), 'real', e)

    def math(self, e):
        """a mathematical function of e, finite for every finite e"""
        r = self.rng.random()
        if r < 0.2:
            return call('sqrt', 'real', call('fabs', 'real', e))
        if r < 0.3:
            return call('log', 'real', binop('+', call('fabs', 'real', e), lit('real', '1.0')))
        if r < 0.38:
            return call('exp', 'real', call('sin', 'real', e))
        if r < 0.46:
            return call(self.rng.choice(('floor', 'ceil')), 'real', call('atan', 'real', e))
        return self.bounded(e)

    def exp(self, ty, depth, leaf):
        """a random base-clock expression of type ty, at most depth deep"""
        r = self.rng
        if depth <= 0 or r.random() < 0.2:
            return leaf(ty)
        d = depth - 1
        sub = lambda t: self.exp(t, d, leaf)
        x = r.random()
        if ty == 'int':
            if x < 0.42:
                return binop(r.choice('+-*'), sub('int'), sub('int'))
            if x < 0.52:
                return binop(r.choice(('div', 'mod', '/')), sub('int'), lit('int', r.choice(INT_DIVISORS)))
            if x < 0.58:
                return neg(sub('int'))
            if x < 0.72:
                return if_(sub('bool'), sub('int'), sub('int'))
            if x < 0.82:
                return self.to_int(sub('real'))
            if x < 0.90 and self.trellic:
                if r.random() < 0.7:
                    return call('fii', 'int', sub('int'), sub('int'))
                return call('fu', 'int', sub('int'))
            return if_(sub('bool'), self.literal('int'), self.literal('int'))
        if ty == 'real':
            if x < 0.40:
                return binop(r.choice('+-*'), sub('real'), sub('real'))
            if x < 0.48:
                return binop('/', sub('real'), lit('real', r.choice(REAL_DIVISORS)))
            if x < 0.53:
                return neg(sub('real'))
            if x < 0.63:
                return if_(sub('bool'), sub('real'), sub('real'))
            if x < 0.73:
                return to_real_conv(sub('int'))
            if x >= 0.90 and self.trellic:
                if r.random() < 0.5:
                    return call('frr', 'real', sub('real'))
                return call(r.choice(self.helpers), 'real', sub('int'), sub('real'))
            return self.math(sub('real'))
        if x < 0.35:
            return binop(r.choice(('and', 'or', 'xor', '=>')), sub('bool'), sub('bool'))
        if x < 0.45:
            return not_(sub('bool'))
        if x < 0.75:
            t = r.choice(('int', 'real'))
            return binop(r.choice(('<', '<=', '>', '>=', '=', '<>')), sub(t), sub(t))
        if x < 0.83:
            return diese(sub('bool'), sub('bool'), sub('bool'))
        if x < 0.90 and self.trellic:
            return call('fbb', 'bool', sub('bool'), sub('int'))
        return if_(sub('bool'), sub('bool'), sub('bool'))


# ------------------------------------------------------------------ parts shared by the shapes
def inputs(g, node, small=False):
    """the inputs by type: 4 int, 3 real, 2 bool (3, 2, 2 when small); trellic
    adds an int of the alias type and two of the abstract type"""
    pools = {'int': [], 'real': [], 'bool': []}
    counts = (3, 2, 2) if small else (4, 3, 2)
    for ty, count, letter in zip(TYPES, counts, 'irb'):
        for k in range(count):
            pools[ty].append(node.input('%s%d' % (letter, k), ty))
    if g.trellic and not small:
        pools['int'].append(node.input('j0', 'int', decl='myint'))
        node.input('tk0', 'tok')
        node.input('tk1', 'tok')
    return pools


def input_leaf(g, pools, p_literal=0.35):
    return lambda ty: g.literal(ty) if g.rng.random() < p_literal else g.rng.choice(pools[ty])


def assertions(node, pools):
    """two assertions that always hold"""
    i0, b0 = pools['int'][0], pools['bool'][0]
    node.items.append(('assert', binop('<', binop('mod', i0, lit('int', '7')), lit('int', '7'))))
    node.items.append(('assert', binop('or', b0, not_(b0))))


def trellic_extras(g, node, pools):
    """trellic only: a pragma, a tuple equation, a comparison of abstract
    values; returns the flows made, for the outputs"""
    if not g.trellic:
        return []
    node.items.append(('pragma', 'MAIN'))
    made = [node.declare('loc', 'tp0', 'int'), node.declare('loc', 'tq0', 'real')]
    node.items.append(('eq', ['tp0', 'tq0'], call('f2', None, pools['int'][0], pools['int'][1])))
    node.declare('loc', 'ek0', 'bool')
    made.append(node.define('ek0', binop('=', node.ref('tk0'), node.ref('tk1'))))
    return made


def start(g, node):
    """what every shape but sim and null begins with: the inputs, the
    assertions and the trellic extras; returns the input pools and the extras"""
    pools = inputs(g, node)
    assertions(node, pools)
    return pools, trellic_extras(g, node, pools)


def property_pragma(g, node):
    if g.trellic and node.outputs:
        o = node.outputs[0][0]
        node.items.append(('pragma', 'PROPERTY (%s >= %s);' % (o, o)))


def sum_outputs(g, node, flows, count):
    """count real outputs o_k, output k summing flows k, k + count, ..."""
    for k in range(count):
        node.declare('out', 'o_%d' % k, 'real')
    for k in range(count):
        terms = [g.to_real(f) for f in flows[k::count]] or [lit('real', '0.5')]
        node.define('o_%d' % k, balanced(terms, '+'))


def make_clocks(g, node, pools):
    """c0 and c1 on the base clock, c2 on c0, all true at the first step, and
    for each clock the flows zi, zr, h, t (constants) and si, sr, sb (inputs)
    sampled on it, so that no literal meets a clocked flow"""
    i0, i1, r0, b1 = pools['int'][0], pools['int'][1], pools['real'][0], pools['bool'][1]
    node.declare('loc', 'c0', 'bool')
    node.clock('c0', arrow(lit('bool', 'true'), binop('<>', binop('mod', i0, lit('int', '3')), lit('int', '0'))))
    node.declare('loc', 'c1', 'bool')
    node.clock('c1', arrow(lit('bool', 'true'), not_(pre(node.ref('c1')))))
    sources = {'zi': lit('int', '0'), 'zr': lit('real', '0.0'), 'h': lit('real', '0.5'),
               't': lit('bool', 'true'), 'si': i1, 'sr': r0, 'sb': b1}
    helpers = {}

    def sample(c, base):
        flows = {}
        for key in ('zi', 'zr', 'h', 't', 'si', 'sr', 'sb'):
            name = '%s_%s' % (key, c)
            node.declare('loc', name, base[key].ty, c)
            flows[key] = node.define(name, when(base[key], node, c))
        return flows
    helpers['c0'] = sample('c0', sources)
    helpers['c1'] = sample('c1', sources)
    node.declare('loc', 'c2', 'bool', 'c0')
    node.clock('c2', arrow(helpers['c0']['t'], helpers['c0']['sb']), 'c0')
    helpers['c2'] = sample('c2', helpers['c0'])
    return helpers


def clocked_memory(g, node, helpers, c, ty, name):
    """a memory on clock c, built from the flows of c only"""
    h = helpers[c]
    me = node.declare('loc', name, ty, c)
    if ty == 'int':
        e = arrow(h['zi'], binop(g.rng.choice('+-'), pre(me), h['si']))
    elif ty == 'real':
        e = arrow(h['zr'], binop('*', binop('+', pre(me), h['sr']), h['h']))
    else:
        e = arrow(h['t'], binop(g.rng.choice(('xor', 'and', 'or')), pre(me), h['sb']))
    return node.define(name, e)


def to_base(node, v, name):
    """v (on c0, c1 or c2) held on the base clock; c2 goes through c0"""
    parent = node.clocks[v.ck]
    if parent is not None:
        node.declare('loc', name + 'm', v.ty, parent)
        v = node.define(name + 'm', current(v, node))
    node.declare('loc', name, v.ty)
    return node.define(name, current(v, node))


# ------------------------------------------------------------------ shapes
def shape_wide(g, node, n):
    pools, extras = start(g, node)
    nout = max(1, n // 8)
    workers = max(1, n - nout - len(extras))
    # the types come first (the declarations are written before the body)
    types = random.Random(g.seed * 7919 + 17)
    wtypes = [types.choice(TYPES) for _ in range(workers)]
    for k, ty in enumerate(wtypes):
        node.declare('loc', 'w%d' % k, ty)
    for k in range(nout):
        node.declare('out', 'o_%d' % k, 'real')
    property_pragma(g, node)
    head = list(node.items)

    def stream():
        saved, g.rng = g.rng, random.Random(g.seed * 31 + 5)
        leaf = input_leaf(g, pools)
        try:
            for item in head:
                yield item
            for k, ty in enumerate(wtypes):
                yield ('eq', ['w%d' % k], g.exp(ty, g.rng.choice((2, 3, 3, 4)), leaf))
            flows = extras + [Ex('ref', ty, None, 'w%d' % k) for k, ty in enumerate(wtypes)]
            for k in range(nout):
                terms = [g.to_real(f) for f in flows[k::nout]] or [lit('real', '0.5')]
                yield ('eq', ['o_%d' % k], balanced(terms, '+'))
        finally:
            g.rng = saved
    node.stream = stream


def deep_step(g, pools, p, ty):
    """the definition of the next link of the chain, of type ty, from p"""
    r = g.rng
    i = lambda: r.choice(pools['int'])
    x = lambda: r.choice(pools['real'])
    b = lambda: r.choice(pools['bool'])
    c = r.random()
    if (p.ty, ty) == ('int', 'int'):
        if c < 0.3:
            return binop('+', p, i())
        if c < 0.5:
            return binop('-', p, i())
        if c < 0.65:
            return binop('+', binop('*', p, lit('int', '3')), i())
        if c < 0.8:
            return binop('+', binop('mod', p, lit('int', '1000')), i())
        if c < 0.9 or not g.trellic:
            return if_(b(), p, i())
        return call('fii', 'int', p, i())
    if (p.ty, ty) == ('real', 'real'):
        if c < 0.4:
            return binop('+', binop('*', p, lit('real', '0.5')), x())
        if c < 0.6:
            return binop('+', call('sin', 'real', p), x())
        if c < 0.8:
            return binop('-', call('sqrt', 'real', call('fabs', 'real', p)), x())
        if c < 0.9 or not g.trellic:
            return binop('+', binop('/', p, lit('real', '2.0')), x())
        if r.random() < 0.5:
            return call(r.choice(g.helpers), 'real', i(), p)
        return call('frr', 'real', p)
    if (p.ty, ty) == ('bool', 'bool'):
        if c < 0.35:
            return binop('xor', p, b())
        if c < 0.6:
            return binop('and', p, binop('>', i(), lit('int', '0')))
        if c < 0.8:
            return not_(p)
        return diese(p, b(), b())
    if (p.ty, ty) == ('int', 'real'):
        return binop('+', binop('*', to_real_conv(p), lit('real', '0.5')), x())
    if (p.ty, ty) == ('int', 'bool'):
        if c < 0.5:
            return binop('>', p, i())
        return binop('=', binop('mod', p, lit('int', '3')), lit('int', '0'))
    if (p.ty, ty) == ('real', 'int'):
        if g.trellic:
            return if_(binop('>', p, x()), i(), binop('+', i(), lit('int', '1')))
        return binop('+', g.to_int(p), i())
    if (p.ty, ty) == ('real', 'bool'):
        return binop('<', p, x())
    if (p.ty, ty) == ('bool', 'int'):
        return if_(p, i(), lit('int', '7'))
    return if_(p, x(), lit('real', '0.5'))


def shape_deep(g, node, n):
    pools, extras = start(g, node)
    r = g.rng
    node.declare('loc', 'd1', 'int')
    last = node.define('d1', binop('+', r.choice(pools['int']), r.choice(pools['int'])))
    middle = last
    for k in range(2, n + 1):
        ty = last.ty if r.random() < 0.6 else r.choice(TYPES)
        node.declare('loc', 'd%d' % k, ty)
        last = node.define('d%d' % k, deep_step(g, pools, last, ty))
        if k == n // 2:
            middle = last
    ends = [last, middle] + ([balanced([g.to_real(f) for f in extras], '+')] if extras else [])
    for k, e in enumerate(ends):
        node.declare('out', 'o_%d' % k, 'real')
        node.define('o_%d' % k, g.to_real(e))
    property_pragma(g, node)


class Nested(object):
    """the single expression of the nested shape, kept flat: text before the
    core, the core, text after it, and for brindle the chain of (operator,
    term) for the C program and the item estimate"""

    def __init__(self, ty, before, core, after, chain=None):
        self.ty, self.before, self.core, self.after, self.chain = ty, before, core, after, chain
        self.ck = None


def nested_wrappers(g, pools, n):
    """trellic: n wrappers (before, after, type) around an int input, each
    taking the type of the previous one"""
    r = g.rng
    ty = 'int'
    out = []
    for _ in range(n):
        to = ty if r.random() < 0.75 else r.choice(TYPES)
        i, x, b = (r.choice(pools[t]).arg for t in TYPES)
        table = {
            ('int', 'int'): [('(', ' + %s)' % i), ('(', ' - %s)' % r.choice(INT_LITS)), ('(', ' * 3)'),
                             ('(', ' mod 1000)'), ('(', ' div 2)'), ('(- ', ')'),
                             ('(if %s then ' % b, ' else %s)' % i)],
            ('int', 'real'): [('(real ', ')')],
            ('int', 'bool'): [('(', ' > %s)' % i), ('((', ' mod 3) = 0)')],
            ('real', 'real'): [('(', ' * 0.5)'), ('(', ' + %s)' % x), ('sin(', ')'), ('(', ' / 2.0)'),
                               ('(- ', ')')],
            ('real', 'int'): [('(if (', ' > %s) then %s else 1)' % (x, i))],
            ('real', 'bool'): [('(', ' < %s)' % x)],
            ('bool', 'bool'): [('(', ' and %s)' % b), ('(not ', ')'), ('(', ' xor %s)' % b)],
            ('bool', 'int'): [('(if ', ' then %s else 5)' % i)],
            ('bool', 'real'): [('(if ', ' then %s else 1.5)' % x)],
        }
        before, after = r.choice(table[ty, to])
        out.append((before, after))
        ty = to
    return out, ty


def nested_term(g, pools):
    """one term of the brindle chain: an int expression without clock"""
    r = g.rng
    c = r.random()
    i = r.choice(pools['int'])
    if c < 0.35:
        return i
    if c < 0.55:
        return lit('int', r.choice(INT_LITS))
    if c < 0.7:
        return binop('*', i, lit('int', '3'))
    if c < 0.8:
        return if_(r.choice(pools['bool']), lit('int', '1'), lit('int', '2'))
    if c < 0.9:
        return binop('mod', i, lit('int', '7'))
    return g.to_int(r.choice(pools['real']))


def shape_nested(g, node, n):
    pools, extras = start(g, node)
    core = g.rng.choice(pools['int'])
    if g.trellic:
        wrappers, ty = nested_wrappers(g, pools, n)
        e = Nested(ty, [w[0] for w in reversed(wrappers)], core.arg, [w[1] for w in wrappers])
    else:
        chain = [(g.rng.choice('+-'), nested_term(g, pools)) for _ in range(n)]
        e = Nested('int', [], core.arg, None, chain)
    node.declare('out', 'o_0', e.ty)
    node.items.append(('eq', ['o_0'], e))
    if extras:
        node.declare('out', 'o_1', 'real')
        node.define('o_1', balanced([g.to_real(f) for f in extras], '+'))
    property_pragma(g, node)


def shape_memory(g, node, n):
    pools, extras = start(g, node)
    r = g.rng
    helpers = make_clocks(g, node, pools)
    nout = max(1, n // 10)
    budget = n - nout - sum(1 for item in node.items if item[0] == 'eq')
    base = {'int': [], 'real': [], 'bool': []}   # base-clock flows, for leaves
    memories = {'int': [], 'real': [], 'bool': []}
    k = 0
    while budget > 0:
        k += 1
        if r.random() < 0.62:
            ty = r.choice(TYPES)
            me = node.declare('loc', 'm%d' % k, ty)
            other = pre(r.choice(memories[ty])) if memories[ty] and r.random() < 0.4 else pre(me)

            def leaf(t):
                c = r.random()
                if c < 0.3 and base[t]:
                    return r.choice(base[t][-50:])
                return g.literal(t) if c < 0.5 else r.choice(pools[t])
            x = g.exp(ty, 1, leaf)
            c = r.random()
            if ty == 'int':
                if c < 0.4:
                    e = binop('mod', binop('+', pre(me), x), lit('int', '1000'))
                elif c < 0.7:
                    e = binop('+', binop('*', other, lit('int', '3')), x)
                else:
                    e = if_(g.exp('bool', 1, leaf), pre(me), binop('-', other, x))
                first = lit('int', r.choice(('0', '1', '5')))
            elif ty == 'real':
                if c < 0.5:
                    e = binop('+', binop('*', pre(me), lit('real', '0.5')), call('atan', 'real', x))
                elif c < 0.8:
                    e = binop('*', binop('+', other, call('sin', 'real', x)), lit('real', '0.25'))
                else:
                    e = if_(g.exp('bool', 1, leaf), pre(me), call('cos', 'real', x))
                first = lit('real', r.choice(('0.0', '0.5')))
            else:
                if c < 0.4:
                    e = binop('xor', pre(me), x)
                elif c < 0.7:
                    e = binop(r.choice(('and', 'or')), other, x)
                else:
                    e = not_(other)
                first = lit('bool', r.choice(('true', 'false')))
            v = node.define(me.arg, arrow(first, e))
            memories[ty].append(v)
            base[ty].append(v)
            budget -= 1
        else:
            c = r.choice(('c0', 'c1', 'c2'))
            ty = r.choice(TYPES)
            v = clocked_memory(g, node, helpers, c, ty, 'mc%d' % k)
            budget -= 1
            # a clocked memory left alone is a useless local: work for -clean
            if r.random() < 0.6 and budget > 0:
                base[ty].append(to_base(node, v, 'u%d' % k))
                budget -= 2 if node.clocks[c] else 1
    sum_outputs(g, node, extras + base['int'] + base['real'] + base['bool'], nout)
    property_pragma(g, node)


def shape_shared(g, node, n):
    pools, extras = start(g, node)
    r = g.rng
    leaf = input_leaf(g, pools, 0.3)
    size = max(8, int(math.sqrt(n)))
    common = {t: [g.exp(t, 2, leaf) for _ in range(size)] for t in TYPES}
    seen = {'int': [], 'real': [], 'bool': []}   # right-hand sides already used
    flows = []
    nout = max(1, n // 8)
    for k in range(max(1, n - nout)):
        name = 's%d' % k
        c = r.random()
        if c < 0.2 and any(seen.values()):
            ty = r.choice([t for t in TYPES if seen[t]])
            rhs = r.choice(seen[ty])
        elif c < 0.32:
            # a memory of the same shape as others, under its own name
            ty = r.choice(TYPES)
            me = node.declare('loc', name, ty)
            if ty == 'int':
                rhs = arrow(lit('int', '0'), binop('mod', binop('+', pre(me), pools['int'][0]), lit('int', '1000')))
            elif ty == 'real':
                rhs = arrow(lit('real', '0.0'), binop('+', binop('*', pre(me), lit('real', '0.5')), pools['real'][0]))
            else:
                rhs = arrow(lit('bool', 'false'), binop('xor', pre(me), pools['bool'][0]))
            flows.append(node.define(name, rhs))
            continue
        else:
            ty = r.choice(TYPES)
            a = g.to_type(r.choice(common[r.choice(TYPES)]), ty)
            b = g.to_type(r.choice(common[r.choice(TYPES)]), ty)
            rhs = binop(r.choice(('and', 'or', 'xor')) if ty == 'bool' else r.choice('+-*'), a, b)
            if r.random() < 0.5:
                rhs = binop('and' if ty == 'bool' else r.choice('+-'), rhs, g.to_type(r.choice(common[ty]), ty))
            seen[ty].append(rhs)
        node.declare('loc', name, ty)
        flows.append(node.define(name, rhs))
    sum_outputs(g, node, extras + flows, nout)
    property_pragma(g, node)


def shape_sim(g, node, n):
    """layers of about 1.2 sqrt(n) flows, each flow made from its share of the
    previous layer; the last layer feeds four outputs"""
    pools = inputs(g, node, small=True)
    assertions(node, pools)
    r = g.rng
    helpers = make_clocks(g, node, pools)
    width = max(4, int(math.ceil(math.sqrt(n) * 1.2)))
    layer = pools['int'] + pools['real'] + pools['bool']
    memories = {'int': [], 'real': [], 'bool': []}
    count = [0]

    def fresh(prefix):
        count[0] += 1
        return '%s%d' % (prefix, count[0])

    for _ in range(max(1, int(math.ceil(n / float(width))))):
        order = list(layer)
        r.shuffle(order)
        share = max(1, int(math.ceil(len(order) / float(width))))
        below = layer
        layer = []
        for j in range(width):
            mine = order[j * share:(j + 1) * share]
            ty = r.choice(TYPES)

            def leaf(t, below=below):
                c = r.random()
                same = [v for v in below if v.ty == t]
                if c < 0.55 and same:
                    return r.choice(same)
                return g.literal(t) if c < 0.75 else r.choice(pools[t])
            kind = r.random()
            if kind < 0.72 or not mine:
                terms = [g.to_type(v, ty) for v in mine] + [g.exp(ty, r.choice((1, 2)), leaf)]
                if ty == 'int':
                    e = balanced(terms, r.choice('+-*'))
                    if r.random() < 0.3:
                        e = binop(r.choice(('div', 'mod')), e, lit('int', r.choice(INT_DIVISORS)))
                elif ty == 'real':
                    e = g.bounded(balanced(terms, r.choice('+-*')))
                else:
                    e = balanced(terms, r.choice(('and', 'or', 'xor')))
                name = fresh('v')
                node.declare('loc', name, ty)
                layer.append(node.define(name, e))
            elif kind < 0.86:
                name = fresh('m')
                me = node.declare('loc', name, ty)
                x = balanced([g.to_type(v, ty) for v in mine], 'xor' if ty == 'bool' else '+')
                other = pre(r.choice(memories[ty] or [me]))
                if ty == 'int':
                    e = arrow(lit('int', '0'), binop('mod', binop('+', pre(me), binop('-', x, other)), lit('int', '1000')))
                elif ty == 'real':
                    e = arrow(lit('real', '0.0'), binop('+', binop('*', pre(me), lit('real', '0.5')),
                                                        call('atan', 'real', binop('+', x, other))))
                else:
                    e = arrow(lit('bool', 'false'), binop('xor', pre(me), binop('or', x, other)))
                v = node.define(name, e)
                memories[ty].append(v)
                layer.append(v)
            else:
                c = r.choice(('c0', 'c1', 'c2'))
                x = balanced([g.to_type(v, ty) for v in mine], 'xor' if ty == 'bool' else '+')
                if ty == 'real':
                    x = g.bounded(x)
                name = fresh('s')
                if node.clocks[c] is not None:   # c2: sampled on c0 first
                    node.declare('loc', name + 'p', ty, 'c0')
                    x = node.define(name + 'p', when(x, node, 'c0'))
                node.declare('loc', name, ty, c)
                s = node.define(name, when(x, node, c))
                h = helpers[c]
                kname = fresh('k')
                me = node.declare('loc', kname, ty, c)
                if ty == 'int':
                    e = arrow(h['zi'], binop('+', pre(me), s))
                elif ty == 'real':
                    e = arrow(h['zr'], binop('*', binop('+', pre(me), s), h['h']))
                else:
                    e = arrow(h['t'], binop('xor', pre(me), s))
                layer.append(to_base(node, node.define(kname, e), fresh('u')))
    for k, ty in enumerate(('int', 'real', 'bool', 'real')):
        part = layer[k::4] or layer[:1]
        if ty == 'bool':
            e = balanced([g.to_bool(v) for v in part], 'xor')
        else:
            e = balanced([g.to_type(v, ty) for v in part], '+')
        node.declare('out', 'o_%d' % k, ty)
        node.define('o_%d' % k, e)


def shape_null(g, node, n):
    pools = inputs(g, node, small=True)
    assertions(node, pools)
    i, x, b = pools['int'], pools['real'], pools['bool']
    for k, e in enumerate((binop('+', i[0], i[1]), binop('+', x[0], x[1]), binop('xor', b[0], b[1]),
                           binop('*', x[0], x[1]))):
        node.declare('out', 'o_%d' % k, e.ty)
        node.define('o_%d' % k, e)


SHAPES = {'wide': shape_wide, 'deep': shape_deep, 'nested': shape_nested, 'memory': shape_memory,
          'shared': shape_shared, 'sim': shape_sim, 'null': shape_null}


def helper_nodes(g):
    """trellic: three small nodes; aux0 and aux2 are called from top, aux1
    (which has a const input) is not"""
    nodes = []
    for k in range(3):
        nd = Node('aux%d' % k)
        a = nd.input('a', 'int')
        x = nd.input('x', 'real')
        if k == 1:
            nd.input('kc', 'int', const=True)
        nd.declare('out', 'y', 'real')
        m = nd.declare('loc', 'm', 'real')
        nd.declare('loc', 'c', 'bool')
        nd.declare('loc', 's', 'real', 'c')
        nd.items.append(('assert', binop('>=', a, neg(lit('int', '1000000')))))
        nd.clock('c', arrow(lit('bool', 'true'), binop('>', a, lit('int', '0'))))
        nd.define('s', when(x, nd, 'c'))
        nd.define('m', arrow(lit('real', '0.0'), binop('+', binop('*', pre(m), lit('real', '0.5')),
                                                       call('atan', 'real', x))))
        nd.define('y', binop('+', m, current(nd.ref('s'), nd)))
        nodes.append(nd)
        if k != 1:
            g.helpers.append(nd.name)
    return nodes


def build(dialect, shape, n, seed):
    g = Gen(dialect, seed)
    nodes = helper_nodes(g) if g.trellic else []
    top = Node('top')
    SHAPES[shape](g, top, n)
    return g, nodes + [top]


# ------------------------------------------------------------------ ec text
def ec(e, out):
    """appends the fully parenthesised text of e to out"""
    op = e.op
    if op in ('ref', 'lit'):
        out.append(e.arg)
    elif op == 'bin':
        out.append('(')
        ec(e.kids[0], out)
        out.append(' %s ' % e.arg)
        ec(e.kids[1], out)
        out.append(')')
    elif op in ('neg', 'not', 'conv'):
        out.append({'neg': '(- ', 'not': '(not '}.get(op) or '(%s ' % e.arg)
        ec(e.kids[0], out)
        out.append(')')
    elif op == 'if':
        for word, kid in zip(('(if ', ' then ', ' else '), e.kids):
            out.append(word)
            ec(kid, out)
        out.append(')')
    elif op in ('call', 'diese'):
        out.append('#(' if op == 'diese' else e.arg + '(')
        for k, kid in enumerate(e.kids):
            if k:
                out.append(', ')
            ec(kid, out)
        out.append(')')
    elif op in ('pre', 'current'):
        out.append('(%s %s)' % (op, e.kids[0].arg))
    elif op == 'arrow':
        out.append('(')
        ec(e.kids[0], out)
        out.append(' -> ')
        ec(e.kids[1], out)
        out.append(')')
    elif op == 'when':
        out.append('(')
        ec(e.kids[0], out)
        out.append(' when %s)' % e.arg)
    else:
        raise AssertionError(op)


def var_decl(name, decl, ck):
    return '(%s : %s) when %s' % (name, decl, ck) if ck else '%s : %s' % (name, decl)


def groups(texts, per_line=8, joint=';\n   '):
    return joint.join('; '.join(texts[i:i + per_line]) for i in range(0, len(texts), per_line))


def write_node(f, nd):
    ins = [('const ' if const else '') + var_decl(name, decl, None) for name, _, decl, const in nd.inputs]
    outs = [var_decl(name, decl, ck) for name, _, ck, decl in nd.outputs]
    f.write('node %s (%s)\nreturns (%s);\n' % (nd.name, groups(ins), groups(outs)))
    if nd.locals:
        f.write('var\n   %s;\n' % groups([var_decl(name, decl, ck) for name, _, ck, decl in nd.locals]))
    f.write('let\n')
    for item in nd.body():
        if item[0] == 'pragma':
            f.write('--%' + item[1] + '\n')
            continue
        if item[0] == 'assert':
            out = ['   assert ']
            ec(item[1], out)
        else:
            names, e = item[1], item[2]
            out = ['   %s = ' % (names[0] if len(names) == 1 else '(%s)' % ', '.join(names))]
            if isinstance(e, Nested):
                out.append(''.join(e.before) + e.core)
                if e.chain is None:
                    out.append(''.join(e.after))
                else:
                    for op, term in e.chain:
                        out.append(' %s ' % op)
                        ec(term, out)
            else:
                ec(e, out)
        out.append(';\n')
        f.write(''.join(out))
    f.write('tel\n')


def write_ec(f, g, nodes, header):
    f.write('-- %s\n' % header)
    if g.trellic:
        f.write('const KI = 3;\nconst KR : real = 0.5;\nconst KX : int;\ntype tok;\ntype myint = int;\n')
    else:
        f.write('const KX : int;\ntype tok;\n')
    for name in MATH:
        f.write('function %s (x : real) returns (y : real);\n' % name)
    if g.trellic:
        f.write('function fii (x : int; y : int) returns (z : int);\n'
                'function frr (x : real) returns (y : real);\n'
                'function fbb (x : bool; k : int) returns (y : bool);\n'
                'function f2 (x : int; y : int) returns (p : int; q : real);\n'
                'unsafe function fu (x : int) returns (y : int);\n')
    for nd in nodes:
        write_node(f, nd)


# ------------------------------------------------------------------ item estimate
class Items(object):
    """Estimates the simulator's evaluation items of a node: one per distinct
    normalised expression (variables replaced by their definitions, "pre" a
    memory per variable, "->" a choice on the first instant of its clock,
    "current" a choice between a flow and its memory, "when" nothing), plus a
    root per output and assertion.  Memories that minimisation would merge
    count apart, so this errs on the high side for the shared shape."""

    def __init__(self, node):
        self.node = node
        self.table = {}
        self.of = {}        # variable -> item of its definition
        self.roots = 0

    def key(self, k):
        return self.table.setdefault(k, len(self.table))

    def clock(self, ck):
        if ck is None:
            return self.key(('lit', 'true'))
        parent = self.node.clocks[ck]
        if parent is None:
            return self.of[ck]
        return self.key(('if', self.clock(parent), self.of[ck], self.key(('lit', 'false'))))

    def item(self, e):
        op = e.op
        if op == 'ref':
            return self.key(('in', e.arg)) if self.node.role[e.arg][2] == 'in' else self.of[e.arg]
        if op == 'lit':
            return self.key(('lit', e.arg))
        if op == 'pre':
            return self.key(('last', e.kids[0].arg))
        if op == 'current':
            v = e.kids[0]
            return self.key(('if', self.clock(v.ck), self.of[v.arg], self.key(('last', v.arg))))
        if op == 'when':
            return self.item(e.kids[0])
        if op == 'arrow':
            first = self.key(('init', self.clock(e.ck)))
            return self.key(('if', first, self.item(e.kids[0]), self.item(e.kids[1])))
        kids = [self.item(k) for k in e.kids]
        if op == 'bin' and e.arg in COMMUTATIVE:
            kids.sort()
        return self.key((op, e.arg, tuple(kids)))

    def feed(self, item):
        if item[0] == 'pragma':
            return
        if item[0] == 'assert':
            self.item(item[1])
            self.roots += 1
            return
        name, e = item[1][0], item[2]
        if isinstance(e, Nested):
            acc = self.key(('in', e.core))
            for op, term in e.chain:
                acc = self.key(('bin', op, (acc, self.item(term))))
            self.of[name] = acc
        else:
            self.of[name] = self.item(e)
        if self.node.role[name][2] == 'out':
            self.roots += 1

    def count(self):
        return len(self.table) + self.roots


def estimate_items(node):
    items = Items(node)
    for item in node.body():
        items.feed(item)
    return items.count()


# ------------------------------------------------------------------ C program
C_PRELUDE = r'''#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* the simulator's integers: 32 bits, wrapping */
#define IADD(a, b) ((int32_t)((uint32_t)(a) + (uint32_t)(b)))
#define ISUB(a, b) ((int32_t)((uint32_t)(a) - (uint32_t)(b)))
#define IMUL(a, b) ((int32_t)((uint32_t)(a) * (uint32_t)(b)))
#define INEG(a) ((int32_t)(0u - (uint32_t)(a)))
/* the step is cut into functions of a few hundred equations: the compiler
   takes far longer on one huge function */
#define PART static __attribute__((noinline)) void

/* real to int: toward zero; NaN and values out of range give INT32_MIN */
static int32_t R2I(double a) {
  return (a > -2147483649.0 && a < 2147483648.0) ? (int32_t)a : INT32_MIN;
}

/* the inputs' pseudo-random generator, the same as drive.tcl's */
static uint32_t seed;
static uint32_t lcg(void) {
  seed = (seed * 1103515245u + 12345u) & 0x7fffffffu;
  return seed;
}
static uint32_t hi; /* checksum of the int and bool outputs */
static double hr;   /* sum of the real outputs */
'''

C_MAIN = r'''
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}
static void one_step(void) {
  inputs();
  step();
  checksum();
}
/* prog [steps [seconds [seed]]]: the checksum of the first steps, then
   steps per second over at least the given seconds */
int main(int argc, char** argv) {
  long steps = argc > 1 ? atol(argv[1]) : 1000, total, k;
  double seconds = argc > 2 ? atof(argv[2]) : 1.0, t0, t1;
  seed = argc > 3 ? (uint32_t)strtoul(argv[3], 0, 10) : 12345u;
  t0 = now();
  for (k = 0; k < steps; k++) one_step();
  printf("checksum: %08x %.17g\n", (unsigned)hi, hr);
  printf("steps: %ld\n", steps);
  printf("assert_failures: %ld\n", assert_failures);
  for (total = steps, t1 = now(); t1 - t0 < seconds; total += 256, t1 = now())
    for (k = 0; k < 256; k++) one_step();
  printf("c_timed_steps: %ld\n", total);
  printf("c_steps_per_s: %.1f\n", total / (t1 - t0));
  printf("c_us_per_step: %.4f\n", 1e6 * (t1 - t0) / total);
  return 0;
}
'''

C_BIN = {'and': '&&', 'or': '||', 'xor': '!=', '=': '==', '<>': '!=', 'div': '/', 'mod': '%'}
C_WRAP = {'+': 'IADD', '-': 'ISUB', '*': 'IMUL'}


class CProgram(object):
    """the C text of a node's equations, with its memories and first-instant
    flags: a memory of v is updated at the end of a step where v's clock is
    present; "a -> b" on clock c chooses a until c has been present once"""

    def __init__(self, node):
        self.node = node
        self.memories = {}   # variable -> its clock
        self.firsts = set()  # clocks of the arrows

    def name(self, v):
        return ('in_' if self.node.role[v][2] == 'in' else 'v_') + v

    def present(self, ck):
        return '1' if ck is None else 'cc_' + ck

    def exp(self, e):
        op = e.op
        if op == 'ref':
            return self.name(e.arg)
        if op == 'lit':
            if e.ty == 'real':
                return '((double)%sf)' % e.arg
            return {'true': '1', 'false': '0'}.get(e.arg, e.arg)
        kids = [self.exp(k) for k in e.kids] if op not in ('pre', 'current') else None
        if op == 'bin':
            if e.ty == 'int' and e.arg in C_WRAP:
                return '%s(%s, %s)' % (C_WRAP[e.arg], kids[0], kids[1])
            if e.arg == '=>':
                return '(!(%s) || (%s))' % tuple(kids)
            return '((%s) %s (%s))' % (kids[0], C_BIN.get(e.arg, e.arg), kids[1])
        if op == 'neg':
            return ('INEG(%s)' if e.ty == 'int' else '(-(%s))') % kids[0]
        if op == 'not':
            return '(!(%s))' % kids[0]
        if op == 'if':
            return '((%s) ? (%s) : (%s))' % tuple(kids)
        if op == 'call':
            return '%s(%s)' % (e.arg, ', '.join(kids))
        if op == 'conv':
            return ('((double)(%s))' if e.arg == 'real' else 'R2I(%s)') % kids[0]
        if op == 'diese':
            return '((%s) < 2)' % ' + '.join('((%s) != 0)' % k for k in kids)
        if op == 'pre':
            v = e.kids[0]
            self.memories[v.arg] = v.ck
            return 'm_' + v.arg
        if op == 'current':
            v = e.kids[0]
            self.memories[v.arg] = v.ck
            return '(%s ? v_%s : m_%s)' % (self.present(v.ck), v.arg, v.arg)
        if op == 'arrow':
            self.firsts.add(e.ck)
            return '(first_%s ? (%s) : (%s))' % (e.ck or 'base', kids[0], kids[1])
        if op == 'when':
            return kids[0]
        raise AssertionError(op)

    def equation(self, name, e):
        if isinstance(e, Nested):
            lines = ['{ int32_t t = in_%s;' % e.core]
            lines += [' t = %s(t, %s);' % (C_WRAP[op], self.exp(term)) for op, term in e.chain]
            return '\n'.join(lines + [' v_%s = t; }' % name])
        text = 'v_%s = %s;' % (name, self.exp(e))
        if name in self.node.clocks:
            parent = self.node.clocks[name]
            text += ' cc_%s = %s;' % (name, 'v_' + name if parent is None else 'cc_%s && v_%s' % (parent, name))
        return text

    def write(self, f, header):
        nd = self.node
        ctype = lambda ty: 'double' if ty == 'real' else 'int32_t'
        equations, asserts = [], []
        for item in nd.body():
            if item[0] == 'assert':
                asserts.append(self.exp(item[1]))
            elif item[0] == 'eq':
                if len(item[1]) != 1:
                    raise SystemExit('genec: a tuple equation has no C form')
                equations.append(self.equation(item[1][0], item[2]))
        f.write('/* %s */\n' % header)
        f.write(C_PRELUDE)
        for name, ty, _, _ in nd.inputs:
            f.write('static %s in_%s;\n' % (ctype(ty), name))
        for name, ty, _, _ in nd.outputs + nd.locals:
            f.write('static %s v_%s;\n' % (ctype(ty), name))
        for c in nd.clocks:
            f.write('static int32_t cc_%s;\n' % c)
        for v in sorted(self.memories):
            f.write('static %s m_%s;\n' % (ctype(nd.role[v][0]), v))
        firsts = sorted(c or 'base' for c in self.firsts)
        for c in firsts:
            f.write('static int32_t first_%s = 1;\n' % c)
        f.write('static long assert_failures;\n')
        parts = [equations[i:i + 300] for i in range(0, len(equations), 300)]
        for k, part in enumerate(parts):
            f.write('PART part_%d(void) {\n  %s\n}\n' % (k, '\n  '.join(part)))
        by_clock = {}
        for v, ck in sorted(self.memories.items()):
            by_clock.setdefault(ck, []).append(v)
        ends = []
        for ck in sorted(by_clock, key=lambda c: c or ''):
            names = by_clock[ck]
            for i in range(0, len(names), 400):
                guard = '' if ck is None else '  if (!cc_%s) return;\n' % ck
                f.write('PART memories_%d(void) {\n%s' % (len(ends), guard))
                f.write(''.join('  m_%s = v_%s;\n' % (v, v) for v in names[i:i + 400]) + '}\n')
                ends.append('memories_%d' % len(ends))
        f.write('static void step(void) {\n')
        f.write(''.join('  part_%d();\n' % k for k in range(len(parts))))
        f.write(''.join('  if (!(%s)) assert_failures++;\n' % a for a in asserts))
        f.write(''.join('  %s();\n' % e for e in ends))
        for c in firsts:
            f.write('  if (%s) first_%s = 0;\n' % ('1' if c == 'base' else 'cc_' + c, c))
        f.write('}\n')
        f.write('static void inputs(void) {\n')
        for name, ty, _, _ in nd.inputs:
            f.write({'int': '  in_%s = (int32_t)((lcg() >> 4) %% 201u) - 100;\n',
                     'real': '  in_%s = (double)((int32_t)((lcg() >> 4) %% 20001u) - 10000) / 1000.0;\n',
                     'bool': '  in_%s = (int32_t)((lcg() >> 4) & 1u);\n'}[ty] % name)
        f.write('}\nstatic void checksum(void) {\n')
        for name, ty, _, _ in nd.outputs:
            f.write(('  hr = hr + v_%s;\n' if ty == 'real' else '  hi = hi * 31u + (uint32_t)v_%s;\n') % name)
        f.write('}\n' + C_MAIN)


# ------------------------------------------------------------------ command line
def bytes_per_equation(dialect, shape, seed):
    g, nodes = build(dialect, shape, 2000, seed)
    text = io.StringIO()
    write_ec(text, g, nodes, 'calibration')
    return len(text.getvalue().encode()) / 2000.0


def size_sim(dialect, items, seed):
    """the number of equations whose estimate comes within 4% of items"""
    n = max(20, items // 5)
    for _ in range(5):
        g, nodes = build(dialect, 'sim', n, seed)
        ratio = items / float(estimate_items(nodes[-1]))
        if abs(ratio - 1) < 0.04:
            break
        n = max(10, int(n * ratio))
    return n, g, nodes


def main(argv):
    ap = argparse.ArgumentParser(description='Deterministic generator of large ec programs.')
    ap.add_argument('--dialect', choices=('trellic', 'brindle'), required=True)
    ap.add_argument('--shape', choices=sorted(SHAPES), required=True)
    ap.add_argument('-n', type=int, default=1000, help='equations of the main node')
    ap.add_argument('--items', type=int, help='shape sim: estimated evaluation items (default 1000)')
    ap.add_argument('--bytes', type=float, help='choose -n for a file of about this many bytes')
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('-o', '--output', default='-', help='the ec file (default: standard output)')
    ap.add_argument('--c', dest='cfile', help='also write the C program (brindle dialect)')
    ap.add_argument('--io', dest='iofile', help='also write the interface for drive.tcl')
    ap.add_argument('--meta', help='also write counts as JSON')
    ap.add_argument('--no-items', action='store_true', help='no item estimate in --meta')
    a = ap.parse_args(argv)
    if a.dialect == 'trellic' and (a.cfile or a.iofile):
        ap.error('--c and --io need --dialect brindle')
    n = a.n
    if a.shape == 'sim':
        n, g, nodes = size_sim(a.dialect, a.items or 1000, a.seed)
    else:
        if a.bytes:
            n = max(10, int(a.bytes / bytes_per_equation(a.dialect, a.shape, a.seed)))
        g, nodes = build(a.dialect, a.shape, n, a.seed)
    top = nodes[-1]
    header = 'generated by genec.py --dialect %s --shape %s -n %d --seed %d' % (a.dialect, a.shape, n, a.seed)
    if a.output == '-':
        write_ec(sys.stdout, g, nodes, header)
    else:
        with open(a.output, 'w') as f:
            write_ec(f, g, nodes, header)
    if a.cfile:
        with open(a.cfile, 'w') as f:
            CProgram(top).write(f, header)
    if a.iofile:
        with open(a.iofile, 'w') as f:
            for word, vars_ in (('inputs', top.inputs), ('outputs', top.outputs)):
                f.write('%s {%s}\n' % (word, ' '.join(v[1] for v in vars_)))
            for word, vars_ in (('input_names', top.inputs), ('output_names', top.outputs)):
                f.write('%s {%s}\n' % (word, ' '.join(v[0] for v in vars_)))
    if a.meta:
        meta = {'dialect': a.dialect, 'shape': a.shape, 'n': n, 'seed': a.seed, 'nodes': len(nodes),
                'inputs': len(top.inputs), 'outputs': len(top.outputs), 'locals': len(top.locals),
                'equations': sum(1 for item in top.body() if item[0] == 'eq')}
        if a.dialect == 'brindle' and not a.no_items:
            meta['items_est'] = estimate_items(top)
        with open(a.meta, 'w') as f:
            json.dump(meta, f, indent=1, sort_keys=True)
            f.write('\n')


if __name__ == '__main__':
    main(sys.argv[1:])
