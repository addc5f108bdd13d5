#!/usr/bin/env python3
"""trellic -inline's type check against brindle's loader: -inline accepts a
program exactly when ecload loads what it prints.

    inline_types.py --trellic TRELLIC --tclsh TCLSH --lib LIBDIR [--seeds N]
                    [--first S] [--work DIR] [--tcl-preload LIBS]

For the seeds S to S+N-1, the program of gen_ec.py and mutants of it (an
operator, or a flow of an equation's right-hand side, replaced by another
one: most of them ill-typed), each both as it is and cut into nodes as
outline.py cuts them; and every shipped example. trellic -inline expands
each (the program's node, "-" for an example); ecload then loads every
expansion trellic accepted, and the one-node version of every case trellic
refused (an example as it is). A case fails when an accepted expansion does
not load, or when a program trellic refuses for its types loads. Mutants that
trellic refuses for another reason (syntax, clocks), or that the loader
refuses for a reason other than types (a cycle the mutation made), are
counted apart, and so are mutants with a conversion or function call the
engine cannot run in a flow that nothing uses: trellic refuses them, the
loader, which compiles only the flows it computes, does not see them.
Exit status 1 on any disagreement, 2 when a tool cannot run.
"""
import glob
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gen"))
import ecmodel as m  # noqa: E402
import gen_ec  # noqa: E402
import outline  # noqa: E402
import xdiff  # noqa: E402
from sim_vs_c import work_folder  # noqa: E402

EXAMPLES = os.path.join(HERE, "..", "..", "examples")
OPERATORS = ["and", "or", "xor", "+", "-", "*", "/", "div", "<", "=", "<>", "->"]
OPERATOR = re.compile(r"(?<=\s)(and|or|xor|div|mod|<>|<=|>=|->|=>|[-+*/<>=])(?=\s)")
NAME = re.compile(r"\b[A-Za-z_][A-Za-z_0-9]*\b")
KEYWORDS = {"and", "or", "xor", "not", "div", "mod", "if", "then", "else", "pre", "current",
            "when", "true", "false", "int", "real"}

LOADER = r"""
lassign $argv libdir list
lappend auto_path $libdir
package require Tessary 2.0
set f [open $list]
foreach path [split [string trim [read $f]] \n] {
    if {[catch {ecload ::p $path} message options]} {
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] eq {TESSARY LOAD}} { set message [lindex $code 2] }
        puts [list $path no [lindex [split [string trim $message] \n] 0]]
    } else {
        puts [list $path yes {}]
        rename ::p {}
    }
}
close $f
"""


def mutants(text, rng, count):
    """count mutants of a printed program: one operator or one flow of a
    right-hand side replaced."""
    lines = text.split("\n")
    body = [i for i, line in enumerate(lines) if re.match(r"   \w+ = ", line)]
    names = sorted({n for line in lines for n in re.findall(r"^   (\w+) *:", line)})
    out = []
    for _ in range(count):
        if not body:
            break
        i = rng.choice(body)
        head, rhs = lines[i].split(" = ", 1)
        if rng.random() < 0.5:
            found = list(OPERATOR.finditer(rhs))
            if not found:
                continue
            at = rng.choice(found)
            rhs = rhs[:at.start()] + rng.choice(OPERATORS) + rhs[at.end():]
        else:
            found = [x for x in NAME.finditer(rhs) if x.group() not in KEYWORDS]
            if not found or not names:
                continue
            at = rng.choice(found)
            rhs = rhs[:at.start()] + rng.choice(names) + rhs[at.end():]
        copy = list(lines)
        copy[i] = head + " = " + rhs
        out.append("\n".join(copy))
    return out


class Case:
    def __init__(self, ident, path, node, flat, mutant):
        self.ident, self.path, self.node, self.flat = ident, path, node, flat
        self.mutant = mutant  # a program made ill-formed on purpose
        self.verdict = None  # "accepted", "type error" or "refused"
        self.said = ""


def expand(trellic, case):
    r = subprocess.run([trellic, "-inline", case.node, case.path], capture_output=True, text=True)
    case.said = r.stderr.strip()
    if r.returncode == 0:
        case.verdict = "accepted"
        with open(case.path + ".inline.ec", "w") as f:
            f.write(r.stdout)
    else:
        case.verdict = "type error" if case.said.startswith("Error. type error") else "refused"


