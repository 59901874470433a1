#!/usr/bin/env bash
# The native check of the readers of outside files (a host test, no Wine):
#   run.sh NATIVE_BUILD_DIR REPO_ROOT
# For each reader (all side by side):
# 1. fixtures: generated (gen_fixtures.py) and the media the repository
#    ships, through the sanitizer build, then through the plain build, which
#    holds each to 2 s of the reader's CPU time (reader_bound.h);
# 2. a fuzz run of a fixed count of inputs from a fixed seed, seeded by the
#    fixtures in name order: one process, no time limit, so it runs the same
#    inputs on every machine, however fast or loaded; then every input it
#    kept through the plain build.
# Any sanitizer report, refusal without a reason or input over its CPU limit
# fails the check, on every machine alike. An input a fuzz run kept for a
# fault is copied to NATIVE_BUILD_DIR/kept/ and named with the command that
# runs it again: it becomes a fixture. Longer, parallel fuzz runs by hand:
# fuzz.sh.
set -u
BIN="$1"
ROOT="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=common.sh
. "$HERE/common.sh"
WORK="$BIN/run"
KEPT="$BIN/kept"

# Inputs per reader: 5-15 s of CPU time each on an idle core, up to twice
# that on a loaded machine (under the sanitizers some 800 images a second,
# 6,000 fonts, 80,000 model files, 30,000 scene files).
FUZZ_SEED=1
declare -A FUZZ_RUNS=([font]=50000 [image]=10000 [model]=500000 [scene]=200000)

rm -rf "$WORK"
mkdir -p "$WORK" "$KEPT"
prepare_fixtures "$WORK" "$ROOT" || exit 1

# check NAME COMMAND...: one step, its output shown only when it fails.
check() {
  local name="$1"
  shift
  if "$@" >"$WORK/step-$reader.log" 2>&1; then
    passed=$((passed + 1))
    return 0
  fi
  failed=$((failed + 1))
  echo "FAILED: $name"
  grep -E "ERROR|runtime error|reader:|SUMMARY|^    #[0-9] " "$WORK/step-$reader.log" | head -n 25
  return 1
}

# check_reader READER: every step of one reader; prints its report and
# leaves "passed failed" in WORK/READER.result.
check_reader() {
  local reader="$1"
  passed=0
  failed=0
  local fixtures=("$WORK/seeds/$reader"/* "$WORK/large/$reader"/*)
  # All in one process; on a failure, each alone to name every one that fails.
  if "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" "-artifact_prefix=$WORK/" "${fixtures[@]}" >"$WORK/step-$reader.log" 2>&1; then
    passed=$((passed + 1))
  else
    local f
    for f in "${fixtures[@]}"; do
      check "$reader fixture $(basename "$f") under sanitizers" \
        "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" "-artifact_prefix=$WORK/" "$f"
    done
  fi
  check "$reader fixtures within the CPU limit" "$BIN/timed_$reader" "$WORK/seeds/$reader" "$WORK/large/$reader" &&
    echo "$reader fixtures: $(tail -n 1 "$WORK/step-$reader.log")"

  local corpus="$WORK/corpus/$reader" runs="${FUZZ_RUNS[$reader]}"
  mkdir -p "$corpus"
  # -use_cmp=0: the operands of compares include addresses, which differ
  # from run to run (address-space randomisation), and mutations made from
  # them would too. -reload=0: no rereading of the corpus on a timer.
  if ! check "$reader fuzz run ($runs inputs from seed $FUZZ_SEED)" \
    "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" -seed="$FUZZ_SEED" -runs="$runs" -use_cmp=0 -reload=0 \
    -max_len="${MAX_LEN[$reader]}" -seed_inputs="$(seed_list "$WORK" "$reader")" -print_final_stats=1 \
    "-artifact_prefix=$KEPT/$reader-" "$corpus"; then
    keep_artifacts "$reader" "$WORK/step-$reader.log" "$KEPT" "$BIN" ||
      echo "  (libFuzzer wrote no input: see $WORK/step-$reader.log)"
  fi
  # The same on every machine: compare these between runs.
  local executed digest
  executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/step-$reader.log")"
  digest="$(cd "$corpus" && ls | sha1sum | cut -c1-12)"
  echo "$reader fuzz run: ${executed:-?} of $runs inputs from seed $FUZZ_SEED, $(ls "$corpus" | wc -l) kept (corpus $digest)"
  if ! check "$reader fuzz inputs within the CPU limit" "$BIN/timed_$reader" "$corpus"; then
    local stopped
    stopped="$(sed -n 's/^reader: stopped on //p' "$WORK/step-$reader.log")"
    [ -n "$stopped" ] && keep_input "$reader" "$stopped" "$KEPT" "$BIN" "$reader-timed-$(basename "$stopped")"
  fi
  echo "$passed $failed" >"$WORK/$reader.result"
}

for reader in "${READERS[@]}"; do
  check_reader "$reader" >"$WORK/$reader.report" 2>&1 &
done
wait

passed=0
failed=0
for reader in "${READERS[@]}"; do
  cat "$WORK/$reader.report"
  read -r p f <"$WORK/$reader.result" || { p=0; f=1; echo "FAILED: $reader: no result"; }
  passed=$((passed + p))
  failed=$((failed + f))
done
echo "native readers: $passed passed, $failed failed"
[ "$failed" = 0 ]
