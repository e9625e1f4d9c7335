// Demo recording and playback on the application's side: the synchronised operations, the demo file,
// the playback gate and fast-forward of the main loop, the overlays and the determinism check's
// per-update hashes. The event player that live input and played events share is the input router's.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/AppSteps.h"
#include "app/OlvarnAppBase.h"
#include "core/MTRand.h"
#include "core/Random.h"
#include "demo/DemoOverlay.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/display/Window.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/EventPump.h"
#include "platform/input/KeyMap.h"
#include "resources/SysFont.h"
#include "sound/DSoundManager.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

constexpr int kFastForwardDrawMs = 1000;
// Seconds before the end of a recording that the keys "4" to "9" jump to.
constexpr int kJumpKeySeconds[] = {120, 90, 60, 30, 10, 5};

uint64_t Fnv1a(uint64_t hash, const void* bytes, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

template <typename T> uint64_t Mix(uint64_t hash, T value)
{
    return Fnv1a(hash, &value, sizeof(value));
}

constexpr uint64_t kHashSeed = 0xcbf29ce484222325ULL;

} // namespace

// ---- Recording -----------------------------------------------------------------------------------

void OlvarnAppBase::Steps::NoteDemoEndSession(OlvarnAppBase& app)
{
    if (app.mState->mLife.ShuttingDown())
        return;
    app.mState->mDemo.State().mSyncEnded = app.mState->mDemo.Playing();
    DemoEvent event;
    event.mKind = DemoEventKind::Close;
    app.mState->mDemo.Record(event);
}

void OlvarnAppBase::Steps::RecordLoadingDone(OlvarnAppBase& app)
{
    DemoEvent event;
    event.mKind = DemoEventKind::LoadingDone;
    app.mState->mDemo.Record(event);
}

void OlvarnAppBase::UpdateDisplayState()
{
    // A playback keeps the refresh rate of the recording: it sets the length of the refresh-paced
    // steps, so taking this display's would change what the replay does.
    if (mState->mDemo.Playing())
        return;
    if (mState->mDisplay.Device())
        mState->mDisplay.Mode().mRefreshRate = mState->mDisplay.Device()->mRefreshRate;
    if (!mState->mDemo.Recording())
        return;
    // The stream holds a byte; the run uses what its replay will see.
    mState->mDisplay.Mode().mRefreshRate = std::clamp(mState->mDisplay.Mode().mRefreshRate, 0, 255);
    DemoEvent event;
    event.mKind = DemoEventKind::Display;
    event.mFlag = mState->mDisplay.Mode().mWindowed;
    event.mCode = mState->mDisplay.Mode().mRefreshRate;
    mState->mDemo.Record(event);
}

// ---- Synchronised operations -----------------------------------------------------------------------

bool OlvarnAppBase::Steps::OnMainThread(const OlvarnAppBase& app)
{
    return app.mState->mLife.MainThreadKnown() && std::this_thread::get_id() == app.mState->mLife.MainThreadId();
}

bool OlvarnAppBase::TakeHttpResult(int32_t transferId, int& result, std::string& content)
{
    return Steps::OnMainThread(*this) && mState->mDemo.TakeHttpResult(transferId, result, content);
}

bool OlvarnAppBase::RecordHttpResult(int32_t transferId, int result, const std::string& content)
{
    return Steps::OnMainThread(*this) && mState->mDemo.RecordHttpResult(transferId, result, content);
}

// ---- Files and start-up ----------------------------------------------------------------------------

bool OlvarnAppBase::LoadDemoFile(std::string& error)
{
    uint32_t seed = 0;
    if (!mState->mDemo.Load(mState->mProduct.mVersion, seed, error))
        return false;
    mState->mRandSeed = static_cast<int>(seed);
    SeedRandom(seed);
    return true;
}

