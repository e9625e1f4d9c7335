#!/usr/bin/env bash
# Fails when a library includes a header of a library above it, or when code above the platform
# layer includes SDL or POSIX headers. The build enforces the same for each target's own include
# root; this check also covers headers no target compiles and names the offending line.
set -euo pipefail
cd "$(dirname "$0")/.."

# Rank of each folder, lowest first. Folders of one rank never include each other. A sub-folder
# (platform/audio, shell/help) has its folder's rank: it groups files, it is not a layer. The world's
# sub-folders are its layers, ranked among themselves by world_rank below.
rank_of() {
  case $1 in
    framework/platform) echo 0 ;;
    framework/core) echo 1 ;;
    framework/swtri | framework/sound) echo 2 ;;
    framework/graphics) echo 3 ;;
    framework/resources) echo 4 ;;
    framework/widgets) echo 5 ;;
    framework/demo) echo 6 ;;
    framework/net) echo 7 ;;
    framework/crash) echo 8 ;;
    framework/app) echo 9 ;;
    game/data) echo 10 ;;
    game/shell) echo 11 ;;
    game/board) echo 12 ;;
    game/world | game/records) echo 13 ;;
    game/play) echo 14 ;;
    game/screens) echo 15 ;;
    game/entry) echo 16 ;;
    # Tools that drive the game from outside: they may use any of it, and nothing uses them.
    tools/bot) echo 17 ;;
    *) echo "" ;;
  esac
}

# The folder an include names: "core/Random.h" is framework/core, "board/CGrid.h" game/board,
# "world/scenery/CSun.h" game/world, "bot/Bot.h" tools/bot.
folder_of_include() {
  local top=${1%%/*}
  case $top in
    platform | core | swtri | sound | graphics | resources | widgets | demo | net | crash | app) echo "framework/$top" ;;
    data | shell | board | world | records | play | screens | entry) echo "game/$top" ;;
    bot) echo "tools/bot" ;;
    *) echo "" ;;
  esac
}

# The rank of a world file (game/world/...) among the world's parts, lowest first, in wrank; empty for
# a sub-folder no rank names. At the root: the hooks and the guarded arithmetic every part uses, and
# the registration that reaches them all. Parts of one rank never include each other.
world_rank() {
  local rest=${1#game/world/}
  wpart=${rest%%/*}
  case $rest in
    WorldRegistrations.*) wpart=registration wrank=5 ;;
    scenery/*) wrank=1 ;;
    creatures/* | particles/*) wrank=2 ;;
    effects/*) wrank=3 ;;
    # The level's whole scene: its location, sun, creatures and particle systems together.
    environment/*) wrank=4 ;;
    */*) wrank="" ;;
    *) wpart=base wrank=0 ;;
  esac
}

# An include from one world file of another: down the world's ranks, or within one part.
check_world_include() {
  local file=$1 line=$2 inc=$3 own ownPart
  world_rank "$file"
  own=$wrank ownPart=$wpart
  world_rank "game/$inc"
  if [ -z "$own" ] || [ -z "$wrank" ]; then
    echo "$file:$line: includes \"$inc\" in a sub-folder of game/world that tools/check-layers.sh does not rank" >&2
    status=1
  elif [ "$wpart" != "$ownPart" ] && [ "$wrank" -ge "$own" ]; then
    echo "$file:$line: includes \"$inc\", which is not below game/world/$ownPart" >&2
    status=1
  fi
}

# One grep over every file, and each folder's rank looked up once: a subshell per include line took
# minutes on a busy two-core machine.
declare -A rank_cache folder_cache
status=0
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)"'
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  [[ ${rest#*:} =~ $include_re ]] || continue
  inc=${BASH_REMATCH[1]}
  # A file in a sub-folder (world/scenery) counts as its folder (game/world).
  sub=${file#*/}
  dir=${file%%/*}/${sub%%/*}
  [ -n "${rank_cache[$dir]+set}" ] || rank_cache[$dir]=$(rank_of "$dir")
  own=${rank_cache[$dir]}
  [ -n "$own" ] || continue
  top=${inc%%/*}
  [ -n "${folder_cache[$top]+set}" ] || folder_cache[$top]=$(folder_of_include "$inc")
  target=${folder_cache[$top]}
  if [ "$dir" = game/world ] && [ "$target" = game/world ]; then
    check_world_include "$file" "$line" "$inc"
    continue
  fi
  if [ -z "$target" ] || [ "$target" = "$dir" ]; then
    continue
  fi
  [ -n "${rank_cache[$target]+set}" ] || rank_cache[$target]=$(rank_of "$target")
  theirs=${rank_cache[$target]}
  if [ "$theirs" -ge "$own" ]; then
    echo "$file:$line: includes \"$inc\", which is not below $dir" >&2
    status=1
  fi
done < <(git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' -- 'framework/*.h' 'framework/*.cpp' \
  'game/*.h' 'game/*.cpp' 'tools/bot/*.h' 'tools/bot/*.cpp' || true)

# The game reaches the application through its door (shell/GameServices.h): only the files that
# define the application, the door's own implementation and the entry include the application's
# headers.
if app_hits=$(git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"app/' -- 'game/*' \
  ':!game/entry' ':!game/shell/CGameApp.h' ':!game/shell/CGameApp.cpp' ':!game/shell/GameServices.cpp'); then
  echo "$app_hits" | sed 's/$/  (the application is reached through shell\/GameServices.h)/' >&2
  status=1
fi

# The application's steps and data are its own: only framework/app reaches past its header.
if private_hits=$(git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"app/(AppSteps|AppState)\.h"' -- \
  '*.h' '*.cpp' ':!framework/app'); then
  echo "$private_hits" | sed 's/$/  (private to framework\/app)/' >&2
  status=1
fi

# Only the platform layer speaks to SDL, X and POSIX.
if leaks=$(git grep -nE '#[[:space:]]*include[[:space:]]*[<"](SDL|X11/|sys/|unistd\.h|pthread\.h|dlfcn\.h|signal\.h|fcntl\.h|netdb\.h|arpa/|netinet/|poll\.h|execinfo\.h)' \
  -- 'framework/*' 'game/*' ':!framework/platform'); then
  while IFS= read -r leak; do
    echo "$leak  (SDL, X or POSIX above the platform layer)" >&2
  done <<<"$leaks"
  status=1
fi

[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
