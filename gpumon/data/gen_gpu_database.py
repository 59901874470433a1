#!/usr/bin/env python3
"""Generates gpumon/data/GpuDatabaseTables.cpp, the built-in GPU database.

    python3 gpumon/data/gen_gpu_database.py [pci.ids] [output]

Ids, codenames and names come from the PCI id list (Debian package "pci.ids",
/usr/share/misc/pci.ids). Unit counts and TDPs that no id list carries are
kept by hand in SPECS below; everything else stays "not given" (-1, TDP 0).

Every table has a fixed row count that the lookup code relies on; the script
fills each table to exactly that count and fails when it cannot.
"""
import re
import sys

PCI_IDS = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/misc/pci.ids"
OUTPUT = sys.argv[2] if len(sys.argv) > 2 else "gpumon/data/GpuDatabaseTables.cpp"

# vendor: (rows, placeholder rows); the last row of every table is all zero.
LAYOUT = {
    0x10DE: (650, 19),
    0x1002: (596, 34),
    0x5333: (23, 18),
    0x8086: (122, 1),
}

NA = -1  # unit count not given

# Hand-kept numbers: (vendor, device, key) -> (shader cores, vertex pipes,
# pixel pipes, TMUs, ROPs, TDP W). key None = every row of the device that has
# no entry of its own.
SPECS = {
    # NVIDIA
    (0x10DE, 0x0090, None): (0, 8, 24, 24, 16, 81),
    (0x10DE, 0x0091, None): (0, 8, 24, 24, 16, 81),
    (0x10DE, 0x0191, None): (128, 0, 0, 32, 24, 155),
    (0x10DE, 0x06C0, None): (480, 0, 0, 60, 48, 250),
    (0x10DE, 0x1080, None): (512, 0, 0, 64, 48, 244),
    (0x10DE, 0x1180, None): (1536, 0, 0, 128, 32, 195),
    (0x10DE, 0x1184, None): (1536, 0, 0, 128, 32, 230),
    (0x10DE, 0x1380, None): (640, 0, 0, 40, 16, 60),
    (0x10DE, 0x13C0, None): (2048, 0, 0, 128, 64, 165),
    (0x10DE, 0x13C2, None): (1664, 0, 0, 104, 56, 145),
    (0x10DE, 0x17C8, None): (2816, 0, 0, 176, 96, 250),
    (0x10DE, 0x1B06, None): (3584, 0, 0, 224, 88, 250),
    (0x10DE, 0x1B80, None): (2560, 0, 0, 160, 64, 180),
    (0x10DE, 0x1B81, None): (1920, 0, 0, 120, 64, 150),
    (0x10DE, 0x1C02, None): (1152, 0, 0, 72, 48, 120),
    (0x10DE, 0x1C03, None): (1280, 0, 0, 80, 48, 120),
    (0x10DE, 0x1C81, None): (640, 0, 0, 40, 32, 75),
    (0x10DE, 0x1C82, None): (768, 0, 0, 48, 32, 75),
    (0x10DE, 0x1E04, None): (4352, 0, 0, 272, 88, 250),
    (0x10DE, 0x1E07, None): (4352, 0, 0, 272, 88, 250),
    (0x10DE, 0x1E82, None): (2944, 0, 0, 184, 64, 215),
    (0x10DE, 0x1E87, None): (2944, 0, 0, 184, 64, 215),
    (0x10DE, 0x1F02, None): (2304, 0, 0, 144, 64, 175),
    (0x10DE, 0x1F07, None): (2304, 0, 0, 144, 64, 175),
    (0x10DE, 0x1F08, None): (1920, 0, 0, 120, 48, 160),
    (0x10DE, 0x2204, None): (10496, 0, 0, 328, 112, 350),
    (0x10DE, 0x2206, None): (8704, 0, 0, 272, 96, 320),
    (0x10DE, 0x2484, None): (5888, 0, 0, 184, 96, 220),
    (0x10DE, 0x2503, None): (3584, 0, 0, 112, 48, 170),
    (0x10DE, 0x2684, None): (16384, 0, 0, 512, 176, 450),
    # AMD
    (0x1002, 0x731F, None): (2560, 0, 0, 160, 64, 225),
    (0x1002, 0x731F, "19041028"): (2304, 0, 0, 144, 64, 180),
    (0x1002, 0x731F, "C4"): (2304, 0, 0, 144, 64, 180),
    (0x1002, 0x6798, None): (2048, 0, 0, 128, 32, 250),
    (0x1002, 0x679A, None): (1792, 0, 0, 112, 32, 200),
    (0x1002, 0x6818, None): (1280, 0, 0, 80, 32, 175),
    (0x1002, 0x6819, None): (1024, 0, 0, 64, 32, 130),
    (0x1002, 0x665C, None): (896, 0, 0, 56, 16, 85),
    (0x1002, 0x6658, None): (896, 0, 0, 56, 16, 115),
    (0x1002, 0x6939, None): (1792, 0, 0, 112, 32, 190),
    (0x1002, 0x6810, None): (1280, 0, 0, 80, 32, 180),
    (0x1002, 0x6811, None): (1280, 0, 0, 80, 32, 150),
    (0x1002, 0x67B0, None): (2816, 0, 0, 176, 64, 250),
    (0x1002, 0x67B0, "80"): (2816, 0, 0, 176, 64, 275),
    (0x1002, 0x67B1, None): (2560, 0, 0, 160, 64, 250),
    (0x1002, 0x67B1, "80"): (2560, 0, 0, 160, 64, 275),
    (0x1002, 0x67DF, "C7"): (2304, 0, 0, 144, 32, 150),
    (0x1002, 0x67DF, "CF"): (2048, 0, 0, 128, 32, 120),
    (0x1002, 0x67DF, "E7"): (2304, 0, 0, 144, 32, 185),
    (0x1002, 0x67DF, "EF"): (2048, 0, 0, 128, 32, 150),
    (0x1002, 0x67DF, "E1"): (2304, 0, 0, 144, 32, 175),
    (0x1002, 0x687F, "C0"): (4096, 0, 0, 256, 64, 345),
    (0x1002, 0x687F, "C1"): (4096, 0, 0, 256, 64, 295),
    (0x1002, 0x687F, "C3"): (3584, 0, 0, 224, 64, 210),
    (0x1002, 0x7300, "C8"): (4096, 0, 0, 256, 64, 275),
    (0x1002, 0x7300, "CB"): (3584, 0, 0, 224, 64, 275),
    (0x1002, 0x7300, "CA"): (4096, 0, 0, 256, 64, 175),
    # Intel
    (0x8086, 0x3E9B, None): (192, 0, 0, 24, 3, 15),
    (0x8086, 0x3E92, None): (192, 0, 0, 24, 3, 0),
    # S3
    (0x5333, 0x9042, None): (64, 0, 0, 16, 4, 0),
}

