#!/usr/bin/env python3
"""What the -d key poll costs the Windows build under Wine, on a console.

    python3 bench/wine_key_poll.py [--lines N] [--rounds R] [--exe build-windows/lorvex.exe]

Wine gives a program a console only on a terminal, so every run happens in
a pane of a private tmux server, whose input stays open and empty: the poll
finds nothing, as in a run that no key ends. Each round runs
`lorvex.exe -q IN OUT` and `lorvex.exe -q -d IN OUT` on the same input of
short records (many lines per byte: the poll's share at its largest), in an
order that turns each round, and times them from the pane's shell (Wine's
start included, as a user waits for it). Prints the median times and the
median of the per-round ratios -q -d / -q; the target is at most 2.

Needs the Windows build (cmake --preset windows && cmake --build --preset
windows), wine and tmux.
"""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE_RUN = os.path.join(ROOT, "cmake", "wine-run.sh")
TARGET = 2.0


def tmux(sock, *args):
    env = dict(os.environ)
    env.pop("TMUX", None)
    return subprocess.run(["tmux", "-S", sock] + list(args), env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, check=True).stdout


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--lines", type=int, default=100000, help="records in the input (default 100000)")
    p.add_argument("--rounds", type=int, default=3, help="rounds (default 3)")
    p.add_argument("--exe", default=os.path.join(ROOT, "build-windows", "lorvex.exe"))
    args = p.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.path.isfile(exe):
        sys.exit("no %s: build the Windows preset first" % exe)

    folder = tempfile.mkdtemp(prefix="lorvex-keypoll-")
    with open(os.path.join(folder, "in.tim"), "w") as f:
        for i in range(args.lines):
            f.write("*%d,3E8,A,64,10 20\n" % (i % 5))

    variants = {"-q": "-q", "-q -d": "-q -d"}
    order = list(variants)
    script = ["cd %s" % shlex.quote(folder), "run() { s=$(date +%%s%%N); %s %s $2 in.tim out.txt; rc=$?; "
              "e=$(date +%%s%%N); echo \"$1 $rc $(( (e - s) / 1000 ))\" >> times; }"
              % (shlex.quote(WINE_RUN), shlex.quote(exe)), "run warm-up -q"]
    for r in range(args.rounds):
        turn = order[r % len(order):] + order[:r % len(order)]
        for name in turn:
            script.append("run %d:%s %s" % (r, name.replace(" ", ""), shlex.quote(variants[name])))
    script.append("touch done; sleep 600")

    subprocess.run([WINE_RUN, "--start-server"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    sock = os.path.join(folder, "tmux.sock")
    tmux(sock, "-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40", "bash", "--norc", "--noprofile",
         "-c", "\n".join(script))
    try:
        while not os.path.exists(os.path.join(folder, "done")):
            time.sleep(0.2)
    finally:
        subprocess.run(["tmux", "-S", sock, "kill-server"], capture_output=True)

    times = {}
    with open(os.path.join(folder, "times")) as f:
        for line in f:
            label, rc, micros = line.split()
            if rc != "0":
                sys.exit("%s ended with status %s" % (label, rc))
            if label != "warm-up":
                rnd, name = label.split(":")
                times.setdefault(int(rnd), {})[name] = int(micros) / 1e6
    quiet = [times[r]["-q"] for r in sorted(times)]
    polled = [times[r]["-q-d"] for r in sorted(times)]
    ratio = statistics.median(d / q for q, d in zip(quiet, polled))
    print("%d records, %d rounds, %s" % (args.lines, args.rounds, exe))
    print("lorvex.exe -q     median %.3f s  (%s)" % (statistics.median(quiet), " ".join("%.3f" % t for t in quiet)))
    print("lorvex.exe -q -d  median %.3f s  (%s)" % (statistics.median(polled), " ".join("%.3f" % t for t in polled)))
    print("-q -d / -q        %.2f  (target at most %.1f: %s)" % (ratio, TARGET, "met" if ratio <= TARGET else "MISSED"))
    subprocess.run(["rm", "-rf", folder])
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
