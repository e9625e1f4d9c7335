#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once plain, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then a short, fixed fuzz run of every reader. Works headless.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

# Cheap checks first: includes point down the layers, and the tree is formatted.
jobs=$(nproc)
bash tools/check-layers.sh
git ls-files -z '*.h' '*.cpp' | xargs -0 -P "$jobs" -n 50 clang-format --dry-run -Werror
# Objects compiled for another clone or build folder of the same sources come from ccache: paths are
# taken relative to the tree, and the folder a compile ran in is not part of its key.
CCACHE_BASEDIR=$(pwd)
export CCACHE_BASEDIR CCACHE_NOHASHDIR=true
# Precompiled headers are large cache entries (tens of MB each, two trees of them): a cache of the
# default size would evict the objects that a later run wants.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Both trees parse luabind and GoogleTest once per target from a precompiled header: on two cores that
# is most of the difference between a run that fits its time and one that does not. The game's own
# build (tools/run-game.sh) leaves them off and so still checks every file's includes as written.
# Line tables are all a test failure's stack needs; full debug information made the builds a fifth
# slower on a two-core machine.
debug_flags="-O2 -g1 -DNDEBUG"

# Ninja keeps both cores busy across the many small test programs, where make waits at each folder;
# lld links them several times faster than ld. A folder made by another generator keeps its own.
run_config() {
  local dir=$1; shift
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || ! command -v ninja >/dev/null || generator=(-G Ninja)
  cmake "${generator[@]}" -S . -B "$dir" -DTAMBERLO_LLD=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="$debug_flags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$debug_flags" -DTAMBERLO_PCH=ON "$@" >/dev/null
  local start=$SECONDS
  cmake --build "$dir" --parallel "$jobs"
  echo "stage: $dir built in $((SECONDS - start)) s"
  start=$SECONDS
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 300)
  # Root is refused nothing: the tests of refused files run again as an ordinary user.
  bash tools/test-unprivileged.sh "$dir"
  echo "stage: $dir tested in $((SECONDS - start)) s"
}

# The libraries, tools and test programs are compiled a few files to a unit: on two cores that parses
# GoogleTest, luabind and the game's headers far fewer times.
run_config build -DTAMBERLO_UNITY=ON
start=$SECONDS
# Benchmarks run briefly, once each, so they stay working; their figures are read by people, never
# asserted.
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  # It samples what a real X server shows while the game starts, from a reference picture a person
  # has looked at: there is nothing for it to measure headless. It is still built, so it compiles.
  [ "${b##*/}" = bench_firstpicture ] && continue
  "$b" --benchmark_min_time=0.01 --benchmark_repetitions=1 >"$b.out" 2>&1 || { cat "$b.out"; exit 1; }
done
echo "stage: benchmarks ran in $((SECONDS - start)) s"

# One clang tree under AddressSanitizer and UndefinedBehaviorSanitizer runs every test again and
# holds the fuzz targets, so the code is compiled twice in all, not three times. Its data set is made
# by the plain tree's generator: sanitised, the same set took four times as long (the generator
# itself is still tested sanitised there). Benchmarks are only run from the plain tree, so this one
# does not build them.
CC=clang CXX=clang++ ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_config build-asan -DTAMBERLO_FUZZ=ON -DTAMBERLO_UNITY=ON -DTAMBERLO_BENCH=OFF \
  -DTAMBERLO_DATA_GENERATOR="$(pwd)/build/tools/datagen/tamberlo-datagen"

# The fixed fuzz run: each target's kept and made seeds, then the same number of runs from the same seed
# every time, so the stage's outcome depends on the tree alone (tools/fuzz.sh --long is the random run).
start=$SECONDS
bash tools/fuzz.sh build-asan
echo "stage: fuzzing in $((SECONDS - start)) s"
