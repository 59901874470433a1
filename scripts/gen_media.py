#!/usr/bin/env python3
"""Generates the engine demos' media: the pictures are drawn here, encoded
as JPEG by ImageMagick, and padded with a JPEG comment segment to the exact
byte size where the program expects one; the models are built here and
written as 3D-studio (.3ds) chunk files.

  scripts/gen_media.py            write every image and model
  scripts/gen_media.py --check    regenerate into memory and compare with the
                                  files, their byte sizes and dimensions (and
                                  the models' mesh and face counts)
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
    ('media/textures/hdr_dof_tex.jpg', 256, 256, None, 90, 'marble'),
    ('media/textures/rock019.jpg', 256, 256, None, 90, 'rock_warm'),
    ('media/textures/rock029.jpg', 128, 128, None, 90, 'rock_grey'),
    ('media/textures/pwave.jpg', 256, 256, None, 90, 'pwave'),
    ('media/textures/space_skybox/right.jpg', 256, 256, None, 90, 'space_px'),
    ('media/textures/space_skybox/left.jpg', 256, 256, None, 90, 'space_nx'),
    ('media/textures/space_skybox/top.jpg', 256, 256, None, 90, 'space_py'),
    ('media/textures/space_skybox/bottom.jpg', 256, 256, None, 90, 'space_ny'),
    ('media/textures/space_skybox/front.jpg', 256, 256, None, 90, 'space_pz'),
    ('media/textures/space_skybox/back.jpg', 256, 256, None, 90, 'space_nz'),
    ('media/textures/ss_color1.jpg', 256, 256, None, 90, 'checker_blue'),
    ('media/textures/ss_color2.jpg', 256, 256, None, 90, 'checker_gold'),
    ('media/textures/ss_color3.jpg', 256, 256, None, 90, 'tiles'),
    ('media/textures/ps_color1.jpg', 64, 64, None, 92, 'sprite'),
    ('media/textures/ps_color2.jpg', 256, 256, None, 90, 'rock_grey'),
]

# RGBE images (Radiance format, uncompressed scanlines): path, face size, picture.
# A vertical cross: +y on top; -x, +z, +x across; -y; then -z upside down.
HDR_CROSSES = [
    ('media/textures/galileo_cross.hdr', 32, 'hdr_sky'),
]


# Models: path, mesh name, material name, then the torus knot's shape: the
# curve winds P times around the z axis and Q times through the ring, ring
# radius R, the curve's distance from the ring r, tube radius, segments along
# the curve and around the tube, texture repeats along it, and the turn about
# z (degrees) that puts one inner loop of the curve straight up (+y).
MODELS = [
    ('media/models/knot.3DS', 'knot', 'knot_mat',
     dict(p=2, q=3, R=100.0, r=45.0, tube=24.0, segments=96, sides=12, repeats=6, turn=90.0)),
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


def make_noise_palette(seed, cells, dark, light, detail):
    n1, n2 = value_noise(seed, cells), value_noise(seed + 1, cells * 4)

    def f(x, y, w, h):
        u, v = x / w, y / h
        k = (1 - detail) * n1(u, v) + detail * n2(u, v)
        return tuple(clamp8(d + (l - d) * k) for d, l in zip(dark, light))
    return f


def make_marble():
    n = value_noise(41, 8)

    def f(x, y, w, h):
        u, v = x / w, y / h
        vein = 0.5 + 0.5 * math.sin((u + v + 1.2 * n(u, v)) * math.pi * 6)
        return clamp8(120 + 120 * vein), clamp8(110 + 110 * vein), clamp8(150 + 100 * vein)
    return f


def make_pwave():
    def f(x, y, w, h):
        r = math.hypot(x / w - 0.5, y / h - 0.5)
        k = 0.5 + 0.5 * math.cos(r * math.pi * 24)
        return clamp8(30 + 90 * k), clamp8(60 + 140 * k), clamp8(120 + 135 * k)
    return f


def make_space(face):
    n = value_noise(60 + face, 5)
    tint = [(90, 40, 120), (40, 60, 130), (30, 90, 110), (110, 50, 60), (60, 40, 140), (40, 100, 80)][face]

    def f(x, y, w, h):
        u, v = x / w, y / h
        cloud = max(0.0, n(u, v) - 0.45) * 1.6
        # stars: a hashed pixel lattice, sparse and bright
        hsh = ((x * 73856093) ^ (y * 19349663) ^ (face * 83492791)) & 0xffff
        star = 255 if hsh < 40 else 0
        return tuple(clamp8(6 + c * cloud + star) for c in tint)
    return f


def make_checker(a, b, cells):
    def f(x, y, w, h):
        return a if ((x * cells // w) + (y * cells // h)) % 2 else b
    return f


def make_tiles():
    n = value_noise(77, 16)

    def f(x, y, w, h):
        gx, gy = (x * 8 / w) % 1.0, (y * 8 / h) % 1.0
        grout = gx < 0.06 or gy < 0.06
        k = 0.85 + 0.15 * n(x / w, y / h)
        return (clamp8(90 * k), clamp8(90 * k), clamp8(85 * k)) if grout else \
            (clamp8(210 * k), clamp8(200 * k), clamp8(180 * k))
    return f


def picture_sprite(x, y, w, h):
    r = math.hypot((x + 0.5) / w - 0.5, (y + 0.5) / h - 0.5) * 2
    k = max(0.0, 1.0 - r) ** 1.5
    return clamp8(255 * k), clamp8(230 * k), clamp8(200 * k)


def hdr_sky(dx, dy, dz):
    """Radiance of the environment in a direction: a horizon gradient, a
    bright sun well above 1 (for the bright pass) and a darker ground."""
    length = math.sqrt(dx * dx + dy * dy + dz * dz)
    dx, dy, dz = dx / length, dy / length, dz / length
    if dy >= 0:
        sky = (0.3 + 0.5 * (1 - dy), 0.5 + 0.4 * (1 - dy), 1.0)
    else:
        sky = (0.25, 0.2, 0.15)
    sun = max(0.0, dx * 0.48 + dy * 0.6 + dz * 0.64) ** 64 * 40.0
    return tuple(c + sun for c in sky)


PICTURES = {
    'logo': lambda: picture_logo,
    'fur_bkg': make_fur_bkg,
    'height_map': make_height_map,
    'torus_stack': make_torus_stack,
    'fur_color': make_fur_color,
    'marble': make_marble,
    'rock_warm': lambda: make_noise_palette(19, 8, (60, 40, 25), (190, 150, 110), 0.35),
    'rock_grey': lambda: make_noise_palette(29, 6, (50, 50, 55), (170, 165, 160), 0.5),
    'pwave': make_pwave,
    'space_px': lambda: make_space(0),
    'space_nx': lambda: make_space(1),
    'space_py': lambda: make_space(2),
    'space_ny': lambda: make_space(3),
    'space_pz': lambda: make_space(4),
    'space_nz': lambda: make_space(5),
    'checker_blue': lambda: make_checker((60, 90, 200), (200, 210, 230), 8),
    'checker_gold': lambda: make_checker((200, 150, 40), (240, 220, 160), 8),
    'tiles': make_tiles,
    'sprite': lambda: picture_sprite,
}

# Direction of a face pixel (u, v in -1..1 from the top-left) of each cube
# face, and the face's (column, row) in the vertical cross.
CROSS_FACES = [
    ('+x', (2, 1), lambda u, v: (1, -v, -u)),
    ('-x', (0, 1), lambda u, v: (-1, -v, u)),
    ('+y', (1, 0), lambda u, v: (u, 1, v)),
    ('-y', (1, 2), lambda u, v: (u, -1, -v)),
    ('+z', (1, 1), lambda u, v: (u, -v, 1)),
    ('-z', (1, 3), lambda u, v: (u, v, -1)),  # stored upside down
]


def rgbe(r, g, b):
    m = max(r, g, b)
    if m < 1e-32:
        return b'\0\0\0\0'
    mant, e = math.frexp(m)
    k = mant * 256.0 / m
    return bytes((int(r * k), int(g * k), int(b * k), e + 128))


def make_hdr_cross(face, picture):
    w, h = 3 * face, 4 * face
    row = [b'\0\0\0\0'] * (w * h)
    for _, (cx, cy), direction in CROSS_FACES:
        for y in range(face):
            for x in range(face):
                u, v = (2 * x + 1) / face - 1, (2 * y + 1) / face - 1
                row[(cy * face + y) * w + cx * face + x] = rgbe(*PICTURES_HDR[picture](*direction(u, v)))
    header = b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n' % (h, w)
    return header + b''.join(row)


def hdr_dimensions(data):
    for line in data.split(b'\n')[:8]:
        if line.startswith(b'-Y '):
            parts = line.split()
            return int(parts[3]), int(parts[1])
    return None


PICTURES_HDR = {'hdr_sky': hdr_sky}



def knot_point(k, t):
    rho = k['R'] + k['r'] * math.cos(k['q'] * t)
    phi = k['p'] * t + math.radians(k['turn'])
    return (rho * math.cos(phi), rho * math.sin(phi), -k['r'] * math.sin(k['q'] * t))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def normalize(a):
    n = math.sqrt(dot(a, a))
    return tuple(x / n for x in a)


def make_knot(k):
    """A tube around a torus knot: (segments + 1) x (sides + 1) vertices (the
    seams repeated for their texture coordinates), 2 x segments x sides
    faces winding counter-clockwise seen from outside. Each ring of the tube
    is laid in the curve's Frenet frame, which closes on itself because the
    curve does."""
    segs, sides = k['segments'], k['sides']
    positions, uvs, faces = [], [], []
    h = 1e-4
    for i in range(segs + 1):
        t = 2 * math.pi * (i % segs) / segs
        c = knot_point(k, t)
        ahead, behind = knot_point(k, t + h), knot_point(k, t - h)
        tangent = normalize(sub(ahead, behind))
        bend = tuple(a - 2 * m + b for a, m, b in zip(ahead, c, behind))
        normal = normalize(sub(bend, tuple(dot(bend, tangent) * x for x in tangent)))
        binormal = cross(tangent, normal)
        for j in range(sides + 1):
            a = 2 * math.pi * (j % sides) / sides
            d = tuple(math.cos(a) * n + math.sin(a) * b for n, b in zip(normal, binormal))
            positions.append(tuple(cc + k['tube'] * dd for cc, dd in zip(c, d)))
            uvs.append((k['repeats'] * i / segs, j / sides))
    row = sides + 1
    for i in range(segs):
        for j in range(sides):
            a, b = i * row + j, (i + 1) * row + j
            faces.append((a, b, b + 1))
            faces.append((a, b + 1, a + 1))
    # The first face's normal must point away from the tube's axis.
    a, b, c = (positions[v] for v in faces[0])
    if dot(cross(sub(b, a), sub(c, a)), sub(a, knot_point(k, 0))) < 0:
        faces = [(f[0], f[2], f[1]) for f in faces]
    return positions, uvs, faces


def chunk(chunk_id, payload, *children):
    body = payload + b''.join(children)
    return struct.pack('<HI', chunk_id, 6 + len(body)) + body


def make_3ds(mesh_name, material_name, positions, uvs, faces):
    """Main chunk > version, editor > (material, one unit, named object >
    triangle mesh > vertices, texture coordinates, faces > face group)."""
    colour = lambda rgb: chunk(0x0011, bytes(rgb))
    material = chunk(0xAFFF, b'',
                     chunk(0xA000, material_name.encode() + b'\0'),
                     chunk(0xA010, b'', colour((40, 40, 48))),
                     chunk(0xA020, b'', colour((200, 200, 210))),
                     chunk(0xA030, b'', colour((255, 255, 255))))
    vertices = chunk(0x4110, struct.pack('<H', len(positions)) +
                     b''.join(struct.pack('<3f', *p) for p in positions))
    texcoords = chunk(0x4140, struct.pack('<H', len(uvs)) + b''.join(struct.pack('<2f', *uv) for uv in uvs))
    group = chunk(0x4130, material_name.encode() + b'\0' + struct.pack('<H', len(faces)) +
                  b''.join(struct.pack('<H', f) for f in range(len(faces))))
    face_list = chunk(0x4120, struct.pack('<H', len(faces)) +
                      b''.join(struct.pack('<4H', f[0], f[1], f[2], 0) for f in faces), group)
    obj = chunk(0x4000, mesh_name.encode() + b'\0', chunk(0x4100, b'', vertices, texcoords, face_list))
    editor = chunk(0x3D3D, b'', chunk(0x3D3E, struct.pack('<I', 3)), material,
                   chunk(0x0100, struct.pack('<f', 1.0)), obj)
    return chunk(0x4D4D, b'', chunk(0x0002, struct.pack('<I', 3)), editor)


def model_counts(data):
    """(mesh name, vertex count, face count) of the first mesh of a .3ds
    file, found by walking its chunks, or None."""
    def walk(start, end):
        while start + 6 <= end:
            cid, length = struct.unpack('<HI', data[start:start + 6])
            if length < 6 or start + length > end:
                return
            yield cid, start + 6, start + length
            start += length
    try:
        for cid, body, end in walk(0, len(data)):
            for cid, body, end in walk(body, end) if cid == 0x4D4D else ():
                for cid, body, end in walk(body, end) if cid == 0x3D3D else ():
                    if cid != 0x4000:
                        continue
                    name_end = data.index(b'\0', body, end)
                    counts = {}
                    for cid, body2, end2 in walk(name_end + 1, end):
                        for cid, at, _ in walk(body2, end2) if cid == 0x4100 else ():
                            counts[cid] = struct.unpack('<H', data[at:at + 2])[0]
                    return data[body:name_end].decode(), counts.get(0x4110), counts.get(0x4120)
    except (ValueError, struct.error, UnicodeDecodeError):
        pass
    return None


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
    for path, face, picture in HDR_CROSSES:
        full = os.path.join(ROOT, path)
        data = make_hdr_cross(face, picture)
        if check:
            have = open(full, 'rb').read() if os.path.exists(full) else b''
            problems = []
            if hdr_dimensions(have) != (3 * face, 4 * face):
                problems.append('dimensions %s, want %dx%d' % (hdr_dimensions(have), 3 * face, 4 * face))
            if have != data:
                problems.append('differs from a fresh generation')
            print('%s: %s' % (path, '; '.join(problems) if problems else 'ok'))
            failures += bool(problems)
        else:
            with open(full, 'wb') as f:
                f.write(data)
            print('%s: %d bytes' % (path, len(data)))
    for path, mesh, material, shape in MODELS:
        full = os.path.join(ROOT, path)
        positions, uvs, faces = make_knot(shape)
        data = make_3ds(mesh, material, positions, uvs, faces)
        if check:
            have = open(full, 'rb').read() if os.path.exists(full) else b''
            problems = []
            want = (mesh, len(positions), len(faces))
            if model_counts(have) != want:
                problems.append('mesh %s, want %s' % (model_counts(have), want))
            if have != data:
                problems.append('differs from a fresh generation')
            print('%s: %s' % (path, '; '.join(problems) if problems else 'ok'))
            failures += bool(problems)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as f:
                f.write(data)
            print('%s: %d bytes, %d vertices, %d faces' % (path, len(data), len(positions), len(faces)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
