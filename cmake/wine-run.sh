#!/bin/sh
# Runs a Windows program under Wine, in a Wine prefix of its own that is
# made on first use, without Wine's debugging chatter.
#
#   wine-run.sh PROGRAM.exe ARGS...
#   wine-run.sh --start-server
#   wine-run.sh --stop-server
#
# The second form, for a series of runs, starts a Wine server that stays
# up for a minute after its last program, and Wine's background services
# with no terminal or pipe of the caller's: every run then starts at once,
# and no service keeps the caller's pipes open. The third ends them.
: "${WINEPREFIX:=${HOME:-/tmp}/.wine-lorvex}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
if [ "${1:-}" = --start-server ]; then
  wineserver -p60 </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  exit 0
fi
if [ "${1:-}" = --stop-server ]; then
  wineserver -k >/dev/null 2>&1 || true
  exit 0
fi
exec wine "$@"