def load_all(a, work, paths):
    """{path: True when ecload loads it}, in one tclsh."""
    script, listing = os.path.join(work, "load.tcl"), os.path.join(work, "load.list")
    with open(script, "w") as f:
        f.write(LOADER)
    with open(listing, "w") as f:
        f.write("\n".join(paths) + "\n")
    env = dict(os.environ)
    if a.tcl_preload.strip():
        env["LD_PRELOAD"] = a.tcl_preload
    r = subprocess.run([a.tclsh, script, a.lib, listing], capture_output=True, text=True,
                       env=env)
    if r.returncode != 0:
        raise RuntimeError("tclsh failed: " + r.stderr.strip()[-500:])
    loaded = {}
    for line in r.stdout.splitlines():
        path, verdict, said = TCL_WORDS.findall(line)[:3]
        loaded[unbrace(path)] = (verdict == "yes", unbrace(said))
    return loaded


# trellic's refusals of a call the engine cannot run: the loader finds those
# only in the flows it computes, and leaves the others unused.
CALL_REFUSED = re.compile(r"operand of '(real|int)'|function \S+ is not one the simulator has")
TCL_WORDS = re.compile(r"\{(?:[^{}]|\{[^{}]*\})*\}|\S+")


def unbrace(word):
    return word[1:-1] if word.startswith("{") else word


def typing(said):
    """Whether a load error of the simulator is about types: its type check,
    or a function it does not have."""
    return said.startswith("type error") or said.startswith("Unsupported function")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def cases_of(a, work):
    cases = []
    stats = {"calls": 0, "on a clock": 0, "shared": 0, "deepest": 0, "with memory": 0}
    for s in range(a.first, a.first + a.seeds):
        p = gen_ec.generate(s, s % 4 == 0, a.depth)
        rng = random.Random("inline_types/%d" % s)
        texts = [m.print_program(p)] + mutants(m.print_program(p), rng, 3)
        for k, text in enumerate(texts):
            ident = "s%d_%d" % (s, k)
            flat = write(os.path.join(work, ident + ".ec"), text)
            cases.append(Case(ident, flat, p.name, flat, k > 0))
            try:
                q = m.read_program(text)
                cut = outline.Outliner(q, random.Random("outline/%d/%d" % (s, k)), stats).program()
            except (m.Invalid, KeyError, ValueError, AttributeError, TypeError):
                continue
            path = write(os.path.join(work, ident + ".outlined.ec"), cut)
            cases.append(Case(ident + "_outlined", path, p.name, flat, k > 0))
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "*", "*.ec"))):
        ident = os.path.relpath(path, EXAMPLES)
        copy = write(os.path.join(work, ident.replace("/", "_")), open(path).read())
        cases.append(Case(ident, copy, "-", copy, False))
    return cases


def main():
    a = xdiff.trellic_arguments(__doc__.split("\n\n")[0], "inline_types")
    if a is None:
        return 2
    with work_folder(a, "inline_types_") as work:
        cases = cases_of(a, work)
        for c in cases:
            expand(a.trellic, c)
        paths = sorted({c.path + ".inline.ec" for c in cases if c.verdict == "accepted"} |
                       {c.flat for c in cases if c.flat})
        loaded = load_all(a, work, paths)
        wrong = []
        counts = {"accepted": 0, "type error": 0, "refused": 0, "other load error": 0,
                  "unused call": 0}
        for c in cases:
            counts[c.verdict] += 1
            if c.verdict == "refused":
                continue
            accepted = c.verdict == "accepted"
            # What the simulator says of the program: of the expansion when
            # trellic accepts it, else of the one-node version.
            ok, said = loaded[c.path + ".inline.ec"] if accepted else loaded.get(c.flat, (True, ""))
            if c.mutant and not ok and not typing(said):
                counts["other load error"] += 1  # a cycle made by the mutation
            elif c.mutant and ok and CALL_REFUSED.search(c.said):
                counts["unused call"] += 1  # the loader compiles only the flows used
            elif ok != accepted:
                wrong.append("%s: -inline %s, ecload %s" % (
                    c.ident, "accepts" if accepted else "refuses (%s)" % c.said,
                    "loads it" if ok else "refuses it (%s)" % said))
        for line in wrong:
            print(line)
        print("%d programs: %d accepted, %d type errors, %d refused otherwise; mutants the "
              "loader refuses for another reason %d, with a bad call in an unused flow %d; "
              "%d disagree" % (len(cases), counts["accepted"], counts["type error"],
                               counts["refused"], counts["other load error"],
                               counts["unused call"], len(wrong)))
        if not counts["type error"] or not counts["accepted"]:
            print("inline_types: the cases made no %s" %
                  ("type error" if not counts["type error"] else "accepted program"))
            return 1
        return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
