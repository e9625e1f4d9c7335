#!/bin/sh
# Lets the bot play every level alone, from a new player, with several seeds, and prints
# a table of wins per level: tools/bot-table.sh [BIN_DIR] [LEVELS] [SEEDS] [JOBS]
#   BIN_DIR  folder of tamberlo-bot and its data (default build/bin)
#   LEVELS   e.g. "1 2 3" (default 1..32); SEEDS e.g. "1 2 3" (default); JOBS at most 4
# Each run gets fresh config, data and cache folders, so no progress carries over. Runs as sh or bash:
# xargs holds the number of bots at once to JOBS, which no shell's own job list does in every shell.
set -e
cd "$(dirname "$0")/.."
bin="${1:-build/bin}"
levels="${2:-$(seq 1 32)}"
seeds="${3:-1 2 3}"
jobs="${4:-4}"
[ "$jobs" -gt 4 ] && jobs=4
[ "$jobs" -lt 1 ] && jobs=1
bin="$(cd "$bin" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# One bot run, as sh -c "$run" bot-run BIN OUT LEVEL SEED: its exit status goes to OUT/LEVEL.SEED.
run='
  t="$(mktemp -d)"
  mkdir -p "$t/config" "$t/data" "$t/cache"
  rc=0
  XDG_CONFIG_HOME="$t/config" XDG_DATA_HOME="$t/data" XDG_CACHE_HOME="$t/cache" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$1/tamberlo-bot" --levels "$3" --seed "$4" >"$t/log" 2>&1 || rc=$?
  echo "$rc" >"$2/$3.$4"
  rm -rf "$t"
'
for l in $levels; do
  for s in $seeds; do
    echo "$l $s"
  done
done | xargs -n 2 -P "$jobs" sh -c "$run" bot-run "$bin" "$out"

printf 'level'
for s in $seeds; do printf '\ts%s' "$s"; done
printf '\twins\n'
for l in $levels; do
  printf '%s' "$l"
  w=0
  for s in $seeds; do
    rc="$(cat "$out/$l.$s")"
    if [ "$rc" = 0 ]; then printf '\tW'; w=$((w + 1)); else printf '\tL(%s)' "$rc"; fi
  done
  printf '\t%s\n' "$w"
done
