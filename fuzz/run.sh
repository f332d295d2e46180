#!/bin/sh
# Builds the fuzz targets of the parsers of outside input with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for a bounded time,
# one after the other, each seeded with the repository's own files of its kind:
#
#   movie   the movie reader: tests/data/movies, the example of docs/movie-format.md
#           and, when the volume is built, every build/app/**/*.movie
#   scene   the builder's scene reader: content/scenes (each with the files it uses)
#   lesson  the builder's lesson reader: content/lessons, the broken source fixture
#   sounds  the builder's sound recipes and their commands: content/sounds
#   mp3     the MP3 frame reader: the built volume's MP3s, and short ones made here
#   script  the headless player's script reader: tests/player/*.script
#
#   fuzz/run.sh [SECONDS] [TARGET...]    SECONDS per target, default 60; all targets by default
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz at the top of the
# tree), FUZZ_JOBS (parallel workers of each target, default 1), FUZZ_RUNS (with
# one worker, also stop a target after this many executions), FUZZ_VOLUME (the
# built application folder whose movies and MP3s are seeds, default build/app;
# left out when it is not there). Several runs of this script may share one
# build folder (the build step takes a lock). Every input that crashes a reader,
# leaks, hangs or breaks its promises is copied to the crashes folder of its
# kind (tests/data/<kind>/crashes/) as a fixture, and the script then exits
# with 1. Each target's output is kept in <build>/fuzz-logs/TARGET.log, and a
# line of figures a target is printed at the end.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
runs=${FUZZ_RUNS:-}
volume=${FUZZ_VOLUME:-$root/build/app}
all="movie scene lesson sounds mp3 script"
targets=${*:-$all}

usage() {
  echo "usage: fuzz/run.sh [seconds] [target...]   (targets: $all)" >&2
  exit 2
}
case $seconds in
  ''|*[!0-9]*) usage ;;
esac
case $runs in
  *[!0-9]*) usage ;;
esac
for t in $targets; do
  case " $all " in
    *" $t "*) ;;
    *) usage ;;
  esac
done

# What each target is: its binary, its longest input, its fixtures folder and
# the extension of its fixtures.
describe() {
  case $1 in
    movie) binary=movie_reader_fuzz maxlen=16384 kind=movies ext=movie ;;
    scene) binary=scene_parser_fuzz maxlen=32768 kind=scenes ext=scene ;;
    lesson) binary=lesson_reader_fuzz maxlen=8192 kind=lessons ext=lesson ;;
    sounds) binary=sound_recipe_fuzz maxlen=8192 kind=sounds ext=sounds ;;
    mp3) binary=mp3_info_fuzz maxlen=32768 kind=mp3 ext=mp3 ;;
    script) binary=player_script_fuzz maxlen=4096 kind=scripts ext=script ;;
  esac
}

binaries=
for t in $targets; do
  describe "$t"
  binaries="$binaries $binary"
done
mkdir -p "$build"
(
  flock 9
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DARTROOM_FUZZ=ON -DARTROOM_TESTS=OFF -DARTROOM_BENCH=OFF >"$build/configure.log" 2>&1 ||
      { cat "$build/configure.log" >&2; exit 1; }
  fi
  # shellcheck disable=SC2086
  ninja -C "$build" $binaries
) 9>"$build/.fuzz-build.lock"

