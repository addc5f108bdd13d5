#!/usr/bin/env python3
"""Runs one golden case of a command-line program (see cmake/golden.cmake).

    run_case.py PROGRAM CASE_FOLDER      a case kept as a folder
    run_case.py PROGRAM TABLE NAME       the row NAME of a group's table
    run_case.py --list TABLE             the row names of a table, one a line
    run_case.py --describe CASE_FOLDER | TABLE NAME
                                         what the case checks, as JSON

A case runs the program once and compares its exit status, standard output
and standard error with what the case expects. With UPDATE_GOLDEN=1 in the
environment, a case that differs has its expected status and outputs
rewritten from what the program did, and passes.

Folder case: the folder holds `args`, and optionally `stdin`, `stdout`,
`stderr`, `status` and `partial` (see golden.cmake); the program runs in the
folder, so other files there are its input files.

Table: one line per case, fields between `|`; blank lines and lines starting
with `#` are comments. The first other line names the columns:
    case   the case name (the test is golden/<program>/<group>/<case>)
    args   the arguments, shell words ($BUILD and $FIXTURES expand)
    stdin  the standard input (an empty field: /dev/null)
    status, stdout, stderr   what the program must do
and any other column names an input file that the row writes, with that name,
into the fresh folder where the program runs (an empty field: no such file).
Spaces around a field are not part of it. A text field (stdin, the outputs,
the files) is its escaped bytes followed by a line end; escapes:
    \\n \\t \\r  line end, tab, carriage return     \\\\  a backslash
    \\|        a bar                               \\s  a space (for one at an edge)
    \\xHH      any byte                            \\c  at the end: no final line end
An empty output field means an empty output; `\\c` alone is an empty input.
"""
import difflib
import fcntl
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

CASE_FILES = ("args", "stdin", "stdout", "stderr", "status", "partial")
OUTPUTS = ("status", "stdout", "stderr")


class CaseError(Exception):
    """A case or table that cannot be read."""


# ---------------------------------------------------------------- escapes

ESCAPES = {"n": b"\n", "t": b"\t", "r": b"\r", "\\": b"\\", "|": b"|", "s": b" "}
WRITTEN = {"\\": "\\\\", "|": "\\|", "\n": "\\n", "\t": "\\t", "\r": "\\r"}


def unescape(field):
    """The bytes of a field, and whether it ends with the mark \\c."""
    out = bytearray()
    i = 0
    while i < len(field):
        c, e = field[i], field[i + 1:i + 2]
        if c != "\\":
            out += c.encode("utf-8", "surrogateescape")
            i += 1
        elif e in ESCAPES:
            out += ESCAPES[e]
            i += 2
        elif e == "x" and re.fullmatch(r"[0-9a-fA-F]{2}", field[i + 2:i + 4]):
            out.append(int(field[i + 2:i + 4], 16))
            i += 4
        elif e == "c" and i + 2 == len(field):
            return bytes(out), True
        else:
            raise CaseError("bad escape %r in field %r" % (field[i:i + 4], field))
    return bytes(out), False


def plain_value(field):
    data, marked = unescape(field)
    if marked:
        raise CaseError("\\c ends text fields only: %r" % field)
    return data.decode("utf-8", "surrogateescape")


def text_value(field):
    """A text field's bytes: the escaped text, then a line end unless marked \\c."""
    data, marked = unescape(field)
    return data if marked else data + b"\n"


def escape(data):
    """The text field that text_value reads back as data."""
    body, mark = (data[:-1], "") if data.endswith(b"\n") else (data, "\\c")
    out = []
    for ch in body.decode("utf-8", "surrogateescape"):
        code = ord(ch)
        if ch in WRITTEN:
            out.append(WRITTEN[ch])
        elif 0xDC80 <= code <= 0xDCFF:  # a byte that is not UTF-8
            out.append("\\x%02x" % (code - 0xDC00))
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02x" % code)
        else:
            out.append(ch)
    # Spaces at the edges would be taken for padding.
    for edge in (range(len(out)), range(len(out) - 1, -1, -1)):
        for k in edge:
            if out[k] not in (" ", "\\s"):
                break
            out[k] = "\\s"
    if not out and not mark:
        return "\\n\\c"  # one empty line: an empty field would mean no bytes
    return "".join(out) + mark


def output_field(data):
    return "" if data == b"" else escape(data)


