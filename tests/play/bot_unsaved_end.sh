#!/usr/bin/env bash
# A termination signal whose shutdown cannot save (no file may grow from the signal on): on a real
# display, the program says on standard error what it could not keep and ends at once, with the
# player's files as they were. No box waits on the screen for a player or for a second signal.
# Usage: bot_unsaved_end.sh BOT_EXECUTABLE SCRATCH_FOLDER
set -uo pipefail
bot=$1
scratch=$2
if [ ! -x /usr/bin/Xvfb ]; then
  echo "no Xvfb: skipped"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch/data" "$scratch/config"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
server=$!
player=
cleanup() {
  [ -n "$player" ] && kill -KILL "$player" 2>/dev/null
  kill "$server" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
for _ in $(seq 200); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
if [ ! -s "$scratch/display" ]; then
  echo "FAIL: Xvfb did not start"
  exit 1
fi

# Output goes through pipes, which the file size limit leaves alone.
DISPLAY=:$(head -n1 "$scratch/display") SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
  "$bot" --levels 1 --seed 3 --unsaved-end > >(cat >"$scratch/out.txt") 2> >(cat >"$scratch/err.txt") &
player=$!

# The limit is set before the bot says the session ends: from then on no player's file changes.
for _ in $(seq 3000); do
  grep -q "the session ends" "$scratch/out.txt" 2>/dev/null && break
  kill -0 "$player" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "the session ends" "$scratch/out.txt"; then
  echo "FAIL: the bot never ended the session"
  tail -20 "$scratch/out.txt" "$scratch/err.txt"
  exit 1
fi
signalled=$(date +%s%N)
snapshot() { (cd "$scratch/data" && find . -type f ! -name '*.next' -print0 | sort -z | xargs -0 -r sha256sum); }
before=$(snapshot)

# Ended within a few seconds, or killed: a box left open would hold it until a second signal.
code=
for _ in $(seq 100); do
  if ! kill -0 "$player" 2>/dev/null; then
    wait "$player"
    code=$?
    player=
    break
  fi
  sleep 0.1
done
took=$((($(date +%s%N) - signalled) / 1000000))
status=0
if [ -z "$code" ]; then
  echo "FAIL: still running ${took} ms after the signal"
  status=1
elif [ "$code" -ne 0 ]; then
  echo "FAIL: exit code $code"
  status=1
fi
sleep 0.2
if ! grep -q "could not be saved" "$scratch/err.txt"; then
  echo "FAIL: standard error does not say what was not saved"
  status=1
fi
if [ -z "$before" ] || [ "$before" != "$(snapshot)" ]; then
  echo "FAIL: the player's files changed or are missing"
  echo "before:"
  echo "$before"
  echo "after:"
  snapshot
  status=1
fi
if [ $status -ne 0 ]; then
  tail -20 "$scratch/err.txt"
else
  echo "ok: ended ${took} ms after the signal, the old files kept and the failure on standard error"
fi
exit $status
