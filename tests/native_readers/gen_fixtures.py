#!/usr/bin/env python3
"""Writes the fixtures of the native reader check: small files that seed the
fuzz run (OUTDIR/seeds/<reader>/) and files up to each reader's caps (bytes,
pixels) that are only run once (OUTDIR/large/<reader>/), for the readers
font, image, model and scene. Everything is built here; the media and
scene files the repository ships are added by the check's scripts.

  gen_fixtures.py OUTDIR
"""
import os
import struct
import sys
import zlib

# ---- TrueType ----------------------------------------------------------------

FIRST_CHAR, LAST_CHAR = 32, 126


def simple_glyph(contours, box=None):
    """contours: lists of (x, y, on_curve). Flags without repeats, every
    coordinate as a two-byte delta."""
    points = [p for c in contours for p in c]
    xs = [p[0] for p in points] or [0]
    ys = [p[1] for p in points] or [0]
    box = box or (min(xs), min(ys), max(xs), max(ys))
    out = struct.pack('>hhhhh', len(contours), *box)
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack('>H', end)
    out += struct.pack('>H', 0)  # no instructions
    out += bytes(1 if p[2] else 0 for p in points)
    for axis in (0, 1):
        last = 0
        for p in points:
            # Coordinates are 16-bit: a delta wraps as the reader's sum does.
            out += struct.pack('>h', (p[axis] - last + 0x8000) % 0x10000 - 0x8000)
            last = p[axis]
    return out


def raw_glyph(contour_count, box, end_points, flags, xs, ys):
    """A simple glyph from its fields as they stand, for broken ones."""
    out = struct.pack('>hhhhh', contour_count, *box)
    out += b''.join(struct.pack('>H', e) for e in end_points) + struct.pack('>H', 0)
    out += bytes(flags) + b''.join(struct.pack('>h', v) for v in xs + ys)
    return out


def composite_glyph(parts, box=(0, 0, 600, 700)):
    """parts: (glyph, dx, dy, scale or None) placed by offsets."""
    out = struct.pack('>hhhhh', -1, *box)
    for i, (glyph, dx, dy, scale) in enumerate(parts):
        flags = 1 | 2  # word arguments, offsets
        if i + 1 < len(parts):
            flags |= 32
        if scale is not None:
            flags |= 8
        out += struct.pack('>HHhh', flags, glyph, dx, dy)
        if scale is not None:
            out += struct.pack('>h', scale)
    return out


def point_run_glyph(points, box):
    """One contour of points on the curve, all at the origin: flags repeated
    256 at a time, no coordinate bytes."""
    out = struct.pack('>hhhhhHH', 1, *box, points - 1, 0)
    while points:
        run = min(points, 256)
        out += bytes([1 | 8 | 16 | 32, run - 1]) if run > 1 else bytes([1 | 16 | 32])
        points -= run
    return out


def pad4(b):
    return b + b'\0' * (-len(b) % 4)


def font(glyphs, char_glyph=None, ascent=800, descent=-200, extra_tables=()):
    """A TrueType file: glyphs (bytes each, b'' for an empty one), the
    characters 32..126 mapped to char_glyph(c) (glyph c - 31 by default)."""
    char_glyph = char_glyph or (lambda c: c - FIRST_CHAR + 1)
    glyf, loca = b'', []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g + b'\0' * (len(g) % 2)
    loca.append(len(glyf))
    head = struct.pack('>IIIIHH', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000) + b'\0' * 16
    head += struct.pack('>hhhhHHhhh', -100, descent, 1000, ascent, 0, 8, 2, 1, 0)
    hhea = struct.pack('>Ihhh', 0x00010000, ascent, descent, 0) + b'\0' * 22 + struct.pack('>hH', 0, len(glyphs))
    maxp = struct.pack('>IH', 0x00005000, len(glyphs))
    hmtx = b''.join(struct.pack('>Hh', 600, 0) for _ in glyphs)
    # Format 4, one segment per character (any mapping) and the end segment.
    chars = list(range(FIRST_CHAR, LAST_CHAR + 1))
    seg = len(chars) + 1
    search = 1
    selector = 0
    while search * 2 <= seg:
        search *= 2
        selector += 1
    search *= 2
    ends = chars + [0xFFFF]
    deltas = [(char_glyph(c) - c) & 0xFFFF for c in chars] + [1]
    sub = struct.pack('>HHHHHHH', 4, 0, 0, seg * 2, search, selector, seg * 2 - search)
    sub += b''.join(struct.pack('>H', e) for e in ends) + b'\0\0'
    sub += b''.join(struct.pack('>H', e) for e in ends)
    sub += b''.join(struct.pack('>H', d) for d in deltas)
    sub += b'\0\0' * seg
    sub = sub[:2] + struct.pack('>H', len(sub)) + sub[4:]
    cmap = struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub
    tables = {b'cmap': cmap, b'head': head, b'hhea': hhea, b'hmtx': hmtx,
              b'loca': b''.join(struct.pack('>I', o) for o in loca), b'glyf': glyf, b'maxp': maxp}
    tables.update(dict(extra_tables))
    tags = sorted(tables)
    out = struct.pack('>IHHHH', 0x00010000, len(tags), 0, 0, 0)
    offset = 12 + 16 * len(tags)
    body = b''
    for tag in tags:
        out += tag + struct.pack('>III', 0, offset + len(body), len(tables[tag]))
        body += pad4(tables[tag])
    return out + body