def split_row(line):
    """The fields of a table line: n unescaped bars make n + 1 fields."""
    fields, current, i = [], "", 0
    while i < len(line):
        if line[i] == "\\":
            current += line[i:i + 2]
            i += 2
        elif line[i] == "|":
            fields.append(current)
            current, i = "", i + 1
        else:
            current += line[i]
            i += 1
    fields.append(current)
    return [f.strip(" ") for f in fields]


# ---------------------------------------------------------------- cases


def expand_args(text, where):
    """Shell words of an args text; $NAME expands from the environment.
    Nothing is run: command substitution is refused."""
    if "$(" in text or "`" in text:
        raise CaseError("%s: args must not run code (generate the input in CMake)" % where)

    def var(m):
        name = m.group(1) or m.group(2)
        if name not in os.environ:
            raise CaseError("%s: $%s is not set" % (where, name))
        return os.environ[name]

    return [re.sub(r"\$(?:(\w+)|\{(\w+)\})", var, w) for w in shlex.split(text)]


class Case:
    """What a case runs and what it expects."""

    def __init__(self, name):
        self.name = name
        self.args_text = ""
        self.stdin = None  # bytes, or None for /dev/null
        self.files = {}  # input files written for a row
        self.folder = None  # the folder a folder case runs in
        self.status = 0
        self.stdout = b""
        self.stderr = b""
        self.partial = set()

    def describe(self):
        """The case's checks, comparable between a folder and a row."""
        files = dict(self.files)
        if self.folder:
            for f in sorted(os.listdir(self.folder)):
                if f not in CASE_FILES:
                    files[f] = read_bytes(os.path.join(self.folder, f))
        show = lambda b: None if b is None else b.decode("utf-8", "backslashreplace")
        return {
            "args": expand_args(self.args_text, self.name),
            "stdin": show(self.stdin),
            "files": {k: show(v) for k, v in sorted(files.items())},
            "status": self.status,
            "stdout": show(self.stdout),
            "stderr": show(self.stderr),
            "partial": sorted(self.partial),
        }


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def folder_case(folder):
    case = Case(os.path.basename(folder.rstrip("/")))
    case.folder = folder
    have = lambda f: os.path.isfile(os.path.join(folder, f))
    get = lambda f: read_bytes(os.path.join(folder, f))
    case.args_text = get("args").decode()
    if have("stdin"):
        case.stdin = get("stdin")
    if have("status"):
        case.status = int(get("status").decode().strip())
    for stream in ("stdout", "stderr"):
        if have(stream):
            setattr(case, stream, get(stream))
    if have("partial"):
        case.partial = set(get("partial").decode().split())
    return case


