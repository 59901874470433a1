#!/usr/bin/env python3
"""Writes the fixtures of the native reader check: small files that seed the
fuzz run (OUTDIR/seeds/<reader>/) and files up to each reader's caps (bytes,
pixels) that are only run once (OUTDIR/large/<reader>/), for the readers
font, image and model. Everything is built here; the media the repository
ships are added by the check's scripts.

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
        # A part scaled by almost 2 whose points lie at +-30000.
        'composite_scale.ttf': font_with(
            composite_glyph([(2, 0, 0, 0x7FFF)]),
            more=[simple_glyph([[(-30000, -30000, 1), (30000, -30000, 1), (30000, 30000, 1)]])]),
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


def images():
    rows = lambda w, h, n: [bytes((x * 13 + y * 7) & 0xFF for x in range(w * n)) for y in range(h)]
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
    }


def large_images():
    # Small files that decode to the pixel cap: run once, not mutated (each
    # variant would cost the fuzz run a full-size decode).
    return {
        'header_at_pixel_cap.jpg': jpeg_header(2048, 2048),
        'grey1_at_pixel_cap.png': png(2048, 2048, 0, 1, [bytes(256)] * 2048),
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


def main():
    out = sys.argv[1]
    sets = {
        'seeds/font': dict([('good.ttf', good_font())] + list(hostile_fonts().items())),
        'seeds/image': images(),
        'seeds/model': {'valid.3ds': valid_model()},
        'large/font': large_fonts(),
        'large/image': large_images(),
        'large/model': large_models(),
    }
    for folder, files in sets.items():
        os.makedirs(os.path.join(out, folder), exist_ok=True)
        for n, data in files.items():
            with open(os.path.join(out, folder, n), 'wb') as f:
                f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
