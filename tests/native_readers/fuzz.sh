#!/usr/bin/env bash
# A longer fuzz run of the readers, by hand, for whoever works on one; not
# part of the check (which runs a fixed count of inputs, run.sh).
#   tests/native_readers/fuzz.sh [-t SECONDS] [-j JOBS] [READER...]
# Each reader (font, image, model, scene; all by default) in turn for SECONDS
# (default 300) in JOBS processes (default 3), seeded by the fixtures and by
# what earlier runs kept (build/native_readers/long/<reader>/, kept across
# runs). It goes on past a fault; every input that made a reader fail is
# listed at the end, with the command that runs it again. The readers are
# those of the last build of the 32-bit tree:
#   cmake --build build --target native_readers
# (another build folder: NATIVE_READERS_BIN=.../native_readers).
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
# shellcheck source=common.sh
. "$HERE/common.sh"
BIN="${NATIVE_READERS_BIN:-$ROOT/build/native_readers}"
SECONDS_EACH=300
JOBS=3
while getopts "t:j:h" opt; do
  case "$opt" in
    t) SECONDS_EACH="$OPTARG" ;;
    j) JOBS="$OPTARG" ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] && READERS=("$@")
for reader in "${READERS[@]}"; do
  [ -x "$BIN/fuzz_$reader" ] || { echo "fuzz.sh: no $BIN/fuzz_$reader (build the target native_readers)"; exit 2; }
done

LONG="$BIN/long"
KEPT="$BIN/kept"
rm -rf "$LONG/fixtures"
mkdir -p "$LONG/fixtures" "$KEPT"
prepare_fixtures "$LONG/fixtures" "$ROOT" || exit 1

status=0
for reader in "${READERS[@]}"; do
  corpus="$LONG/$reader"
  mkdir -p "$corpus"
  log="$LONG/$reader.log"
  echo "fuzz.sh: $reader for $SECONDS_EACH s in $JOBS processes (log: $log)"
  before=("$KEPT/$reader-"*)
  # Fork mode goes on after a crash, a timeout or running out of memory.
  "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" -fork="$JOBS" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$SECONDS_EACH" -max_len="${MAX_LEN[$reader]}" -print_final_stats=1 \
    "-artifact_prefix=$KEPT/$reader-" "$corpus" "$LONG/fixtures/seeds/$reader" >"$log" 2>&1
  echo "  $(ls "$corpus" | wc -l) inputs in its corpus"
  for file in "$KEPT/$reader-"*; do
    [[ " ${before[*]} " == *" $file "* ]] && continue
    echo "FAILED: $reader: $(basename "$file")"
    keep_input "$reader" "$file" "$KEPT" "$BIN"
    status=1
  done
  # What the corpus holds, through the plain build and its CPU limit.
  if ! "$BIN/timed_$reader" "$corpus" >"$LONG/$reader-timed.log" 2>&1; then
    stopped="$(sed -n 's/^reader: stopped on //p' "$LONG/$reader-timed.log")"
    echo "FAILED: $reader corpus in the plain build: $(grep -m1 "reader:" "$LONG/$reader-timed.log")"
    [ -n "$stopped" ] && keep_input "$reader" "$stopped" "$KEPT" "$BIN" "$reader-timed-$(basename "$stopped")"
    status=1
  fi
done
exit $status
