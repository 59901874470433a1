#!/usr/bin/env bash
# Host checks of the set-up's two paths: scripts/arch.sh's decision and the
# package list scripts/setup.sh installs for each path.
#   check_setup_paths.sh <source dir>
set -u
ROOT="$1"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- arch.sh ------------------------------------------------------------------
for arch in win32 win64; do
  got="$(WINE_TEST_ARCH=$arch "$ROOT/scripts/arch.sh")"
  [ "$got" = "$arch" ] || fail "WINE_TEST_ARCH=$arch: arch.sh printed '$got'"
done

got="$(env -u WINE_TEST_ARCH "$ROOT/scripts/arch.sh")"
case "$got" in
  win32|win64) ;;
  *) fail "arch.sh printed '$got' (win32 or win64 expected)" ;;
esac
# The same question asked another way: whether the kernel starts the i386
# dynamic loader (present wherever wine32:i386 is installed).
for loader in /lib/ld-linux.so.2 /lib/i386-linux-gnu/ld-linux.so.2; do
  [ -x "$loader" ] || continue
  if "$loader" --version >/dev/null 2>&1; then expected=win32; else expected=win64; fi
  [ "$got" = "$expected" ] || fail "arch.sh printed '$got', but $loader says $expected"
  break
done

# Where i386 code runs only under the emulator, arch.sh keeps its native
# answer: the main suite still runs the x86-64 build.
if [ "$got" = win64 ] && [ -x /usr/bin/qemu-i386-static ]; then
  emulated="$("$ROOT/scripts/i386-emulated.sh" env -u WINE_TEST_ARCH "$ROOT/scripts/arch.sh" 2>&1)"
  rc=$?
  if [ $rc = 0 ]; then
    [ "$emulated" = win64 ] || fail "under the i386 emulator arch.sh printed '$emulated'"
  elif [ $rc != 125 ]; then
    fail "i386-emulated.sh failed ($rc): $emulated"
  fi
fi

# --- setup.sh's package lists -------------------------------------------------
packages() { "$ROOT/scripts/setup.sh" --print-packages "$1"; }
has() { grep -qx -- "$2" <<<"$1"; }

win32="$(packages win32)" || fail "setup.sh --print-packages win32 failed"
win64="$(packages win64)" || fail "setup.sh --print-packages win64 failed"

# Both paths: both Wine loaders, so that wineboot makes a 64-bit prefix and
# 32-bit programs run in it; clang with its sanitizer and libFuzzer runtimes
# for the native check of the readers.
for p in wine wine64 wine32:i386 xvfb g++-mingw-w64-i686 libxml2-utils clang libclang-rt-dev; do
  has "$win32" "$p" || fail "win32 list lacks $p"
  has "$win64" "$p" || fail "win64 list lacks $p"
done
# win32: the i386 driver stacks that the 32-bit programs reach.
for p in libgl1:i386 libglx0:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 \
         libvulkan1:i386 mesa-vulkan-drivers:i386 vulkan-validationlayers:i386 \
         ocl-icd-libopencl1:i386 pocl-opencl-icd:i386; do
  has "$win32" "$p" || fail "win32 list lacks $p"
done
# win64: the x86-64 compiler and the 64-bit driver stacks.
for p in g++-mingw-w64-x86-64 libgl1 libgl1-mesa-dri libglx-mesa0 libvulkan1 \
         mesa-vulkan-drivers vulkan-validationlayers ocl-icd-libopencl1 pocl-opencl-icd; do
  has "$win64" "$p" || fail "win64 list lacks $p"
done
# win64: the 32-bit deliverables run under qemu-user.
has "$win64" qemu-user-static || fail "win64 list lacks qemu-user-static"
# pocl's i386 and amd64 packages cannot be installed together.
has "$win32" pocl-opencl-icd && fail "win32 list holds the amd64 pocl"
has "$win64" pocl-opencl-icd:i386 && fail "win64 list holds the i386 pocl"
# No package twice.
for list in win32 win64; do
  dup="$(sort <<<"${!list}" | uniq -d)"
  [ -z "$dup" ] || fail "$list list names twice: $dup"
done

if "$ROOT/scripts/setup.sh" --print-packages win16 >/dev/null 2>&1; then
  fail "setup.sh --print-packages accepted an unknown architecture"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "setup paths: all checks passed"
