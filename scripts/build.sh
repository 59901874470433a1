#!/usr/bin/env bash
# scripts/build.sh [win32|win64]
# Configures (first time) and builds the project. win32 (default) builds the
# deliverables into build/bin; win64 builds the same sources for x86-64 into
# build/win64 (for testing where 32-bit code cannot run, see scripts/arch.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARCH="${1:-win32}"
case "$ARCH" in
  win32) BUILD="$ROOT/build"; TOOLCHAIN="$ROOT/cmake/toolchain-mingw32.cmake" ;;
  win64) BUILD="$ROOT/build/win64"; TOOLCHAIN="$ROOT/cmake/toolchain-mingw64.cmake" ;;
  *) echo "build.sh: unknown architecture $ARCH" >&2; exit 2 ;;
esac
# The 32-bit tree builds the tests that run under Wine only where the kernel
# runs i386 code; elsewhere they run from build/win64, and the 32-bit tree
# keeps the deliverables, the host checks and the deliverables32 label.
WINE_TESTS=ON
if [ "$ARCH" = win32 ] && [ "$("$ROOT/scripts/arch.sh")" = win64 ]; then WINE_TESTS=OFF; fi
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DSPECTRINE_WINE_TESTS=$WINE_TESTS >/dev/null
elif ! grep -qx "SPECTRINE_WINE_TESTS:BOOL=$WINE_TESTS" "$BUILD/CMakeCache.txt"; then
  # A tree configured before, or on the other kind of machine.
  cmake -S "$ROOT" -B "$BUILD" -DSPECTRINE_WINE_TESTS=$WINE_TESTS >/dev/null
fi
cmake --build "$BUILD"
