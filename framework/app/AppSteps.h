// The steps of the application's operations: demo recording and playback, the window procedure, the
// pacer, start-up and the worker threads. Private to framework/app: only its .cpp files include it.
#pragma once

#include <cstdint>
#include <string>

#include "app/AppState.h"
#include "app/OlvarnAppBase.h"

namespace Olvarn
{

class DemoOverlay;
struct DemoEvent;

struct OlvarnAppBase::Steps {
    // Start-up (InitApp's steps, in order) and the end of the process.
    static bool CheckSingleInstance(OlvarnAppBase& app);
    static void ChangeToExecutableFolder(OlvarnAppBase& app);
    static void CreateSoundAndMusic(OlvarnAppBase& app);
    // Ends the process with the code, restoring a changed desktop mode first.
    [[noreturn]] static void ExitProcessClean(OlvarnAppBase& app, int code);

    // The idle watch's check with the desktop's screen-saver settings (true when it resumed).
    static bool RunIdleCheck(OlvarnAppBase& app, int now);

    // The cursor and loading threads; a loading thread that threw puts its text in the fatal box,
    // then the process ends (non-zero).
    static void StartCursorThread(OlvarnAppBase& app);
    static void WakeCursorThread(OlvarnAppBase& app);
    static void StopCursorThread(OlvarnAppBase& app);
    static void LoadingThreadProc(OlvarnAppBase& app);
    [[noreturn]] static void ReportLoadingFailure(OlvarnAppBase& app);

    // The window procedure and DrainQueuedMessages; DefaultWindowProc is what the desktop does with
    // a message the window procedure leaves to it.
    static int64_t WindowProcQueued(OlvarnAppBase& app, const AppMessage& message);
    static int64_t DefaultWindowProc(OlvarnAppBase& app, const AppMessage& message);
    static bool ScreenSaverFilter(OlvarnAppBase& app, const AppMessage& message, int64_t& result);
    static void RouteMessage(OlvarnAppBase& app, const AppMessage& message);
    // Before the event player: true keeps the key from the widgets and out of the demo.
    static bool TakeDeveloperKey(OlvarnAppBase& app, int key);
    static void RouteTimer(OlvarnAppBase& app);
    static void UpdateFocusState(OlvarnAppBase& app);
    static void PublishCursorPosition(OlvarnAppBase& app, int& lastX, int& lastY);

    // The developer overlays are refreshed before the widget tree is drawn and put on the screen
    // after it.
    static void UpdateDeveloperOverlays(OlvarnAppBase& app);
    static void DrawDeveloperOverlays(OlvarnAppBase& app);

    // Recording and the end of a session (which closes a recording as its close message would, and
    // ends a replay's synchronised reads).
    static void NoteDemoEndSession(OlvarnAppBase& app);
    static void RecordLoadingDone(OlvarnAppBase& app);
    // Live input of the message through the recording and the event player; false for messages
    // that are no input (moves of the window, timer ticks).
    static bool RouteInputThroughPlayer(OlvarnAppBase& app, const AppMessage& message);
    static void RouteMouseThroughPlayer(OlvarnAppBase& app, const AppMessage& message);
    static void FeedInputEvent(OlvarnAppBase& app, const DemoEvent& event);
    // The event player, by kind of event.
    static void PlayMouseEvent(OlvarnAppBase& app, const DemoEvent& event);
    static void PlayKeyEvent(OlvarnAppBase& app, const DemoEvent& event);
    static void PlayActivation(OlvarnAppBase& app, bool hasFocus);
    static void PlayMinimised(OlvarnAppBase& app, bool minimised);
    // PlayNextDueDemoEvent plays one due event a pass (false when none was due), as recording takes
    // one queued message a pass, so a nested loop sees its answer after the same event in a replay.
    static bool PeekDemoEvent(OlvarnAppBase& app);
    static bool PlayNextDueDemoEvent(OlvarnAppBase& app);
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