class Table:
    """A group's table: its header, and its rows by name with their lines."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            self.lines = f.read().split("\n")
        self.columns = None
        self.rows = {}  # name -> (line index, fields)
        for k, line in enumerate(self.lines):
            if not line.strip() or line.startswith("#"):
                continue
            fields = split_row(line)
            if self.columns is None:
                self.columns = fields
                if fields[0] != "case" or not set(OUTPUTS) <= set(fields):
                    raise CaseError("%s: the header needs case, status, stdout, stderr" % path)
                if len(set(fields)) != len(fields):
                    raise CaseError("%s: a column is named twice" % path)
                continue
            if len(fields) != len(self.columns):
                raise CaseError("%s:%d: %d fields, the header has %d" %
                                (path, k + 1, len(fields), len(self.columns)))
            name = fields[0]
            if not re.fullmatch(r"[A-Za-z0-9_.-]+", name) or name in self.rows:
                raise CaseError("%s:%d: bad or repeated case name %r" % (path, k + 1, name))
            self.rows[name] = (k, fields)
        if self.columns is None:
            raise CaseError("%s: no header" % path)

    def case(self, name):
        if name not in self.rows:
            raise CaseError("%s: no row %s" % (self.path, name))
        case = Case(name)
        for column, field in zip(self.columns, self.rows[name][1]):
            if column == "args":
                case.args_text = plain_value(field)
            elif column == "stdin":
                case.stdin = text_value(field) if field else None
            elif column == "status":
                case.status = int(plain_value(field) or "0")
            elif column in ("stdout", "stderr"):
                setattr(case, column, text_value(field) if field else b"")
            elif column != "case" and field:
                case.files[column] = text_value(field)
        return case

    def update(self, name, actual):
        """Rewrites the row's outputs. Rows of one table may be updated by
        parallel tests: the group folder is locked around the rewrite."""
        lock = os.open(os.path.dirname(os.path.abspath(self.path)), os.O_RDONLY)
        try:
            fcntl.flock(lock, fcntl.LOCK_EX)
            fresh = Table(self.path)
            k, fields = fresh.rows[name]
            values = {"status": str(actual["status"]), "stdout": output_field(actual["stdout"]),
                      "stderr": output_field(actual["stderr"])}
            fields = [values.get(c, f) for c, f in zip(fresh.columns, fields)]
            fresh.lines[k] = " | ".join(fields).rstrip(" ")
            with open(self.path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write("\n".join(fresh.lines))
        finally:
            os.close(lock)


# ---------------------------------------------------------------- running


def run(program, case):
    """Runs the case; returns its exit status and outputs."""
    with tempfile.TemporaryDirectory() as tmp:
        cwd, stdin_path = case.folder, os.devnull
        if case.folder is None:
            # A row runs in a folder of its own, one level down, so that
            # "../x" names nothing of another case either.
            cwd = os.path.join(tmp, "case")
            os.mkdir(cwd)
            for name, data in case.files.items():
                with open(os.path.join(cwd, name), "wb") as f:
                    f.write(data)
            if case.stdin is not None:
                stdin_path = os.path.join(tmp, "stdin")
                with open(stdin_path, "wb") as f:
                    f.write(case.stdin)
        elif case.stdin is not None:
            stdin_path = os.path.join(case.folder, "stdin")
        with open(stdin_path, "rb") as stdin:
            done = subprocess.run([program] + expand_args(case.args_text, case.name), cwd=cwd,
                                  stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    status = done.returncode if done.returncode >= 0 else 128 - done.returncode
    return {"status": status, "stdout": done.stdout, "stderr": done.stderr}


def show_diff(stream, want, got, as_field):
    a = want.decode("utf-8", "backslashreplace").splitlines(keepends=True)
    b = got.decode("utf-8", "backslashreplace").splitlines(keepends=True)
    lines = list(difflib.unified_diff(a, b, "expected", "actual"))
    print("%s differs:" % stream)
    sys.stdout.write("".join(line if line.endswith("\n") else line + "\n\\ no line end\n"
                             for line in lines[:40]))
    if as_field:
        print("actual, as a table field: %s" % output_field(got))


def compare(case, actual, in_table):
    """Prints every difference; returns the parts that differ."""
    differ = []
    if actual["status"] != case.status:
        print("exit status: expected %d, got %d" % (case.status, actual["status"]))
        differ.append("status")
    for stream in ("stdout", "stderr"):
        want, got = getattr(case, stream), actual[stream]
        if stream in case.partial:
            if want not in got:
                print("%s does not contain the expected text:" % stream)
                sys.stdout.write(want.decode("utf-8", "backslashreplace"))
                print("--- got:")
                sys.stdout.write(got[:4000].decode("utf-8", "backslashreplace"))
                differ.append(stream)
        elif want != got:
            show_diff(stream, want, got, in_table)
            differ.append(stream)
    return differ


def update_folder(case, actual):
    for stream in ("stdout", "stderr"):
        path = os.path.join(case.folder, stream)
        if stream in case.partial:
            continue  # still contained in the output: kept as written
        if actual[stream]:
            with open(path, "wb") as f:
                f.write(actual[stream])
        elif os.path.exists(path):
            os.remove(path)
    path = os.path.join(case.folder, "status")
    if actual["status"]:
        with open(path, "w") as f:
            f.write("%d\n" % actual["status"])
    elif os.path.exists(path):
        os.remove(path)


def load(args):
    """The case named by the arguments, and the table it is a row of."""
    if len(args) == 1 and os.path.isdir(args[0]):
        return folder_case(args[0]), None
    if len(args) == 2:
        table = Table(args[0])
        return table.case(args[1]), table
    raise CaseError(__doc__)


def main(argv):
    try:
        if argv[:1] == ["--list"] and len(argv) == 2:
            print("\n".join(Table(argv[1]).rows))
            return 0
        if argv[:1] == ["--describe"]:
            print(json.dumps(load(argv[1:])[0].describe(), indent=1, sort_keys=True))
            return 0
        if len(argv) < 2:
            raise CaseError(__doc__)
        case, table = load(argv[1:])
        actual = run(argv[0], case)
        differ = compare(case, actual, table is not None)
        if not differ:
            return 0
        if os.environ.get("UPDATE_GOLDEN") != "1":
            return 1
        if case.partial & set(differ):
            print("UPDATE_GOLDEN: a partial expected text is not rewritten; edit it by hand")
            return 1
        if table is not None:
            table.update(case.name, actual)
        else:
            update_folder(case, actual)
        print("UPDATE_GOLDEN: expected outputs rewritten")
        return 0
    except CaseError as e:
        print(e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
