#!/usr/bin/env bash
# ./run.sh [program] [options...]
# Sets up the machine if needed, builds, and runs a deliverable under Wine in
# the current folder. With no arguments: spectrine's unattended text and XML
# report export.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" win32 >/dev/null
BIN="$ROOT/build/bin"
if [ "$("$ROOT/scripts/arch.sh")" = win64 ]; then
  # This machine cannot execute 32-bit x86 code: run the x86-64 build.
  echo "run.sh: no 32-bit x86 support here; running the x86-64 build" >&2
  "$ROOT/scripts/build.sh" win64 >/dev/null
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
