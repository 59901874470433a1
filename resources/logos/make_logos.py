#!/usr/bin/env python3
"""Draws spectrine's vendor logos (90 x 90, 24-bit BMP) into this folder.

Each logo is a rounded tile in the vendor's colour with its short name in a
blocky 5x7 pixel font. Run again after changing a row of LOGOS; the BMP files
are committed so that the build needs no Python.
"""
import os
import struct

SIZE = 90

# 5 x 7 glyphs, one string per row, '#' = ink.
FONT = {
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'G': [" ####", "#    ", "#    ", "# ###", "#   #", "#   #", " ### "],
    'I': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'M': ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'V': ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    '3': ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
}

# file, tile colour, text colour, text, pixel scale of the font
LOGOS = [
    ("logo_nvidia.bmp", (0x4C, 0xA0, 0x10), (0xFF, 0xFF, 0xFF), "NV", 5),
    ("logo_amd.bmp", (0xC8, 0x10, 0x20), (0xFF, 0xFF, 0xFF), "AMD", 4),
    ("logo_intel.bmp", (0x10, 0x60, 0xB8), (0xFF, 0xFF, 0xFF), "INTEL", 2),
    ("logo_s3.bmp", (0x70, 0x30, 0x90), (0xFF, 0xFF, 0xFF), "S3", 5),
    ("logo_other.bmp", (0x70, 0x70, 0x70), (0xF0, 0xF0, 0xF0), "GPU", 4),
]

BACKGROUND = (0xF0, 0xF0, 0xF0)  # the dialog face colour around the tile


def draw(tile, ink, text, scale):
    px = [[BACKGROUND] * SIZE for _ in range(SIZE)]
    r, m = 12, 3
    for y in range(m, SIZE - m):
        for x in range(m, SIZE - m):
            # rounded corners: outside a quarter circle at each corner stays background
            cx = min(max(x, m + r), SIZE - m - 1 - r)
            cy = min(max(y, m + r), SIZE - m - 1 - r)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = tile
    glyph_w, gap = 5 * scale, scale
    width = len(text) * glyph_w + (len(text) - 1) * gap
    x0 = (SIZE - width) // 2
    y0 = (SIZE - 7 * scale) // 2
    for n, ch in enumerate(text):
        rows = FONT[ch]
        gx = x0 + n * (glyph_w + gap)
        for row, bits in enumerate(rows):
            for col, bit in enumerate(bits):
                if bit != '#':
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px[y0 + row * scale + dy][gx + col * scale + dx] = ink
    return px


def write_bmp(path, px):
    row_bytes = (SIZE * 3 + 3) & ~3
    data = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for (r, g, b) in px[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, tile, ink, text, scale in LOGOS:
        write_bmp(os.path.join(here, name), draw(tile, ink, text, scale))
