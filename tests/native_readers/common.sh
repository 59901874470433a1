# shellcheck shell=bash disable=SC2034
# What run.sh (the check) and fuzz.sh (longer runs by hand) share; sourced
# (its tables are used there).

# Globs and sorts in byte order, so every machine lists files alike.
export LC_ALL=C
shopt -s nullglob

READERS=(font image model scene)
declare -A MAX_LEN=([font]=16384 [image]=8192 [model]=16384 [scene]=4096)

# libFuzzer's options for the sanitizer builds. The readers stop themselves
# at 10 s of CPU time (reader_bound.h); libFuzzer's own timeout counts wall
# seconds and is only a backstop far beyond that. Slow-unit files are not
# written: a slow input is a fault only past the CPU limit.
SAN_OPTIONS=(-timeout=60 -rss_limit_mb=2048 -report_slow_units=1000000)

# prepare_fixtures DIR ROOT: the generated fixtures (DIR/seeds/<reader>,
# DIR/large/<reader>) and the media the repository ships, as seeds.
prepare_fixtures() {
  local dir="$1" root="$2"
  python3 "$root/tests/native_readers/gen_fixtures.py" "$dir" || { echo "gen_fixtures.py failed"; return 1; }
  cp "$root"/media/textures/*.jpg "$root"/media/textures/*.hdr "$root"/media/textures/space_skybox/*.jpg \
     "$root"/resources/media/*.jpg "$root"/resources/logos/*.bmp "$dir/seeds/image/" &&
    cp "$root"/media/models/*.3DS "$dir/seeds/model/" &&
    copy_scenes "$root/extern/vors_x32/vorldemos" "$dir/seeds/scene"
}

# copy_scenes FROM TO: the scene files the repository ships, named after
# their path below FROM (most are main.xml).
copy_scenes() {
  local from="$1" to="$2" f rel
  for f in "$from"/*/*.xml "$from"/*/*/*.xml; do
    rel="${f#"$from"/}"
    cp "$f" "$to/${rel//\//_}" || return 1
  done
}

# seed_list DIR READER: the reader's seeds, comma-separated in name order,
# for -seed_inputs. libFuzzer would list a folder in the file system's own
# order, and the order of the seeds steers the whole run.
seed_list() {
  local files=("$1/seeds/$2"/*)
  local IFS=,
  echo "${files[*]}"
}

# keep_input READER FILE KEPT_DIR BIN [NAME]: copies an input that made a
# reader fail into KEPT_DIR (kept across runs) and says how to run it again
# and how to make it a fixture.
keep_input() {
  local reader="$1" file="$2" kept="$3" bin="$4" name="${5:-$(basename "$2")}"
  mkdir -p "$kept"
  local copy="$kept/$name"
  [ "$file" -ef "$copy" ] || cp "$file" "$copy"
  echo "  kept input: $copy ($(stat -c %s "$copy") bytes)"
  echo "  run it again: $bin/fuzz_$reader $copy   (CPU time: $bin/timed_$reader $copy)"
  echo "  every input kept for a fault becomes a fixture: add it to tests/native_readers/gen_fixtures.py"
  echo "  (seeds of the $reader reader) and a row to the reader's table test."
  if [ "$(stat -c %s "$copy")" -le 512 ]; then
    python3 -c 'import sys; print("  its bytes:", repr(open(sys.argv[1], "rb").read()))' "$copy"
  fi
}

# keep_artifacts READER LOG KEPT_DIR BIN: the inputs libFuzzer wrote out
# (named in its log) for one failed run.
keep_artifacts() {
  local reader="$1" log="$2" kept="$3" bin="$4" file
  local found=0
  while read -r file; do
    [ -f "$file" ] || continue
    keep_input "$reader" "$file" "$kept" "$bin"
    found=1
  done < <(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log")
  return $((1 - found))
}
