#!/usr/bin/env bash
# scripts/i386-emulated.sh command [args...]
# Runs a command in which i386 Linux programs (Wine's 32-bit loader, and so
# the 32-bit deliverables) run under qemu-user, on a machine whose kernel
# cannot execute them itself (see scripts/arch.sh).
#
# The command gets a user and mount namespace of its own with a private
# binfmt_misc (Linux 6.7 and later), in which the i386 ELF magic is handed
# to qemu-i386-static. Nothing outside it changes: other programs, the main
# test suite's Wine prefixes and scripts/arch.sh keep seeing a machine
# without i386 support.
#
# The emulator is the qemu-i386 that scripts/setup.sh builds with
# scripts/qemu/build-qemu-i386.sh: Debian's qemu-user-static shares one GDT
# among a process's threads, which Wine's threads cannot live with (see
# scripts/qemu/per-thread-gdt.patch). I386_QEMU names another one.
#
# Exit codes: the command's own, or 125 when the emulator cannot be set up
# (with the reason on standard error).
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: i386-emulated.sh command [args...]" >&2
  exit 2
fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QEMU="${I386_QEMU:-}"
if [ -z "$QEMU" ]; then
  for q in /usr/local/lib/spectrine-qemu/qemu-i386 "$ROOT/deps/qemu/qemu-i386"; do
    if [ -x "$q" ]; then QEMU=$q; break; fi
  done
fi
if [ -z "$QEMU" ] || [ ! -x "$QEMU" ]; then
  echo "i386-emulated: no qemu-i386 ${QEMU:+at $QEMU }(run scripts/setup.sh, which builds it)" >&2
  exit 125
fi

if [ "${I386_EMULATED_INSIDE:-}" != 1 ]; then
  if ! unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
    echo "i386-emulated: cannot make a user and mount namespace here" >&2
    exit 125
  fi
  I386_EMULATED_INSIDE=1 exec unshare --user --map-root-user --mount --propagation private \
    "$0" "$@"
fi

# Inside the namespace: a binfmt_misc of our own, with one entry.
misc=/proc/sys/fs/binfmt_misc
if ! mount -t binfmt_misc binfmt_misc "$misc" 2>/dev/null; then
  echo "i386-emulated: this kernel has no binfmt_misc for a user namespace (Linux 6.7 or later)" >&2
  exit 125
fi
# The magic and mask of a 32-bit little-endian i386 executable or shared
# object; F opens the emulator now, so it is found whatever the mounts later.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
if ! printf ':i386:M::%s:%s:%s:F\n' "$magic" "$mask" "$QEMU" >"$misc/register" 2>/dev/null; then
  echo "i386-emulated: could not register $QEMU for i386 programs" >&2
  exit 125
fi
unset I386_EMULATED_INSIDE
export I386_EMULATED=1

# qemu-user makes a 32-bit program's getdents64 as a 64-bit process, so ext4
# hands it 64-bit directory offsets, and the i386 C library's readdir() gives
# up on them (EOVERFLOW): the i386 Vulkan loader finds no file in its
# manifest folders and reports no driver. Naming the manifests needs no
# directory listing.
if [ -z "${VK_DRIVER_FILES:-}${VK_ICD_FILENAMES:-}" ]; then
  icds=$(ls /usr/share/vulkan/icd.d/*.i686.json 2>/dev/null | tr '\n' : || true)
  if [ -n "$icds" ]; then export VK_DRIVER_FILES="${icds%:}"; fi
fi
if [ -z "${VK_LAYER_PATH:-}" ]; then
  layers=$(ls /usr/share/vulkan/explicit_layer.d/*.json 2>/dev/null | tr '\n' : || true)
  if [ -n "$layers" ]; then export VK_LAYER_PATH="${layers%:}"; fi
fi
# llvmpipe's JIT uses AVX2 gathers where the CPU offers them, and under
# qemu 7.2 those fault inside Mesa's rasteriser threads (seen in the 3D
# engine's demos): the emulated CPU offers no AVX, so llvmpipe keeps to SSE.
export QEMU_CPU="${QEMU_CPU:-max,-avx,-avx2}"
exec "$@"