# Rows whose texts are fixed here rather than derived from the id list:
# (vendor, device, key) -> (codename, short name or key, full name).
NAMES = {
    (0x10DE, 0x0090): ("G70", "7800 GTX", "NVIDIA GeForce 7800 GTX"),
    (0x10DE, 0x1E04): ("TU102", "RTX 2080 Ti", "NVIDIA GeForce RTX 2080 Ti"),
    (0x10DE, 0x1B80): ("GP104", "GTX 1080", "NVIDIA GeForce GTX 1080"),
    (0x8086, 0x3E9B): ("Coffee Lake(GT2)", "UHD 630", "Intel UHD Graphics 630"),
    (0x1002, 0x6798): ("Tahiti XT", "", "AMD Radeon HD 7970"),
}

# AMD devices whose boards are told apart by a key (see GpuDatabase.cpp).
# Their rows come in groups: keyed rows first, in the order given, then one
# default row with an empty key.
AMD_KEYED_ROWS = {
    0x731F: [  # Navi 10
        ("19031028", "AMD Radeon RX 5700 XT"),
        ("C0", "AMD Radeon RX 5700 XT"),
        ("C1", "AMD Radeon RX 5700 XT"),
        ("19041028", "AMD Radeon RX 5700"),
        ("C4", "AMD Radeon RX 5700"),
    ],
    0x687F: [("C0", "AMD Radeon RX Vega 64 Liquid"), ("C1", "AMD Radeon RX Vega 64"),
             ("C3", "AMD Radeon RX Vega 56")],
    0x7300: [("C8", "AMD Radeon R9 Fury X"), ("CB", "AMD Radeon R9 Fury"),
             ("CA", "AMD Radeon R9 Nano")],
    0x67B1: [("00", "AMD Radeon R9 290"), ("80", "AMD Radeon R9 390")],
    0x67B0: [("00", "AMD Radeon R9 290X"), ("80", "AMD Radeon R9 390X")],
    0x67DF: [("C7", "AMD Radeon RX 480"), ("CF", "AMD Radeon RX 470"),
             ("E7", "AMD Radeon RX 580"), ("EF", "AMD Radeon RX 570"),
             ("E1", "AMD Radeon RX 590")],
}
# Devices keyed by SUBSYS: every subsystem the id list gives becomes a row
# (before any REV rows above).
AMD_SUBSYS_DEVICES = [0x67DF, 0x67EF, 0x699F, 0x6900, 0x6939, 0x6811, 0x6810, 0x67B0,
                      0x6611, 0x665F, 0x6798, 0x679A, 0x6818, 0x6819, 0x665D, 0x665C,
                      0x6658]
