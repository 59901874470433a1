#!/usr/bin/env bash
# ./test.sh [ctest options...]
# Sets up the machine if needed, builds, and runs every test with CTest. A
# failing build stops at once; the test steps all run whatever the earlier
# ones gave, each with the options given here, then a summary names the steps
# and tests that failed, ending as CTest ends (its percentage line, the failed
# tests), and the exit code is non-zero if any step failed. Without options
# that choose tests, a step that finds none fails; with them, the run fails
# when no step finds any.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ARCH="$("$ROOT/scripts/arch.sh")"

# Options that choose tests. Label options are refused where the steps pick
# their own labels: this CTest keeps only the last -L and the last -LE, so a
# label given here would replace a step's own and run checks twice.
filtered=0
for arg in "$@"; do
  case "$arg" in
    -L | -LE | --label-regex | --label-exclude)
      if [ "$ARCH" = win64 ]; then
        echo "test.sh: $arg cannot be combined with the labels that pick each step's tests;" >&2
        echo "test.sh: choose tests with -R or -E, or run ctest on one tree (see tests/README.md)" >&2
        exit 2
      fi
      filtered=1 ;;
    -R | -E | -I | --tests-regex | --exclude-regex | --tests-information | --rerun-failed)
      filtered=1 ;;
  esac
done
no_tests=--no-tests=error
if [ "$filtered" = 1 ]; then no_tests=--no-tests=ignore; fi

"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" win32

TEST_BUILD="$ROOT/build"
if [ "$ARCH" = win64 ]; then
  echo "test.sh: this machine cannot execute 32-bit x86 code; the tests run the"
  echo "test.sh: x86-64 build of the same sources under wine64 (build/win64)."
  "$ROOT/scripts/build.sh" win64
  TEST_BUILD="$ROOT/build/win64"
fi

LOGS="$(mktemp -d)"
trap 'rm -rf "$LOGS"' EXIT
steps=()
step_rcs=()

# step NAME COMMAND...: one CTest run, its output shown as it comes and kept
# for the summary.
step() {
  local name="$1"
  shift
  local log="$LOGS/${#steps[@]}.log"
  echo "test.sh: $name"
  set +e
  "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  steps+=("$name")
  step_rcs+=("$rc")
}

jobs=$(nproc)
if [ "$jobs" -gt 4 ]; then jobs=4; fi
if [ "$ARCH" = win64 ]; then
  # Checks of the 32-bit deliverables themselves that need no Wine. The x86-64
  # tree registers the same checks of its own build: the Wine suite leaves
  # them out, so each check runs once.
  step "host checks of build/" ctest --test-dir "$ROOT/build" --output-on-failure "$no_tests" -L host "$@"
  step "Wine suite of build/win64" \
    ctest --test-dir "$TEST_BUILD" --output-on-failure "$no_tests" -LE host -j "$jobs" "$@"
  # The 32-bit deliverables themselves, under qemu-user (tests/deliverables32);
  # where i386 code runs natively the one run below has them. One emulated
  # program a core: they are CPU-bound, and a demo starved of its core draws
  # too few frames to measure.
  jobs32=$(nproc)
  if [ "$jobs32" -gt 6 ]; then jobs32=6; fi
  step "32-bit deliverables of build/ under the i386 emulator" \
    ctest --test-dir "$ROOT/build" --output-on-failure "$no_tests" -L deliverables32 -j "$jobs32" "$@"
else
  step "all tests of build/" ctest --test-dir "$TEST_BUILD" --output-on-failure "$no_tests" -j "$jobs" "$@"
fi
"$ROOT/scripts/wine-stop.sh" "$TEST_BUILD" || echo "test.sh: wine-stop.sh failed"

# The summary: each step, then CTest's closing lines over all of them.
echo
echo "test.sh: summary"
total=0
failed=0
seconds=0
failures=()
for i in "${!steps[@]}"; do
  log="$LOGS/$i.log"
  rc="${step_rcs[$i]}"
  counts="$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1)"
  step_failed="${counts% *}"
  step_total="${counts#* }"
  [ -n "$counts" ] || { step_failed=0; step_total=0; }
  time="$(sed -nE 's/^Total Test time \(real\) = *([0-9.]+) sec.*/\1/p' "$log" | tail -n 1)"
  seconds="$(awk -v a="$seconds" -v b="${time:-0}" 'BEGIN { printf "%.2f", a + b }')"
  # The lines CTest lists under "The following tests FAILED:".
  mapfile -t listed < <(awk '/^The following tests FAILED:/ { on = 1; next }
                             on && /^[[:space:]]+[0-9]+ - / { print; next }
                             on { on = 0 }' "$log")
  why=""
  if [ "$rc" != 0 ] && [ "$step_failed" = 0 ]; then
    # The step failed without naming a test: it found none, or CTest itself
    # could not run.
    why="exit $rc, no test named"
    if grep -q '^No tests were found!!!' "$log"; then why="found no test"; fi
    step_failed=1
    step_total=$((step_total + 1))
    listed=("	  - ${steps[$i]} ($why)")
  fi
  total=$((total + step_total))
  failed=$((failed + step_failed))
  failures+=("${listed[@]}")
  if [ "$rc" = 0 ]; then
    echo "test.sh: passed: ${steps[$i]} ($step_total tests)"
  elif [ -n "$why" ]; then
    echo "test.sh: FAILED: ${steps[$i]} ($why)"
  else
    echo "test.sh: FAILED: ${steps[$i]} ($step_failed of $step_total tests failed)"
  fi
done
if [ "$total" = 0 ]; then
  # The options chose no test in any step: nothing was checked.
  echo "test.sh: FAILED: no step found a test"
  total=1
  failed=1
  failures+=("	  - no step found a test")
fi
percent=$(( (100 * (total - failed) + total / 2) / total ))
if [ "$failed" -gt 0 ] && [ "$percent" -gt 99 ]; then percent=99; fi
echo
echo "$percent% tests passed, $failed tests failed out of $total"
echo
echo "Total Test time (real) = $seconds sec"
if [ "$failed" -gt 0 ]; then
  echo
  echo "The following tests FAILED:"
  printf '%s\n' "${failures[@]}"
  echo "Errors while running CTest"
  exit 1
fi
exit 0
