#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: CTest's emulator and the
# runner behind ./run.sh.
#
#   wine-run.sh program.exe [args...]
#
# Each run takes one of a few "slots" (a lock file), so that parallel tests
# never share a Wine prefix or an X display. A slot owns its Wine prefix and
# its own Xvfb, both created on first use and kept for later runs. Whatever a
# program leaves running in its prefix is ended after it (and before the next
# run in the slot, in case a run was killed).
#
# Environment:
#   WINE_STATE_DIR        where slots live (default: <build dir>/wine)
#   WINE_SLOTS            number of slots (default 4)
#   WINE_RUN_USE_DISPLAY  1: use $DISPLAY as it is instead of the slot's Xvfb
#   WINE_RUN_CWD          directory to run the program in
set -u

if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh program.exe [args...]" >&2
  exit 2
fi
EXE="$1"; shift

find_build_dir() {
  local d
  d="$(cd "$(dirname "$EXE")" 2>/dev/null && pwd)" || d="$PWD"
  while [ "$d" != "/" ]; do
    if [ -f "$d/CMakeCache.txt" ]; then echo "$d"; return; fi
    d="$(dirname "$d")"
  done
  echo "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build"
}

STATE="${WINE_STATE_DIR:-$(find_build_dir)/wine}"
SLOTS="${WINE_SLOTS:-4}"
mkdir -p "$STATE"

# --- take a free slot ---------------------------------------------------------
SLOT=""
for ((i = 0; i < SLOTS; i++)); do
  exec 9>"$STATE/slot-$i.lock"
  if flock -n 9; then SLOT=$i; break; fi
  exec 9>&-
done
if [ -z "$SLOT" ]; then
  SLOT=$(( $$ % SLOTS ))
  exec 9>"$STATE/slot-$SLOT.lock"
  flock 9
fi
SLOT_DIR="$STATE/slot-$SLOT"
mkdir -p "$SLOT_DIR"

# 32-bit programs run through Wine's 32-bit loader, 64-bit ones through wine64
# (see scripts/arch.sh); the prefix is 64-bit either way, as the Windows of
# the programs' users is.
pe_machine() {
  local off
  off=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$off" ] && od -An -tx2 -j$((off + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}
WINE=wine
if [ "$(pe_machine "$EXE")" = 8664 ]; then
  WINE=/usr/lib/wine/wine64
  export WINELOADER=$WINE
fi
# Only wine64 makes a 64-bit prefix; wine32 alone would make a 32-bit one.
BOOT_WINE=/usr/lib/wine/wine64

export WINEPREFIX="$SLOT_DIR/prefix"
export WINEARCH=win64
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEDEBUG="${WINEDEBUG:--all}"

# --- the slot's X display -----------------------------------------------------
start_xvfb() {
  local pidfile="$SLOT_DIR/xvfb.pid" dispfile="$SLOT_DIR/xvfb.display"
  if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null && [ -s "$dispfile" ]; then
    export DISPLAY=":$(cat "$dispfile")"
    return
  fi
  rm -f "$dispfile"
  # -displayfd lets Xvfb pick a free display number and tell us which. The
  # slot lock (fd 9) must not live on in the display server.
  setsid Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp -ac \
    8>"$dispfile" 9>&- >/dev/null 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 100); do
    [ -s "$dispfile" ] && break
    sleep 0.05
  done
  if [ ! -s "$dispfile" ]; then
    echo "wine-run: Xvfb did not start (package xvfb)" >&2
    exit 125
  fi
  export DISPLAY=":$(tr -d '\n' <"$dispfile")"
}
if [ "${WINE_RUN_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  :
else
  start_xvfb
fi

# --- the slot's Wine prefix ---------------------------------------------------
# Wine cannot start: says why and ends with 125, the code of the runner's own
# failures (the program never ran).
wine_cannot_start() {
  echo "wine-run: Wine cannot start: $*" >&2
  exit 125
}

# "win64" or "win32" as recorded by wineboot, empty for no prefix.
prefix_arch() {
  sed -n 's/^#arch=//p' "$WINEPREFIX/system.reg" 2>/dev/null | head -n1
}

# A prefix of the other architecture (one left by an older set-up, or made
# without wine64) is refused by Wine under WINEARCH=win64: make it anew.
if [ -f "$WINEPREFIX/system.reg" ] && [ "$(prefix_arch)" != win64 ]; then
  echo "wine-run: $WINEPREFIX is not a 64-bit prefix; making it anew" >&2
  wineserver -k 9>&- >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  if [ ! -x "$BOOT_WINE" ]; then
    wine_cannot_start "$BOOT_WINE is missing (package wine64; run scripts/setup.sh)"
  fi
  boot_log="$SLOT_DIR/wineboot.log"
  WINELOADER=$BOOT_WINE $BOOT_WINE wineboot -i >"$boot_log" 2>&1 9>&-
  wineserver -w 9>&-
  if [ "$(prefix_arch)" != win64 ]; then
    rm -rf "$WINEPREFIX"
    wine_cannot_start "wineboot made no 64-bit prefix in $WINEPREFIX; its output:
$(tail -n 20 "$boot_log")"
  fi
fi
if [ "$WINE" = wine ] && [ ! -x /usr/lib/wine/wine ]; then
  wine_cannot_start "$EXE is a 32-bit program and Wine's 32-bit loader is missing (package wine32:i386)"
fi

# Ends every program of this prefix except Wine's own services.
end_leftovers() {
  local f pid cmd
  for f in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${f#/proc/}"; pid="${pid%/environ}"
    case "$pid" in "$$"|"$PPID") continue ;; esac
    cmd="$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")" || continue
    # Only Windows programs (their command line starts with a drive), and
    # not Wine's own services.
    case "$cmd" in
      [A-Za-z]:\\*) ;;
      *) continue ;;
    esac
    case "$cmd" in
      [Cc]:\\windows\\*) continue ;;
    esac
    kill -9 "$pid" 2>/dev/null
  done
}

end_leftovers
if [ -n "${WINE_RUN_CWD:-}" ]; then cd "$WINE_RUN_CWD" || exit 125; fi
# Programs and the Wine server they start must not hold the slot lock.
"$WINE" "$EXE" "$@" 9>&-
rc=$?
end_leftovers
# Wine's services, started by the program, hold its output open until the
# slot's Wine server has shut down; CTest waits for that. Wait for the server
# here, and end it if its shutdown stalls, so that a run always ends and the
# next one in the slot starts a fresh server instead of meeting a dying one.
if ! timeout 20 wineserver -w 9>&- >/dev/null 2>&1; then
  echo "wine-run: the Wine server did not shut down; ending it" >&2
  wineserver -k 9>&- >/dev/null 2>&1
fi
exit $rc
