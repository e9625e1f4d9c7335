#!/bin/sh
# Installs the build into a staging folder as a player's `cmake --install` would (prefix /usr/local),
# checks the desktop files, then starts the installed program from the root folder, headless, waits
# until it has loaded its data set and shown its menu, and ends it with SIGINT. Any file it could not
# read and any text it could not find fails the test, as does an unclean end.
# usage: install-and-start.sh BUILD STAGE DESKTOP_FILE_VALIDATE APPSTREAMCLI
set -eu
build=$1 stage=$2 validate=$3 appstream=$4
prefix=/usr/local
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$stage$prefix"

for f in bin/tamberlo share/tamberlo/properties/resources.xml share/tamberlo/tamberlo.version \
    share/applications/tamberlo.desktop share/icons/hicolor/scalable/apps/tamberlo.svg \
    share/metainfo/com.quendril.Tamberlo.metainfo.xml; do
    [ -e "$root/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
"$validate" "$root/share/applications/tamberlo.desktop"
"$appstream" validate --no-net "$root/share/metainfo/com.quendril.Tamberlo.metainfo.xml"
# The menu starts the program by its installed path and finds its icon by name.
exec_line=$(sed -n 's/^Exec=//p' "$root/share/applications/tamberlo.desktop")
icon=$(sed -n 's/^Icon=//p' "$root/share/applications/tamberlo.desktop")
if [ "${exec_line%% *}" != "$prefix/bin/tamberlo" ] || [ ! -x "$stage${exec_line%% *}" ]; then
    echo "the menu entry starts \"$exec_line\", not $prefix/bin/tamberlo" >&2
    exit 1
fi
[ -e "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "the menu entry's icon \"$icon\" is not installed" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache"
cd /
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$root/bin/tamberlo" >"$home/out.txt" 2>&1 &
pid=$!
# The loader reports its time once the whole data set is in and the menu takes over.
for _ in $(seq 1 300); do
    grep -q "Resource Loading Time" "$home/out.txt" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo "the installed program ended before its menu:" >&2
    cat "$home/out.txt" >&2
    exit 1
fi
# ends_within_10s PID WHAT LOG: a clean end is quick; one that hangs is ended here so the test reports it.
ends_within_10s() {
    for _ in $(seq 1 100); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1"
    echo "the installed program did not end within 10 s of $2:" >&2
    cat "$3" >&2
    exit 1
}
kill -INT "$pid"
ends_within_10s "$pid" SIGINT "$home/out.txt"
status=0
wait "$pid" || status=$?
if ! grep -q "Resource Loading Time" "$home/out.txt" || [ "$status" -ne 0 ]; then
    echo "the installed program did not reach its menu and end cleanly (exit $status):" >&2
    cat "$home/out.txt" >&2
    exit 1
fi
# What the program says of a file it cannot read or a text it cannot find.
if grep -E "cannot be read|has not found|not found!|Unable to load" "$home/out.txt" >&2; then
    echo "the installed program missed some of its data:" >&2
    cat "$home/out.txt" >&2
    exit 1
fi

# A termination request at any moment of the start ends the program in order (or, come before the
# program could note it, by the signal itself); it never holds the program.
for delay in 0.2 0.6 1.2 2.5; do
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_RUNTIME_DIR="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "$root/bin/tamberlo" >"$home/early.txt" 2>&1 &
    pid=$!
    sleep "$delay"
    kill -TERM "$pid" 2>/dev/null || true
    ends_within_10s "$pid" "SIGTERM $delay s into its start" "$home/early.txt"
    status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
        echo "SIGTERM $delay s into the start ended the installed program with $status:" >&2
        cat "$home/early.txt" >&2
        exit 1
    fi
done
echo "installed program started from / with $root/bin, reached its menu and ended on every termination request"