AMD_REV_DEVICES = [0x7300, 0x67B1, 0x687F, 0x67E8]
# 0x6798 keeps exactly this many keyed rows; board ids that the id list lacks
# are held by reserved rows whose key ("RESERVED") no PnP id can carry.
AMD_6798_KEYED = 35


def parse_pci_ids(path):
    vendors = {}
    version = "unknown"
    cur = None
    dev = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                m = re.match(r"#\s*Version:\s*(\S+)", line)
                if m:
                    version = m.group(1)
                continue
            if not line.strip():
                continue
            if line.startswith("C "):
                cur = None
                continue
            if not line.startswith("\t"):
                m = re.match(r"([0-9a-f]{4})\s+(.*)", line)
                cur = vendors.setdefault(int(m.group(1), 16), {}) if m else None
                continue
            if cur is None:
                continue
            if line.startswith("\t\t"):
                m = re.match(r"\t\t([0-9a-f]{4}) ([0-9a-f]{4})\s+(.*)", line)
                if m and dev is not None:
                    cur[dev]["subs"].append((int(m.group(1), 16), int(m.group(2), 16),
                                             m.group(3).strip()))
                continue
            m = re.match(r"\t([0-9a-f]{4})\s+(.*)", line)
            if m:
                dev = int(m.group(1), 16)
                cur[dev] = {"name": m.group(2).strip(), "subs": []}
    return vendors, version


def split_name(name):
    """'TU102 [GeForce RTX 2080 Ti]' -> ('TU102', 'GeForce RTX 2080 Ti')."""
    m = re.match(r"([^\[]*)\[([^\]]*)\](.*)", name)
    if m:
        return m.group(1).strip(), m.group(2).strip()
    return name.strip(), name.strip()


def short_of(model, prefixes):
    for p in prefixes:
        if model.startswith(p):
            return model[len(p):]
    return model


def full_of(maker, model):
    return model if model.startswith(maker) else maker + " " + model


PRE_UNIFIED = re.compile(r"^(NV[1-4]|G7[0-9]|C51|C61|C73\b|MCP6|R[1-5][0-9]{2}|RV[1-5][0-9]{2}|RS[1-4]|RC|"
                         r"M[1-9][0-9]?\b|Savage|Trio|ViRGE|Vision|86c|Aurora|Plato|Chrome|Delta|"
                         r"Matrix|ProSavage|SuperSavage)")


def row(dev, codename, key, full, vendor, spec_key=None, gen=100):
    figures = SPECS.get((vendor, dev, spec_key)) or SPECS.get((vendor, dev, None))
    if figures is None:
        if PRE_UNIFIED.match(codename or ""):
            figures = (0, NA, NA, NA, NA, 0)
        else:
            figures = (NA, 0, 0, NA, NA, 0)
    return (dev, codename, key, full, gen) + tuple(figures)


def nvidia_rows(devs):
    rows_wanted = LAYOUT[0x10DE][0] - LAYOUT[0x10DE][1] - 1
    tiers = [[], [], [], []]
    for d, e in devs.items():
        if d < 0x0090:
            continue
        code, model = split_name(e["name"])
        if re.match(r"NV\d", code):  # pre-G70 parts are placeholders
            continue
        low = e["name"].lower()
        if re.search(r"audio|usb|hdmi|controller|bridge|smbus|ethernet|memory|sata|ide|pci", low) \
                and "geforce" not in low and "quadro" not in low:
            continue
        if not re.search(r"geforce|quadro|tesla|titan|nvs|grid|rtx|gtx|a100|h100", low):
            continue
        mobile = re.search(r"mobile|\d+m\b|max-q|laptop|go \d|\bgo\b", low) is not None
        if "geforce" in low and not mobile:
            tiers[0].append(d)
        elif re.search(r"titan|quadro|nvs", low) and not mobile:
            tiers[1].append(d)
        elif not mobile:
            tiers[2].append(d)
        else:
            tiers[3].append(d)
    chosen = []
    for t in tiers:
        for d in sorted(t):
            if len(chosen) < rows_wanted:
                chosen.append(d)
    for must in (0x0090, 0x1E04, 0x1B80):
        assert must in chosen, hex(must)
    assert len(chosen) == rows_wanted, len(chosen)
    out = []
    for d in sorted(chosen):
        if (0x10DE, d) in NAMES:
            code, short, full = NAMES[(0x10DE, d)]
        else:
            code, model = split_name(devs[d]["name"])
            short = short_of(model, ["GeForce "])
            full = full_of("NVIDIA", model)
        out.append(row(d, code, short, full, 0x10DE))
    # Placeholders: parts before G70, listed by name only.
    old = [d for d in sorted(devs) if re.match(r"NV\d", devs[d]["name"]) and "GeForce" in devs[d]["name"]]
    ph = []
    for d in old[:LAYOUT[0x10DE][1]]:
        code, model = split_name(devs[d]["name"])
        ph.append(row(-1, code, short_of(model, ["GeForce "]), full_of("NVIDIA", model), 0x10DE, gen=90))
    assert len(ph) == LAYOUT[0x10DE][1], len(ph)
    return out + ph


