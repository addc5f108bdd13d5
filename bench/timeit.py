#!/usr/bin/env python3
"""Times commands side by side so that the figures replicate.

    timeit.py [options] [--] NAME COMMAND [NAME COMMAND ...]   (-- before a NAME that starts with -)

Each COMMAND is one argument, split like a shell line (no shell runs it)
and run with its output thrown away. The commands take turns: a round runs
each of them once, in the order given, and the rounds repeat, so that a
machine that gets busier or quieter slows them alike. A command that takes
less than --min-time seconds is repeated within its turn as often as brings
the turn to --min-time, which keeps the clock's resolution and the cost of
starting a process under 1% of every figure. The figure of a command is the
median over the rounds of its time per run; the ratio of a command to the
reference (the first command, or --ref) is the median of the ratios taken
in each round, from runs next to each other in time. Times come from a
clock of nanosecond resolution (elapsed) and from the kernel's accounts of
the child (CPU, user + system, in microseconds). With --peak, one more run
of each command under /usr/bin/time gives its peak resident size (a child
of this script would count the script's own memory in it). The first line
names the CPU, which every figure needs beside it.
"""

import argparse
import json
import os
import platform
import shlex
import statistics
import subprocess
import sys
import time


def cpu_model():
    """The CPU's model name and the number of processors usable here."""
    model = ""
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                key, _, value = line.partition(":")
                if key.strip() in ("model name", "Model", "cpu model"):
                    model = value.strip()
                    break
    except OSError:
        pass
    if not model:
        model = platform.processor() or platform.machine() or "unknown"
    return "%s (%d cores)" % (" ".join(model.split()), os.cpu_count() or 1)


def run_once(argv, stdin_path):
    """One run: (elapsed s, cpu s). Fails loudly on a non-zero exit."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        start = time.perf_counter_ns()
        child = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = (time.perf_counter_ns() - start) / 1e9
    finally:
        if stdin_path:
            stdin.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("timeit: exit status %d from: %s" % (child.returncode, shlex.join(argv)))
    return elapsed, usage.ru_utime + usage.ru_stime


def peak_kib(argv, stdin_path):
    """The peak resident size of one run, by /usr/bin/time, or None without it."""
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdin=stdin,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    finally:
        if stdin_path:
            stdin.close()
    last = out.stderr.strip().splitlines()[-1:]
    return int(last[0]) if out.returncode == 0 and last and last[0].isdigit() else None


class Command:
    def __init__(self, name, line):
        self.name = name
        self.argv = shlex.split(line)
        if not self.argv:
            sys.exit("timeit: empty command for %s" % name)
        self.reps = 1
        self.wall = []  # seconds per run, one entry per round
        self.cpu = []
        self.peak = None

    def turn(self, stdin_path):
        wall = cpu = 0.0
        for _ in range(self.reps):
            e, c = run_once(self.argv, stdin_path)
            wall += e
            cpu += c
        self.wall.append(wall / self.reps)
        self.cpu.append(cpu / self.reps)


def spread(values):
    """Half the range over the median, as a fraction: how far rounds disagree."""
    middle = statistics.median(values)
    return (max(values) - min(values)) / 2 / middle if middle else 0.0


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        usage="%(prog)s [options] [--] NAME COMMAND [NAME COMMAND ...]")
    parser.add_argument("--rounds", type=int, default=5, help="rounds, each command once per round (5)")
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="shortest turn of a command in seconds; shorter runs repeat (0.2)")
    parser.add_argument("--ref", help="name of the reference of the ratios (the first command)")
    parser.add_argument("--metric", choices=("cpu", "wall"), default="cpu",
                        help="the time the ratios compare (cpu: user + system of the child)")
    parser.add_argument("--stdin", help="file given as standard input to every run")
    parser.add_argument("--peak", action="store_true", help="measure the peak resident size too")
    parser.add_argument("--json", action="store_true", help="print the figures as one JSON object")
    parser.add_argument("--cpu", action="store_true", help="print the CPU model only")
    parser.add_argument("pairs", nargs="*", metavar="NAME COMMAND")
    args = parser.parse_args()
    if args.cpu:
        print(cpu_model())
        return
    if not args.pairs or len(args.pairs) % 2:
        parser.error("give commands as NAME COMMAND pairs")
    if args.rounds < 1 or args.min_time < 0:
        parser.error("--rounds must be at least 1 and --min-time not negative")
    commands = [Command(n, c) for n, c in zip(args.pairs[::2], args.pairs[1::2])]
    names = [c.name for c in commands]
    if len(set(names)) != len(names):
        parser.error("the names must differ")
    ref = commands[0]
    if args.ref:
        if args.ref not in names:
            parser.error("--ref %s names no command" % args.ref)
        ref = commands[names.index(args.ref)]

    # Calibration: one run each, not counted, gives the repetitions.
    for c in commands:
        e, _ = run_once(c.argv, args.stdin)
        c.reps = max(1, -int(-args.min_time // max(e, 1e-6)))
    for _ in range(args.rounds):
        for c in commands:
            c.turn(args.stdin)
    if args.peak:
        for c in commands:
            c.peak = peak_kib(c.argv, args.stdin)

    pick = (lambda c: c.cpu) if args.metric == "cpu" else (lambda c: c.wall)
    rows = []
    for c in commands:
        ratios = [a / b if b else 0.0 for a, b in zip(pick(c), pick(ref))]
        rows.append({
            "name": c.name, "command": shlex.join(c.argv), "reps": c.reps,
            "wall_s": statistics.median(c.wall), "cpu_s": statistics.median(c.cpu),
            "spread": spread(pick(c)), "peak_kib": c.peak,
            "ratio": statistics.median(ratios),
        })
    if args.json:
        print(json.dumps({"cpu": cpu_model(), "rounds": args.rounds, "metric": args.metric,
                          "ref": ref.name, "results": rows}, indent=1))
        return
    print("cpu: %s" % cpu_model())
    width = max(12, max(len(n) for n in names))
    print("%-*s %6s %12s %12s %7s %10s %9s" % (width, "", "reps", "wall_ms", "cpu_ms", "+-%",
                                               "peak_MiB", "x " + ref.name[:7]))
    for r in rows:
        peak = "-" if r["peak_kib"] is None else "%.1f" % (r["peak_kib"] / 1024)
        print("%-*s %6d %12.3f %12.3f %7.1f %10s %9.2f" % (
            width, r["name"], r["reps"], r["wall_s"] * 1e3, r["cpu_s"] * 1e3,
            r["spread"] * 100, peak, r["ratio"]))


if __name__ == "__main__":
    main()