def letter(c):
    """A glyph per character: a box with a notch, a curve on some."""
    w = 100 + (c * 7) % 400
    outer = [(0, 0, 1), (w, 0, 1), (w, 700, 1), (0, 700, 1)]
    inner = [(50, 50, 1), (w // 2, 350, 0), (w - 50, 50, 1)]
    return simple_glyph([outer, inner] if c % 3 else [outer])


def good_font():
    glyphs = [b''] + [b'' if c == 32 else letter(c) for c in range(FIRST_CHAR, LAST_CHAR + 1)]
    # 'B' is 'A' twice, the second scaled by a half.
    glyphs[ord('B') - FIRST_CHAR + 1] = composite_glyph([(ord('A') - FIRST_CHAR + 1, 0, 0, None),
                                                         (ord('A') - FIRST_CHAR + 1, 300, 0, 0x2000)])
    return font(glyphs)


def font_with(glyph, ascent=800, descent=-200, more=()):
    """A font whose 'A' is glyph; more: extra glyphs after it (numbered 2...)."""
    glyphs = [b'', glyph] + list(more)
    return font(glyphs, char_glyph=lambda c: 1 if c == ord('A') else 0, ascent=ascent, descent=descent)


def hostile_fonts():
    point = simple_glyph([[(0, 0, 1)]])
    return {
        # End points 0, 1, 0: the points come from the last one alone.
        'end_points_fall.ttf': font_with(raw_glyph(3, (0, 0, 10, 10), [0, 1, 0], [1], [10], [10])),
        # 32767 units wide in a font one unit high: 655,000 pixels at 20.
        'wide_glyph.ttf': font_with(simple_glyph([[(0, 0, 1), (32767, 0, 1), (32767, 1, 1)]]), ascent=1, descent=0),
        # One composite of 16,000 one-point parts.
        'many_parts.ttf': font_with(composite_glyph([(2, 0, 0, None)] * 16000), more=[point]),
        # 1,000 off-curve points from corner to corner, in a font one unit high.
        'flattened_curves.ttf': font_with(
            simple_glyph([[(32767, 32767, 0) if i % 2 else (-32768, -32768, 0) for i in range(1000)]],
                         box=(0, 0, 1, 1)), ascent=1, descent=0),
        # Every character 4 copies of a 65,534-point glyph, in boxes of no
        # width (nothing rasterised): each copy makes the baker allocate and
        # fill an array of all the points so far.
        'part_copies.ttf': font(
            [b'', composite_glyph([(2, 0, 0, None)] * 4, box=(0, 0, 0, 700)),
             point_run_glyph(65534, (0, 0, 0, 700))], char_glyph=lambda c: 1),
        # A box at y 32764..32767 at 10 pixels a unit: 327,650 pixels above
        # the baseline, where a float's step is 1/32 pixel.
        'far_box.ttf': font_with(simple_glyph([[(0, 32764, 1), (3, 32764, 1), (1, 32767, 1)]]),
                                 ascent=6, descent=4),
        # A part scaled by almost 2 whose points lie at +-30000.
        'composite_scale.ttf': font_with(
            composite_glyph([(2, 0, 0, 0x7FFF)]),
            more=[simple_glyph([[(-30000, -30000, 1), (30000, -30000, 1), (30000, 30000, 1)]])]),
        # A box 13,107 units wide, 65,535 high, whose right side is met by 20
        # pairs of edges leaning one unit over the whole height. At 8,000
        # pixels (the table test bakes it there; here it is small) the side
        # falls on a whole pixel, each edge's running x moves less a scanline
        # than a float's step and stays on the side, past the box, and the
        # rasteriser clips it against every column of every row: seconds.
        'side_edges.ttf': font_with(
            simple_glyph([[(0, -32768, 1), (0, 32767, 1)] + [(13107, 32767, 1), (13106, -32768, 1)] * 20]),
            ascent=32767, descent=-32768),
    }


# ---- images ------------------------------------------------------------------

def jpeg_header(w, h):
    s = b'\xFF\xD8\xFF\xC0' + struct.pack('>HBHHB', 17, 8, h, w, 3)
    return s + b''.join(bytes([i, 0x11, 0]) for i in (1, 2, 3)) + b'\xFF\xD9'


def jpeg_one_pixel(tail=b''):
    s = b'\xFF\xD8\xFF\xDB' + struct.pack('>HB', 67, 0) + b'\x01' * 64
    s += b'\xFF\xC0' + struct.pack('>H', 11) + bytes([8, 0, 1, 0, 1, 1, 1, 0x11, 0])
    for table in (0x00, 0x10):
        s += b'\xFF\xC4' + struct.pack('>HB', 20, table) + b'\x01' + b'\0' * 15 + b'\0'
    s += b'\xFF\xDA' + struct.pack('>H', 8) + bytes([1, 1, 0, 0, 0x3F, 0]) + b'\x00'
    return s + tail + b'\xFF\xD9'


def jpeg_huffman(count):
    counts = [0] * 16
    counts[7] = min(count, 255)
    counts[8] = max(count - 255, 0)
    return b'\xFF\xC4' + struct.pack('>HB', 19 + count, 0) + bytes(counts) + b'\0' * count


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png(w, h, color_type, depth, rows):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    raw = b''.join(b'\0' + r for r in rows)
    s = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, color_type, 0, 0, 0))
    if color_type == 3:
        s += png_chunk(b'PLTE', bytes(range(48)))
    return s + png_chunk(b'IDAT', zlib.compress(raw)) + png_chunk(b'IEND', b'')


def bmp(w, h, bits=24):
    row = (w * bits // 8 + 3) & ~3
    pixels = bytes((i * 37) & 0xFF for i in range(row * h))
    palette = b''.join(bytes([i, i, i, 0]) for i in range(256)) if bits == 8 else b''
    off = 54 + len(palette)
    return (b'BM' + struct.pack('<IHHI', off + len(pixels), 0, 0, off) +
            struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(pixels), 0, 0, 0, 0) + palette + pixels)


