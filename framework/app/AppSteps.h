// The steps of the application's operations: demo recording and playback, the pacer, start-up and
// the worker threads. Private to framework/app: only its .cpp files include it.
#pragma once

#include <cstdint>
#include <string>

#include "app/AppState.h"
#include "app/OlvarnAppBase.h"

namespace Olvarn
{

class DemoOverlay;

struct OlvarnAppBase::Steps {
    // Start-up (InitApp's steps, in order) and the end of the process.
    static bool CheckSingleInstance(OlvarnAppBase& app);
    static void ChangeToExecutableFolder(OlvarnAppBase& app);
    static void CreateSoundAndMusic(OlvarnAppBase& app);
    // Ends the process with the code, restoring a changed desktop mode first.
    [[noreturn]] static void ExitProcessClean(OlvarnAppBase& app, int code);

    // The idle watch's check with the desktop's screen-saver settings (true when it resumed).
    static bool RunIdleCheck(OlvarnAppBase& app, int now);
    // Compares what the window shows with a whole draw of the widgets (the redraw check is on).
    static void CheckRedraw(OlvarnAppBase& app);
    // A frame drawn but not presented: what it drew (area null for all of it, pieces the parts of
    // area drawn when not empty) waits for the next present.
    static void KeepUnsent(OlvarnAppBase& app, const Rect* area, const std::vector<Rect>& pieces);

    // The cursor and loading threads; a loading thread that threw puts its text in the fatal box,
    // then the process ends (non-zero).
    static void StartCursorThread(OlvarnAppBase& app);
    static void WakeCursorThread(OlvarnAppBase& app);
    static void StopCursorThread(OlvarnAppBase& app);
    static void LoadingThreadProc(OlvarnAppBase& app);
    [[noreturn]] static void ReportLoadingFailure(OlvarnAppBase& app);

    // The cursor thread's work: the mouse position, recorded while a replay plays, to the display.
    static void PublishCursorPosition(OlvarnAppBase& app, int& lastX, int& lastY);

    // The developer overlays are refreshed before the widget tree is drawn and put on the screen
    // after it.
    static void UpdateDeveloperOverlays(OlvarnAppBase& app);
    static void DrawDeveloperOverlays(OlvarnAppBase& app);

    // Recording and the end of a session (which closes a recording as its close message would, and
    // ends a replay's synchronised reads).
    static void NoteDemoEndSession(OlvarnAppBase& app);
    static void RecordLoadingDone(OlvarnAppBase& app);
    static bool OnMainThread(const OlvarnAppBase& app);
    static void StartDemo(OlvarnAppBase& app);
    static void StartDemoDisplay(OlvarnAppBase& app);
    static void EndDemo(OlvarnAppBase& app);
    // The playback gate and the pacer's fast-forward (true when it took the pass).
    static bool DemoBlocksUpdate(OlvarnAppBase& app);
    static void EndFastForward(OlvarnAppBase& app);
    static bool DemoFastForward(OlvarnAppBase& app, double perStep);
    static bool HandleDemoJumpKey(OlvarnAppBase& app, int character);
    static void ShowJumpToTimeDialog(OlvarnAppBase& app);
    static void ShowMarkerListDialog(OlvarnAppBase& app);
    static void RunDemoOverlay(OlvarnAppBase& app, DemoOverlay& overlay);
    static bool OfferToDemoOverlay(OlvarnAppBase& app, const AppMessage& message);
    static void DemoCheckAfterUpdate(OlvarnAppBase& app);

    // Dialogs, settings and the image-set lock (the application's own until the display device
    // hands in its critical section).
    static void DeleteAllDialogs(OlvarnAppBase& app);
    static bool WriteRegistryValue(OlvarnAppBase& app, const std::string& name, uint32_t type,
                                   const unsigned char* data, uint32_t size);
    static SettingsStore* OpenSettings(OlvarnAppBase& app) { return app.mState->mSettings.MachineStore(); }
    static CriticalSection& ImageSetLock(OlvarnAppBase& app) { return *app.mState->mImageSetLock; }
};

} // namespace Olvarn
