#!/usr/bin/env bash
# Prints the Windows architecture whose programs this machine can run under
# Wine: "win32" where the kernel executes 32-bit x86 code (the deliverables
# themselves are tested), else "win64" (some virtual machines have no 32-bit
# mode: the tests then run a 64-bit build of the same sources under wine64).
# WINE_TEST_ARCH overrides the choice.
if [ -n "${WINE_TEST_ARCH:-}" ]; then echo "$WINE_TEST_ARCH"; exit 0; fi

# A minimal static i386 ELF program that only calls exit(0): whether the
# kernel runs it needs no package at all. The last padding byte of its ELF
# identification is 1, which the kernel ignores but which no binfmt_misc
# entry for an emulator matches (they require zeros there): where i386 code
# runs only under qemu-user (scripts/i386-emulated.sh), the answer is still
# win64.
probe="$(mktemp)"
trap 'rm -f "$probe"' EXIT
{
  # ELF header: 32-bit, little endian, executable, i386, entry 0x08048054
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x01'
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'
  printf '\x00\x00\x00\x00'
  # program header: one loadable segment of the whole file at 0x08048000
  printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
  printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
  # mov eax, 1; xor ebx, ebx; int 0x80
  printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80'
} >"$probe"
chmod +x "$probe"
if "$probe" 2>/dev/null; then echo win32; else echo win64; fi
