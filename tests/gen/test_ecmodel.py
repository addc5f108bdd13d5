#!/usr/bin/env python3
"""The program model's checker on small programs: what it accepts, what it
refuses and why (the shrinker relies on it to stay in the language), the
printer and reader round trip, and the shrinker on a made-up failure."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ecmodel as m  # noqa: E402
import gen_ec  # noqa: E402

HEAD = """node n (
   i : int;
   b : bool;
   r : real
) returns (
   o : int
);
var
   (x : int) when b;
   c : bool;
   (y : int) when c;
   (k : int) when c;
   w : real;
let
"""
# Equations every case starts from; a case replaces some of them.
BASE = {
    "o": "(i + 1)",
    "x": "(i when b)",
    "c": "(true -> (i > 0))",
    "y": "(k -> pre(y))",
    "k": "(1 when c)",
    "w": "(r * 2.0)",
}


def program(**eqs):
    text = HEAD
    for x, e in dict(BASE, **eqs).items():
        text += "   %s = %s;\n" % (x, e)
    return m.read_program(text + "tel\n")


class Check(unittest.TestCase):
    def test_base_is_sound(self):
        m.check(program(), sound=True)

    # (equations replaced, sound mode, part of the expected message); None: accepted
    CASES = [
        ({"o": "((i when b) + 1)"}, False, "when inside"),
        ({"o": "current((x + x))"}, False, "current of an expression"),
        ({"o": "current(i)"}, False, "base-clock flow"),
        ({"x": "(x + 1)"}, False, "on different clocks"),
        ({"y": "(y + k)"}, False, "instantaneous cycle"),
        ({"o": "(i + r)"}, False, "bad types"),
        ({"o": "(i div (3 - 3))"}, False, "folds to 0"),
        ({"o": "(i mod (i mod i))"}, False, "folds to 0"),
        ({"w": "(r / (r * 0.0))"}, False, "folds to 0.0"),
        ({"o": "((65536 * 65536) + i)"}, False, "outside 32 bits"),
        ({"w": "real((10000 * 1000))"}, False, "does not print back"),
        ({"c": "(pre(c) -> true)"}, False, "clock c may be nil"),
        ({"c": "(true -> ((i div i) > 0))"}, False, "clock c may be nil"),
        ({"o": "(0 -> pre(o))"}, True, None),
        ({"o": "pre(o)"}, False, None),
        ({"o": "pre(o)"}, True, "o may be nil"),
        ({"o": "(0 -> pre(pre(o)))"}, True, "o may be nil"),
        ({"o": "(i div (if (i = 0) then 1 else i))"}, True, None),
        ({"o": "(i div i)"}, True, "o may be nil"),
        ({"o": "(i div -(3))"}, True, None),
        ({"o": "current(current(y))"}, False, "current of an expression"),
        ({"o": "current(y)"}, True, None),
        ({"o": "current(y)", "c": "(false -> (i > 0))"}, True, "o may be nil"),
        ({"o": "current(y)", "c": "(false -> (i > 0))"}, False, None),
    ]

    def test_cases(self):
        for eqs, sound, message in self.CASES:
            with self.subTest(eqs=eqs, sound=sound):
                if message is None:
                    m.check(program(**eqs), sound)
                else:
                    with self.assertRaises(m.Invalid) as caught:
                        m.check(program(**eqs), sound)
                    self.assertIn(message, str(caught.exception))


class Folding(unittest.TestCase):
    # (equations replaced, the variables whose folding holds for finite reals only)
    CASES = [
        ({}, set()),
        ({"w": "(r * 0.0)"}, {"w"}),
        ({"w": "(0.0 + (r * 2.0))"}, {"w"}),
        ({"w": "(0.0 - r)"}, {"w"}),
        ({"w": "(r - 0.0)"}, set()),  # x - 0.0 is x for every x, -0.0 and NaN included
        ({"w": "(r * 1.0)"}, set()),
        ({"o": "(if (r = r) then 1 else 0)"}, {"o"}),  # false for a NaN
        ({"o": "(if ((r * 2.0) >= (r * 2.0)) then 1 else 0)"}, {"o"}),
        ({"o": "(if (i = i) then 1 else 0)"}, set()),  # exact for ints
        ({"o": "(i * 0)"}, set()),
    ]

    def test_real_folds(self):
        for eqs, folds in self.CASES:
            with self.subTest(eqs=eqs):
                self.assertEqual(m.check_folding(program(**eqs)), folds)


class TrellicForms(unittest.TestCase):
    # what trellic prints of an expression, and the same in the model's form
    CASES = [
        ("not(b)", "(not b)"),
        ("(not(b) or c)", "((not b) or c)"),
        ("(not((i > 0)) and not(not(b)))", "((not (i > 0)) and (not (not b)))"),
        ("# ((b and c), not(c))", "#((b and c), (not c))"),
        ("(-5 + (i + 3))", "(-5 + (i + 3))"),
        ("(-2.500000E+00 * -(r))", "(-2.500000E+00 * -(r))"),
    ]

    def test_read(self):
        for trellic, model in self.CASES:
            with self.subTest(trellic=trellic):
                e = m.Reader(trellic).exp()
                self.assertEqual(m.print_exp(e), model)
                self.assertEqual(m.print_exp(m.Reader(model).exp()), model)


class Generated(unittest.TestCase):
    def test_programs_check_and_read_back(self):
        for seed in range(1, 200):
            for sound in (False, True):
                p = gen_ec.generate(seed, sound)
                text = m.print_program(p)
                again = m.read_program(text)
                self.assertEqual(m.print_program(again), text)
                m.check(again, sound)

    def test_same_seed_same_program(self):
        self.assertEqual(m.print_program(gen_ec.generate(7, True)),
                         m.print_program(gen_ec.generate(7, True)))

    def test_shrink_keeps_the_failure_and_the_language(self):
        p = gen_ec.generate(3, sound=True)
        # a made-up failure: some output reads a memory
        fails = lambda q: any(x.op == "pre" for o in q.outputs for x in m.walk(q.eqs[o.name]))
        if not fails(p):
            self.skipTest("seed without a memory in an output")
        small = m.shrink(p, fails, sound=True)
        m.check(small, sound=True)
        self.assertTrue(fails(small))
        self.assertLess(m.size(small), m.size(p))


if __name__ == "__main__":
    unittest.main()
