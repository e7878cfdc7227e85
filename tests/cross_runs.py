#!/usr/bin/env python3
"""Whole runs of a build of lorvex against a reference build of the same
sources: a build for another processor under qemu-user, or any other way
of starting the program.

Usage: python3 tests/cross_runs.py --reference LORVEX -- COMMAND...

COMMAND starts the program under test: an emulator, the program and any
leading arguments, for example

    qemu-arm -L /usr/arm-linux-gnueabihf build-cross-armhf/lorvex

(words of COMMAND that name an existing file are made absolute paths). Both
programs convert the same inputs with the same switches, in one folder and
under the same names: the shipped samples, seeded files of
bench/gen_timing.py (realistic, long records, noise) and of every shape
(tests/parity_test.py's generator: signs, 0x prefixes, zero bytes, 0x1A,
long lines, broken records, a zero clock rate), each with every switch set;
then the usage text and the failure paths, and an input past 4 GiB (sparse,
a record at its start), converted and refused as its own output. The exit
status, the console output and every file a run writes or must leave alone
are compared as bytes; only the build stamps and the run line's time stamp
are masked. The runs that must succeed or fail are also held to their exit
status.

Exit status: 0 all the same, 1 a difference.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from parity_test import timing_file  # noqa: E402  (the generator of every shape)

RUN_STAMP = re.compile(rb"# run on [A-Z][a-z]{2} [A-Z][a-z]{2} [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\r\n")
BIG_SIZE = (4 << 30) + 65536
SWITCH_SETS = [[], ["-q"], ["-N"], ["-q", "-N"], ["-d"], ["-D"], ["-q", "-D", "-N"], ["-quiet", "-x", "-Nq"]]
GENERATED = [  # name, bench/gen_timing.py options: past one 128 KiB read, outputs past 512 KiB
    ("realistic.tim", ["--mib", "0.3", "--seed", "1", "--values", "8-64"]),
    ("long-records.tim", ["--mib", "0.2", "--seed", "2", "--values", "200"]),
    ("noise.tim", ["--mib", "0.3", "--seed", "3", "--noise"]),
]


def absolute(words):
    return [os.path.abspath(w) if not w.startswith("-") and os.path.isfile(w) else w for w in words]


def build_stamp(command):
    usage = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL, timeout=120).stdout
    m = re.search(rb"lorvex \(([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}) ([0-9:]{8})\)", usage)
    if m is None:
        raise SystemExit("no build stamp in the usage text of %s: %r" % (" ".join(command), usage[:200]))
    return m.group(1) + b" " + m.group(2)


class Runner:
    def __init__(self, reference, command, folder):
        self.programs = [("reference", reference, build_stamp(reference)), ("under test", command, build_stamp(command))]
        self.folder = folder
        self.compared = 0
        self.differences = 0

    def masked(self, data, stamp):
        return RUN_STAMP.sub(b"# run on <stamp>\r\n", data.replace(stamp, b"<build>"))

    def state(self, name, stamp):
        """What a run left at name: absent, a folder, the bytes (masked), or
        the size and first bytes of a large file."""
        path = os.path.join(self.folder, name)
        if os.path.isdir(path):
            return "a folder"
        if not os.path.isfile(path):
            return "absent"
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            if size > 64 << 20:
                return "%d bytes beginning %r" % (size, f.read(4096))
            return self.masked(f.read(), stamp)

    def run(self, command, stamp, args, watch):
        started = time.monotonic()
        r = subprocess.run(command + args, cwd=self.folder, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=600, start_new_session=True)
        status = r.returncode & 0xFF if r.returncode >= 0 else 128 - r.returncode
        files = {name: self.state(name, stamp) for name in watch}
        return status, self.masked(r.stdout, stamp), files, time.monotonic() - started

    def compare(self, name, args, watch=("out.txt",), prepare=None, status=None):
        """Runs both programs with args, prepare() setting up the folder
        before each; compares the results and the files named in watch."""
        results = []
        for _, command, stamp in self.programs:
            if prepare:
                prepare()
            results.append(self.run(command, stamp, args, watch))
        (rs, rc, rf, _), (ts, tc, tf, seconds) = results
        self.compared += 1
        problems = []
        if rs != ts:
            problems.append("exit status %d (reference) against %d" % (rs, ts))
        elif status is not None and ts != status:
            problems.append("exit status %d, not %d" % (ts, status))
        if rc != tc:
            at = next((i for i, (a, b) in enumerate(zip(rc, tc)) if a != b), min(len(rc), len(tc)))
            problems.append("console differs at byte %d:\n    reference : %r\n    under test: %r"
                            % (at, rc[max(0, at - 40):at + 80], tc[max(0, at - 40):at + 80]))
        for file in watch:
            a, b = rf[file], tf[file]
            if a == b:
                continue
            if isinstance(a, bytes) and isinstance(b, bytes):
                at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
                problems.append("%s differs at byte %d (%d and %d bytes):\n    reference : %r\n    under test: %r"
                                % (file, at, len(a), len(b), a[max(0, at - 40):at + 80], b[max(0, at - 40):at + 80]))
            else:
                problems.append("%s: %s (reference) against %s" % (file, str(a)[:200], str(b)[:200]))
        if problems:
            self.differences += 1
            print("DIFFERENT %s: lorvex %s\n  %s" % (name, " ".join(args), "\n  ".join(problems)), flush=True)
        elif seconds > 20:
            print("slow: %s: lorvex %s took %.1f s" % (name, " ".join(args), seconds), flush=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--reference", required=True, help="the reference lorvex (a native build)")
    p.add_argument("--seeds", type=int, default=6, help="files of every shape (default 6)")
    p.add_argument("command", nargs=argparse.REMAINDER, help="-- then the command that starts the program under test")
    args = p.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        p.error("no command for the program under test")
    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="lorvex-runs-")
    try:
        runner = Runner(absolute([args.reference]), absolute(command), folder)
        inputs = []
        samples = os.path.join(HERE, "..", "samples")
        for name in sorted(os.listdir(samples)):
            if name.endswith(".tim"):
                shutil.copy(os.path.join(samples, name), os.path.join(folder, name))
                inputs.append(name)
        for name, options in GENERATED:
            subprocess.run([sys.executable, os.path.join(HERE, "..", "bench", "gen_timing.py")] + options
                           + [os.path.join(folder, name)], check=True)
            inputs.append(name)
        for seed in range(1, args.seeds + 1):
            name = "shapes-%02d.tim" % seed
            with open(os.path.join(folder, name), "wb") as f:
                f.write(timing_file(seed))
            inputs.append(name)

        def remove(*names):
            def prepare():
                for name in names:
                    path = os.path.join(folder, name)
                    if os.path.isfile(path) or os.path.islink(path):
                        os.remove(path)
            return prepare

        def precious():
            with open(os.path.join(folder, "out.txt"), "wb") as f:
                f.write(b"precious")

        for name in inputs:
            for switches in SWITCH_SETS:
                runner.compare(name, switches + [name, "out.txt"], prepare=remove("out.txt"), status=0)

        # The usage text, and the failure paths with what they leave.
        os.mkdir(os.path.join(folder, "a folder"))
        with open(os.path.join(folder, "in.tim"), "wb") as f:
            f.write(b"# test data\n*000000000042,3E8,A,64,10 20\n")
        with open(os.path.join(folder, "empty.tim"), "wb"):
            pass
        os.link(os.path.join(folder, "in.tim"), os.path.join(folder, "hard.tim"))
        os.symlink("in.tim", os.path.join(folder, "soft.tim"))
        runner.compare("usage", [], watch=(), status=255)
        runner.compare("usage", ["-q", "in.tim"], watch=(), status=255)
        runner.compare("empty input", ["empty.tim", "out.txt"], prepare=remove("out.txt"), status=0)
        runner.compare("null device as input", ["/dev/null", "out.txt"], prepare=remove("out.txt"), status=0)
        runner.compare("null device as output", ["in.tim", "/dev/null"], watch=("in.tim",), status=0)
        runner.compare("missing input", ["no-such.tim", "out.txt"], prepare=precious, status=255)
        runner.compare("missing input", ["-q", "no-such.tim", "new.txt"], watch=("new.txt",), status=255)
        runner.compare("folder as input", ["a folder", "out.txt"], prepare=precious, status=255)
        runner.compare("output in a missing folder", ["-q", "in.tim", "no-such/out.txt"], watch=("no-such",),
                       status=254)
        runner.compare("folder as output", ["in.tim", "a folder"], watch=("a folder", "in.tim"), status=254)
        for out in ("in.tim", "./in.tim", "hard.tim", "soft.tim"):
            runner.compare("output that is the input", ["in.tim", out], watch=("in.tim",), status=254)
        runner.compare("full device as output", ["-q", "in.tim", "/dev/full"], watch=("in.tim",), status=254)

        # Past 4 GiB: opened, converted to its 31st line of zero bytes, and
        # refused as its own output under its name and a hard link.
        big = os.path.join(folder, "big.tim")
        with open(big, "wb") as f:
            f.write(b"# test data\n*000000000042,3E8,A,64,10 20\n")
        os.truncate(big, BIG_SIZE)
        os.link(big, os.path.join(folder, "big-link.tim"))
        for switches in ([], ["-q"]):
            runner.compare("input past 4 GiB", switches + ["big.tim", "out.txt"], watch=("out.txt", "big.tim"),
                           prepare=remove("out.txt"), status=0)
        for out in ("big.tim", "big-link.tim"):
            runner.compare("input past 4 GiB as its own output", ["-q", "big.tim", out], watch=("big.tim",),
                           status=254)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("%d runs compared, %d different (%.0f s)" % (runner.compared, runner.differences,
                                                      time.monotonic() - started))
    return 1 if runner.differences else 0


if __name__ == "__main__":
    sys.exit(main())
