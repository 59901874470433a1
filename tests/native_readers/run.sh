#!/usr/bin/env bash
# The native check of the readers of outside files (a host test, no Wine):
#   run.sh NATIVE_BUILD_DIR REPO_ROOT
# 1. fixtures: generated (gen_fixtures.py) and the media the repository
#    ships, each through the sanitizer build of its reader in a process of
#    its own, then all through the plain build, each timed against 2 s;
# 2. a short fuzz run of each reader (libFuzzer, fixed seed, bounded in runs
#    and seconds) seeded by its fixtures; every input it kept is timed by the
#    plain build too.
# Any sanitizer report, refusal without a reason, or input over the bound
# fails the check; the input is kept under NATIVE_BUILD_DIR/run/.
set -u
shopt -s nullglob
BIN="$1"
ROOT="$2"
WORK="$BIN/run"
FUZZ_SECONDS="${NATIVE_READERS_FUZZ_SECONDS:-6}"
FUZZ_RUNS="${NATIVE_READERS_FUZZ_RUNS:-200000}"

rm -rf "$WORK"
mkdir -p "$WORK"
python3 "$ROOT/tests/native_readers/gen_fixtures.py" "$WORK" || { echo "gen_fixtures.py failed"; exit 1; }
cp "$ROOT"/media/textures/*.jpg "$ROOT"/media/textures/*.hdr "$ROOT"/media/textures/space_skybox/*.jpg \
   "$ROOT"/resources/media/*.jpg "$ROOT"/resources/logos/*.bmp "$WORK/seeds/image/" 2>/dev/null
cp "$ROOT"/media/models/*.3DS "$WORK/seeds/model/"

passed=0
failed=0
# check NAME COMMAND...: one step, its output shown only when it fails.
check() {
  local name="$1"
  shift
  if "$@" >"$WORK/step.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    grep -E "ERROR|runtime error|reader:|SUMMARY|Test unit written|^    #[0-9] " "$WORK/step.log" | head -n 25
  fi
}

# Sanitizer runs: libFuzzer's timeout only catches a hang (these builds are
# several times slower than the plain one, which keeps the 2 s bound).
SAN_OPTIONS=(-timeout=10 -rss_limit_mb=2048 "-artifact_prefix=$WORK/")
declare -A MAX_LEN=([font]=16384 [image]=8192 [model]=16384)

for reader in font image model; do
  fixtures=("$WORK/seeds/$reader"/* "$WORK/large/$reader"/*)
  # All in one process; on a failure, each alone to name every one that fails.
  if ! "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" "${fixtures[@]}" >"$WORK/step.log" 2>&1; then
    for f in "${fixtures[@]}"; do
      check "$reader fixture $(basename "$f") under sanitizers" "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" "$f"
    done
  else
    passed=$((passed + 1))
  fi
  check "$reader fixtures within 2 s" "$BIN/timed_$reader" "$WORK/seeds/$reader" "$WORK/large/$reader"
  mkdir -p "$WORK/corpus/$reader"
  check "$reader fuzz run (${FUZZ_SECONDS} s)" "$BIN/fuzz_$reader" "${SAN_OPTIONS[@]}" -seed=1 \
    -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_SECONDS" -max_len="${MAX_LEN[$reader]}" \
    "$WORK/corpus/$reader" "$WORK/seeds/$reader"
  check "$reader fuzz inputs within 2 s" "$BIN/timed_$reader" "$WORK/corpus/$reader"
done

echo "native readers: $passed passed, $failed failed"
[ "$failed" = 0 ]