std::string OlvarnAppBase::SaveDemoForCrashReport()
{
    std::string attachment;
    if (mState->mDemo.Recording()) {
        mState->mDemo.WriteEndMark();
        if (SaveDemoFile()) {
            const std::string& name = mState->mDemo.FileName();
            std::error_code error;
            std::filesystem::path path = std::filesystem::absolute(name, error);
            attachment = error ? name : path.string();
        }
    }
    std::string own = GetCrashAttachmentPath();
    if (!own.empty())
        attachment = own;
    mState->mDemo.Stop();
    return attachment;
}

bool OlvarnAppBase::SaveDemoFile()
{
    return mState->mDemo.Save(static_cast<uint32_t>(mState->mRandSeed), mState->mProduct.mVersion);
}

void OlvarnAppBase::Steps::StartDemo(OlvarnAppBase& app)
{
    if (const char* check = std::getenv("OLVARN_DEMO_CHECK"))
        app.mState->mDemo.State().mCheckPath = check;
    if (app.mState->mDemo.Playing()) {
        std::string error;
        if (!app.LoadDemoFile(error)) {
            app.mState->mDemo.Stop();
            app.ShowFatalMessage(error);
            // Nothing was played: a caller waiting on the replay must not take it for a success.
            ExitProcessClean(app, 1);
        }
    }
    // A replay asked to go at full speed runs as if its end had been jumped to: every update as soon
    // as it may run, whatever pace the recording kept; the state must come out the same.
    if (app.mState->mDemo.Playing()) {
        const char* fast = std::getenv("OLVARN_DEMO_FAST");
        if (fast && *fast && std::string(fast) != "0")
            app.mState->mDemo.State().mJumpToEnd = true;
    }
    if (!app.mState->mDemo.State().mCheckPath.empty()) {
        app.mState->mDemo.State().mCheckFile = std::fopen(app.mState->mDemo.State().mCheckPath.c_str(), "wb");
        if (!app.mState->mDemo.State().mCheckFile)
            LogWrite(LogLevel::Warning, "cannot write the demo check file %s",
                     app.mState->mDemo.State().mCheckPath.c_str());
    }
}

void OlvarnAppBase::Steps::StartDemoDisplay(OlvarnAppBase& app)
{
    if (!app.mState->mDemo.Playing())
        return;
    DemoEvent event;
    if (app.mState->mDemo.TakeSync(DemoEventKind::Display, event)) {
        app.mState->mDisplay.Mode().mWindowed = event.mFlag;
        app.mState->mDisplay.Mode().mRefreshRate = event.mCode;
    }
}

void OlvarnAppBase::Steps::EndDemo(OlvarnAppBase& app)
{
    app.SaveDemoFile();
    if (app.mState->mDemo.State().mCheckFile) {
        std::fclose(app.mState->mDemo.State().mCheckFile);
        app.mState->mDemo.State().mCheckFile = nullptr;
    }
}

// ---- The main loop's demo steps ------------------------------------------------------------------

bool OlvarnAppBase::Steps::DemoBlocksUpdate(OlvarnAppBase& app)
{
    // The replay hands over from the loader where the recording did, and no sooner than the real
    // loader allows.
    if (app.mState->mLoading.Loaded() != app.mState->mDemo.State().mLoadingDoneSeen)
        return true;
    app.mState->mInput.PeekDueEvent();
    if (app.mState->mDemo.State().mReader.LastEventUpdate() != app.mState->mLoop.UpdateCount())
        return false;
    // A replay that writes the determinism check has nothing left to compare once its stream is
    // exhausted: it ends there instead of standing still for a viewer who is not there. The game's
    // own refusal to close during a level does not hold it.
    if (app.mState->mDemo.State().mCheckFile && app.mState->mDemo.State().mReader.AtEnd() &&
        !app.mState->mLife.ShuttingDown())
        app.OlvarnAppBase::ShutDownApp();
    return true;
}

