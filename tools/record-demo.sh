#!/bin/sh
# Records every kept demo in tests/demos anew: tools/record-demo.sh [NAME...]
#
# Run it after a change that alters the course of play on purpose (rules, level data, screens,
# anything that draws from the random generator): the replay test (DemoReplay.KeptRecordingsReplay-
# AsRecorded) then fails until the demos are recorded again. With no NAME it records them all; a
# NAME is a demo's file name without its extension (tamberlo-level1, demo_program-script2, ...).
#
# The kept demos:
#   tamberlo-level1          the bot plays level 1 as a new player and wins it
#   tamberlo-level8          the bot plays the bonus level 8 as a new player and wins it
#   demo_program-script1..3  the framework's test program on its scripted input
# A game demo is a whole level the bot won: the bot plays with the seeds of SEEDS in turn until one
# of its games is won (a change of rules may make the first seed lose). Every recording is replayed
# twice in fresh user folders, once at full speed and once at the recorded pace, and is refused
# unless both replays write the same state hash for every update; the hashes go beside it.
#
# It builds what it runs (tamberlo, tamberlo-bot, the data set, demo_program) in build/ and touches
# nothing of this machine's players: every run gets empty XDG folders. Exit status 0 only when every
# demo asked for was recorded and checked; a demo that fails leaves its kept files as they were.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
SEEDS=${SEEDS:-"1 2 3 4 5 6 7 8 9 10"}
export CCACHE_BASEDIR="$root"
[ -d build ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel 4 --target tamberlo tamberlo-bot tamberlo_data demo_program
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
unset OLVARN_DEMO_CHECK OLVARN_DEMO_FAST

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A new player's folders: no profiles, records or settings of this machine or of an earlier run.
fresh() {
    rm -rf "${work:?}/home"
    mkdir -p "$work/home/config" "$work/home/data" "$work/home/cache"
    export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
}

# replay PROGRAM-KIND DMO HASHES FAST: replays the recording in fresh folders, writing its hashes.
replay() {
    fresh
    rm -rf "$work/run" && mkdir -p "$work/run"
    if [ "$1" = tamberlo ]; then
        (cd "$work/run" && OLVARN_DEMO_FAST=$4 OLVARN_DEMO_CHECK="$3" "$root/build/bin/tamberlo" -play -demofile="$2") \
            >"$work/replay.log" 2>&1
    else
        (cd "$work/run" && OLVARN_DEMO_FAST=$4 OLVARN_DEMO_CHECK="$3" "$root/build/tests/app/demo_program" play "$2") \
            >"$work/replay.log" 2>&1
    fi
}

# check KIND NAME: both replays of $work/NAME.dmo agree; then the pair is kept in tests/demos.
check_and_keep() {
    kind=$1 name=$2
    replay "$kind" "$work/$name.dmo" "$work/fast.hashes" 1 || { echo "record-demo: $name: the replay failed" >&2; cat "$work/replay.log" >&2; return 1; }
    replay "$kind" "$work/$name.dmo" "$work/paced.hashes" 0 || { echo "record-demo: $name: the replay failed" >&2; cat "$work/replay.log" >&2; return 1; }
    if [ ! -s "$work/fast.hashes" ] || ! cmp -s "$work/fast.hashes" "$work/paced.hashes"; then
        echo "record-demo: $name: a replay at full speed and one at the recorded pace differ:" >&2
        diff "$work/fast.hashes" "$work/paced.hashes" | head -5 >&2
        return 1
    fi
    cp "$work/$name.dmo" "tests/demos/$name.dmo"
    cp "$work/fast.hashes" "tests/demos/$name.hashes"
    echo "record-demo: tests/demos/$name.dmo, $(grep -vc frame "$work/fast.hashes") updates"
}

# record_level NAME LEVEL: the bot's first won game of LEVEL among the seeds.
record_level() {
    name=$1 level=$2
    for seed in $SEEDS; do
        fresh
        rm -f "$work/$name.dmo"
        if build/bin/tamberlo-bot --levels "$level" --seed "$seed" --record "$work/$name.dmo" >"$work/bot.log" 2>&1; then
            [ -s "$work/$name.dmo" ] || { echo "record-demo: $name: the bot wrote no recording" >&2; return 1; }
            echo "record-demo: $name: level $level won with seed $seed"
            check_and_keep tamberlo "$name"
            return
        fi
        echo "record-demo: $name: level $level not won with seed $seed, trying the next"
    done
    echo "record-demo: $name: the bot won level $level with none of the seeds $SEEDS" >&2
    return 1
}

# record_script NAME N: the framework's test program on script N, with the files it reads.
record_script() {
    name=$1 script=$2
    rm -rf "$work/rec" && mkdir -p "$work/rec"
    fresh
    echo "kept input $script" >"$work/rec/demo_input.txt"
    echo "kept config" >"$work/rec/demo_config.txt"
    (cd "$work/rec" && "$root/build/tests/app/demo_program" record "$work/$name.dmo" "$script") >"$work/rec.log" 2>&1 ||
        { echo "record-demo: $name: the recording failed" >&2; cat "$work/rec.log" >&2; return 1; }
    check_and_keep demo_program "$name"
}

record() {
    case $1 in
    tamberlo-level1) record_level "$1" 1 ;;
    tamberlo-level8) record_level "$1" 8 ;;
    demo_program-script[123]) record_script "$1" "${1#demo_program-script}" ;;
    *) echo "record-demo: no demo is called $1" >&2; return 1 ;;
    esac
}

names=${*:-"tamberlo-level1 tamberlo-level8 demo_program-script1 demo_program-script2 demo_program-script3"}
failed=""
for name in $names; do
    record "$name" || failed="$failed $name"
done
# A recording that was replaced by nothing stays out of the test: the old one of the same name was
# kept, and the message says which ones to look at.
[ -z "$failed" ] || { echo "record-demo: not recorded:$failed" >&2; exit 1; }
