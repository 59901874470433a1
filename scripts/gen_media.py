#!/usr/bin/env python3
"""Generates the engine demos' images: the pictures are drawn here, encoded
as JPEG by ImageMagick, and padded with a JPEG comment segment to the exact
byte size where the program expects one.

  scripts/gen_media.py            write every image
  scripts/gen_media.py --check    regenerate into memory and compare with the
                                  files, their byte sizes and dimensions
"""
import math
import os
import struct
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))

# ---- every image's parameters, in one place -----------------------------------
# path (from the repository root), width, height, exact byte size (None: as
# encoded), JPEG quality to start from, picture
IMAGES = [
    ('resources/media/spectrine_logo.jpg', 256, 256, 9150, 92, 'logo'),
    ('resources/media/fur_bkg_texture.jpg', 512, 512, 16567, 92, 'fur_bkg'),
    ('resources/media/vtf_displacement_map.jpg', 256, 256, 64704, 97, 'height_map'),
    ('resources/media/torus_stack_color_texture.jpg', 512, 512, 74311, 90, 'torus_stack'),
    ('media/textures/fur_color.jpg', 512, 512, None, 90, 'fur_color'),
]


def clamp8(v):
    return 0 if v < 0 else (255 if v > 255 else int(v))


def value_noise(seed, cells):
    """A smooth noise function on [0,1)^2 from a lattice of cells x cells."""
    state = seed
    lattice = []
    for _ in range(cells * cells):
        state = (state * 1103515245 + 12345) & 0x7fffffff
        lattice.append((state >> 8) / float(1 << 23))

    def at(u, v):
        x, y = u * cells, v * cells
        x0, y0 = int(x) % cells, int(y) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        fx, fy = x - int(x), y - int(y)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = lattice[y0 * cells + x0] * (1 - fx) + lattice[y0 * cells + x1] * fx
        b = lattice[y1 * cells + x0] * (1 - fx) + lattice[y1 * cells + x1] * fx
        return a * (1 - fy) + b * fy
    return at


def hue(h):
    """Hue in [0, 1) to a saturated colour, channels in [0, 1]."""
    out = []
    for c in range(3):
        k = math.fmod(h * 6.0 + (4 - 2 * c), 6.0)
        out.append(max(0.0, min(min(k, 4.0 - k), 1.0)))
    return out


def picture_logo(x, y, w, h):
    # The logo every built-in demo shows in its bottom-right corner, added
    # over the scene: a ring of spectral colours (blue at the top, orange at
    # the bottom) around a dark disc with a bright wave.
    u, v = (x + 0.5) / w * 2.0 - 1.0, (y + 0.5) / h * 2.0 - 1.0
    r, a = math.hypot(u, v), math.atan2(v, u)
    rgb = [0.02, 0.02, 0.05]
    if 0.62 < r < 0.95:
        ring = hue((a + math.pi) / (2.0 * math.pi))
        k = min(min(r - 0.62, 0.95 - r) / 0.05, 1.0)
        rgb = [rgb[c] * (1 - k) + ring[c] * k for c in range(3)]
    elif r <= 0.62:
        d = abs(v - 0.32 * math.sin(u * math.pi * 1.6))
        glow = math.exp(-d * d * 260.0)
        rgb = [rgb[0] + glow * 0.95, rgb[1] + glow * 0.95, rgb[2] + glow]
    return tuple(clamp8(c * 255.0 + 0.5) for c in rgb)


def make_fur_bkg():
    n = value_noise(7, 8)

    def f(x, y, w, h):
        u, v = x / w, y / h
        r = math.hypot(u - 0.5, v - 0.45)
        t = 0.75 - 0.6 * r + 0.15 * n(u, v)
        return clamp8(60 * t + 20), clamp8(70 * t + 25), clamp8(110 * t + 35)
    return f


def make_height_map():
    n1, n2, n3 = value_noise(11, 6), value_noise(23, 16), value_noise(37, 48)

    def f(x, y, w, h):
        u, v = x / w, y / h
        hgt = 0.6 * n1(u, v) + 0.3 * n2(u, v) + 0.1 * n3(u, v)
        hgt = hgt * hgt * 1.4
        g = clamp8(255 * hgt)
        return g, g, g
    return f