def tga(w, h, rle=False):
    s = struct.pack('<BBBHHBHHHHBB', 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, w, h, 24, 0)
    if rle:
        return s + (bytes([0x80 | (w - 1), 10, 20, 30]) * h)
    return s + bytes((i * 11) & 0xFF for i in range(w * h * 3))


def hdr(w, h, rle=False):
    s = b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n' % (h, w)
    if not rle:
        return s + b'\x80\x40\x20\x81' * (w * h)
    line = b''
    for _ in range(h):
        line += bytes([2, 2, w >> 8, w & 0xFF])
        for c in range(4):
            line += bytes([0x80 | w, 0x40 + c])
    return s + line


# JPEG from its parts: segments, frame and scan headers, and entropy-coded
# blocks under one-code Huffman tables (DC code 0 for the DC value category
# dc_bits, AC code 0 for end of block).

def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack('>H', 2 + len(body)) + body


def jpeg_dqt(slot=0, sixteen=False, value=1):
    if sixteen:
        return jpeg_segment(0xDB, bytes([0x10 | slot]) + struct.pack('>H', value) * 64)
    return jpeg_segment(0xDB, bytes([slot]) + bytes([value]) * 64)


def jpeg_dht(table_class, slot, value=0):
    """A table of one code, 0 of length 1, standing for value."""
    return jpeg_segment(0xC4, bytes([table_class << 4 | slot, 1]) + b'\0' * 15 + bytes([value]))


def jpeg_frame(w, h, components=1, marker=0xC0):
    body = struct.pack('>BHHB', 8, h, w, components)
    return jpeg_segment(marker, body + b''.join(bytes([i + 1, 0x11, 0]) for i in range(components)))


def jpeg_scan(tables, spectral=(0, 63), approximation=0):
    """tables: (DC slot, AC slot) per component, from component 1."""
    body = bytes([len(tables)]) + b''.join(bytes([i + 1, dc << 4 | ac]) for i, (dc, ac) in enumerate(tables))
    return jpeg_segment(0xDA, body + bytes([spectral[0], spectral[1], approximation]))


def jpeg_blocks(count, dc_bits=0, with_eob=True):
    """count blocks, each the DC code, dc_bits one bits (the largest
    difference of that category), and end of block; 0xFF bytes stuffed."""
    bits = ('0' + '1' * dc_bits + ('0' if with_eob else '')) * count
    bits += '1' * (-len(bits) % 8)
    out = b''
    for i in range(0, len(bits), 8):
        byte = int(bits[i:i + 8], 2)
        out += bytes([byte]) + (b'\0' if byte == 0xFF else b'')
    return out


# The most scans the decoder takes in one JPEG (hvImageGates.h).
SCAN_CAP = 32

JFIF = jpeg_segment(0xE0, b'JFIF\0\x01\x01\0\0\x01\0\x01\0\0')


def jpeg_grey(w, h, after_app0=b'', after_frame=b''):
    """A whole grey baseline JPEG of one component (every block DC 0)."""
    blocks = ((w + 7) // 8) * ((h + 7) // 8)
    return (b'\xFF\xD8' + JFIF + after_app0 + jpeg_dqt() + jpeg_frame(w, h) + after_frame + jpeg_dht(0, 0) +
            jpeg_dht(1, 0) + jpeg_scan([(0, 0)]) + jpeg_blocks(blocks) + b'\xFF\xD9')


def jpeg_progressive(w, h, first_tables=(0, 1), ac_tables=(0, 0), refine_tables=(2, 3), dc_bits=0, point=0,
                     dc_category=0):
    """A grey progressive JPEG: a first DC scan, an AC scan (one end-of-band
    code each block) and a DC refinement scan, with the table slots each
    scan names. Only DC table 0 and AC table 0 are defined."""
    blocks = ((w + 7) // 8) * ((h + 7) // 8)
    s = b'\xFF\xD8' + jpeg_dqt() + jpeg_frame(w, h, marker=0xC2)
    s += jpeg_dht(0, 0, dc_category) + jpeg_dht(1, 0)
    s += jpeg_scan([first_tables], (0, 0), point) + jpeg_blocks(blocks, dc_bits, with_eob=False)
    s += jpeg_scan([ac_tables], (1, 63), point) + jpeg_blocks(blocks, 0, with_eob=False)
    if point:
        s += jpeg_scan([refine_tables], (0, 0), (point << 4) | (point - 1)) + b'\0' * ((blocks + 7) // 8)
    return s + b'\xFF\xD9'


def jpeg_dht_long(table_class, slot, value, length):
    """A table of one code, length bits of 0, standing for value."""
    counts = bytes(length - 1) + b'\x01' + bytes(16 - length)
    return jpeg_segment(0xC4, bytes([table_class << 4 | slot]) + counts + bytes([value]))


def jpeg_scans(w, h, components, scans, code_length=None):
    """A baseline JPEG of scans scans, each of every component and no
    coded data (the decoder reads zeros past it). code_length: tables of
    one code that long, DC category 0 and AC run 0 size 1, so that every
    block past the data decodes all its 63 coefficients."""
    s = b'\xFF\xD8' + jpeg_dqt() + jpeg_frame(w, h, components)
    if code_length:
        s += jpeg_dht_long(0, 0, 0, code_length) + jpeg_dht_long(1, 0, 0x01, code_length)
    else:
        s += jpeg_dht(0, 0) + jpeg_dht(1, 0)
    return s + (jpeg_scan([(0, 0)] * components) + b'\0') * scans + b'\xFF\xD9'


def jpeg_dc_overflow():
    """Two blocks whose DC differences (+32767 each) sum past what a
    16-bit quantisation value of 65535 keeps in an int."""
    s = b'\xFF\xD8' + jpeg_dqt(sixteen=True, value=0xFFFF) + jpeg_frame(16, 8)
    s += jpeg_dht(0, 0, 15) + jpeg_dht(1, 0) + jpeg_scan([(0, 0)])
    return s + jpeg_blocks(2, 15) + b'\xFF\xD9'


def png_raw(w, h, color_type, depth, chunks_before=(), idat_data=None, interlace=0, raw=None):
    """A PNG whose chunks are named: IHDR, chunks_before, IDAT chunks
    (idat_data: their compressed bytes, one chunk each), IEND."""
    s = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, color_type, 0, 0, interlace))
    s += b''.join(png_chunk(k, d) for k, d in chunks_before)
    if idat_data is None:
        idat_data = [zlib.compress(raw)]
    return s + b''.join(png_chunk(b'IDAT', d) for d in idat_data) + png_chunk(b'IEND', b'')


def adam7_rows(w, h, channels):
    """The filtered rows of an 8-bit image interlaced by Adam7, filter 0."""
    out = b''
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)):
        pw, ph = (w - x0 + dx - 1) // dx, (h - y0 + dy - 1) // dy
        if pw > 0 and ph > 0:
            out += (b'\0' + b'\x80' * (pw * channels)) * ph
    return out


