#!/usr/bin/env python3
"""Programs with one very deep expression, for the golden cases that check
that trellic reads and prints them without running out of stack.

    gen_deep.py binary N OUT    x = a + a + ... + a   (N operators, left-nested)
    gen_deep.py unary N OUT     x = -(-(...-(a)...))  (N nested negations)

The build writes them into build/tests/inputs/ (tests/CMakeLists.txt).
"""
import sys

HEAD = "node n (a : int) returns (x : int);\nlet\n  x = "
TAIL = ";\ntel\n"


def main(shape, n, out):
    n = int(n)
    if shape == "binary":
        body = "a + " * n + "a"
    elif shape == "unary":
        body = "-(" * n + "a" + ")" * n
    else:
        sys.exit("gen_deep.py: unknown shape " + shape)
    with open(out, "w") as f:
        f.write(HEAD + body + TAIL)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