def make_torus_stack():
    n = value_noise(5, 32)
    bands = [(200, 80, 40), (230, 180, 60), (90, 140, 200), (60, 160, 90), (180, 70, 160)]

    def f(x, y, w, h):
        band = bands[(y * len(bands) * 2 // h) % len(bands)]
        k = 0.75 + 0.25 * n(x / w, y / h) + 0.08 * math.sin(x * 0.35)
        return clamp8(band[0] * k), clamp8(band[1] * k), clamp8(band[2] * k)
    return f


def make_fur_color():
    n = value_noise(3, 12)

    def f(x, y, w, h):
        u, v = x / w, y / h
        stripe = math.sin((u * 9 + 1.5 * n(u, v)) * math.pi * 2)
        dark = 1.0 if stripe > 0.55 else 0.0
        base = (225, 140, 50)
        k = 0.85 + 0.15 * n(v, u)
        if dark:
            return clamp8(40 * k), clamp8(25 * k), clamp8(15 * k)
        return clamp8(base[0] * k), clamp8(base[1] * k), clamp8(base[2] * k)
    return f


PICTURES = {
    'logo': lambda: picture_logo,
    'fur_bkg': make_fur_bkg,
    'height_map': make_height_map,
    'torus_stack': make_torus_stack,
    'fur_color': make_fur_color,
}


def render_ppm(picture, w, h):
    f = PICTURES[picture]()
    out = bytearray(b'P6 %d %d 255\n' % (w, h))
    for y in range(h):
        for x in range(w):
            out += bytes(f(x, y, w, h))
    return bytes(out)


def encode_jpeg(ppm, quality):
    return subprocess.run(['convert', 'ppm:-', '-strip', '-sampling-factor', '4:2:0', '-quality', str(quality),
                           'jpg:-'], input=ppm, stdout=subprocess.PIPE, check=True).stdout


def pad_to(jpeg, size):
    """Comment segments right after the start marker make up the difference."""
    missing = size - len(jpeg)
    segments = []
    while missing > 0:
        payload = min(missing - 4, 65533)
        if payload < 0:
            return None  # 1 to 3 bytes cannot be a segment
        if missing - (payload + 4) in (1, 2, 3):
            payload -= 4
        segments.append(b'\xff\xfe' + struct.pack('>H', payload + 2) + b'\0' * payload)
        missing -= payload + 4
    return jpeg[:2] + b''.join(segments) + jpeg[2:]


def make_image(w, h, size, quality, picture):
    ppm = render_ppm(picture, w, h)
    for q in range(quality, 10, -1):
        jpeg = encode_jpeg(ppm, q)
        if size is None:
            return jpeg
        if len(jpeg) <= size:
            padded = pad_to(jpeg, size)
            if padded is not None:
                return padded
    raise SystemExit('cannot fit %s into %d bytes' % (picture, size))


def jpeg_dimensions(data):
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            return None
        marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack('>HH', data[i + 5:i + 9])
            return w, h
        i += 2 + length
    return None


def main():
    check = '--check' in sys.argv[1:]
    failures = 0
    for path, w, h, size, quality, picture in IMAGES:
        full = os.path.join(ROOT, path)
        data = make_image(w, h, size, quality, picture)
        if check:
            have = open(full, 'rb').read() if os.path.exists(full) else b''
            problems = []
            if size is not None and len(have) != size:
                problems.append('%d bytes, want %d' % (len(have), size))
            if jpeg_dimensions(have) != (w, h):
                problems.append('dimensions %s, want %dx%d' % (jpeg_dimensions(have), w, h))
            if have != data:
                problems.append('differs from a fresh generation')
            print('%s: %s' % (path, '; '.join(problems) if problems else 'ok'))
            failures += bool(problems)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as f:
                f.write(data)
            print('%s: %d bytes' % (path, len(data)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