def deflated_zeros(count):
    """count zero bytes deflated, made a MiB at a time: one block of a MiB
    repeated, so that a GiB costs no more than a MiB to make."""
    mib = 1 << 20
    assert count % mib == 0
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = packer.compress(b'\0' * mib) + packer.flush(zlib.Z_FULL_FLUSH)
    adler = ((count % 65521) << 16) | 1  # a stays 1 over zeros; b adds it once a byte
    return b'\x78\xda' + block * (count // mib) + b'\x03\x00' + struct.pack('>I', adler)


def hdr_rle_line(w):
    """A run-length scanline (w < 128): each component one run, every pixel 1.0."""
    return bytes([2, 2, w >> 8, w & 0xFF]) + b''.join(bytes([0x80 | w, 0x80 if k < 3 else 0x81]) for k in range(4))


def bmp_rle8(w, h):
    """An 8-bit run-length BMP: each row one run and end of line."""
    pixels = (bytes([w, 7, 0, 0]) * h) + b'\0\x01'
    palette = b''.join(bytes([i, i, i, 0]) for i in range(256))
    off = 54 + len(palette)
    return (b'BM' + struct.pack('<IHHI', off + len(pixels), 0, 0, off) +
            struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 1, len(pixels), 0, 0, 0, 0) + palette + pixels)


# A 2048 x 2048 colour photo as a JPEG: 4:2:0 sampling, blocks whose
# coefficients fall off with frequency as a photo's do, real tables (the
# counts of the usual ones, values of short runs and small sizes first).

PHOTO_DC_COUNTS = (0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0)
PHOTO_AC_COUNTS = (0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D)
# The bands of luma in the progressive photo's scans.
PHOTO_LUMA_BANDS = ((1, 2), (3, 5), (6, 9), (10, 20), (21, 40), (41, 63))


def photo_ac_values():
    symbols = [0x00, 0xF0] + [r << 4 | s for r in range(16) for s in range(1, 11)]
    key = lambda v: (2 if v == 0 else 40 if v == 0xF0 else 3 * (v >> 4) + (v & 15), v)
    return sorted(symbols, key=key)


def huffman_codes(counts, values):
    """Canonical codes as bit strings, by value."""
    out, code, i = {}, 0, 0
    for length, count in enumerate(counts, 1):
        for _ in range(count):
            out[values[i]] = format(code, '0%db' % length)
            code += 1
            i += 1
        code <<= 1
    return out


def magnitude_bits(v):
    s = abs(v).bit_length()
    return s, (format(v if v > 0 else v + (1 << s) - 1, '0%db' % s) if s else '')