def amd_sub_key(subvendor, subdevice):
    return "%04X%04X" % (subdevice, subvendor)


def amd_sub_name(text, default_full):
    code, model = split_name(text)
    t = model if "[" in text else text
    if re.match(r"(Radeon|FirePro|Instinct)", t):
        return "AMD " + t
    if re.match(r"(HD|R[579]|RX) ", t):
        return "AMD Radeon " + t
    return default_full + " (" + t + ")"


def amd_rows(devs):
    n_rows, n_ph = LAYOUT[0x1002]
    rows_wanted = n_rows - n_ph - 1
    keyed = set(AMD_SUBSYS_DEVICES) | set(AMD_REV_DEVICES) | set(AMD_KEYED_ROWS)
    groups = {}
    for d in sorted(keyed):
        e = devs[d]
        code, model = split_name(e["name"])
        default_full = full_of("AMD", model)
        if (0x1002, d) in NAMES:
            code, _, default_full = NAMES[(0x1002, d)]
        g = []
        if d in AMD_SUBSYS_DEVICES and d != 0x731F:
            for sv, sd, text in e["subs"]:
                key = amd_sub_key(sv, sd)
                g.append(row(d, code, key, amd_sub_name(text, default_full), 0x1002))
        if d == 0x6798:
            while len(g) < AMD_6798_KEYED:
                g.append(row(d, code, "RESERVED", default_full, 0x1002))
            assert len(g) == AMD_6798_KEYED
        for key, full in AMD_KEYED_ROWS.get(d, []):
            g.append(row(d, code, key, full, 0x1002, spec_key=key))
        g.append(row(d, code, "", default_full, 0x1002))
        groups[d] = g
    budget = rows_wanted - sum(len(g) for g in groups.values())
    tiers = [[], [], []]
    for d, e in devs.items():
        if d in keyed:
            continue
        low = e["name"].lower()
        if not re.search(r"radeon|firepro|firegl|instinct|mobility", low):
            continue
        if re.search(r"audio|hdmi|usb|controller|bridge|secondary|\(secondary\)", low):
            continue
        mobile = re.search(r"mobility|\d+m\b| m\d|/m\d|mobile", low) is not None
        if d < 0x6600 and not mobile:  # older desktop parts
            tiers[1].append(d)
        elif not mobile:
            tiers[0].append(d)
        else:
            tiers[2].append(d)
    chosen = []
    for t in tiers:
        for d in sorted(t):
            if len(chosen) < budget:
                chosen.append(d)
    assert len(chosen) == budget, (len(chosen), budget)
    plain = {}
    for d in chosen:
        code, model = split_name(devs[d]["name"])
        plain[d] = [row(d, code, short_of(model, ["Radeon "]), full_of("AMD", model), 0x1002)]
    merged = dict(plain)
    merged.update(groups)
    body = [r for d in sorted(merged) for r in merged[d]]
    # Placeholders: the first six are the RADEON 7500 to 9250 generation.
    first = [("RV200", "RADEON 7500", "ATI RADEON 7500"),
             ("R200", "RADEON 8500", "ATI RADEON 8500"),
             ("RV250", "RADEON 9000", "ATI RADEON 9000"),
             ("RC350/RS350", "RADEON 9100 IGP", "ATI RADEON 9100 IGP"),
             ("RV280", "RADEON 9200", "ATI RADEON 9200"),
             ("RV280", "RADEON 9250", "ATI RADEON 9250")]
    head = [(-1, c, s, f, 90, 0, NA, NA, NA, NA, 0) for c, s, f in first]
    tail = []
    for d in sorted(devs):
        if len(head) + len(tail) >= n_ph:
            break
        code, model = split_name(devs[d]["name"])
        if re.match(r"R(3|4)[0-9]{2}|RV(3|4)[0-9]{2}", code) and "Secondary" not in devs[d]["name"] \
                and "[" in devs[d]["name"] and d not in chosen:
            tail.append((-1, code, short_of(model, ["Radeon "]), full_of("ATI", model), 90,
                         0, NA, NA, NA, NA, 0))
    assert len(head) + len(tail) == n_ph, len(head) + len(tail)
    return head + body + tail