void OlvarnAppBase::Steps::EndFastForward(OlvarnAppBase& app)
{
    app.mState->mDemo.State().mJumpToEnd = false;
    app.mState->mDemo.State().mJumpTarget = 0;
    app.mState->mDemo.State().mForceOneDraw = false;
    if (!app.mState->mDemo.State().mJumpMuted)
        return;
    app.mState->mDemo.State().mJumpMuted = false;
    if (app.mState->mSound.Manager())
        app.mState->mSound.Manager()->StopAll();
    app.Unmute(true);
}

bool OlvarnAppBase::Steps::DemoFastForward(OlvarnAppBase& app, double perStep)
{
    if (!app.mState->mDemo.Playing() || (app.mState->mLoop.UpdateCount() >= app.mState->mDemo.State().mJumpTarget &&
                                         !app.mState->mDemo.State().mJumpToEnd)) {
        if (app.mState->mDemo.State().mJumpMuted)
            EndFastForward(app);
        return false;
    }
    if (!app.mState->mDemo.State().mJumpMuted && !app.mState->mDemo.State().mForceOneDraw) {
        app.Mute(true);
        app.mState->mDemo.State().mJumpMuted = true;
    }
    const int tick = static_cast<int>(app.mState->mClock->TickCount());
    if (!app.mState->mDemo.State().mHaveFastForwardDraw) {
        app.mState->mDemo.State().mHaveFastForwardDraw = true;
        app.mState->mDemo.State().mLastFastForwardDraw = tick;
    }
    app.mState->mMainLoop.ForgetTime(app.mState->mClock->NowMs());
    const int before = app.mState->mLoop.UpdateCount();
    // The phase stays where it was, so the events due now are played here rather than by the pump.
    // In a nested loop a pass takes one event and runs no update, as the pump does there, so the
    // loop sees its answer after the same event as in the recording.
    if (app.mState->mLoop.PumpDepth() > 1 && app.mState->mInput.PlayNextDueEvent())
        return true;
    app.mState->mInput.PlayDueEvents();
    if (!app.mState->mLife.ShuttingDown() && app.UpdateAppTick()) {
        // A nested loop (a modal dialog) looks at its answer after every pass, and its recording
        // ran one update a pass there: so does the jump, or the dialog closes updates late.
        app.mState->mMainLoop.OweUpdates(app.mState->mLoop.PumpDepth() > 1 ? 0 : perStep - 1);
        app.PerformDeferredDeletions();
        while (app.mState->mMainLoop.UpdateOwed()) {
            app.mState->mInput.PlayDueEvents();
            if (!app.UpdateAppTick())
                break;
            app.PerformDeferredDeletions();
            app.mState->mMainLoop.PayOwedUpdate();
        }
        app.mState->mLoopHost.UpdateFraction(static_cast<float>(perStep));
        app.PerformDeferredDeletions();
    }
    if (app.mState->mLoop.UpdateCount() == before) {
        // Nothing could run. A stream read to its end never lets another update run, so the jump is
        // over; otherwise (the loader is still busy) the pass goes on as a normal one, which takes
        // the window's messages and sleeps.
        if (app.mState->mDemo.State().mReader.AtEnd())
            EndFastForward(app);
        return false;
    }
    if (tick - app.mState->mDemo.State().mLastFastForwardDraw >= kFastForwardDrawMs ||
        app.mState->mDemo.State().mForceOneDraw) {
        app.mState->mDemo.State().mForceOneDraw = false;
        app.mState->mDemo.State().mLastFastForwardDraw = tick;
        app.DrawFrame();
    }
    if (app.mState->mLoop.UpdateCount() >= app.mState->mDemo.State().mJumpTarget &&
        !app.mState->mDemo.State().mJumpToEnd)
        EndFastForward(app);
    return true;
}

// ---- Playback keys -------------------------------------------------------------------------------

void OlvarnAppBase::SetDemoJumpTarget(int target, bool forceOneDraw)
{
    // There is no jumping back.
    if (target <= mState->mLoop.UpdateCount())
        return;
    mState->mDemo.State().mJumpTarget = target;
    mState->mDemo.State().mForceOneDraw = forceOneDraw;
}

