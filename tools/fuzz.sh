#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time. Seeds: the files kept in
# tests/fuzz/corpus/<name>/, those fuzz_seeds makes (pictures, sounds, a module, player files), the
# game's own data sources, and the corpus the tests leave in build/fuzz-corpus/<name>/ when there is
# one. FUZZ_SECONDS sets the time per target.
# Every run has a memory limit far below what a hostile file once made a reader take (over 1 GB):
# one allocation over 512 MB, or a process over 1 GB resident, is a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-6}
# A tree configured with the fuzz targets (the test script's sanitiser tree) is used as it is;
# without one, a tree of the fuzz targets alone is made.
build=${1:-build-fuzz}
if ! grep -qs '^TAMBERLO_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLO_FUZZ=ON \
    -DTAMBERLO_TESTS=OFF >/dev/null
fi
targets=$(ls tests/fuzz/*_fuzz.cpp 2>/dev/null | sed 's#.*/\(.*\)_fuzz.cpp#fuzz_\1#' || true)
[ -n "$targets" ] || exit 0
cmake --build "$build" --parallel "$(nproc)" --target $targets fuzz_seeds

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
  mkdir -p "$work" "$build/crashes"
  for seeds in tests/fuzz/corpus/$name "$made/$name" build/fuzz-corpus/$name "$build/fuzz-corpus/$name"; do
    [ -d "$seeds" ] && cp -r "$seeds/." "$work/" 2>/dev/null || true
  done
  echo "fuzzing $name for ${seconds}s"
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
    -artifact_prefix="$PWD/$build/crashes/$name-" "$work" >"$build/$name.log" 2>&1 \
    || { tail -50 "$build/$name.log"; echo "fuzzer $name found a fault"; return 1; }
}

# One target per core at a time: each fuzzer is one process, and its time is wall-clock time.
parallel=${FUZZ_JOBS:-$(nproc)}
running=0 status=0
for t in $targets; do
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
