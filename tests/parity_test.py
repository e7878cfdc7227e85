#!/usr/bin/env python3
"""The Windows build against a native build of the same sources.

Usage: python3 tests/parity_test.py --emulator WINE-RUN --windows LORVEX.EXE
                                    --native LORVEX --samples SAMPLES-FOLDER

Both programs convert the same inputs with the same switches, in the same
folder and under the same names: the shipped samples, the fuzz corpus, and
seeded generated timing files of every shape (CR LF and LF, long lines,
zero bytes, 0x1A, broken records, non-finite results). Then the failure
paths: no arguments, a missing input, a folder as input, an output in a
missing folder, an output that is the input through a hard link, the null
device as output, and a file name that is not ASCII. The exit status, the
console output and the output file must be the same bytes; only the build
stamp (different builds) and the run line's time stamp are masked. Last,
the run line in time zones that Windows has no name for, against the local
time that Python forms.

Exit status: 0 all the same, 1 a difference, 77 skipped (no native build).
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77

RUN_STAMP = re.compile(rb"# run on [A-Z][a-z]{2} [A-Z][a-z]{2} [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\r\n")


def build_stamp(command):
    usage = subprocess.run(command, capture_output=True).stdout
    m = re.search(rb"lorvex \(([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}) ([0-9:]{8})\)", usage)
    if m is None:
        raise SystemExit("no build stamp in the usage text of %s: %r" % (command, usage[:200]))
    return m.group(1) + b" " + m.group(2)


def masked(data, stamp):
    return RUN_STAMP.sub(b"# run on <stamp>\r\n", data.replace(stamp, b"<build>"))


def hex_number(rng, value):
    text = "%X" % (value & 0xFFFFFFFF) if rng.random() < 0.5 else "%x" % (value & 0xFFFFFFFF)
    if rng.random() < 0.1:
        text = "0" * rng.randint(1, 6) + text
    if rng.random() < 0.08:
        text = ("0x" if rng.random() < 0.5 else "0X") + text
    if rng.random() < 0.08:
        text = rng.choice("+-") + text
    return text


def record(rng):
    ident = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 13)))
    clock = rng.choice([1000, 2000, 10000, 48000, 0, 7, 0xFFFFF000])
    fields = [hex_number(rng, clock), hex_number(rng, rng.randint(0, 5000)), hex_number(rng, rng.randint(0, 1 << 31))]
    if rng.random() < 0.05:
        fields[2] = "0"
    seps = [rng.choice(",;: ,") for _ in range(4)]
    white = lambda: rng.choice(["", "", " ", "\t", "  ", "\x0b"])
    values = []
    for _ in range(rng.randint(0, 40)):
        v = rng.choice([rng.randint(0, 0xFFFF), rng.randint(0, 0xFFFFFFFF), rng.randint(-100, 100), 0x80000000])
        values.append(hex_number(rng, v))
    line = white() + "*" + white() + ident
    for sep, field in zip(seps, fields):
        line += white() + sep + white() + field
    if rng.random() < 0.95:
        line += white() + seps[3] + white() + (" " * rng.randint(1, 2)).join(values)
    if rng.random() < 0.05:
        line += rng.choice([",1 2", " 0x", " zz", " -"])
    return line


def timing_file(seed):
    rng = random.Random(seed)
    lines = []
    for _ in range(rng.randint(1, 120)):
        kind = rng.random()
        if kind < 0.6:
            lines.append(record(rng))
        elif kind < 0.75:
            lines.append(rng.choice(["#", "  # "]) + " logger %d" % rng.randint(0, 99))
        elif kind < 0.85:
            lines.append(rng.choice(["", "   ", "\t", "junk", "end", "\xa0x"]))
        elif kind < 0.9:
            lines.append("# " + "y" * rng.randint(1190, 1300))
        elif kind < 0.93:
            lines.append("# zero\x00 hidden")
        else:
            lines.append("*" + rng.choice(["", ",1,2,3", "42", "42,3E8", "42,3E8,A,64"]))
    ending = "\r\n" if rng.random() < 0.5 else "\n"
    text = ending.join(lines) + (ending if rng.random() < 0.8 else "")
    if rng.random() < 0.1:
        cut = rng.randint(0, len(text))
        text = text[:cut] + "\x1a" + text[cut:]
    return text.encode("latin-1")


class Runner:
    def __init__(self, args):
        self.native = [os.path.abspath(args.native)]
        self.windows = [os.path.abspath(args.emulator), os.path.abspath(args.windows)]
        self.native_stamp = build_stamp(self.native)
        self.windows_stamp = build_stamp(self.windows)
        self.differences = 0
        self.compared = 0

    def run(self, command, stamp, args, folder, output, env=None):
        path = os.path.join(folder, output) if output else None
        if path and os.path.isfile(path):
            os.remove(path)
        r = subprocess.run(command + args, cwd=folder, capture_output=True, timeout=120,
                           env=dict(os.environ, **env) if env else None)
        produced = None
        if path and os.path.isfile(path):
            with open(path, "rb") as f:
                produced = masked(f.read(), stamp)
        return r.returncode & 0xFF, masked(r.stdout, stamp), produced

    def compare(self, name, folder, args, output=None, before=None, windows_args=None, env=None):
        """Runs both programs; before() prepares the folder for each run."""
        results = []
        for command, stamp, a in ((self.native, self.native_stamp, args),
                                  (self.windows, self.windows_stamp, windows_args or args)):
            if before:
                before()
            result = self.run(command, stamp, a, folder, output, env)
            if command is self.windows and result[0] not in (0, 254, 255) and not result[1]:
                # A status lorvex never gives and not a byte of console text: Wine did
                # not start the program (seen now and then on a loaded machine). Once
                # more; a program that fails so every time still fails here.
                print("note: %s %s under Wine gave status %d and no console text; run again"
                      % (name, " ".join(a), result[0]), file=sys.stderr)
                if before:
                    before()
                result = self.run(command, stamp, a, folder, output, env)
            results.append(result)
        (ns, nc, nf), (ws, wc, wf) = results
        if windows_args:  # the same run under the platform's own spelling of a name
            for n, w in zip(args, windows_args):
                wc = wc.replace(w.encode(), n.encode())
        self.compared += 1
        problems = []
        if ns != ws:
            problems.append("exit status %d (native) against %d (Windows)" % (ns, ws))
        if nc != wc:
            problems.append("console differs:\n  native : %r\n  Windows: %r" % (nc[:300], wc[:300]))
        if nf != wf:
            at = next((i for i, (a, b) in enumerate(zip(nf or b"", wf or b"")) if a != b), None)
            problems.append("output file differs (at byte %s; %s and %s bytes)"
                            % (at, len(nf) if nf is not None else "no file", len(wf) if wf is not None else "no file"))
        if problems:
            self.differences += 1
            print("DIFFERENT %s %s\n  %s" % (name, " ".join(args), "\n  ".join(problems)), flush=True)

    def check_run_line(self, zone, folder):
        """The Windows build's run line in zone is the local time there of a
        second of the run, as Python's own time functions form it."""
        path = os.path.join(folder, "out.txt")
        if os.path.exists(path):
            os.remove(path)
        first = int(time.time())
        self.run(self.windows, self.windows_stamp, ["-q", "in.tim", "out.txt"], folder, None, {"TZ": zone})
        last = int(time.time()) + 1
        with open(path, "rb") as f:
            line = f.read().split(b"\r\n")[1]
        saved = os.environ.get("TZ")
        os.environ["TZ"] = zone
        time.tzset()
        allowed = [time.strftime("# run on %a %b %d %H:%M:%S %Y", time.localtime(t)).encode()
                   for t in range(first, last + 1)]
        if saved is None:
            del os.environ["TZ"]
        else:
            os.environ["TZ"] = saved
        time.tzset()
        self.compared += 1
        if line not in allowed:
            self.differences += 1
            print("DIFFERENT run line with TZ=%s: %r, expected one of %r" % (zone, line, allowed), flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--emulator", required=True)
    p.add_argument("--windows", required=True)
    p.add_argument("--native", required=True)
    p.add_argument("--samples", required=True)
    p.add_argument("--seeds", type=int, default=40)
    args = p.parse_args()
    if not os.access(args.native, os.X_OK):
        print("SKIPPED: no native build at %s (build it first, or set LORVEX_REFERENCE_BIN)" % args.native)
        return SKIP
    subprocess.run([os.path.abspath(args.emulator), "--start-server"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    runner = Runner(args)
    folder = tempfile.mkdtemp(prefix="lorvex-parity-")
    try:
        inputs = []
        for name in sorted(os.listdir(args.samples)):
            if name.endswith(".tim"):
                shutil.copy(os.path.join(args.samples, name), os.path.join(folder, name))
                inputs.append(name)
        corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "convert")
        for name in sorted(os.listdir(corpus)):
            with open(os.path.join(corpus, name), "rb") as f:
                data = f.read()
            target = "corpus-%s.tim" % name
            with open(os.path.join(folder, target), "wb") as f:
                f.write(data[1:])  # the first byte holds the fuzzer's switches
            inputs.append(target)
        for seed in range(1, args.seeds + 1):
            target = "generated-%02d.tim" % seed
            with open(os.path.join(folder, target), "wb") as f:
                f.write(timing_file(seed))
            inputs.append(target)

        switch_sets = [[], ["-q"], ["-N"], ["-q", "-N", "-d"]]
        for name in inputs:
            for switches in switch_sets:
                runner.compare(name, folder, switches + [name, "out.txt"], output="out.txt")

        # Failure paths and names.
        os.mkdir(os.path.join(folder, "a folder"))
        with open(os.path.join(folder, "in.tim"), "wb") as f:
            f.write(b"# test data\n*000000000042,3E8,A,64,10 20\n")

        def link_input():
            link = os.path.join(folder, "hard.tim")
            if os.path.exists(link):
                os.remove(link)
            os.link(os.path.join(folder, "in.tim"), link)

        runner.compare("usage", folder, [])
        runner.compare("usage", folder, ["-q"])
        runner.compare("missing input", folder, ["no-such.tim", "out.txt"], output="out.txt")
        runner.compare("folder as input", folder, ["a folder", "out.txt"], output="out.txt")
        runner.compare("output in a missing folder", folder, ["-q", "in.tim", "no-such/out.txt"])
        runner.compare("output through a hard link", folder, ["in.tim", "hard.tim"], before=link_input)
        runner.compare("null device as output", folder, ["in.tim", "/dev/null"], windows_args=["in.tim", "NUL"])
        # The run line in zones that Windows has no name for and so no rules
        # by year: two that a TZ text defines by its offset alone, formed
        # exactly; and one whose daylight-saving time moves the clock by half
        # an hour, whose rules Wine gets wrong (an hour's shift): there the
        # form alone (never "(null)") is compared with the native build.
        for zone in ("LVX-3:17", "LVX+9:45"):
            runner.check_run_line(zone, folder)
        runner.compare("time zone", folder, ["-q", "in.tim", "out.txt"], output="out.txt",
                       env={"TZ": "Australia/Lord_Howe"})
        unicode_name = "donn\u00e9es \u00fc\u20ac.tim"
        shutil.copy(os.path.join(folder, "in.tim"), os.path.join(folder, unicode_name))
        runner.compare("a name that is not ASCII", folder, [unicode_name, "r\u00e9sultat.txt"], output="r\u00e9sultat.txt")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("%d runs compared, %d different" % (runner.compared, runner.differences))
    return 1 if runner.differences else 0


if __name__ == "__main__":
    sys.exit(main())
