#!/usr/bin/env python3
"""genchain.py: a chain of nodes for timing trellic -inline.

  genchain.py [--nodes 100] [--equations 1000] -o chain.ec

Node n1 calls n2 once, n2 calls n3, ... up to the last, which calls none;
each node has --equations equations (one output, the rest locals) mixing
arithmetic, comparisons, `if`, `pre` and `->` over its input and the flows
before, and one real constant. `trellic -inline n1` expands the whole chain
(nodes x equations equations); plain printing of the same file is the
reference.
"""
import argparse


def node(k, last, count):
    lines = ["node n%d (x : int; c : bool) returns (y : int);" % k, "var"]
    lines.append(",\n".join("   v%d" % i for i in range(1, count)) + " : int;")
    lines.append("let")
    lines.append("   v1 = x + 1;")
    call_at = count // 2
    for i in range(2, count):
        a, b = "v%d" % (i - 1), "v%d" % max(1, i - 7)
        if i == call_at and not last:
            rhs = "n%d(%s, c)" % (k + 1, a)
        elif i % 5 == 0:
            rhs = "0 -> pre(%s) + %s" % (b, a)
        elif i % 5 == 1:
            rhs = "if c and %s > %s then %s - x else %s * 3" % (a, b, a, b)
        elif i % 5 == 2:
            rhs = "%s + int(real(%s) * 0.5)" % (a, b)
        else:
            rhs = "(%s + %s) mod 1000" % (a, b)
        lines.append("   v%d = %s;" % (i, rhs))
    lines.append("   y = v%d;" % (count - 1))
    lines.append("tel")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--nodes", type=int, default=100)
    ap.add_argument("--equations", type=int, default=1000)
    ap.add_argument("-o", "--output", required=True)
    a = ap.parse_args()
    with open(a.output, "w") as f:
        for k in range(1, a.nodes + 1):
            f.write(node(k, k == a.nodes, a.equations))


if __name__ == "__main__":
    main()
