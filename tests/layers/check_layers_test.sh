#!/usr/bin/env bash
# Plants includes in a scratch repository and checks that the layer check accepts those that point
# down and refuses those that point up or sideways between world and records, and those that reach
# the application's private headers from outside framework/app. Files and includes in sub-folders
# (platform/audio, shell/help) are judged by their folder's rank; the world's sub-folders by their
# rank among the world's parts.
set -euo pipefail
script=$1
failures=0

# file | include it adds | expected exit (0 accepted, 1 refused)
cases=(
  "game/board/CGrid.cpp|shell/CScreen.h|0"
  "game/play/CLevel.cpp|world/environment/CEnvironment.h|0"
  "game/screens/CMainMenu.cpp|play/CLevel.h|0"
  "game/entry/main.cpp|screens/CGameScreen.h|0"
  "framework/graphics/Graphics.cpp|core/Rect.h|0"
  "tools/bot/Bot.cpp|screens/CGameScreen.h|0"
  "tools/bot/Bot.cpp|entry/GameRegistrations.h|0"
  "game/board/CGrid.cpp|play/CLevel.h|1"
  "game/world/scenery/CWater.cpp|records/CProfile.h|1"
  "game/world/WorldHooks.cpp|records/CProfile.h|1"
  "game/records/CProfile.cpp|world/scenery/CWater.h|1"
  "game/play/CLevel.cpp|screens/CGameScreen.h|1"
  "game/shell/CScreen.cpp|board/CGrid.h|1"
  "game/shell/help/CHelpWindow.cpp|board/CGrid.h|1"
  "game/board/CGrid.cpp|world/effects/CBlinkEffect.h|1"
  "game/world/effects/CBlinkEffect.cpp|world/scenery/CLight.h|0"
  "game/world/environment/CEnvironment.cpp|world/creatures/CAquarium.h|0"
  "game/world/effects/CBlinkEffect.cpp|shell/script/CScript.h|0"
  "game/world/environment/CEnvironment.cpp|world/scenery/CSun.h|0"
  "game/world/effects/CMeltEffect.cpp|world/particles/CParticleSystem.h|0"
  "game/world/scenery/CSun.cpp|world/SafeMath.h|0"
  "game/world/WorldRegistrations.cpp|world/environment/CEnvironment.h|0"
  "game/world/scenery/CWater.cpp|world/environment/CEnvironment.h|1"
  "game/world/scenery/CSun.cpp|world/creatures/CAnimal.h|1"
  "game/world/creatures/CAquarium.cpp|world/particles/CParticleSystem.h|1"
  "game/world/particles/CParticle.cpp|world/effects/CBlinkEffect.h|1"
  "game/world/WorldHooks.cpp|world/scenery/CSun.h|1"
  "game/world/environment/CGlobals.cpp|world/WorldRegistrations.h|1"
  "game/world/weather/CRain.cpp|world/SafeMath.h|1"
  "framework/sound/SoundPlayer.cpp|platform/audio/Mixer.h|0"
  "framework/platform/audio/Mixer.cpp|core/Rect.h|1"
  "framework/platform/display/Display.cpp|graphics/Graphics.h|1"
  "framework/core/Rect.cpp|graphics/Graphics.h|1"
  "framework/widgets/Widget.cpp|app/OlvarnAppBase.h|1"
  "game/shell/CGameApp.cpp|app/OlvarnAppBase.h|0"
  "game/entry/main.cpp|crash/CrashReporter.h|0"
  "framework/crash/CrashReporter.cpp|net/HTTPTransfer.h|0"
  "framework/crash/CrashReportWindows.cpp|widgets/EditWidget.h|0"
  "framework/app/OlvarnAppBase.cpp|crash/CrashReporter.h|0"
  "framework/crash/CrashReportWindows.h|app/OlvarnAppBase.h|1"
  "framework/net/HTTPTransfer.cpp|crash/CrashReporter.h|1"
  "game/records/CRecordsSubmission.h|crash/CrashReporter.h|0"
  "game/records/CRecordsSubmission.h|net/HTTPTransfer.h|0"
  "game/records/CRecordsSubmission.h|app/HTTPTransfer.h|1"
  "framework/net/HTTPTransfer.cpp|demo/DemoSession.h|0"
  "framework/net/HTTPTransfer.cpp|app/OlvarnAppBase.h|1"
  "framework/net/HttpResponseParser.cpp|app/AppSteps.h|1"
  "framework/demo/DemoRecorder.cpp|net/HTTPTransfer.h|1"
  "game/shell/CScreenHolder.cpp|app/OlvarnAppBase.h|1"
  "game/shell/help/CHelpWindow.cpp|app/OlvarnAppBase.h|1"
  "game/screens/CMainMenu.cpp|app/OlvarnAppBase.h|1"
  "game/data/CPropertyLoader.cpp|app/AppDemo.h|1"
  "game/entry/main.cpp|bot/Bot.h|1"
  "framework/app/OlvarnAppBase.cpp|bot/BotInput.h|1"
  "framework/app/AppDemo.cpp|demo/DemoRecorder.h|0"
  "framework/demo/DemoOverlay.cpp|graphics/Graphics.h|0"
  "framework/demo/DemoRecorder.cpp|app/OlvarnAppBase.h|1"
  "framework/demo/DemoRecorder.h|app/MainLoopClock.h|1"
  "framework/widgets/Widget.cpp|demo/DemoFile.h|1"
  "framework/app/AppDemo.cpp|app/AppSteps.h|0"
  "framework/app/DisplayController.cpp|app/AppState.h|0"
  "game/shell/CGameApp.cpp|app/AppSteps.h|1"
  "game/entry/main.cpp|app/AppState.h|1"
  "tools/bot/Bot.cpp|app/AppSteps.h|1"
  "tests/app/AppDisplayTest.cpp|app/AppState.h|1"
)

# One scratch repository for every case: each plants its file, is judged, and takes the file away.
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
mkdir -p "$repo/tools"
cp "$script" "$repo/tools/check-layers.sh"
git -C "$repo" init -q
for row in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$row"
  mkdir -p "$repo/$(dirname "$file")"
  printf '// planted\n#include "%s"\n' "$include" >"$repo/$file"
  git -C "$repo" add -A
  set +e
  out=$(bash "$repo/tools/check-layers.sh" 2>&1)
  got=$?
  set -e
  git -C "$repo" rm -q -f "$file"
  if [ "$got" -ne "$expected" ]; then
    echo "FAIL: $file including \"$include\": exit $got, expected $expected"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  elif [ "$expected" -eq 1 ] && ! grep -q "$file:2" <<<"$out"; then
    echo "FAIL: $file including \"$include\" was refused without naming the line"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] && echo "layer check: ${#cases[@]} planted includes judged as expected"
exit $((failures > 0))
