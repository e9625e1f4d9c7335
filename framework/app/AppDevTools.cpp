// The application's developer keys (Ctrl+Alt+D switches them on) and its use of the developer tools:
// the overlays refreshed and drawn each frame, screenshots, the image dump and the video report.
#include <string>

#include "app/AppSteps.h"
#include "app/DevTools.h"
#include "app/OlvarnAppBase.h"
#include "core/ModVal.h"
#include "core/Profiler.h"
#include "core/StringUtils.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Key codes compared with the key that HandleDeveloperKey receives.
constexpr int kKeyR = 0x52;
constexpr int kKeyF2 = 0x71;
constexpr int kKeyF3 = 0x72;
constexpr int kKeyF8 = 0x77;
constexpr int kKeyF10 = 0x79;
constexpr int kKeyF11 = 0x7A;

} // namespace

// Runs each frame while the overlays are on. Mode 0 refreshes the frame-rate overlay. Any other
// mode refreshes the mouse overlay, which needs the widget manager for the last pointer position.
// During playback the time-left overlay is also refreshed, fed with the updates still to run
// (recorded total minus updates done so far), the frame time, the multiplier and the tick count.
void OlvarnAppBase::Steps::UpdateDeveloperOverlays(OlvarnAppBase& app)
{
    if (!app.mState->mDeveloper.OverlaysOn())
        return;
    DevTools& tools = app.mState->mDeveloper.Tools();
    if (app.mState->mDeveloper.OverlayMode() == 0)
        tools.UpdateFpsOverlay(app.mState->mDisplay.Device(), &app);
    else if (app.mState->mWidgetManager)
        tools.UpdateMouseOverlay(app.mState->mDisplay.Device(), &app, app.mState->mWidgetManager->mLastMouseX,
                                 app.mState->mWidgetManager->mLastMouseY);
    if (app.mState->mDemo.Playing())
        tools.UpdateDemoTimeOverlay(app.mState->mDisplay.Device(), &app,
                                    app.mState->mDemo.State().mTotalUpdates - app.mState->mLoop.UpdateCount(),
                                    app.mState->mLoop.FrameTime(), app.mState->mLoop.UpdateMultiplier(),
                                    static_cast<int>(app.mState->mClock->TickCount()));
}

// Uses ToolsIfMade rather than Tools. It returns without drawing when the overlays are off, no
// tools exist or there is no display device.
void OlvarnAppBase::Steps::DrawDeveloperOverlays(OlvarnAppBase& app)
{
    const DevTools* tools = app.mState->mDeveloper.ToolsIfMade();
    DDInterface* device = app.mState->mDisplay.Device();
    if (!app.mState->mDeveloper.OverlaysOn() || !tools || !device)
        return;
    tools->DrawOverlays(device->GetScreenImage(), app.mState->mDemo.Playing());
}

// Returns true only for F8, F10 and F11. R, F2 and F3 act but return false, as does any other key.
// Each modifier reads as up when there is no widget manager.
bool OlvarnAppBase::HandleDeveloperKey(int key)
{
    const bool shift = mState->mWidgetManager && mState->mWidgetManager->IsKeyDown(WidgetManager::kKeyShift);
    const bool ctrl = mState->mWidgetManager && mState->mWidgetManager->IsKeyDown(WidgetManager::kKeyControl);
    const bool alt = mState->mWidgetManager && mState->mWidgetManager->IsKeyDown(WidgetManager::kKeyAlt);
    switch (key) {
    case kKeyR:
        if (alt) {
            // The re-read reports through the application's boxes, which know about full screen.
            ModVal::SetMessageHandler([this](const std::string& text, const std::string& title, int flags) {
                ShowMessageBox(text, title, flags);
            });
            // The handler is in place only for the re-parse and is cleared straight after, so the
            // lambda holding this does not outlive the call.
            const bool reread = ModVal::ReparseChangedFiles();
            ModVal::SetMessageHandler(nullptr);
            // A box swallowed the key releases: no key may stay down in the table.
            if (!reread && mState->mWidgetManager)
                mState->mWidgetManager->ClearKeyTable();
        }
        return false;
    case kKeyF2:
        // F2 toggles the profiler. Time is forgotten after the results box closes and before
        // profiling begins, so the main loop does not catch up on the wait.
        if (Profiler::IsRunning()) {
            Profiler::End();
            ShowMessageBox(Profiler::ResultsText(), "Perf Results", MB_OK);
            mState->mMainLoop.ForgetTime(mState->mClock->NowMs());
        } else {
            mState->mMainLoop.ForgetTime(mState->mClock->NowMs());
            Profiler::Begin();
        }
        return false;
    case kKeyF3:
        // After the overlay mode steps, the whole tree is redrawn and frame counting restarts if
        // the overlays are still on.
        mState->mDeveloper.StepOverlays(shift);
        if (mState->mWidgetManager)
            mState->mWidgetManager->InvalidateTree();
        if (mState->mDeveloper.OverlaysOn())
            mState->mDeveloper.Tools().StartFrameCounting();
        return false;
    case kKeyF8:
        if (shift) {
            Set3DEnabled(!Is3DEnabled(), true);
            ShowMessageBox(FormatString("3D-Mode: %s", Is3DEnabled() ? "ON" : "OFF"), "Mode Switch", MB_OK);
        } else {
            ShowVideoStats();
        }
        return true;
    case kKeyF10:
        if (ctrl) {
            // Ctrl+F10 toggles the multiplier: 0.25 becomes 1.0, and any other value becomes 0.25.
            // Shift+F10 resumes running and forgets the time spent stepping. A plain F10 switches
            // to single steps.
            mState->mLoop.SetUpdateMultiplier(mState->mLoop.UpdateMultiplier() == 0.25 ? 1.0 : 0.25);
        } else if (shift) {
            mState->mLoop.SetStepping(MainLoopClock::StepMode::Run);
            mState->mMainLoop.ForgetTime(mState->mClock->NowMs());
        } else {
            mState->mLoop.SetStepping(MainLoopClock::StepMode::Step);
        }
        return true;
    case kKeyF11:
        // Shift+F11 dumps the images; F11 alone takes a screenshot.
        if (shift)
            DumpImages();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

std::string OlvarnAppBase::TakeScreenshot()
{
    bool attempted = false;
    const std::string path = WriteScreenshot(mState->mDisplay.Device(), attempted);
    // Writing the file took time the game must not catch up on.
    if (attempted)
        mState->mMainLoop.ForgetTime(mState->mClock->NowMs());
    return path;
}

bool OlvarnAppBase::DumpImages()
{
    // The image set is handed over together with its lock.
    return WriteImageDump(mState->mMemoryImageSet, Steps::ImageSetLock(*this));
}

void OlvarnAppBase::ShowVideoStats()
{
    // The stats text is built while the image set's lock is given, then shown in a modal box.
    const std::string text =
        VideoStatsText(mState->mDisplay.Device(), Is3DEnabled(), mState->mMemoryImageSet, Steps::ImageSetLock(*this));
    ShowMessageBox(text, "Video Stats", MB_OK);
}

} // namespace Olvarn
