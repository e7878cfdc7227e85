#!/usr/bin/env python3
"""The keypress stop of the Windows build, in a real console under Wine.

Usage: python3 tests/wine_console_test.py WINE-RUN LORVEX.EXE KEYPRESS_PROBE.EXE CONSOLE_TEXT_PROBE.EXE

Wine gives a console program a console only on a terminal, so every run
happens in a window of a private tmux server:

1. keypress_probe.exe writes key and other events into its console's input
   and runs lorvex.exe -q -d on the same console for each; it checks that
   the run stopped or went on as the key table says and that every event
   is still pending afterwards.
2. A real key: lorvex.exe -d converts a long input with its trace on the
   console; once the trace shows the third line a key is typed into the
   pane (tmux send-keys). The run ends at the start of a pass: status 0,
   and the output holds whole records only, fewer than the input.
3. File names that are not ASCII: the start line and the failure message
   show them on the console as typed.
4. A name that only UTF-16 can hold (half a surrogate pair), given by
   console_text_probe.exe through CreateProcessW: the console's screen
   holds it unit for unit.

Exit status: 0 all checks passed, 1 a check failed, 77 skipped (no tmux).
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = 60.0


class Failure(Exception):
    pass


def wait_until(cond, what, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        got = cond()
        if got:
            return got
        time.sleep(0.05)
    raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))


class Tmux:
    def __init__(self, folder):
        self.sock = os.path.join(folder, "tmux.sock")
        self.env = dict(os.environ)
        self.env.pop("TMUX", None)
        self.run("-f", "/dev/null", "new-session", "-d", "-s", "wine", "-x", "200", "-y", "50", "sleep", "600")
        self.run("set-option", "-g", "remain-on-exit", "on")

    def run(self, *args):
        r = subprocess.run(["tmux", "-S", self.sock] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def window(self, script):
        return self.run("new-window", "-d", "-P", "-F", "#{pane_id}", "bash", "--norc", "--noprofile",
                        "-c", script).strip()

    def screen(self, pane):
        return self.run("capture-pane", "-p", "-J", "-S", "-", "-t", pane)

    def close(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], env=self.env, capture_output=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def probe_events(tmux, folder, wine, lorvex, probe):
    print("key events written into the console's input, lorvex.exe -q -d run on that console:", flush=True)
    with open(os.path.join(folder, "in.tim"), "w") as f:
        f.write("# c\n*1,3E8,A,64,10\n")
    pane = tmux.window("cd %s && %s %s %s in.tim . > probe.log 2>&1; echo $? > rc"
                       % (shlex.quote(folder), shlex.quote(wine), shlex.quote(probe), shlex.quote(lorvex)))
    rc_path = os.path.join(folder, "rc")
    wait_until(lambda: os.path.exists(rc_path) and read(rc_path).strip(), "the probe to end", timeout=240)
    log = read(os.path.join(folder, "probe.log")).decode(errors="replace")
    report = [line for line in log.splitlines() if line.startswith(("ok", "FAIL")) or "cases failed" in line]
    print("\n".join("  " + line for line in report), flush=True)
    rc = read(rc_path).decode().strip()
    if rc != "0":
        raise Failure("keypress_probe ended with status %s\n%s\n--- screen ---\n%s" % (rc, log, tmux.screen(pane)))


def real_key(tmux, folder, wine, lorvex):
    print("a key typed on the terminal ends lorvex.exe -d at the next pass:", flush=True)
    # Wine's console shows the trace slowly, a few hundred pieces a second:
    # these records take the run well over a minute without a key.
    records = 5000
    with open(os.path.join(folder, "in.tim"), "w") as f:
        for i in range(records):
            f.write("*%d,3E8,A,64,10 20\n" % (i % 3))
    pane = tmux.window("cd %s && %s %s -d in.tim out.txt; echo $? > rc; sleep 600"
                       % (shlex.quote(folder), shlex.quote(wine), shlex.quote(lorvex)))
    wait_until(lambda: "LINE # 3" in tmux.screen(pane), "the third line header on the screen")
    tmux.run("send-keys", "-t", pane, "-l", "x")
    rc_path = os.path.join(folder, "rc")
    try:
        wait_until(lambda: os.path.exists(rc_path) and read(rc_path).strip(), "the run to end", timeout=20)
    except Failure:
        raise Failure("the key did not end the run\n--- screen ---\n%s" % tmux.screen(pane))
    rc = read(rc_path).decode().strip()
    out = read(os.path.join(folder, "out.txt"))
    body = out.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in out else out
    lines = body.split(b"\r\n\r\n")
    done = len(lines) - 1
    whole = all(line == b"*%d.%d, 100.000, 0.100, 0.256, 0.512" % (i % 3, 0) for i, line in enumerate(lines[:-1]))
    if rc != "0" or not 0 < done < records or lines[-1] != b"" or not whole:
        raise Failure("status %s, %d of %d records written, output %s\n--- screen ---\n%s"
                      % (rc, done, records, "well formed" if whole else "not as expected", tmux.screen(pane)))
    print("  ok: status 0, the run stopped after %d of %d records, each written whole" % (done, records),
          flush=True)


def names_on_the_console(tmux, folder, wine, lorvex):
    print("names that are not ASCII show on the console as they were typed:", flush=True)
    name = "donn\u00e9es \u00fc\u20ac.tim"
    with open(os.path.join(folder, name), "w") as f:
        f.write("# c\n")
    pane = tmux.window("cd %s && %s %s -q %s r\u00e9sultat.txt && %s %s -q missing-\u00f1.tim out.txt; echo $? > rc; "
                       "sleep 600" % (shlex.quote(folder), shlex.quote(wine), shlex.quote(lorvex), shlex.quote(name),
                                      shlex.quote(wine), shlex.quote(lorvex)))
    rc_path = os.path.join(folder, "rc")
    wait_until(lambda: os.path.exists(rc_path) and read(rc_path).strip(), "the runs to end")
    screen = tmux.screen(pane)
    for text in ("lorvex %s r\u00e9sultat.txt : " % name, "Can not read missing-\u00f1.tim"):
        if text not in screen:
            raise Failure("%r is not on the screen\n--- screen ---\n%s" % (text, screen))
    if not os.path.exists(os.path.join(folder, "r\u00e9sultat.txt")):
        raise Failure("no output file under its name")
    print("  ok: the start line and the message show the names", flush=True)


def names_only_utf16_holds(tmux, folder, wine, lorvex, probe):
    print("a name with half a surrogate pair, on the console unit for unit:", flush=True)
    pane = tmux.window("cd %s && %s %s %s . > probe.log 2>&1; echo $? > rc"
                       % (shlex.quote(folder), shlex.quote(wine), shlex.quote(probe), shlex.quote(lorvex)))
    rc_path = os.path.join(folder, "rc")
    wait_until(lambda: os.path.exists(rc_path) and read(rc_path).strip(), "the probe to end")
    log = read(os.path.join(folder, "probe.log")).decode(errors="replace")
    print("\n".join("  " + line for line in log.splitlines() if line.startswith(("ok", "FAIL"))), flush=True)
    rc = read(rc_path).decode().strip()
    if rc != "0":
        raise Failure("console_text_probe ended with status %s\n%s\n--- screen ---\n%s" % (rc, log, tmux.screen(pane)))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    wine, lorvex, probe, text_probe = (os.path.abspath(a) for a in sys.argv[1:])
    if shutil.which("tmux") is None:
        print("SKIPPED: tmux is not installed")
        return SKIP
    subprocess.run([wine, "--start-server"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    folder = tempfile.mkdtemp(prefix="lorvex-wine-")
    tmux = Tmux(folder)
    try:
        for name in ("probe", "key", "names", "utf16"):
            os.mkdir(os.path.join(folder, name))
        probe_events(tmux, os.path.join(folder, "probe"), wine, lorvex, probe)
        real_key(tmux, os.path.join(folder, "key"), wine, lorvex)
        names_on_the_console(tmux, os.path.join(folder, "names"), wine, lorvex)
        names_only_utf16_holds(tmux, os.path.join(folder, "utf16"), wine, lorvex, text_probe)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        tmux.close()
    shutil.rmtree(folder, ignore_errors=True)
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