# The seeds of a target that are made or gathered here, into $seeds.
gather() {
  rm -rf "$seeds"
  mkdir -p "$seeds"
  case $1 in
    movie)
      # The example of the format document is a seed of its own.
      awk '/^## A complete example/ { on = 1 } on && /^```json$/ { take = 1; next } take && /^```$/ { exit } take { print }' \
        "$root/docs/movie-format.md" >"$seeds/docs-example.movie"
      if [ -d "$volume" ]; then
        find "$volume" -name '*.movie' -type f | while read -r f; do
          cp "$f" "$seeds/$(echo "${f#"$volume"/}" | tr / _)"
        done
      fi
      ;;
    scene)
      # A NUL byte starts the next file of the input: common.scene, then games/frame.scene.
      find "$root/content/scenes" -name '*.scene' -type f | while read -r f; do
        name=$(echo "${f#"$root"/content/scenes/}" | tr / _)
        { cat "$f"; printf '\0'; cat "$root/content/scenes/common.scene"; printf '\0'
          cat "$root/content/scenes/games/frame.scene"; } >"$seeds/$name"
      done
      cp "$root/tests/content/fixtures/broken/scenes/main.scene" "$seeds/broken-main.scene"
      ;;
    lesson)
      cp "$root"/content/lessons/*.lesson "$seeds/"
      cp "$root/tests/content/fixtures/broken/lessons/lesson01.lesson" "$seeds/broken-lesson01.lesson"
      ;;
    sounds)
      cp "$root"/content/sounds/*.sounds "$seeds/"
      ;;
    mp3)
      if [ -d "$volume" ]; then
        find "$volume" -name '*.mp3' -type f | while read -r f; do
          cp "$f" "$seeds/$(echo "${f#"$volume"/}" | tr / _)"
        done
      fi
      # Short files of the versions and modes the volume does not use.
      if command -v sox >/dev/null 2>&1; then
        for rate in 8000 11025 22050 32000 44100 48000; do
          sox -q -n -r $rate -c 1 "$seeds/mono-$rate.mp3" synth 0.2 sine 660 2>/dev/null || true
          sox -q -n -r $rate -c 2 "$seeds/stereo-$rate.mp3" synth 0.2 sine 440 2>/dev/null || true
        done
        if command -v lame >/dev/null 2>&1 && sox -q -n -r 44100 -c 1 "$seeds/tone.wav" synth 0.3 sine 500 2>/dev/null; then
          lame --quiet -V 4 "$seeds/tone.wav" "$seeds/vbr.mp3" || true
          lame --quiet -b 32 --noreplaygain -t "$seeds/tone.wav" "$seeds/no-info-frame.mp3" || true
          rm -f "$seeds/tone.wav"
        fi
      fi
      ;;
    script)
      cp "$root"/tests/player/*.script "$seeds/"
      ;;
  esac
}

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/fuzz-logs"
summary=
failed=0
for t in $targets; do
  describe "$t"
  corpus=$root/fuzz/corpus-work/$t
  seeds=$build/fuzz-seeds/$t
  artifacts=$build/fuzz-artifacts/$t
  fixtures=$root/tests/data/$kind/crashes
  log=$build/fuzz-logs/$t.log
  mkdir -p "$corpus" "$artifacts" "$fixtures"
  gather "$t"
  dirs="$corpus $seeds"
  [ -d "$root/tests/data/$kind" ] && dirs="$dirs $root/tests/data/$kind"
  set -- -max_total_time="$seconds" -dict="$here/$t.dict" -max_len="$maxlen" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1
  if [ "$jobs" -gt 1 ]; then
    set -- "$@" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
  elif [ -n "$runs" ]; then
    set -- "$@" -runs="$runs"
  fi
  echo "fuzz: $t ($binary) for $seconds s"
  status=0
  start=$(date +%s)
  # shellcheck disable=SC2086
  "$build/fuzz/$binary" "$@" $dirs >"$log" 2>&1 || status=$?
  took=$(($(date +%s) - start))

  found=0
  for f in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    cp "$f" "$fixtures/$name.$ext"
    echo "fuzz: kept $name as tests/data/$kind/crashes/$name.$ext"
    rm -f "$f"
    found=$((found + 1))
  done
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  # Workers of a forked run report their own; the parent's lines count them all.
  [ "$jobs" -gt 1 ] && execs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  summary="$summary
fuzz: $t: ${execs:-?} executions in $took s, ${cov:-cov: ?}, $found input(s) found, status $status"
  if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
    failed=1
    tail -n 40 "$log" >&2
  fi
done
echo "$summary"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: something was found (see above and $build/fuzz-logs/)" >&2
  exit 1
fi
echo "fuzz: nothing found"