bool OlvarnAppBase::Steps::HandleDemoJumpKey(OlvarnAppBase& app, int character)
{
    const int step = std::max(app.mState->mLoop.FrameTime(), 1);
    switch (character) {
    case '0':
        app.SetDemoJumpTarget(app.mState->mDemo.State().mTotalUpdates, false);
        return true;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        app.SetDemoJumpTarget(app.mState->mDemo.State().mTotalUpdates - kJumpKeySeconds[character - '4'] * 1000 / step,
                              false);
        return true;
    case 'J':
    case 'j':
        app.mState->mDemo.State().mPendingOverlay = 'J';
        return true;
    case 'L':
    case 'l':
        app.mState->mDemo.State().mPendingOverlay = 'L';
        return true;
    case 'M':
    case 'm':
        app.mState->mDemo.State().mJumpToEnd = true;
        return true;
    case 'N':
    case 'n':
        app.SetDemoJumpTarget(app.mState->mLoop.UpdateCount() + 1, true);
        return true;
    default:
        return false;
    }
}

// ---- The overlays ---------------------------------------------------------------------------------

void OlvarnAppBase::Steps::ShowJumpToTimeDialog(OlvarnAppBase& app)
{
    // The overlay's own text is this machine's setting, never the recording's: read and written
    // past the synchronised operations.
    SettingsStore* store = OpenSettings(app);
    std::string text;
    SettingsStore::Value value;
    if (store && store->Get("DemoJumpTime", value) && value.mType == REG_SZ) {
        text.assign(value.mData.begin(), value.mData.begin() + std::min<size_t>(value.mData.size(), 1000));
        // Stored with its terminator.
        text = text.substr(0, text.find('\0'));
    }
    DemoOverlay overlay = DemoOverlay::JumpToTime(text);
    RunDemoOverlay(app, overlay);
    if (!overlay.Accepted())
        return;
    if (store) {
        std::string stored = overlay.Text();
        stored.push_back('\0');
        store->Set("DemoJumpTime", REG_SZ, reinterpret_cast<const unsigned char*>(stored.data()),
                   static_cast<uint32_t>(stored.size()));
        if (!store->Save())
            LogWrite(LogLevel::Warning, "%s", store->LastError().c_str());
    }
    app.SetDemoJumpTarget(
        JumpTimeTarget(overlay.Text(), app.mState->mDemo.State().mTotalUpdates, app.mState->mLoop.FrameTime()), false);
}

void OlvarnAppBase::Steps::ShowMarkerListDialog(OlvarnAppBase& app)
{
    DemoOverlay overlay = DemoOverlay::MarkerList(
        MarkerListEntries(app.mState->mDemo.State().mLabels, app.mState->mLoop.UpdateCount(),
                          app.mState->mDemo.State().mTotalUpdates, app.mState->mLoop.FrameTime()));
    RunDemoOverlay(app, overlay);
    if (overlay.Accepted() && overlay.Selected() >= 0)
        app.SetDemoJumpTarget(overlay.Entries()[overlay.Selected()].mUpdate, false);
}

void OlvarnAppBase::Steps::RunDemoOverlay(OlvarnAppBase& app, DemoOverlay& overlay)
{
    if (app.mState->mDemo.State().mOverlay)
        return;
    app.mState->mDemo.State().mOverlay = &overlay;
    SysFont font(&app, "SansSerif", 10);
    // A loop of its own, like a system dialog's: the replay stands still until the box closes.
    while (!overlay.Done() && !app.mState->mLife.ShuttingDown()) {
        app.PumpPlatformEvents();
        if (overlay.mDirty && app.mState->mWidgetManager && app.mState->mWidgetManager->mScreenImage) {
            overlay.mDirty = false;
            Graphics g(app.mState->mWidgetManager->mScreenImage);
            overlay.Draw(g, &font);
            app.RepaintWindow(nullptr);
        }
        app.mState->mClock->SleepMs(app.mState->mLoop.FrameTime() > 0 ? app.mState->mLoop.FrameTime() : 10);
    }
    app.mState->mDemo.State().mOverlay = nullptr;
    // The time spent in the box is not owed to the replay, and the box must leave the screen.
    app.mState->mMainLoop.ForgetTime();
    if (app.mState->mWidgetManager)
        app.mState->mWidgetManager->InvalidateTree();
}