def photo_patterns():
    """64 blocks of coefficients in zigzag order, from a fixed generator."""
    state, out = 1, []

    def rnd():
        nonlocal state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return state >> 8
    for _ in range(64):
        coefs = [0] * 64
        for k in range(1, 64):
            if rnd() % 1000 < (700 >> (k // 6)):
                value = 1 + rnd() % (1 + (40 >> (k // 8)))
                coefs[k] = value if rnd() & 1 else -value
        out.append(coefs)
    return out


def ac_band_bits(coefs, start, end, ac):
    bits, run = [], 0
    for k in range(start, end + 1):
        if coefs[k] == 0:
            run += 1
            continue
        while run >= 16:
            bits.append(ac[0xF0])
            run -= 16
        size, extra = magnitude_bits(coefs[k])
        bits.append(ac[run << 4 | size] + extra)
        run = 0
    if run:
        bits.append(ac[0x00])  # end of band
    return ''.join(bits)


def entropy_bytes(bits):
    bits += '1' * (-len(bits) % 8)
    return int(bits, 2).to_bytes(len(bits) // 8, 'big').replace(b'\xff', b'\xff\x00')


def jpeg_photo(progressive):
    """Progressive in 10 scans (DC by halves, the luma bands, each chroma
    whole, the DC's last bit), or sequential in one; both decode alike."""
    dc_codes = huffman_codes(PHOTO_DC_COUNTS, list(range(12)))
    ac = huffman_codes(PHOTO_AC_COUNTS, photo_ac_values())
    patterns = photo_patterns()
    pattern = lambda c, bx, by: (bx * 131 + by * 71 + c * 29) % 64
    dc_of = lambda c, bx, by: (bx * 7 + by * 3 + c * 11) % 97 - 48

    def mcus():  # (component, block x, block y) in interleaved order
        for my in range(128):
            for mx in range(128):
                for y in range(2):
                    for x in range(2):
                        yield 0, 2 * mx + x, 2 * my + y
                yield 1, mx, my
                yield 2, mx, my

    def dc_scan(shift, with_ac):
        pred, bits = [0, 0, 0], []
        for c, bx, by in mcus():
            dc = dc_of(c, bx, by) >> shift
            size, extra = magnitude_bits(dc - pred[c])
            pred[c] = dc
            bits.append(dc_codes[size] + extra)
            if with_ac:
                bits.append(ac_band_bits(patterns[pattern(c, bx, by)], 1, 63, ac))
        return entropy_bytes(''.join(bits))

    def band_scan(c, start, end):
        cache, bits, side = {}, [], 256 if c == 0 else 128
        for by in range(side):
            for bx in range(side):
                p = pattern(c, bx, by)
                if p not in cache:
                    cache[p] = ac_band_bits(patterns[p], start, end, ac)
                bits.append(cache[p])
        return entropy_bytes(''.join(bits))

    def sos(components, start, end, approximation):
        body = bytes([len(components)]) + b''.join(bytes([c, 0]) for c in components)
        return jpeg_segment(0xDA, body + bytes([start, end, approximation]))
    frame = jpeg_segment(0xC2 if progressive else 0xC0, struct.pack('>BHHB', 8, 2048, 2048, 3) +
                         bytes([1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0]))
    tables = jpeg_segment(0xC4, b'\x00' + bytes(PHOTO_DC_COUNTS) + bytes(range(12)))
    tables += jpeg_segment(0xC4, b'\x10' + bytes(PHOTO_AC_COUNTS) + bytes(photo_ac_values()))
    s = b'\xFF\xD8' + JFIF + jpeg_dqt(value=8) + frame + tables
    if not progressive:
        return s + sos((1, 2, 3), 0, 63, 0) + dc_scan(0, True) + b'\xFF\xD9'
    s += sos((1, 2, 3), 0, 0, 0x01) + dc_scan(1, False)
    for start, end in PHOTO_LUMA_BANDS:
        s += sos((1,), start, end, 0) + band_scan(0, start, end)
    for c in (1, 2):
        s += sos((c + 1,), 1, 63, 0) + band_scan(c, 1, 63)
    low_bits = ''.join(str(dc_of(c, bx, by) & 1) for c, bx, by in mcus())
    return s + sos((1, 2, 3), 0, 0, 0x10) + entropy_bytes(low_bits) + b'\xFF\xD9'


def png_cgbi_first(w, h, color_type, deflated, chunks_before=()):
    """A PNG whose CgBI chunk comes before its header, as some phone cameras
    write them: its data is deflated without a zlib header (the checksum
    after it stays: the decoder wants bytes past the last code)."""
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'CgBI', b'\x50\x00\x20\x06') +
            png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, color_type, 0, 0, 0)) +
            b''.join(png_chunk(k, d) for k, d in chunks_before) + png_chunk(b'IDAT', deflated) +
            png_chunk(b'IEND', b''))


def png_palette(side, entries, index):
    """An 8-bit palette PNG of side x side pixels, every one naming index, of
    a palette of entries colours."""
    palette = b''.join(bytes([40 * i + 20, 200 - 30 * i, 90]) for i in range(entries))
    return png_raw(side, side, 3, 8, chunks_before=[(b'PLTE', palette)],
                   raw=(b'\0' + bytes([index]) * side) * side)


def bmp_of(w, h, bits, header=40, palette=(), top_down=False, rows=None, masks=None):
    """A BMP: header of 40, 108 or 124 bytes (masks: BITFIELDS) or an OS/2
    one of 12 (palette entries of 3 bytes); rows (top first) of pixel bytes
    as they stand, padded to 4 bytes; top_down: a negative height."""
    rows = rows if rows is not None else [bytes((x * 37 + y * 101 + 11) & 0xFF for x in range((w * bits + 7) // 8))
                                          for y in range(h)]
    pixels = b''.join(r + b'\0' * (-len(r) % 4) for r in (rows if top_down else rows[::-1]))
    if header == 12:
        info = struct.pack('<IHHHH', 12, w, h, 1, bits)
        table = b''.join(bytes(c[:3]) for c in palette)
    else:
        info = struct.pack('<IiiHHIIiiII', header, w, -h if top_down else h, 1, bits, 3 if masks else 0,
                           len(pixels), 0, 0, len(palette), 0)
        if header >= 108:
            info += struct.pack('<IIII', *(masks or (0, 0, 0, 0))) + b'\0' * (header - 56)
        elif masks:
            info += struct.pack('<III', *masks[:3])
        table = b''.join(bytes(c[:3]) + b'\0' for c in palette)
    offset = 14 + len(info) + len(table)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + table + pixels


def bmp_palette(n):
    return [(16 * i + 5, 250 - 15 * i, 60 + 12 * i) for i in range(n)]


def images():
    rows = lambda w, h, n: [bytes((x * 13 + y * 7) & 0xFF for x in range(w * n)) for y in range(h)]
    hdr_head = lambda w, h: b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n' % (h, w)
    return {
        'huffman_4080.jpg': b'\xff\xd8\xff\xc4\x00\x13\x00' + b'\xff' * 16 + b'\xff\xd9',
        'one_pixel.jpg': jpeg_one_pixel(),
        'huffman_257_after_scan.jpg': jpeg_one_pixel(jpeg_huffman(257)),
        'huffman_256_after_scan.jpg': jpeg_one_pixel(jpeg_huffman(256)),
        'segment_past_end.jpg': jpeg_one_pixel()[:30],
        'header_60000.jpg': jpeg_header(60000, 60000),
        'header_4096.jpg': jpeg_header(4096, 4096),
        'rgb.png': png(7, 5, 2, 8, rows(7, 5, 3)),
        'rgba16.png': png(3, 3, 6, 16, rows(3, 3, 8)),
        'palette.png': png(9, 4, 3, 4, rows(5, 4, 1)),
        'grey_alpha.png': png(4, 4, 4, 8, rows(4, 4, 2)),
        'reserved_deflate.png': b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))
                                + png_chunk(b'IDAT', b'\x78\x01\x07') + png_chunk(b'IEND', b''),
        'header_60000.png': b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', 60000, 60000, 8, 2, 0, 0, 0)),
        'rgb.bmp': bmp(5, 3),
        'palette.bmp': bmp(6, 2, 8),
        'rgb.tga': tga(4, 3),
        'rle.tga': tga(8, 2, True),
        'flat.hdr': hdr(3, 2),
        'rle.hdr': hdr(16, 2, True),
        'header_60000.hdr': b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 60000 +X 60000\n' + b'\x80' * 8,
        # Run-length data that ends inside a scanline: the decoder reads
        # zeros past the end, and a count of 0 never moves it on.
        'rle_ends_in_scanline.hdr': hdr_head(16, 2) + hdr_rle_line(16)[:9],
        # The same fault as the fixed-count fuzz run first kept it.
        'fuzz_rle_ends_in_scanline.hdr': hdr_head(16, 2) + b'\x02\x02\x00\x10\x90A\x90B\x90C',
        'rle_cut_in_scanline_11.hdr': hdr(64, 64, True)[:len(hdr_head(64, 64)) + 10 * 12 + 6],
        'flat_short.hdr': hdr(3, 2)[:-4],
        # Counts of 0 between whole runs only cost their byte.
        'rle_zero_counts.hdr': hdr_head(16, 1) + hdr_rle_line(16)[:4] + b'\0\0' + hdr_rle_line(16)[4:],
        # Scans that name Huffman tables no segment defined.
        'undefined_dc_table.jpg': jpeg_grey(8, 8).replace(jpeg_scan([(0, 0)]), jpeg_scan([(1, 0)])),
        'undefined_ac_table.jpg': jpeg_grey(8, 8).replace(jpeg_scan([(0, 0)]), jpeg_scan([(0, 2)])),
        'progressive_undefined_dc_table.jpg': jpeg_progressive(8, 8, first_tables=(3, 0)),
        'progressive_undefined_ac_table.jpg': jpeg_progressive(8, 8, ac_tables=(0, 1)),
        # Tables a scan names but does not use.
        'progressive.jpg': jpeg_progressive(16, 8, point=1),
        'dc_overflow_16bit_dqt.jpg': jpeg_dc_overflow(),
        'dc_overflow_progressive.jpg': jpeg_progressive(72, 8, dc_bits=15, dc_category=15, point=13),
        'padding_after_app0.jpg': jpeg_grey(64, 48, after_app0=b'\0' * 4),
        'padding_after_soi.jpg': jpeg_grey(64, 48).replace(b'\xFF\xD8', b'\xFF\xD8\0\0', 1),
        'padding_after_frame.jpg': jpeg_grey(64, 48, after_frame=b'\0' * 4),
        'empty_first_idat.png': png_raw(2, 2, 0, 8, idat_data=[b'', zlib.compress(b'\0\x80\x80' * 2)]),
        'interlaced.png': png_raw(9, 5, 2, 8, interlace=1, raw=adam7_rows(9, 5, 3)),
        'interlaced_zeros_after.png': png_raw(9, 5, 2, 8, interlace=1, raw=adam7_rows(9, 5, 3) + b'\0' * 4096),
        'interlaced_past_slack.png': png_raw(9, 5, 2, 8, interlace=1, raw=adam7_rows(9, 5, 3) + b'\0' * 65537),
        'inflates_past_image.png': png_raw(1, 1, 2, 8, raw=b'\0' * (1 << 20)),
        'idat_past_end.png': png_raw(1, 1, 2, 8, raw=b'\0' * 4)[:-12].replace(
            struct.pack('>I', len(zlib.compress(b'\0' * 4))) + b'IDAT', struct.pack('>I', 0x7FFFFFF0) + b'IDAT'),
        'unknown_critical_chunk.png': png_raw(1, 1, 2, 8, chunks_before=[(b'\x19Zz\x7f', b'')], raw=b'\0' * 4),
        'rle8.bmp': bmp_rle8(4, 2),
        # A CgBI chunk before the header: the header counts all the same.
        'cgbi_first.png': png_cgbi_first(2, 2, 0, zlib.compress(b'\0\x80\x80' * 2)[2:]),
        'cgbi_first_inflates_1mib.png': png_cgbi_first(1, 1, 0, zlib.compress(b'\0' * (1 << 20))[2:]),
        # Pixels that name entries past the palette.
        'palette_1_index_5.png': png_palette(16, 1, 5),
        'palette_2_index_200.png': png_palette(16, 2, 200),
        'palette_2_index_200.bmp': bmp_of(16, 16, 8, palette=bmp_palette(2), rows=[b'\xc8' * 16] * 16),
        # OS/2 BMPs with a palette (12-byte header, 3 bytes an entry).
        'os2_palette_8bit.bmp': bmp_of(4, 2, 8, header=12, palette=bmp_palette(4), rows=[b'\0\1\2\3', b'\3\2\1\0']),
        'os2_palette_1bit.bmp': bmp_of(8, 2, 1, header=12, palette=bmp_palette(2), rows=[b'\xa5', b'\x0f']),
        'os2_palette_4bit.bmp': bmp_of(4, 2, 4, header=12, palette=bmp_palette(16), rows=[b'\xcd\xef', b'\x01\x23']),
        # Top-down BMPs (a negative height) of several depths and headers.
        'top_down_24bit.bmp': bmp_of(3, 2, 24, top_down=True),
        'top_down_8bit.bmp': bmp_of(5, 3, 8, palette=bmp_palette(8), top_down=True,
                                    rows=[bytes((x + y) % 8 for x in range(5)) for y in range(3)]),
        'top_down_1bit.bmp': bmp_of(9, 2, 1, palette=bmp_palette(2), top_down=True),
        'top_down_16bit_bitfields.bmp': bmp_of(3, 2, 16, top_down=True, masks=(0xF800, 0x07E0, 0x001F)),
        'top_down_32bit_v4.bmp': bmp_of(3, 2, 32, header=108, top_down=True,
                                        masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        'top_down_32bit_v5.bmp': bmp_of(2, 3, 32, header=124, top_down=True,
                                        masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        # Formats the decoder is not built for, and a JPEG coding it lacks.
        'not_read.gif': b'GIF89a\x01\x00\x01\x00\x00\x00\x00;',
        'not_read.pgm': b'P5\n2 2\n255\n\x10\x20\x30\x40',
        'not_read.ppm': b'P6\n1 1\n255\n\x10\x20\x30',
        'not_read.pbm': b'P4\n8 1\n\xa5',
        'not_read.psd': b'8BPS\x00\x01' + b'\0' * 6 + struct.pack('>HIIHH', 3, 1, 1, 8, 3),
        'arithmetic.jpg': jpeg_grey(8, 8).replace(b'\xFF\xC0', b'\xFF\xC9', 1),
    }


def large_images():
    # Small files that decode to the pixel cap: run once, not mutated (each
    # variant would cost the fuzz run a full-size decode).
    return {
        'header_at_pixel_cap.jpg': jpeg_header(2048, 2048),
        'grey1_at_pixel_cap.png': png(2048, 2048, 0, 1, [bytes(256)] * 2048),
        # 1000 scans of a JPEG at the pixel cap in 15 KB.
        'many_scans.jpg': jpeg_scans(2048, 2048, 3, 1000),
        # 1 GiB of zeros deflated into 1 MB, for a one-pixel image.
        'inflates_1gib.png': png_raw(1, 1, 2, 8, idat_data=[deflated_zeros(1 << 30)]),
        # As many scans as a JPEG may have, each decoding every block of
        # four components at the pixel cap.
        'scans_at_cap.jpg': jpeg_scans(2048, 2048, 4, SCAN_CAP),
        # The same scans with codes 16 bits long (every block decodes all its
        # coefficients past the data, each off the fast tables), and 12 with
        # codes of a bit.
        'scans_at_cap_16bit_codes.jpg': jpeg_scans(2048, 2048, 4, SCAN_CAP, code_length=16),
        'scans_12_1bit_codes.jpg': jpeg_scans(2048, 2048, 4, 12, code_length=1),
        # A valid 2048 x 2048 photo, progressive in 10 scans.
        'photo_progressive.jpg': jpeg_photo(True),
        # 1 GiB of zeros deflated into 1 MB, for a one-pixel image whose
        # CgBI chunk comes before its header.
        'cgbi_first_inflates_1gib.png': png_cgbi_first(1, 1, 0, deflated_zeros(1 << 30)[2:]),
        # Rows of 300 KiB: the slack after them is a quarter of them, not
        # 64 KiB (as much is taken, a byte more is not).
        'slack_a_quarter.png': png_raw(512, 200, 2, 8, idat_data=[zlib.compress(
            (b'\0' + b'\x80' * 1536) * 200 + b'\0' * (307400 // 4))]),
        'slack_a_quarter_and_a_byte.png': png_raw(512, 200, 2, 8, idat_data=[zlib.compress(
            (b'\0' + b'\x80' * 1536) * 200 + b'\0' * (307400 // 4 + 1))]),
    }


# ---- models ------------------------------------------------------------------

def chunk(cid, data=b'', *children):
    body = data + b''.join(children)
    return struct.pack('<HI', cid, 6 + len(body)) + body


def floats(*v):
    return struct.pack('<%df' % len(v), *v)


def name(text):
    return text.encode() + b'\0'


def valid_model():
    material = chunk(0xAFFF, b'', chunk(0xA000, name('quad_mat')), chunk(0xA020, b'', chunk(0x0011, b'\xff\x80\x00')),
                     chunk(0xA010, b'', chunk(0x0010, floats(0.1, 0.2, 0.3))))
    faces = chunk(0x4120, struct.pack('<H', 2) + struct.pack('<8H', 0, 1, 2, 0, 0, 2, 3, 0),
                  chunk(0x4130, name('quad_mat') + struct.pack('<3H', 2, 0, 1)))
    quad = chunk(0x4000, name('quad'), chunk(0x4100, b'',
                 chunk(0x4110, struct.pack('<H', 4) + floats(0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0)),
                 chunk(0x4140, struct.pack('<H', 4) + floats(0, 0, 1, 0, 1, 1, 0, 1)), faces))
    tri = chunk(0x4000, name('tri'), chunk(0x4100, b'', chunk(0x4110, struct.pack('<H', 3) + floats(0, 0, 1, 1, 0, 1, 0, 1, 1)),
                chunk(0x4120, struct.pack('<5H', 1, 0, 1, 2, 0))))
    light = chunk(0x4000, name('lamp'), chunk(0x4600, floats(0, 10, 0)))
    editor = chunk(0x3D3D, b'', chunk(0x3D3E, struct.pack('<I', 3)), material, quad, tri, light)
    return chunk(0x4D4D, b'', chunk(0x0002, struct.pack('<I', 3)), editor, chunk(0xB000, b'keys\x01\x02'))


def many_parts(materials, meshes):
    """Materials all "m" but the last, "z"; meshes "o" of one vertex and one
    face in material "z"."""
    out = []
    for i in range(materials):
        out.append(chunk(0xAFFF, b'', chunk(0xA000, name('z' if i + 1 == materials else 'm'))))
    mesh = chunk(0x4000, name('o'), chunk(0x4100, b'', chunk(0x4110, struct.pack('<H', 1) + floats(0, 0, 0)),
                 chunk(0x4120, struct.pack('<5H', 1, 0, 0, 0, 0), chunk(0x4130, name('z') + struct.pack('<2H', 1, 0)))))
    out.append(mesh * meshes)
    return chunk(0x4D4D, b'', chunk(0x3D3D, b''.join(out)))


CAP = 16 << 20


def large_models():
    big_mesh = chunk(0x4000, name('big'), chunk(0x4100, b'',
                     chunk(0x4110, struct.pack('<H', 65535) + floats(*([0.5] * 3 * 65535))),
                     chunk(0x4140, struct.pack('<H', 65535) + floats(*([0.25] * 2 * 65535))),
                     chunk(0x4120, struct.pack('<H', 65535) + struct.pack('<4H', 1, 2, 3, 0) * 65535,
                           *[chunk(0x4130, name('g') + struct.pack('<H', 65535) + struct.pack('<H', 7) * 65535)] * 2)))
    skipped = chunk(0x1234, b'\0' * (CAP - 64))
    unnamed = chunk(0x4000, b'x' * (CAP - 64))
    files = {
        'crowded.3ds': many_parts(800001, 80000),
        'at_caps.3ds': many_parts(1024, 1024),
        'one_big_mesh.3ds': chunk(0x4D4D, b'', chunk(0x3D3D, b'', big_mesh)),
        'skipped_chunk.3ds': chunk(0x4D4D, b'', chunk(0x3D3D, b'', skipped)),
        'name_without_end.3ds': chunk(0x4D4D, b'', chunk(0x3D3D, b'', unnamed)),
    }
    for n, data in files.items():
        assert len(data) <= CAP, (n, len(data))
    return files


def large_fonts():
    # A font at its 32 MiB cap: the good font and a table of padding.
    base = good_font()
    return {'padded.ttf': font(
        [b''] + [b'' if c == 32 else letter(c) for c in range(FIRST_CHAR, LAST_CHAR + 1)],
        extra_tables=[(b'zzzz', b'\0' * ((32 << 20) - len(base) - 64))])}


# ---- scene files -------------------------------------------------------------

SCENE_CAP = 64 * 1024


def scene(params, renderer='gl', version='4.3', effect='compute_particles'):
    version_attr = f' gl_version="{version}"' if version else ''
    body = ''.join(f'    <param name="{n}" value="{v}"/>\n' for n, v in params)
    return (f'<?xml version="1.0"?>\n<vorl_scene renderer="{renderer}"{version_attr}>\n'
            f'  <effect name="{effect}">\n{body}  </effect>\n</vorl_scene>\n').encode()


def scenes():
    return {
        'counts_past_an_int.xml': scene([('grid', '1e10'), ('patches', '3e38'), ('count', '-3e38')],
                                        effect='instanced_cubes'),
        'counts_at_the_int_edges.xml': scene([('grid', '2147483648'), ('patches', '-2147483904'),
                                              ('count', '2147483520'), ('n', '-2147483648')]),
        'fractions_and_texts.xml': scene([('grid', '20.9'), ('patches', '-0.5'), ('count', '1e3x'),
                                          ('outer', 'high')], effect='tessellated_patch', version='4.0'),
        'not_finite.xml': scene([('spin', 'nan')]),
        'vulkan_levels.xml': scene([('outer', '1e30'), ('inner', '-1e30'), ('speed', '3e38')], renderer='vk',
                                   version=None, effect='turning_triangle'),
    }


def large_scenes():
    # At the 64 KiB cap: as many parameters as fit, each a number past an int.
    param = ('grid', '-1.5e38')
    one = len(scene([param])) - len(scene([]))
    data = scene([param] * ((SCENE_CAP - len(scene([]))) // one))
    assert SCENE_CAP - one < len(data) <= SCENE_CAP
    return {'many_params.xml': data}


def main():
    out = sys.argv[1]
    sets = {
        'seeds/font': dict([('good.ttf', good_font())] + list(hostile_fonts().items())),
        'seeds/image': images(),
        'seeds/model': {'valid.3ds': valid_model()},
        'seeds/scene': scenes(),
        'large/font': large_fonts(),
        'large/image': large_images(),
        'large/model': large_models(),
        'large/scene': large_scenes(),
    }
    for folder, files in sets.items():
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        for n, data in files.items():
            with open(os.path.join(out, folder, n), 'wb') as f:
                f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
