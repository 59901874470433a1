#!/usr/bin/env bash
# ./run.sh [program] [options...]
# Sets up the machine if needed, builds, and runs a deliverable under Wine in
# the current folder. With no arguments: spectrine's unattended text and XML
# report export. RUN_NO_BUILD=1 runs what is built, without set-up and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build() { if [ "${RUN_NO_BUILD:-0}" != 1 ]; then "$ROOT/scripts/build.sh" "$1" >/dev/null; fi; }
if [ "${RUN_NO_BUILD:-0}" != 1 ]; then "$ROOT/scripts/setup.sh"; fi
build win32
BIN="$ROOT/build/bin"
if [ "$("$ROOT/scripts/arch.sh")" = win64 ]; then
  # This machine cannot execute 32-bit x86 code: run the x86-64 build.
  echo "run.sh: no 32-bit x86 support here; running the x86-64 build" >&2
  build win64
  BIN="$ROOT/build/win64/bin"
fi
if [ $# -eq 0 ]; then
  set -- spectrine /exp_txt_report /exp_xml_report
  DEFAULT_EXPORT=1
fi
program="${1%.exe}"; shift
if [ ! -f "$BIN/$program.exe" ]; then
  echo "run.sh: no program $program in $BIN (spectrine, orvanta)" >&2
  exit 2
fi

# A file name given as /exp_full_filename=VALUE (the shell has taken any
# quotes away) goes on in quotes, so that a name with blanks stays whole.
args=()
for a in "$@"; do
  case "$a" in
    /exp_full_filename=\"*|/exp_full_filename=\\\"*) args+=("$a") ;;
    /exp_full_filename=*) args+=("/exp_full_filename=\"${a#/exp_full_filename=}\"") ;;
    *) args+=("$a") ;;
  esac
done
set -- "${args[@]}"

# Use the desktop's display when there is one, else the slot's own Xvfb.
if [ -n "${DISPLAY:-}" ]; then export WINE_RUN_USE_DISPLAY=1; fi
export WINE_RUN_CWD="$PWD"
stamp="$(mktemp)"
set +e
"$ROOT/scripts/wine-run.sh" "$BIN/$program.exe" "$@"
rc=$?
set -e
if [ "${DEFAULT_EXPORT:-0}" = 1 ]; then
  # The default names carry the local date and time: list what this run wrote.
  found=0
  for f in "$PWD"/_report*.txt "$PWD"/_report*.xml; do
    if [ -f "$f" ] && [ "$f" -nt "$stamp" ]; then echo "report: $f"; found=1; fi
  done
  if [ $found = 0 ]; then echo "run.sh: no report was written" >&2; fi
fi
rm -f "$stamp"
exit $rc
