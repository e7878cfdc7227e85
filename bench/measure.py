#!/usr/bin/env python3
"""Times the converters on timing files and prints the table.

    measure.py --lorvex BIN --port BIN --spawn BIN --rounds N --out-dir DIR \
               [--json FILE] NAME=INPUT...

For every input (in the order given) it reads the file once into the page
cache, then runs N rounds of seven programs, their order turned by one
each round: "lorvex -q IN OUT", "lorvex IN OUT" with the trace sent to
/dev/null, "io_alone IN OUT LENGTH" (a quiet run's reads and writes alone:
the same 128 KiB reads of IN, writes of a full 512 KiB buffer into a new
file of the converted length), "cat IN > OUT", "dd if=IN of=OUT bs=128K",
the floor "dd if=CONVERTED of=OUT bs=128K" (a copy of lorvex's own output
file, made once before the rounds) and the stdio port "stdio_port IN
OUT". Each run
goes through the spawn_usage helper, which forks, execs and reaps it with
wait4 and reports its wall time, CPU time and peak RSS. Outputs go to
OUT-DIR and are removed before and after each run, so that no run pays
for truncating an old one.

The cases' speeds per input byte are then compared in rounds of their
own: each round runs "lorvex -q" on the first realistic case and on the
other case, one after the other, so that both see the same state of the
machine, which drifts over the minutes the whole table takes.

After the table it checks the targets of the converter on the cases
that have them (see TARGETS) and prints each as met or missed.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

PROGRAMS = ("lorvex -q", "lorvex trace", "io alone", "cat", "dd copy", "floor", "stdio port")

# The converter's targets, as ratios of one run: lorvex -q within 2 times
# its own reads and writes done alone (io_alone) on every case, the goal
# 1.5; the other cases no slower per input byte; at least 25 times the
# stdio port; the trace within 1.3 times the quiet run; peak RSS at most 4
# MiB.
IO_RATIO_MAX = 2.0
IO_RATIO_GOAL = 1.5
PORT_RATIO_MIN = 25.0
TRACE_RATIO_MAX = 1.3
RSS_MAX_KIB = 4096


def command_lines(lorvex, io_alone, port, cat, dd, src, dst, converted):
    """argv and stdout target of each program."""
    return {
        "lorvex -q": ([lorvex, "-q", src, dst], os.devnull),
        "lorvex trace": ([lorvex, src, dst], os.devnull),
        # What a quiet run does but for the conversion: its reads and its
        # writes, of the same sizes, into a new file of the same length.
        "io alone": ([io_alone, src, dst, str(os.path.getsize(converted))], os.devnull),
        "cat": ([cat, src], dst),
        # cat may copy inside the kernel (copy_file_range); dd moves every
        # byte through user space with read and write, as a converter must.
        "dd copy": ([dd, "if=" + src, "of=" + dst, "bs=128K", "status=none"], os.devnull),
        # The floor: copying lorvex's own output file, the least any
        # converter that writes it must do.
        "floor": ([dd, "if=" + converted, "of=" + dst, "bs=128K", "status=none"], os.devnull),
        "stdio port": ([port, src, dst], os.devnull),
    }


def timed_run(spawn, argv, stdout_path):
    """Wall seconds, CPU seconds, peak RSS in KiB and exit status of one run.

    The run goes through spawn_usage: a child forked from this Python
    process would report Python's own size as its peak RSS.
    """
    done = subprocess.run([spawn, stdout_path] + argv, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, check=True, text=True)
    wall, cpu, rss, code = done.stdout.split()
    return float(wall), float(cpu), int(rss), int(code)


def remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def page_cache(path):
    with open(path, "rb") as f:
        while f.read(8 << 20):
            pass


def measure_case(name, src, args, cat):
    size = os.path.getsize(src)
    dst = os.path.join(args.out_dir, "out-%s.txt" % name)
    converted = os.path.join(args.out_dir, "out-%s-floor.txt" % name)
    runs = {p: [] for p in PROGRAMS}
    out_size = {}
    failed = {}
    page_cache(src)
    # The floor's source: this run's output, written once and kept in the
    # page cache for the rounds.
    remove(converted)
    subprocess.run([args.lorvex, "-q", src, converted], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    page_cache(converted)
    commands = command_lines(args.lorvex, args.io_alone, args.port, cat, shutil.which("dd"), src, dst, converted)
    for r in range(args.rounds):
        order = PROGRAMS[r % len(PROGRAMS):] + PROGRAMS[:r % len(PROGRAMS)]
        for prog in order:
            remove(dst)
            os.sync()  # the last output's pages are gone; start every run clean
            argv, stdout_path = commands[prog]
            wall, cpu, rss, rc = timed_run(args.spawn, argv, stdout_path)
            if rc != 0:
                failed[prog] = rc
            out_size.setdefault(prog, os.path.getsize(dst) if os.path.exists(dst) else 0)
            runs[prog].append((wall, cpu, rss))
        print("  %s: round %d of %d done" % (name, r + 1, args.rounds), file=sys.stderr, flush=True)
    remove(dst)
    remove(converted)

    result = {"case": name, "input": src, "bytes": size, "rounds": args.rounds, "programs": {}}
    for prog in PROGRAMS:
        walls = [w for w, _, _ in runs[prog]]
        med = statistics.median(walls)
        result["programs"][prog] = {
            "median_s": med,
            "min_s": min(walls),
            "max_s": max(walls),
            "cpu_s": statistics.median(c for _, c, _ in runs[prog]),
            "mb_per_s": size / med / 1e6 if med > 0 else float("inf"),
            "max_rss_kib": max(k for _, _, k in runs[prog]),
            "out_ratio": out_size.get(prog, 0) / size if size else 0.0,
            "exit": failed.get(prog, 0),
        }
    p = result["programs"]
    # Each ratio is the median of the ratios of the two programs' times in
    # the same round: a machine that slows down for a while slows both.
    def ratio(a, b):
        return statistics.median(x[0] / y[0] for x, y in zip(runs[a], runs[b]))

    result["ratios"] = {
        "lorvex-q/io": ratio("lorvex -q", "io alone"),
        "lorvex-q/cat": ratio("lorvex -q", "cat"),
        "lorvex-q/dd": ratio("lorvex -q", "dd copy"),
        "lorvex-q/floor": ratio("lorvex -q", "floor"),
        "trace/quiet": ratio("lorvex trace", "lorvex -q"),
        "baseline/lorvex-q": ratio("stdio port", "lorvex -q"),
    }
    return result


def paired_speed(reference, other, args):
    """Median over rounds of other's speed per input byte over reference's,
    "lorvex -q" on both in each round, which of them first turning."""
    dst = os.path.join(args.out_dir, "out-paired.txt")
    ratios = []
    for r in range(2 * args.rounds + 1):
        pair = (reference, other) if r % 2 == 0 else (other, reference)
        walls = {}
        for res in pair:
            remove(dst)
            os.sync()
            wall, _, _, rc = timed_run(args.spawn, [args.lorvex, "-q", res["input"], dst], os.devnull)
            if rc != 0:
                raise SystemExit("lorvex -q %s failed with %d" % (res["input"], rc))
            walls[res["case"]] = wall
        ratios.append((other["bytes"] / walls[other["case"]])
                      / (reference["bytes"] / walls[reference["case"]]))
    remove(dst)
    return statistics.median(ratios)


def table(headers, rows, align):
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(headers)]

    def line(cells):
        return "  ".join(c.ljust(w) if a == "<" else c.rjust(w)
                         for c, w, a in zip(cells, widths, align)).rstrip()

    out = [line(headers), line(["-" * w for w in widths])]
    out += [line(r) for r in rows]
    return "\n".join(out)


def report(results, rounds):
    rows = []
    for res in results:
        for prog in PROGRAMS:
            p = res["programs"][prog]
            rows.append([
                res["case"] if prog == PROGRAMS[0] else "",
                "%.0f" % (res["bytes"] / (1 << 20)) if prog == PROGRAMS[0] else "",
                prog,
                "%.3f" % p["median_s"],
                "%.3f" % p["min_s"],
                "%.3f" % p["max_s"],
                "%.1f" % p["mb_per_s"],
                "%.3f" % p["cpu_s"],
                "%d" % p["max_rss_kib"],
                "%.2f" % p["out_ratio"],
                "ok" if p["exit"] == 0 else "exit %d" % p["exit"],
            ])
    print("Wall time over %d rounds (median, min, max); MB/s = input bytes / median, 10^6 bytes;"
          " cpu = user+sys (median); RSS = peak of the child" % rounds)
    print()
    print(table(["case", "MiB", "program", "median s", "min s", "max s", "MB/s", "cpu s",
                 "max RSS KiB", "out/in", "status"],
                rows, "<><>>>>>>><"))
    print()
    rows = []
    for res in results:
        q = res["programs"]["lorvex -q"]
        r = res["ratios"]
        per_byte = res.get("per_byte_vs_reference")
        rows.append([res["case"], "%.2f" % r["lorvex-q/io"], "%.2f" % r["lorvex-q/floor"], "%.2f" % r["lorvex-q/cat"],
                     "%.2f" % r["lorvex-q/dd"], "%.2f" % r["trace/quiet"],
                     "%.2f" % r["baseline/lorvex-q"], "%.1f" % q["mb_per_s"],
                     "%.2f" % per_byte if per_byte is not None else "-",
                     "%d" % q["max_rss_kib"]])
    print("Ratios: medians of the ratios of two programs' times in one round; per byte:"
          " lorvex -q's speed per input byte over the first realistic case's, in paired rounds.")
    print()
    print(table(["case", "lorvex-q/io", "lorvex-q/floor", "lorvex-q/cat", "lorvex-q/dd", "trace/quiet",
                 "baseline/lorvex-q", "lorvex-q MB/s", "per byte", "lorvex-q RSS KiB"], rows,
                "<>>>>>>>>>"))
    print()
    print_targets(results)


def print_targets(results):
    """Each target of the converter, met or missed, with its figure."""
    lines = []

    def check(ok, text):
        lines.append("   %-6s %s" % ("met" if ok else "MISSED", text))

    # The first realistic case (the large one) is the reference.
    realistic = [res for res in results if res["case"].startswith("realistic")]
    reference = realistic[0] if realistic else None
    for res in results:
        ratio = res["ratios"]["lorvex-q/io"]
        check(ratio <= IO_RATIO_MAX, "%s: lorvex -q / io alone %.2f (at most %.1f, the goal %.1f)"
              % (res["case"], ratio, IO_RATIO_MAX, IO_RATIO_GOAL))
    if reference is not None:
        for res in results:
            if "per_byte_vs_reference" not in res:
                continue
            ratio = res["per_byte_vs_reference"]
            check(ratio >= 1.0, "%s: %.2f times %s's speed per input byte (at least 1; paired rounds)"
                  % (res["case"], ratio, reference["case"]))
    for res in results:
        ratio = res["ratios"]["baseline/lorvex-q"]
        check(ratio >= PORT_RATIO_MIN, "%s: stdio port / lorvex -q %.1f (at least %.0f)"
              % (res["case"], ratio, PORT_RATIO_MIN))
    for res in results:
        ratio = res["ratios"]["trace/quiet"]
        check(ratio <= TRACE_RATIO_MAX, "%s: trace / quiet %.2f (at most %.1f)"
              % (res["case"], ratio, TRACE_RATIO_MAX))
    for res in results:
        rss = max(res["programs"][p]["max_rss_kib"] for p in ("lorvex -q", "lorvex trace"))
        check(rss <= RSS_MAX_KIB, "%s: peak RSS %d KiB (at most %d)" % (res["case"], rss, RSS_MAX_KIB))
    print("Targets (medians of the per-round ratios of this run):")
    print("\n".join(lines))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--lorvex", required=True)
    ap.add_argument("--io-alone", required=True, help="the io_alone program")
    ap.add_argument("--port", required=True)
    ap.add_argument("--spawn", required=True, help="the spawn_usage helper")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("cases", nargs="+", metavar="NAME=INPUT")
    args = ap.parse_args()
    if args.rounds < 1:
        ap.error("--rounds must be at least 1")
    cat = shutil.which("cat")
    if cat is None or shutil.which("dd") is None:
        ap.error("cat or dd not found")
    args.lorvex = os.path.abspath(args.lorvex)
    args.port = os.path.abspath(args.port)
    args.io_alone = os.path.abspath(args.io_alone)
    args.spawn = os.path.abspath(args.spawn)

    results = []
    for case in args.cases:
        name, _, src = case.partition("=")
        results.append(measure_case(name, src, args, cat))
    realistic = [res for res in results if res["case"].startswith("realistic")]
    for res in results:
        if realistic and not res["case"].startswith("realistic"):
            page_cache(realistic[0]["input"])
            page_cache(res["input"])
            res["per_byte_vs_reference"] = paired_speed(realistic[0], res, args)
            print("  %s: paired with %s, done" % (res["case"], realistic[0]["case"]),
                  file=sys.stderr, flush=True)
    print()
    report(results, args.rounds)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 1 if any(p["exit"] for r in results for p in r["programs"].values()) else 0


if __name__ == "__main__":
    sys.exit(main())
