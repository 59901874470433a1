#!/usr/bin/env bash
# One-time (and idempotent) set-up of a Debian 12 machine for building and
# testing the project: packages, third-party sources and the Wine prefix.
# A second run only checks and returns within seconds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/deps"
STAMP="$DEPS/.setup-v1"

log() { printf '[setup] %s\n' "$*"; }

PACKAGES=(
  cmake ninja-build ccache g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 xvfb xauth imagemagick
  libgl1:i386 libglx0:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  libvulkan1:i386 mesa-vulkan-drivers:i386 ocl-icd-libopencl1:i386
  libvulkan-dev libstb-dev glslang-tools libxml2-utils
  mesa-utils:i386 vulkan-tools:i386 clinfo:i386 vulkan-validationlayers:i386
  googletest x11-utils xz-utils opencl-c-headers file pci.ids python3
)
# Where the kernel cannot run 32-bit x86 code, the tests run a 64-bit build
# of the same sources under wine64 (scripts/arch.sh), with 64-bit drivers.
# pocl's i386 and amd64 packages cannot be installed together.
if [ "$("$ROOT/scripts/arch.sh")" = win32 ]; then
  PACKAGES+=(pocl-opencl-icd:i386)
else
  PACKAGES+=(
    wine64 g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
    libgl1 libglx0 libgl1-mesa-dri libglx-mesa0 libvulkan1 mesa-vulkan-drivers
    ocl-icd-libopencl1 pocl-opencl-icd vulkan-validationlayers
  )
fi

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

if [ -f "$STAMP" ] && ! packages_missing; then
  fetch_sources
  exit 0
fi

if packages_missing; then install_packages; fi
fetch_sources
touch "$STAMP"
log "done"