bool OlvarnAppBase::Steps::OfferToDemoOverlay(OlvarnAppBase& app, const AppMessage& message)
{
    DemoOverlay* overlay = app.mState->mDemo.State().mOverlay;
    if (!overlay)
        return false;
    const int x = MessageX(message.mParam2), y = MessageY(message.mParam2);
    switch (message.mKind) {
    case AppMessageKind::Char:
        overlay->OnChar(static_cast<int>(message.mParam1));
        return true;
    case AppMessageKind::KeyDown:
        overlay->OnKeyDown(static_cast<int>(message.mParam1));
        return true;
    case AppMessageKind::LButtonDown:
        overlay->OnMouseDown(x, y, 1);
        return true;
    case AppMessageKind::LButtonDblClk:
        overlay->OnMouseDown(x, y, 2);
        return true;
    case AppMessageKind::Close:
        // Closing the program closes the box first; the close itself goes on to the queue.
        overlay->Cancel();
        return false;
    default:
        // The rest of the input stays with the box.
        return IsInputKind(message.mKind);
    }
}

// ---- The determinism check -------------------------------------------------------------------------

uint64_t OlvarnAppBase::DemoStateHash()
{
    uint64_t hash = kHashSeed;
    hash = Mix(hash, mState->mLoop.UpdateCount());
    hash = Mix(hash, ThreadRandom().State());
    hash = Mix(hash, mState->mCursor.RecordedX());
    hash = Mix(hash, mState->mCursor.RecordedY());
    hash = Mix(hash, mState->mFocus.HasFocus());
    hash = Mix(hash, mState->mFocus.Minimized());
    hash = Mix(hash, mState->mFocus.MouseIn());
    hash = Mix(hash, mState->mLoading.Loaded());
    hash = Mix(hash, mState->mDisplay.Mode().mWindowed);
    hash = Mix(hash, mState->mDisplay.Mode().mRefreshRate);
    return hash;
}

void OlvarnAppBase::Steps::DemoCheckAfterUpdate(OlvarnAppBase& app)
{
    if (!app.mState->mDemo.State().mCheckFile)
        return;
    std::fprintf(app.mState->mDemo.State().mCheckFile, "%d %016" PRIx64 "\n", app.mState->mLoop.UpdateCount(),
                 app.DemoStateHash());
    // The loading screen shows how far the loader thread has come, which follows the machine's
    // speed and not the recording: its frames are no measure of a replay.
    if (app.mState->mLoop.UpdateCount() % 100 != 0 || !app.mState->mLoading.Loaded() || !app.mState->mWidgetManager ||
        !app.mState->mWidgetManager->mScreenImage)
        return;
    // The whole tree drawn afresh, so the frame does not depend on when the last draws happened.
    auto* screen = dynamic_cast<MemoryImage*>(app.mState->mWidgetManager->mScreenImage);
    if (!screen)
        return;
    app.mState->mWidgetManager->InvalidateTree();
    app.mState->mWidgetManager->DrawWidgets();
    const uint32_t* bits = screen->GetBits();
    uint64_t hash = kHashSeed;
    if (bits)
        hash = Fnv1a(hash, bits, static_cast<size_t>(screen->PixelCount()) * sizeof(uint32_t));
    std::fprintf(app.mState->mDemo.State().mCheckFile, "%d frame %016" PRIx64 "\n", app.mState->mLoop.UpdateCount(),
                 hash);
}

} // namespace Olvarn
