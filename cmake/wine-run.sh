#!/bin/sh
# Runs a Windows program under Wine, in a Wine prefix of its own that is
# made on first use, without Wine's debugging chatter.
#
#   wine-run.sh PROGRAM.exe ARGS...
#   wine-run.sh --start-server
#   wine-run.sh --stop-server
#   wine-run.sh --check
#
# The second form, for a series of runs, starts a Wine server that stays
# up for a minute after its last program, and Wine's background services
# with no terminal or pipe of the caller's: every run then starts at once,
# and no service keeps the caller's pipes open. The third ends them. The
# fourth tells whether Wine starts a program at all, in one line when not.
#
# The programs are 64-bit, and so is the loader taken here: Debian's
# `wine` script prefers the 32-bit loader whenever one is installed, and
# with a foreign architecture enabled (armhf) that loader may be built for
# another processor, which then fails every run with "Exec format error".
: "${WINEPREFIX:=${HOME:-/tmp}/.wine-lorvex}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG

missing() {
  echo "wine-run.sh: $1; install the package wine64 (apt-get install --no-install-recommends wine wine64)" >&2
  exit 1
}

# The first 64-bit loader that runs on this processor.
loader=
for candidate in "${LORVEX_WINE64:-}" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 \
  "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
  [ -n "$candidate" ] && [ -x "$candidate" ] || continue
  if "$candidate" --version >/dev/null 2>&1; then
    loader=$candidate
    break
  fi
done
[ -n "$loader" ] || missing "no Wine that runs on this machine was found"
# Wine starts its own services (and any program a program starts) with
# the loader named here.
WINELOADER=$loader
export WINELOADER

# Its server, 64-bit where Debian installs both.
server=wineserver
[ -x /usr/lib/wine/wineserver64 ] && server=/usr/lib/wine/wineserver64

case "${1:-}" in
  --start-server)
    "$server" -p60 </dev/null >/dev/null 2>&1
    "$0" --check
    exit
    ;;
  --stop-server)
    "$server" -k >/dev/null 2>&1 || true
    exit 0
    ;;
  --check)
    # cmd.exe comes with every prefix: its status must come back.
    status=0
    "$loader" cmd /c exit 7 </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" = 7 ] || missing "Wine ($loader) did not start a program (status $status)"
    exit 0
    ;;
esac
exec "$loader" "$@"
