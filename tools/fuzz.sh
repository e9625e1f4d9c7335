#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each. Seeds: the files kept in
# tests/fuzz/corpus/<name>/ (among them every input that once found a fault), those fuzz_seeds makes
# with the project's own writers (pictures, sounds, a module, the settings file, player files, saved
# games, records), and the game's own data sources.
#
#   tools/fuzz.sh [BUILD]          The fixed run, which CI makes (tools/test.sh): every target replays
#                                  each of its seeds, then runs FUZZ_RUNS inputs (default 1000) mutated
#                                  from the fixed FUZZ_SEED (default 1) in a fresh folder, so one tree
#                                  passes or fails alike on every machine and every run.
#   tools/fuzz.sh --long [BUILD]   The random run, for people: a new seed each time, FUZZ_SECONDS per
#                                  target (default 600), the corpus kept in BUILD/corpus/<name>/ from one
#                                  run to the next, together with the corpus the tests leave in
#                                  build/fuzz-corpus/<name>/. FUZZ_LONG=1, or FUZZ_SECONDS set, does
#                                  the same.
#
# FUZZ_TARGETS="gamesave boardsave" runs only those; FUZZ_JOBS sets how many run at once (one core each,
# default all cores). Each target's executions and coverage end the run (BUILD/<name>.log holds the rest).
# A fault's input is left in BUILD/crashes/; once the fault is mended, keep the input in
# tests/fuzz/corpus/<name>/ so that every later run replays it.
# Every run has a memory limit far below what a hostile file once made a reader take (over 1 GB):
# one allocation over 512 MB, or a process over 1 GB resident, is a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

long=${FUZZ_LONG:-0}
[ -z "${FUZZ_SECONDS:-}" ] || long=1
if [ "${1:-}" = --long ]; then
  long=1
  shift
fi
seconds=${FUZZ_SECONDS:-600}
runs=${FUZZ_RUNS:-1000}
seed=${FUZZ_SEED:-1}
# The fixed run stops a target after this long, whatever runs it has left, and says so: the stage stays
# bounded in time on a slow machine (a target stopped early is the one part that may differ between runs).
cap=${FUZZ_CAP_SECONDS:-30}
# A tree configured with the fuzz targets (the test script's sanitiser tree) is used as it is;
# without one, a tree of the fuzz targets alone is made.
build=${1:-build-fuzz}
if ! grep -qs '^TAMBERLO_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLO_FUZZ=ON \
    -DTAMBERLO_TESTS=OFF >/dev/null
fi
targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  [ -e "$source" ] || continue
  name=${source##*/}
  targets+=("fuzz_${name%_fuzz.cpp}")
done
if [ -n "${FUZZ_TARGETS:-}" ]; then
  targets=()
  for name in $FUZZ_TARGETS; do targets+=("fuzz_${name#fuzz_}"); done
fi
((${#targets[@]})) || exit 0
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}" fuzz_seeds

# Seeds made now, so no target depends on a test run having left any.
made=$PWD/$build/seeds
rm -rf "$made"
"$build/tests/fuzz/fuzz_seeds" "$made"
mkdir -p "$made/ogg" "$made/mp3" "$made/music" "$made/datafile" "$made/xml"
for wav in "$made"/wav/*.wav; do
  base=$(basename "$wav" .wav)
  if command -v oggenc >/dev/null; then
    oggenc -Q -q 0 -o "$made/ogg/$base.ogg" "$wav"
    { printf '\000'; cat "$made/ogg/$base.ogg"; } >"$made/music/ogg-$base"
  fi
  if command -v lame >/dev/null; then
    lame --silent -b 32 "$wav" "$made/mp3/$base.mp3"
    { printf '\001'; cat "$made/mp3/$base.mp3"; } >"$made/music/mp3-$base"
  fi
  { printf '\002'; cat "$wav"; } >"$made/music/wav-$base"
done
cp data/properties/*.xml "$made/datafile/" 2>/dev/null || true
cp data/properties/*.xml "$made/xml/" 2>/dev/null || true

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Leaks inside the system's decoding libraries are theirs, not the readers'.
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fuzz_one() {
  local t=$1 name=${1#fuzz_}
  # Absolute: targets that load files named in their input work in a scratch folder of their own.
  local work=$PWD/$build/corpus/$name
  local sources=("tests/fuzz/corpus/$name" "$made/$name")
  local mode=()
  if ((long)); then
    sources+=("build/fuzz-corpus/$name" "$build/fuzz-corpus/$name")
    mode=(-max_total_time="$seconds")
    echo "fuzzing $name for ${seconds}s"
  else
    # What an earlier run added would change what this one does.
    rm -rf "$work"
    mode=(-runs="$runs" -seed="$seed" -max_total_time="$cap")
    echo "fuzzing $name: its seeds, then $runs runs from seed $seed"
  fi
  mkdir -p "$work" "$build/crashes"
  for seeds in "${sources[@]}"; do
    if [ -d "$seeds" ]; then
      cp -r "$seeds/." "$work/" 2>/dev/null || true
    fi
  done
  local start=$SECONDS
  "$build/tests/fuzz/$t" "${mode[@]}" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
    -artifact_prefix="$PWD/$build/crashes/$name-" "$work" >"$build/$name.log" 2>&1 \
    || { tail -50 "$build/$name.log"; echo "fuzzer $name found a fault"; return 1; }
  # The last status line: executions, coverage (cov) and features (ft).
  local last
  last=$(grep -E '^#[0-9]+' "$build/$name.log" | tail -1 || true)
  echo "fuzzed $name in $((SECONDS - start)) s: ${last:-no status line}"
  if ! ((long)) && ((SECONDS - start >= cap)); then
    echo "fuzzer $name reached the ${cap}s cap before its $runs runs"
  fi
}

# One target per core at a time: each fuzzer is one process, and its time is wall-clock time.
parallel=${FUZZ_JOBS:-$(nproc)}
running=0 status=0
for t in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
