#!/usr/bin/env bash
# scripts/qemu/build-qemu-i386.sh output-folder
# Builds a static qemu-i386 (linux-user only) from Debian's qemu source
# package with per-thread-gdt.patch applied, into output-folder/qemu-i386.
# The emulator of Debian's qemu-user-static shares one GDT among all guest
# threads, so Wine's threads overwrite each other's TEB selector; see the
# patch's header. scripts/i386-emulated.sh takes this binary via I386_QEMU.
#
# Skips the build when output-folder/qemu-i386 exists and its stamp matches
# the patch and the configure options. Needs deb-src entries for apt and
# the packages below (installed by set-up, not here):
#   dpkg-dev meson ninja-build pkg-config python3 libglib2.0-dev zlib1g-dev
#   (libglib2.0-dev pulls libpcre2-dev, whose static library the link needs)
# Environment: QEMU_BUILD_JOBS (default 4), QEMU_KEEP_SOURCE=1 keeps the
# unpacked source and build tree in output-folder/work.
#
# Exit codes: 0 built or up to date, 2 usage, 125 missing packages or
# source package, other the failing step's.
set -euo pipefail
BUILD_DEPS=(dpkg-dev meson ninja-build pkg-config python3 libglib2.0-dev zlib1g-dev)
if [ "${1:-}" = --print-deps ]; then
  echo "${BUILD_DEPS[*]}"
  exit 0
fi
if [ $# -ne 1 ]; then
  echo "usage: build-qemu-i386.sh output-folder | --print-deps" >&2
  exit 2
fi
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PATCH="$HERE/per-thread-gdt.patch"
OUT="$(mkdir -p "$1" && cd "$1" && pwd)"
JOBS="${QEMU_BUILD_JOBS:-4}"

# Only what a user-mode i386 emulator needs. The interpreter prefix is
# Debian's, so the binary behaves as the packaged qemu-i386-static does.
CONFIGURE_OPTS=(
  --target-list=i386-linux-user --static
  --without-default-features --disable-system --disable-tools --disable-docs
  --disable-guest-agent --disable-xen --disable-plugins --disable-debug-info
  --disable-werror --with-git-submodules=ignore
  --interp-prefix=/etc/qemu-binfmt/%M
)
stamp="$( { sha256sum <"$PATCH"; echo "${CONFIGURE_OPTS[*]}"; } | sha256sum | cut -d' ' -f1)"
if [ -x "$OUT/qemu-i386" ] && [ "$(cat "$OUT/qemu-i386.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "build-qemu-i386: $OUT/qemu-i386 is up to date"
  exit 0
fi

missing=()
for p in "${BUILD_DEPS[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-qemu-i386: missing packages: ${missing[*]} (apt-get install --no-install-recommends ${missing[*]})" >&2
  exit 125
fi

WORK="$OUT/work"
rm -rf "$WORK" "$OUT/qemu-i386" "$OUT/qemu-i386.stamp"
mkdir -p "$WORK"
(
  cd "$WORK"
  if ! apt-get source --download-only qemu >download.log 2>&1; then
    cat download.log >&2
    echo "build-qemu-i386: could not fetch Debian's qemu source package (deb-src entries?)" >&2
    exit 125
  fi
  # dpkg-source applies Debian's own patches (stable fixes, binfmt P flag).
  dpkg-source --no-check -x qemu_*.dsc src >unpack.log
  cd src
  patch -p1 --no-backup-if-mismatch <"$PATCH" >/dev/null
  mkdir build
  cd build
  ../configure "${CONFIGURE_OPTS[@]}" >../../configure.log 2>&1 ||
    { tail -40 ../../configure.log >&2; exit 1; }
  ninja -j"$JOBS" qemu-i386 >../../build.log 2>&1 ||
    { tail -40 ../../build.log >&2; exit 1; }
  cp qemu-i386 "$OUT/qemu-i386.new"
)
mv "$OUT/qemu-i386.new" "$OUT/qemu-i386"
echo "$stamp" >"$OUT/qemu-i386.stamp"
[ "${QEMU_KEEP_SOURCE:-}" = 1 ] || rm -rf "$WORK"
echo "build-qemu-i386: built $OUT/qemu-i386"
