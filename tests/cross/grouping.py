#!/usr/bin/env python3
"""trellic's operator grouping against a precedence-climbing parser.

Writes random expressions without parentheses, many to one file, reads the
file with trellic (with -kind2, and without), which prints every expression
fully parenthesised, and compares each with the same text grouped by the
small parser below, written from the table of levels alone.

    grouping.py --trellic PATH [--seeds N] [--per-file M]
"""
import argparse
import random
import subprocess
import sys
import tempfile

# Binary operators by level, loosest first: (operators, associativity).
LEVELS = {
    "kind2": [
        (["->"], "left"),
        (["=>"], "right"),
        (["or", "xor"], "left"),
        (["and"], "left"),
        (["=", "<>", "<", "<=", ">", ">="], "none"),
        (["+", "-"], "left"),
        (["*", "/", "div", "mod"], "left"),
    ],
    "ec": [
        (["->"], "left"),
        (["=>", "=", "<>"], "right"),
        (["or", "xor"], "left"),
        (["and"], "left"),
        (["<", "<=", ">", ">="], "none"),
        ("not",),  # the level of prefix "not"
        (["+", "-"], "left"),
        (["*", "/", "div", "mod"], "left"),
    ],
}

# Prefix operators: those binding tightest take an atom; ec's "not" takes
# what binds tighter than itself.
PREFIX = {
    "kind2": ["not", "pre", "-", "int32", "uint8", "current"],
    "ec": ["not", "pre", "-", "current"],
}


def binary_levels(dialect):
    """{operator: (level, associativity)} and the level of ec's not."""
    table, not_level = {}, None
    for level, entry in enumerate(LEVELS[dialect]):
        if entry == ("not",):
            not_level = level
            continue
        ops, assoc = entry
        for op in ops:
            table[op] = (level, assoc)
    return table, not_level


class Parser:
    """Precedence climbing over a list of tokens."""

    def __init__(self, tokens, dialect):
        self.tokens = tokens
        self.pos = 0
        self.table, self.not_level = binary_levels(dialect)
        self.prefix = PREFIX[dialect]
        self.top = len(LEVELS[dialect])

    def peek(self):
        return self.tokens[self.pos] if self.pos < len(self.tokens) else None

    def take(self, want=None):
        tok = self.peek()
        if want is not None and tok != want:
            raise SyntaxError(f"{want} expected, got {tok}")
        self.pos += 1
        return tok

    def expression(self, min_level=0):
        left = self.unary()
        last_none = None
        while True:
            op = self.peek()
            if op not in self.table:
                return left
            level, assoc = self.table[op]
            if level < min_level:
                return left
            if assoc == "none" and last_none == level:
                raise SyntaxError(f"{op} does not associate")
            self.take()
            right = self.expression(level + 1 if assoc != "right" else level)
            left = f"({left} {op} {right})"
            last_none = level if assoc == "none" else None

    def unary(self):
        tok = self.take()
        if tok == "if":
            cond = self.expression()
            self.take("then")
            then = self.expression()
            self.take("else")
            other = self.expression()
            return f"(if {cond} then {then} else {other})"
        if tok in self.prefix:
            if tok == "not" and self.not_level is not None:
                operand = self.expression(self.not_level + 1)
            else:
                operand = self.unary()
            return f"{tok}({operand})"
        return tok


ATOMS = ["a", "b", "c", "x", "y", "1", "2"]


def sequence(rng, dialect, depth=0):
    """Tokens of a random expression without parentheses, avoiding two
    non-associative operators with nothing looser between them."""
    table, _ = binary_levels(dialect)
    ops = sorted(table)
    none_level = next(l for op, (l, a) in table.items() if a == "none")
    tokens = []
    open_none = False
    count = rng.randint(1, 6)
    for i in range(count):
        if i:
            while True:
                op = rng.choice(ops)
                level, assoc = table[op]
                if assoc == "none" and open_none:
                    continue
                break
            if assoc == "none":
                open_none = True
            elif level < none_level:
                open_none = False
            tokens.append(op)
        for _ in range(rng.choice([0, 0, 0, 1, 2])):
            tokens.append(rng.choice(PREFIX[dialect]))
            if tokens[-1] == "not" and dialect == "ec":
                break  # its operand may reach over "+": keep the rule above simple
        if i == count - 1 and depth < 2 and rng.random() < 0.15:
            tokens += ["if"] + sequence(rng, dialect, depth + 1) + ["then"]
            tokens += sequence(rng, dialect, depth + 1) + ["else"]
            tokens += sequence(rng, dialect, depth + 1)
        else:
            tokens.append(rng.choice(ATOMS))
    return tokens


def grouped(tokens, dialect):
    """The expression fully parenthesised as trellic prints it, or None when
    the tokens do not form one expression."""
    p = Parser(tokens, dialect)
    try:
        text = p.expression()
    except (SyntaxError, IndexError):
        return None
    return text if p.pos == len(tokens) else None


def run(trellic, dialect, texts):
    """trellic's printing of each text, in order."""
    body = "".join(f"  o{i} = {t};\n" for i, t in enumerate(texts))
    program = f"node n (a : bool) returns (o : bool);\nlet\n{body}tel\n"
    with tempfile.NamedTemporaryFile("w", suffix=".lus", delete=False) as f:
        f.write(program)
        name = f.name
    args = [trellic] + (["-kind2"] if dialect == "kind2" else []) + [name]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"trellic {' '.join(args[1:])}: status {done.returncode}\n"
                 f"{done.stdout}{done.stderr}\n{program}")
    printed = {}
    for line in done.stdout.splitlines():
        line = line.strip()
        if line.startswith("o") and " = " in line:
            name, _, value = line.partition(" = ")
            printed[int(name[1:])] = value.rstrip(";")
    return [printed.get(i) for i in range(len(texts))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--trellic", required=True)
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--per-file", type=int, default=200)
    args = ap.parse_args()
    checked = 0
    for dialect in ("kind2", "ec"):
        for seed in range(args.seeds):
            rng = random.Random(f"{dialect}{seed}")
            texts, expected = [], []
            while len(texts) < args.per_file:
                tokens = sequence(rng, dialect)
                want = grouped(tokens, dialect)
                if want is None:
                    continue
                texts.append(" ".join(tokens))
                expected.append(want)
            for text, want, got in zip(texts, expected, run(args.trellic, dialect, texts)):
                if got != want:
                    sys.exit(f"{dialect} seed {seed}: {text}\n  trellic: {got}\n  expected: {want}")
                checked += 1
    print(f"grouping: {checked} expressions agree")


if __name__ == "__main__":
    main()
