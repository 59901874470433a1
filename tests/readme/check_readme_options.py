#!/usr/bin/env python3
"""Checks README.md's table of command-line options against the parsers.

Every option spectrine's and orvanta's parsers know must have a row in the
table of the README section "Command-line options", under its program, and
the table must name no option the parsers do not know.

    check_readme_options.py <source dir> [README path]

The parsers keep their options in one table each (kOptions); the row count
is read from the table's static_assert, so a row this script cannot read
fails the check instead of passing unseen.
"""

import pathlib
import re
import sys

SECTION = "## Command-line options"

# program -> the parser's source file, searched below this folder.
PARSERS = {
    "spectrine": ("infoutil", "CommandLine.cpp"),
    "orvanta": ("monitor", "CommandLineOptions.cpp"),
}

ROW = re.compile(
    r'^\s*(?:(?:FLAG|COUNT_OPTION|INT_OPTION|FLOAT_OPTION|START_DEMO)\(\s*|\{\s*)"(/[^"]+)"', re.M)
COUNT = re.compile(r'static_assert\([^;]*==\s*(\d+)\s*,\s*"every command-line option, once"')


def parser_options(root, program):
    folder, name = PARSERS[program]
    found = sorted((root / folder).rglob(name))
    if len(found) != 1:
        raise SystemExit(f"FAIL: expected one {name} below {folder}/, found {len(found)}")
    text = found[0].read_text()
    start = text.find("kOptions[] = {")
    end = text.find("\n};", start)
    if start < 0 or end < 0:
        raise SystemExit(f"FAIL: no kOptions table in {found[0]}")
    options = ROW.findall(text[start:end])
    count = COUNT.search(text)
    if not count:
        raise SystemExit(f"FAIL: no option count (static_assert) in {found[0]}")
    if len(options) != int(count.group(1)):
        raise SystemExit(f"FAIL: read {len(options)} rows of {found[0]}'s kOptions, "
                         f"its static_assert says {count.group(1)}")
    return options


def readme_options(readme):
    lines = readme.read_text().splitlines()
    try:
        start = lines.index(SECTION)
    except ValueError:
        raise SystemExit(f'FAIL: {readme} has no section "{SECTION}"')
    rows = {}
    failures = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 2 or set(cells[0]) <= set("-: "):
            continue
        options = re.findall(r"`(/[^`]+)`", cells[0])
        if not options:
            continue  # the header
        program = cells[1].strip("`")
        if program not in PARSERS:
            failures.append(f"row of {options} names the program '{cells[1]}'")
            continue
        for option in options:
            key = (program, option)
            if key in rows:
                failures.append(f"{program} {option} has two rows")
            rows[key] = line
    return rows, failures


def main():
    root = pathlib.Path(sys.argv[1])
    readme = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "README.md"
    rows, failures = readme_options(readme)
    known = set()
    for program in PARSERS:
        for option in parser_options(root, program):
            known.add((program, option))
            if (program, option) not in rows:
                failures.append(f"{program} option {option} is missing from the README's table")
    for program, option in sorted(set(rows) - known):
        failures.append(f"the README's table names {program} option {option}, "
                        "which the parser does not know")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"README.md: {len(known)} options, every one in the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
