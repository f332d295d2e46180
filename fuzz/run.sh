#!/bin/sh
# Builds the movie reader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time, seeded with the
# movie fixtures of the tests and the example of docs/movie-format.md.
#
#   fuzz/run.sh [seconds]        default 60
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz at the top of the
# tree), FUZZ_JOBS (parallel workers, default 1). Every input that crashes the
# reader, leaks, hangs or breaks its promises is copied to
# tests/data/movies/crashes/ as a fixture, and the script then exits with 1.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
corpus=$root/fuzz/corpus-work
artifacts=$build/fuzz-artifacts
fixtures=$root/tests/data/movies/crashes

case $seconds in
  ''|*[!0-9]*) echo "usage: fuzz/run.sh [seconds]" >&2; exit 2 ;;
esac

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DARTROOM_FUZZ=ON -DARTROOM_TESTS=OFF -DARTROOM_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
ninja -C "$build" movie_reader_fuzz

mkdir -p "$corpus" "$artifacts"
# The example of the format document is a seed of its own.
awk '/^## A complete example/ { on = 1 } on && /^```json$/ { take = 1; next } take && /^```$/ { exit } take { print }' \
  "$root/docs/movie-format.md" >"$corpus/docs-example.movie"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
if [ "$jobs" -gt 1 ]; then
  "$build/fuzz/movie_reader_fuzz" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -dict="$here/movie.dict" -max_len=16384 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "$root/tests/data/movies" || status=$?
else
  "$build/fuzz/movie_reader_fuzz" -max_total_time="$seconds" -dict="$here/movie.dict" -max_len=16384 \
    -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" "$root/tests/data/movies" || status=$?
fi

found=0
for f in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
  [ -e "$f" ] || continue
  name=$(basename "$f")
  cp "$f" "$fixtures/$name.movie"
  echo "fuzz: kept $name as tests/data/movies/crashes/$name.movie"
  rm -f "$f"
  found=$((found + 1))
done
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
  echo "fuzz: $found input(s) found, fuzzer status $status" >&2
  exit 1
fi
echo "fuzz: nothing found in $seconds s"
