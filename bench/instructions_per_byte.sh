#!/usr/bin/env bash
# The instructions that `lorvex -q` executes per input byte, counted under
# qemu-user: qemu runs the program one instruction per translation block
# (-singlestep) and logs every block it executes, unchained (-d
# exec,nochain): one log line per executed instruction. A count, not a
# time: the same on any machine, for any processor qemu emulates.
#
#   bench/instructions_per_byte.sh ARCH PROGRAM [LEADING_ARGS...]
#
# ARCH is qemu's name of the processor (x86_64, aarch64, arm, s390x, ...),
# PROGRAM a lorvex built for it. It runs
#
#   qemu-ARCH [-L SYSROOT] [-cpu QEMU_CPU] -singlestep -d exec,nochain -D LOG \
#       PROGRAM LEADING_ARGS... -q IN OUT
#
# where IN is the first 256 KiB, cut after a line end, of bench's realistic
# input (bench/gen_timing.py --seed 1 --values 8-64, bench/run.sh's
# realistic case), and prints the instructions per byte of IN. The count of
# the same run on an empty input is subtracted first, so that start-up, the
# header lines and the end of the run do not count: what remains is the
# work per byte.
#
#   QEMU_CPU        the processor qemu emulates (qemu-ARCH -cpu help). On
#                   x86_64 it decides the vector level lorvex picks: qemu64
#                   has SSE2, max everything qemu offers
#   QEMU_LD_PREFIX  the target's libraries (default /usr/TRIPLET, Debian's
#                   cross libraries, when ARCH is not this machine's)
#   QEMU_OPTS       more qemu options
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 ARCH PROGRAM [LEADING_ARGS...] (ARCH: x86_64, aarch64, arm, ...)" >&2
  exit 2
fi
arch=$1
program=$2
shift 2
qemu=qemu-$arch
command -v "$qemu" >/dev/null || {
  echo "instructions_per_byte: $qemu is missing (apt-get install qemu-user)" >&2
  exit 1
}
bench=$(cd "$(dirname "$0")" && pwd)

options=()
if [ "$arch" != "$(uname -m)" ]; then
  case $arch in
    arm) sysroot=/usr/arm-linux-gnueabihf ;;
    *) sysroot=/usr/$arch-linux-gnu ;;
  esac
  sysroot=${QEMU_LD_PREFIX:-$sysroot}
  # Its libraries only, as in cmake/toolchain-*-linux.cmake.
  options+=(-L "$sysroot" -E "LD_LIBRARY_PATH=$sysroot/lib")
fi
[ -n "${QEMU_CPU:-}" ] && options+=(-cpu "$QEMU_CPU")
# shellcheck disable=SC2206  # QEMU_OPTS may hold several options
[ -n "${QEMU_OPTS:-}" ] && options+=($QEMU_OPTS)
# qemu 8.1 renamed -singlestep.
if [[ $("$qemu" -h) == *-one-insn-per-tb* ]]; then one=-one-insn-per-tb; else one=-singlestep; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$bench/gen_timing.py" --mib 0.25 --seed 1 --values 8-64 "$work/whole.tim"
python3 - "$work/whole.tim" "$work/in.tim" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read(256 * 1024)
open(sys.argv[2], "wb").write(data[: data.rindex(b"\n") + 1])
EOF
: >"$work/empty.tim"

# Instructions of one run of INPUT, the leading arguments before -q INPUT
# OUT; the log goes through a pipe, never to disk.
count() {
  local input=$1
  shift
  mkfifo "$work/log"
  grep -c '^Trace' <"$work/log" >"$work/count" &
  local reader=$!
  local status=0
  "$qemu" "${options[@]}" "$one" -d exec,nochain -D "$work/log" \
    "$program" "$@" -q "$input" "$work/out.txt" >"$work/console" || status=$?
  wait "$reader" || true
  rm -f "$work/log"
  if [ "$status" -ne 0 ]; then
    cat "$work/console" >&2
    echo "instructions_per_byte: the run on $(basename "$input") ended with status $status" >&2
    exit 1
  fi
  cat "$work/count"
}

empty=$(count "$work/empty.tim" "$@")
full=$(count "$work/in.tim" "$@")
bytes=$(stat -c %s "$work/in.tim")
awk -v a="$arch" -v f="$full" -v e="$empty" -v b="$bytes" 'BEGIN {
  printf "%s: %.1f instructions per input byte (%d instructions on %d bytes, less %d on an empty input)\n",
         a, (f - e) / b, f, b, e }'
