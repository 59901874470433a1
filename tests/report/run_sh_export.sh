#!/usr/bin/env bash
# ./run.sh as a user calls it from Linux to name the export file: quoted and
# unquoted, into a folder with a blank in its name, and a failure it reports.
#   run_sh_export.sh <source dir> <work dir>
set -u
ROOT="$1"
WORK="$2/with blank"
rm -rf "$2"
mkdir -p "$WORK"
cd "$WORK" || exit 1
export RUN_NO_BUILD=1
quick=(/disable_cl_support /disable_vulkan_support /no_online_check)
# Wine shows the Linux root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The documented form: quotes, which the shell takes away.
"$ROOT/run.sh" spectrine /exp_xml_report /exp_txt_report /exp_full_filename="$(winpath "$WORK/r.xml")" "${quick[@]}"
rc=$?
[ $rc = 0 ] || fail "quoted name: exit code $rc"
for f in r.xml r.txt; do [ -s "$WORK/$f" ] || fail "quoted name: no $f in $WORK"; done
xmllint --noout "$WORK/r.xml" || fail "r.xml is not well-formed"

# The quotes kept for the program (single quotes around the argument).
"$ROOT/run.sh" spectrine /exp_xml_report "/exp_full_filename=\"$(winpath "$WORK/k.xml")\"" "${quick[@]}"
rc=$?
[ $rc = 0 ] || fail "kept quotes: exit code $rc"
[ -s "$WORK/k.xml" ] || fail "kept quotes: no k.xml"

# No default names were written by any of these runs.
ls "$WORK"/_report* >/dev/null 2>&1 && fail "a run wrote the default names: $(ls "$WORK")"

# A folder that does not exist: exit code 2 and one line that says where.
out="$("$ROOT/run.sh" spectrine /exp_txt_report /exp_full_filename="$(winpath "$WORK/missing/r.txt")" "${quick[@]}" 2>&1)"
rc=$?
[ $rc = 2 ] || fail "missing folder: exit code $rc"
grep -qF "Report export failed: the text report could not be written to $(winpath "$WORK/missing/r.txt")" <<<"$out" \
  || fail "missing folder: no failure line in: $out"

if [ $failures -gt 0 ]; then exit 1; fi
echo "run.sh export: all checks passed"
