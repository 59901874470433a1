#!/usr/bin/env bash
# ./test.sh [ctest options...]
# Sets up the machine if needed, builds, and runs every test with CTest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" win32

ARCH="$("$ROOT/scripts/arch.sh")"
TEST_BUILD="$ROOT/build"
if [ "$ARCH" = win64 ]; then
  echo "test.sh: this machine cannot execute 32-bit x86 code; the tests run the"
  echo "test.sh: x86-64 build of the same sources under wine64 (build/win64)."
  "$ROOT/scripts/build.sh" win64
  TEST_BUILD="$ROOT/build/win64"
  # Checks of the 32-bit deliverables themselves that need no Wine.
  ctest --test-dir "$ROOT/build" --output-on-failure -L host
fi

jobs=$(nproc)
if [ "$jobs" -gt 4 ]; then jobs=4; fi
set +e
ctest --test-dir "$TEST_BUILD" --output-on-failure -j "$jobs" "$@"
rc=$?
if [ "$ARCH" = win64 ]; then
  # The 32-bit deliverables themselves, under qemu-user (tests/deliverables32);
  # where i386 code runs natively the run above has them already.
  echo "test.sh: the 32-bit deliverables, under the i386 emulator"
  # One emulated program a core: they are CPU-bound, and a demo starved of
  # its core draws too few frames to measure.
  jobs32=$(nproc)
  if [ "$jobs32" -gt 6 ]; then jobs32=6; fi
  ctest --test-dir "$ROOT/build" --output-on-failure -L deliverables32 -j "$jobs32" "$@"
  rc32=$?
  if [ $rc = 0 ]; then rc=$rc32; fi
fi
set -e
"$ROOT/scripts/wine-stop.sh" "$TEST_BUILD"
exit $rc
