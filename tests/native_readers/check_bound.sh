#!/usr/bin/env bash
# The readers' time bound itself (reader_bound.h), on a stand-in reader in
# the plain build's driver: time the reader spends off the CPU does not
# count, and a reader that hangs is stopped at the CPU limit with the file
# named, instead of running until the test's timeout.
#   check_bound.sh NATIVE_BUILD_DIR
set -u
BIN="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0

# input, expected exit code, what its output must hold
CASES=(
  "quick|0|1 files, each within 2 s of CPU time"
  "waits|0|1 files, each within 2 s of CPU time"
  "hangs|1|probe reader: over 2 s of CPU time for one file"
)
for row in "${CASES[@]}"; do
  IFS='|' read -r input code expected <<<"$row"
  printf '%s' "$input" >"$WORK/$input"
  out="$("$BIN/timed_probe" "$WORK/$input" 2>&1)"
  rc=$?
  if [ "$rc" != "$code" ] || ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL: $input: exit $rc, expected $code with \"$expected\"; output:"
    echo "$out"
    failures=$((failures + 1))
  elif [ "$code" != 0 ] && ! grep -qF "stopped on $WORK/$input" <<<"$out"; then
    echo "FAIL: $input: the file is not named; output:"
    echo "$out"
    failures=$((failures + 1))
  fi
done
echo "${#CASES[@]} cases, $failures failed"
[ "$failures" = 0 ]
