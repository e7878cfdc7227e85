#!/usr/bin/env python3
"""Times two builds of lorvex against each other, interleaved.

    bench/compare_builds.py [--rounds N] [--out-dir DIR] [--level LEVEL] OLD NEW NAME=INPUT...

Each round runs, for every input and for "-q" and the trace (sent to
/dev/null), OLD and NEW one after the other, which first turning each
round, so that both see the same state of the machine. The output file is
removed before and after each run. Prints, per input and mode, the median
wall, CPU (user + system) and user time of each build and the medians of
the per-round ratios NEW / OLD: on a shared machine whose speed drifts, the
paired ratio is the figure to read. The user time is the conversion's own
work; the system time is mostly the kernel's copies of the reads and
writes, which no build changes. Build the two programs from the two
commits first, for example with `cmake -S . -B DIR -DLORVEX_BUILD_TESTS=OFF`
in two checkouts.
"""
import argparse
import os
import resource
import statistics
import subprocess
import time


def run(argv, out):
    if os.path.exists(out):
        os.unlink(out)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    status = subprocess.run(argv, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if status != 0:
        raise SystemExit("%s exited with %d" % (" ".join(argv), status))
    os.unlink(out)
    user = after.ru_utime - before.ru_utime
    cpu = user + (after.ru_stime - before.ru_stime)
    return wall, cpu, user


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--rounds", type=int, default=11)
    p.add_argument("--out-dir", default="bench/out")
    p.add_argument("--level", help="run OLD and NEW as test launchers at this level")
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("inputs", nargs="+", metavar="NAME=INPUT")
    a = p.parse_args()
    cases = [i.split("=", 1) for i in a.inputs]
    modes = (("-q", ["-q"]), ("trace", []))
    level = [a.level] if a.level else []
    builds = (a.old, a.new)
    times = {}  # (case, mode, build index) -> [(wall, cpu)]
    for name, path in cases:
        with open(path, "rb") as f:  # into the page cache
            while f.read(1 << 20):
                pass
    for r in range(a.rounds):
        for name, path in cases:
            for mode, switches in modes:
                out = os.path.join(a.out_dir, "compare-%s.txt" % name)
                for b in ((0, 1) if r % 2 == 0 else (1, 0)):
                    times.setdefault((name, mode, b), []).append(
                        run([builds[b]] + level + switches + [path, out], out))
    print("%-14s %-6s %27s %27s %9s %9s %9s" % ("case", "mode", "old wall / cpu / user", "new wall / cpu / user",
                                                "wall", "cpu", "user"))
    for name, _ in cases:
        for mode, _ in modes:
            old = times[(name, mode, 0)]
            new = times[(name, mode, 1)]
            med = lambda xs, i: statistics.median(x[i] for x in xs)
            ratio = lambda i: statistics.median(n[i] / o[i] for o, n in zip(old, new) if o[i] > 0)
            print("%-14s %-6s %7.4f / %6.4f / %6.4f s %7.4f / %6.4f / %6.4f s %9.3f %9.3f %9.3f" %
                  (name, mode, med(old, 0), med(old, 1), med(old, 2), med(new, 0), med(new, 1), med(new, 2),
                   ratio(0), ratio(1), ratio(2)))


if __name__ == "__main__":
    main()
