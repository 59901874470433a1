#!/usr/bin/env python3
"""Checks every delay-import slot of linked Windows images.

A delay-loaded function is called through a slot that, until the first call,
holds the address of a stub; the stub hands the slot and the DLL's
descriptor to the delay-load helper, which loads the DLL and fills the slot.
A slot that points anywhere else sends the first call into the void, which
reading the import table cannot show. For every descriptor of every image
this checks that each slot points at a stub inside the image's code, that
the stub loads the slot's own address and jumps to its DLL's common entry,
and that that entry passes the descriptor to the helper.

    check_delay_slots.py IMAGE[:dll,dll...] ...

The DLL names after an image are the ones it must delay-load; an image
without them may have none.

Descriptors are found through the image's symbol table (mingw's dlltool does
not fill the delay-import data directory) and through that directory when a
linker filled it.
"""
import re
import struct
import sys

SCN_CNT_CODE = 0x20
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000


class Image:
    def __init__(self, path):
        self.path = path
        with open(path, 'rb') as f:
            self.data = f.read()
        d = self.data
        if d[:2] != b'MZ':
            raise ValueError('not an MZ file')
        pe = struct.unpack_from('<I', d, 0x3C)[0]
        if d[pe:pe + 4] != b'PE\0\0':
            raise ValueError('no PE header')
        (self.machine, nsect, _, self.symtab, self.nsyms, optsize,
         _) = struct.unpack_from('<HHIIIHH', d, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from('<H', d, opt)[0]
        if magic == 0x10B:
            self.ptr = 4
            self.base = struct.unpack_from('<I', d, opt + 28)[0]
            dirs = opt + 96
        elif magic == 0x20B:
            self.ptr = 8
            self.base = struct.unpack_from('<Q', d, opt + 24)[0]
            dirs = opt + 112
        else:
            raise ValueError('unknown optional header 0x%x' % magic)
        ndirs = struct.unpack_from('<I', d, dirs - 4)[0]
        self.delay_dir = struct.unpack_from('<II', d, dirs + 13 * 8) if ndirs > 13 else (0, 0)
        self.sections = []
        at = opt + optsize
        for _ in range(nsect):
            name = d[at:at + 8].rstrip(b'\0').decode('latin-1')
            vsize, va, rawsize, rawptr = struct.unpack_from('<IIII', d, at + 8)
            flags = struct.unpack_from('<I', d, at + 36)[0]
            self.sections.append((name, va, max(vsize, rawsize), rawptr, rawsize, flags))
            at += 40

    def section_of(self, rva):
        for s in self.sections:
            if s[1] <= rva < s[1] + s[2]:
                return s
        return None

    def read(self, rva, size):
        s = self.section_of(rva)
        if not s or rva + size > s[1] + s[2]:
            raise ValueError('RVA 0x%x is outside the image' % rva)
        off = rva - s[1]
        raw = self.data[s[3] + off:s[3] + min(off + size, s[4])] if off < s[4] else b''
        return raw + b'\0' * (size - len(raw))  # past the raw data: zero-filled

    def u32(self, rva):
        return struct.unpack('<I', self.read(rva, 4))[0]

    def slot_value(self, rva):
        return struct.unpack('<Q' if self.ptr == 8 else '<I', self.read(rva, self.ptr))[0]

    def cstring(self, rva):
        out = bytearray()
        while len(out) < 256:
            c = self.read(rva + len(out), 1)
            if c == b'\0':
                break
            out += c
        return out.decode('latin-1')

    def symbols(self):
        """(name, rva) of the COFF symbols defined in a section."""
        d = self.data
        if not self.symtab or not self.nsyms:
            return []
        strings = self.symtab + 18 * self.nsyms
        out = []
        i = 0
        while i < self.nsyms:
            at = self.symtab + 18 * i
            raw = d[at:at + 8]
            if raw[:4] == b'\0\0\0\0':
                off = struct.unpack_from('<I', raw, 4)[0]
                end = d.index(b'\0', strings + off)
                name = d[strings + off:end].decode('latin-1')
            else:
                name = raw.rstrip(b'\0').decode('latin-1')
            value, secnum, _, _, naux = struct.unpack_from('<IhHBB', d, at + 8)
            if 0 < secnum <= len(self.sections):
                out.append((name, self.sections[secnum - 1][1] + value))
            i += 1 + naux
        return out


def executable(section):
    return section is not None and bool(section[5] & (SCN_CNT_CODE | SCN_MEM_EXECUTE))


def rel32_target(img, rva, length):
    """Target RVA of a jump or call whose 32-bit displacement ends the
    instruction of `length` bytes at `rva`."""
    disp = struct.unpack('<i', img.read(rva + length - 4, 4))[0]
    return rva + length + disp


def stub_problem(img, slot_rva, stub_rva):
    """Returns (problem, entry rva): the stub must load the slot's address
    into eax/rax and jump to its DLL's common entry."""
    code = img.read(stub_rva, 12)
    if img.ptr == 4:
        # mov eax, slot ; jmp entry
        if code[0] != 0xB8 or code[5] != 0xE9:
            return 'does not start "mov eax, slot; jmp"', None
        if struct.unpack_from('<I', code, 1)[0] != img.base + slot_rva:
            return 'loads another address than its slot', None
        return None, rel32_target(img, stub_rva + 5, 5)
    # lea rax, [rip + slot] ; jmp entry
    if code[:3] != b'\x48\x8d\x05' or code[7] != 0xE9:
        return 'does not start "lea rax, [slot]; jmp"', None
    if rel32_target(img, stub_rva, 7) != slot_rva:
        return 'loads another address than its slot', None
    return None, rel32_target(img, stub_rva + 7, 5)


def entry_problem(img, entry_rva, descriptor_rva, helper_rva):
    """The DLL's common entry must pass its descriptor to the helper."""
    code = img.read(entry_rva, 96)
    passes = False
    for i in range(len(code) - 4):
        if img.ptr == 4 and code[i] == 0x68:  # push imm32
            passes |= struct.unpack_from('<I', code, i + 1)[0] == img.base + descriptor_rva
        if img.ptr == 8 and i + 7 <= len(code) and code[i] in (0x48, 0x4C) \
                and code[i + 1] == 0x8D and (code[i + 2] & 0xC7) == 0x05:  # lea r, [rip+x]
            passes |= rel32_target(img, entry_rva + i, 7) == descriptor_rva
        if code[i] == 0xE8 and i + 5 <= len(code) and passes:
            if rel32_target(img, entry_rva + i, 5) == helper_rva:
                return None
    if not passes:
        return 'does not pass its descriptor'
    return 'does not call the delay-load helper'


def check_image(path, expected):
    img = Image(path)
    syms = img.symbols()
    descriptors = {rva for name, rva in syms if re.match(r'_*DELAY_IMPORT_DESCRIPTOR_', name)}
    if img.delay_dir[0]:
        descriptors.add(img.delay_dir[0])
    helpers = [rva for name, rva in syms if re.fullmatch(r'_*delayLoadHelper2(@8)?', name)]
    problems = []
    loaded = set()
    for desc in sorted(descriptors):
        attrs, name_rva, hmod_rva, iat, int_rva = struct.unpack('<5I', img.read(desc, 20))
        if not attrs & 1:
            problems.append('descriptor at 0x%x is not RVA-based' % desc)
            continue
        dll = img.cstring(name_rva)
        loaded.add(dll.lower())
        hmod = img.section_of(hmod_rva)
        if hmod is None or not hmod[5] & SCN_MEM_WRITE:
            problems.append('%s: its module handle is not in writable data' % dll)
        if not helpers:
            problems.append('%s: the image has no delay-load helper' % dll)
            continue
        i = 0
        while True:
            name_entry = img.slot_value(int_rva + i * img.ptr)
            if name_entry == 0:
                break
            if name_entry >> (img.ptr * 8 - 1):
                func = '#%d' % (name_entry & 0xFFFF)
            else:
                func = img.cstring(name_entry + 2)
            slot = iat + i * img.ptr
            value = img.slot_value(slot)
            where = '%s!%s (slot 0x%x)' % (dll, func, img.base + slot)
            stub = value - img.base
            if not (img.base <= value and executable(img.section_of(stub))):
                problems.append('%s holds 0x%x, which is not code of the image: '
                                'the first call jumps there' % (where, value))
            else:
                problem, entry = stub_problem(img, slot, stub)
                if problem is None:
                    problem = entry_problem(img, entry, desc, helpers[0])
                if problem:
                    problems.append('%s: its stub %s' % (where, problem))
            i += 1
        if i == 0:
            problems.append('%s: no functions' % dll)
    for dll in expected:
        if dll.lower() not in loaded:
            problems.append('no delay-import descriptor for %s' % dll)
    return problems, loaded


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    failed = False
    for arg in argv[1:]:
        path, sep, names = arg.rpartition(':')
        if not sep or '/' in names:
            path, names = arg, ''
        expected = [n if n.lower().endswith('.dll') else n + '.dll' for n in names.split(',') if n]
        try:
            problems, loaded = check_image(path, expected)
        except (OSError, ValueError, struct.error) as e:
            problems, loaded = ['cannot be read: %s' % e], set()
        for p in problems:
            print('%s: %s' % (path, p))
        if problems:
            failed = True
        else:
            print('%s: %d delay-loaded DLLs, every slot reaches the helper%s' % (
                path, len(loaded), (' (' + ', '.join(sorted(loaded)) + ')') if loaded else ''))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
