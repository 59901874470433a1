#!/usr/bin/env python3
"""Checks that the compiler checks the core library's trace formats.

    check_trace_formats.py <c++ compiler> <vorc include dir> <snippet>

Compiles the snippet (syntax only, format warnings as errors) and compares
the lines the compiler refuses with the lines marked "// refused": a marked
line that compiles means the trace calls lost their format checking; any
other error means a correct call is refused or the snippet is broken.
"""

import re
import subprocess
import sys


def main():
    compiler, include, snippet = sys.argv[1:4]
    with open(snippet) as f:
        marked = {n for n, line in enumerate(f, 1) if line.rstrip().endswith("// refused")}
    if not marked:
        raise SystemExit(f"FAIL: no line of {snippet} is marked refused")
    cmd = [compiler, "-fsyntax-only", "-std=c++17", "-Wformat", "-Werror=format",
           "-DWIN32_LEAN_AND_MEAN", "-DNOMINMAX", "-I", include, snippet]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    refused, other = set(), []
    name = re.escape(snippet.rsplit("/", 1)[-1])
    for line in run.stderr.splitlines():
        m = re.search(name + r":(\d+):\d+: error: (.*)", line)
        if not m:
            continue
        if "[-Werror=format" in m.group(2):
            refused.add(int(m.group(1)))
        else:
            other.append(line)
    failures = []
    if other:
        failures.append("errors other than formats:\n  " + "\n  ".join(other))
    if marked - refused:
        failures.append(f"wrong formats the compiler let through, lines {sorted(marked - refused)}")
    if refused - marked:
        failures.append(f"correct calls the compiler refused, lines {sorted(refused - marked)}")
    if failures:
        print(" ".join(cmd))
        print(run.stderr)
        for text in failures:
            print("FAIL:", text)
        return 1
    print(f"all {len(marked)} wrong formats refused, no correct call refused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
