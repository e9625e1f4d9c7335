#!/usr/bin/env bash
# The bot on broken data files: it ends with the game's own message naming the file and row and a
# non-zero code, never with an exception out of main or a run that waits forever.
# Usage: bot_bad_data.sh BOT_EXECUTABLE SCRATCH_FOLDER
set -uo pipefail
bot=$1
scratch=$2
bin=$(dirname "$bot")
status=0

# A program folder beside the real one: the program itself copied (it finds its data beside its own
# path), everything else linked, and the property files copied to be broken one at a time.
setup() {
  rm -rf "$scratch"
  mkdir -p "$scratch/bin" "$scratch/data"
  cp "$bot" "$scratch/bin/"
  for entry in "$bin"/*; do
    case $(basename "$entry") in
    properties | game.ini | $(basename "$bot")) ;;
    *) ln -s "$entry" "$scratch/bin/" ;;
    esac
  done
  cp -r "$bin/properties" "$scratch/bin/properties"
  # The data check would refuse the changed file before its loader saw it.
  printf '[debug]\nno_check=1\n' >"$scratch/bin/game.ini"
}

expect() {
  local what=$1 pattern=$2
  local out
  out=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/data" \
    timeout 120 "$scratch/bin/$(basename "$bot")" --levels 1 --seed 3 2>&1)
  local code=$?
  if [ $code -eq 0 ] || [ $code -eq 124 ] || [ $code -ge 128 ] || ! grep -q -- "$pattern" <<<"$out" ||
    grep -q "terminate called" <<<"$out"; then
    echo "FAIL: $what (exit $code); wanted /$pattern/ in:"
    tail -20 <<<"$out"
    status=1
  else
    echo "ok: $what"
  fi
}

levels=properties/level_config.xml
setup
# A drop row with fewer weights than elements.
sed -i '0,/<level /s//<config_drop from_level="1" elements="1 2 3 " distribution="5 "\/>\n  &/' "$scratch/bin/$levels"
expect "drop row with too few weights" "level_config.xml: config_drop row 1, distribution: Elements size is greater"

setup
sed -i '0,/offx="[^"]*"/s//offx="1e30"/' "$scratch/bin/$levels"
expect "huge board offset" "level_config.xml: level row 1, offx: the board offset lies past"

setup
for f in config.xml data.xml level_config.xml; do
  sed -i '/<level /,/\/>/d' "$scratch/bin/properties/$f"
done
expect "no level at all" "no level is defined"

rm -rf "$scratch"
exit $status