def intel_rows(devs):
    n_rows, n_ph = LAYOUT[0x8086]
    wanted = n_rows - n_ph - 1
    tiers = [[], []]
    for d, e in devs.items():
        name = e["name"]
        if re.search(r"audio|controller|bridge|port|hub|host|thermal|sensor", name, re.I):
            continue
        if re.search(r"\[(UHD|HD|Iris)[^\]]*Graphics", name):
            tiers[0].append(d)
        elif re.search(r"graphics|gma|iris|uhd", name, re.I):
            tiers[1].append(d)
    chosen = []
    for t in tiers:
        for d in sorted(t):
            if len(chosen) < wanted:
                chosen.append(d)
    assert 0x3E9B in chosen and len(chosen) == wanted, len(chosen)
    out = []
    for d in sorted(chosen):
        if (0x8086, d) in NAMES:
            code, short, full = NAMES[(0x8086, d)]
        else:
            code, model = split_name(devs[d]["name"])
            short = model
            full = full_of("Intel", model)
        out.append(row(d, code, short, full, 0x8086))
    # i740, the first Intel graphics part, listed by name only.
    out.append((-1, "i740", "740", "Intel 740", 90, 0, NA, NA, NA, NA, 0))
    return out


def s3_rows(devs):
    n_rows, n_ph = LAYOUT[0x5333]
    out = [row(0x9042, "Chrome 440/430", "Chrome 430/440", "S3 Graphics Chrome 430/440 Series", 0x5333)]
    for d in (0x9043, 0x9045, 0x9060):
        code, model = split_name(devs[d]["name"])
        out.append(row(d, code, model, "S3 Graphics " + model, 0x5333))
    old = [d for d in sorted(devs) if re.search(r"Savage|ViRGE|Trio", devs[d]["name"])
           and "family" not in devs[d]["name"] and "[" in devs[d]["name"]]
    for d in old[:n_ph]:
        code, model = split_name(devs[d]["name"])
        out.append((-1, code, model, "S3 " + model, 90, 0, NA, NA, NA, NA, 0))
    assert len(out) == n_rows - 1, len(out)
    return out


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit(f, name, rows, count):
    f.write("const GpuDatabaseRow %s[%d] = {\n" % (name, count))
    for r in rows:
        dev, code, key, full, gen, cores, vp, pp, tmu, rop, tdp = r
        dev_s = "-1" if dev == -1 else "0x%04X" % dev
        text = ", ".join(c_str(s.encode("ascii", "replace").decode()) for s in (code, key, full))
        f.write("  {%s, 0, %s, %d, %d, %d, %d, %d, %d, %d},\n" %
                (dev_s, text, gen, cores, vp, pp, tmu, rop, tdp))
    f.write("  {0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0},\n};\n\n")
    assert len(rows) + 1 == count


def main():
    vendors, version = parse_pci_ids(PCI_IDS)
    tables = [
        ("kGpuDatabaseNvidia", nvidia_rows(vendors[0x10DE]), LAYOUT[0x10DE][0]),
        ("kGpuDatabaseAmd", amd_rows(vendors[0x1002]), LAYOUT[0x1002][0]),
        ("kGpuDatabaseS3", s3_rows(vendors[0x5333]), LAYOUT[0x5333][0]),
        ("kGpuDatabaseIntel", intel_rows(vendors[0x8086]), LAYOUT[0x8086][0]),
    ]
    with open(OUTPUT, "w", newline="\n") as f:
        f.write("// Generated by gpumon/data/gen_gpu_database.py from pci.ids version %s.\n" % version)
        f.write("// Do not edit: change the script and run it again.\n")
        f.write("// Columns: device id, 0, codename, key or short name, full name, generation,\n")
        f.write("// shader cores, vertex pipes, pixel pipes, TMUs, ROPs, TDP (W).\n\n")
        f.write('#include "GpuDatabase.h"\n\n')
        f.write("namespace GpuDatabaseTables {\n\n")
        for name, rows, count in tables:
            emit(f, name, rows, count)
        f.write("}  // namespace GpuDatabaseTables\n")


if __name__ == "__main__":
    main()
