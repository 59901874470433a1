#!/usr/bin/env bash
# One-time (and idempotent) set-up of a Debian 12 machine for building and
# testing the project: packages and third-party sources (the Wine prefixes are
# made by scripts/wine-run.sh on first use). A second run only checks and
# returns within seconds.
#
#   setup.sh                           set the machine up
#   setup.sh --print-packages [ARCH]   print the packages of the win32 or win64
#                                      path (default: this machine's), one a
#                                      line, and install nothing
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/deps"
STAMP="$DEPS/.setup-v1"

log() { printf '[setup] %s\n' "$*"; }

# The packages of each path, printed by "setup.sh --print-packages ARCH".
# Both paths run every program in a 64-bit Wine prefix, as on the 64-bit
# Windows that users have: wineboot needs wine64 for that, and the 32-bit
# deliverables run in it through wine32, as they do under WoW64.
COMMON_PACKAGES=(
  cmake ninja-build ccache g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 wine64 xvfb xauth imagemagick
  libgl1:i386 libglx0:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  libvulkan1:i386 mesa-vulkan-drivers:i386 ocl-icd-libopencl1:i386
  libvulkan-dev libstb-dev glslang-tools libxml2-utils
  mesa-utils:i386 vulkan-tools:i386 clinfo:i386 vulkan-validationlayers:i386
  googletest x11-utils xz-utils opencl-c-headers file pci.ids python3
  clang libclang-rt-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
)
# win32: the kernel runs 32-bit x86 code and the deliverables themselves are
# tested, with the i386 drivers above and pocl for i386.
WIN32_PACKAGES=(pocl-opencl-icd:i386)
# win64: no 32-bit mode; the tests run a 64-bit build of the same sources
# under wine64 (scripts/arch.sh), with the 64-bit drivers. pocl's i386 and
# amd64 packages cannot be installed together, so pocl is amd64 only here.
# The 32-bit deliverables still run there, under a qemu-i386 built from
# Debian's qemu source package with one fix (scripts/qemu/): the packages it
# builds with, and Debian's own emulator to compare with (I386_QEMU).
WIN64_PACKAGES=(
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libgl1 libglx0 libgl1-mesa-dri libglx-mesa0 libvulkan1 mesa-vulkan-drivers
  ocl-icd-libopencl1 pocl-opencl-icd vulkan-validationlayers
  qemu-user-static dpkg-dev meson pkg-config libglib2.0-dev zlib1g-dev
)

# The package list of one path (win32 or win64).
packages_for() {
  case "$1" in
    win32) printf '%s\n' "${COMMON_PACKAGES[@]}" "${WIN32_PACKAGES[@]}" ;;
    win64) printf '%s\n' "${COMMON_PACKAGES[@]}" "${WIN64_PACKAGES[@]}" ;;
    *) echo "setup: unknown architecture '$1' (win32 or win64)" >&2; return 2 ;;
  esac
}

if [ "${1:-}" = --print-packages ]; then
  packages_for "${2:-$("$ROOT/scripts/arch.sh")}"
  exit
fi

mapfile -t PACKAGES < <(packages_for "$("$ROOT/scripts/arch.sh")")
if [ ${#PACKAGES[@]} = 0 ]; then exit 2; fi

packages_missing() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 0
  done
  return 1
}

install_packages() {
  if [ "$(id -u)" != 0 ]; then
    echo "setup: packages are missing and installing them needs root" >&2
    exit 1
  fi
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "enabling the i386 architecture"
    dpkg --add-architecture i386
  fi
  local src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ] && grep -q '^Types: deb$' "$src"; then
    log "enabling source packages"
    sed -i 's/^Types: deb$/Types: deb deb-src/' "$src"
  fi
  log "installing packages"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}"
}

fetch_sources() {
  mkdir -p "$DEPS"
  if [ ! -f "$DEPS/glew/src/glew.c" ] || [ ! -f "$DEPS/imgui/imgui.cpp" ]; then
    log "fetching GLEW and Dear ImGui source packages"
    local dl="$DEPS/download"
    mkdir -p "$dl"
    (cd "$dl" && apt-get source --download-only glew imgui >/dev/null)
    rm -rf "$DEPS/glew" "$DEPS/imgui"
    local t
    t=$(ls "$dl"/glew_*.orig.tar.* | head -n1)
    mkdir -p "$DEPS/glew" && tar -xf "$t" -C "$DEPS/glew" --strip-components=1
    t=$(ls "$dl"/imgui_*.orig.tar.* | head -n1)
    mkdir -p "$DEPS/imgui" && tar -xf "$t" -C "$DEPS/imgui" --strip-components=1
  fi
}

# Where i386 code runs only under emulation: the emulator, built once per
# machine (or per checkout, without root) and kept while its patch holds.
build_emulator() {
  [ "$("$ROOT/scripts/arch.sh")" = win64 ] || return 0
  local out=/usr/local/lib/spectrine-qemu
  if [ "$(id -u)" != 0 ]; then out="$DEPS/qemu"; fi
  local jobs
  jobs=$(nproc)
  if [ "$jobs" -gt 8 ]; then jobs=8; fi
  QEMU_BUILD_JOBS=$jobs "$ROOT/scripts/qemu/build-qemu-i386.sh" "$out" | grep -v 'up to date' || true
  [ -x "$out/qemu-i386" ]
}

if [ -f "$STAMP" ] && ! packages_missing; then
  fetch_sources
  build_emulator
  exit 0
fi

if packages_missing; then install_packages; fi
fetch_sources
build_emulator
touch "$STAMP"
log "done"
