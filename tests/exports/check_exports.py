#!/usr/bin/env python3
"""Checks the 32-bit deliverables' export tables without running them.

Usage: check_exports.py OBJDUMP BIN_DIR

Every name another module looks up with GetProcAddress must be exported
undecorated (no leading underscore, no "@n" suffix of __stdcall), and the
function behind it must use the calling convention its callers' pointer
types name: a __cdecl function returns with a plain "ret", leaving its
arguments to the caller, while a __stdcall one pops them ("ret $n").
"""

import re
import subprocess
import sys

# module -> (exports that must be there, whether nothing else may be, and
# the exports whose functions are __cdecl and take arguments)
EXPECTED = {
    "plugin_vorc_vulkan_x32.dll": (
        ["vorc_plugin_create", "vorc_plugin_destroy"], True,
        ["vorc_plugin_destroy"]),
    "vorc_x32.dll": (
        ["vorc_renderer_plugin_load", "vorc_renderer_plugin_unload",
         "vorc_set_log_sink", "vorc_gpu_buffer_new", "vorc_gpu_buffer_delete",
         "vorc_mesh_new", "vorc_texture_2d_new", "vorc_texture_delete",
         "vorc_ui_create", "vorc_ui_destroy", "vorc_ui_new_frame", "vorc_ui_begin_panel",
         "vorc_ui_end_panel", "vorc_ui_checkbox", "vorc_ui_slider_float", "vorc_ui_text",
         "vorc_ui_render", "vorc_ui_wants_mouse"], False,
        ["vorc_renderer_plugin_load", "vorc_renderer_plugin_unload",
         "vorc_set_log_sink", "vorc_gpu_buffer_delete", "vorc_mesh_new",
         "vorc_texture_2d_new", "vorc_texture_delete", "vorc_ui_new_frame",
         "vorc_ui_begin_panel", "vorc_ui_checkbox", "vorc_ui_slider_float", "vorc_ui_text"]),
    "spectrine.exe": (
        ["agsInit", "agsDeInit", "agsCheckDriverVersion", "agsSetDisplayMode"], False,
        ["agsInit", "agsDeInit", "agsCheckDriverVersion", "agsSetDisplayMode"]),
    "orvanta.exe": (
        ["agsInit", "agsDeInit", "agsCheckDriverVersion", "agsSetDisplayMode"], False,
        ["agsInit", "agsDeInit", "agsCheckDriverVersion", "agsSetDisplayMode"]),
}


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def export_names(objdump, path):
    text = run(objdump, "-p", path)
    if "file format pei-i386" not in text:
        raise SystemExit(f"{path}: not a 32-bit x86 image")
    names, in_table = [], False
    for line in text.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
            continue
        if in_table:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.append(m.group(1))
    return names


def code_symbol(objdump, path, name):
    """The symbol of an exported C function: "_name" for __cdecl, "_name@n"
    for __stdcall (the image keeps its symbol table)."""
    for line in run(objdump, "-t", path).splitlines():
        sym = line.split()[-1] if line.strip() else ""
        if sym == "_" + name or sym.startswith("_" + name + "@"):
            return sym
    return None


def returns(objdump, path, symbol, depth=0):
    """The ret instructions of the function at a symbol, and of the
    functions it ends in with a tail jump."""
    text = run(objdump, "-d", "--no-show-raw-insn", f"--disassemble={symbol}", path)
    rets = re.findall(r"\bret[lw]?\b[^\n]*", text)
    if depth < 3:
        for target in re.findall(r"\bjmp\s+[0-9a-f]+ <([^>+]+)>", text):
            if target != symbol:
                rets += returns(objdump, path, target, depth + 1)
    return rets


def main():
    objdump, bindir = sys.argv[1], sys.argv[2]
    failures = []
    for module, (wanted, only, cdecl) in EXPECTED.items():
        path = f"{bindir}/{module}"
        names = export_names(objdump, path)
        for name in wanted:
            if name not in names:
                failures.append(f"{module}: {name} is not exported under that name")
            for other in names:
                if other in ("_" + name,) or other.startswith(name + "@"):
                    failures.append(f"{module}: {name} is exported decorated, as {other}")
        if only and sorted(names) != sorted(wanted):
            failures.append(f"{module}: exports {names}, expected only {wanted}")
        for name in cdecl:
            symbol = code_symbol(objdump, path, name)
            if symbol is None:
                failures.append(f"{module}: no code symbol for {name}")
                continue
            if "@" in symbol:
                failures.append(f"{module}: {name} is __stdcall ({symbol}), its callers use __cdecl")
                continue
            rets = returns(objdump, path, symbol)
            if not rets:
                failures.append(f"{module}: no code found for {name}")
            for ret in rets:
                if "$" in ret:
                    failures.append(f"{module}: {name} pops its arguments ({ret.strip()}): "
                                    "not __cdecl")
        print(f"{module}: {len(names)} exports checked")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
