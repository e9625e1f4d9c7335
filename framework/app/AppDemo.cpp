// Demo recording and playback: the event player that live input and played events share, the
// synchronised operations, the demo file, the playback gate and fast-forward of the main loop, and the
// determinism check's per-update hashes.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/DemoOverlay.h"
#include "app/OlvarnAppBase.h"
#include "core/MTRand.h"
#include "core/Random.h"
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

constexpr int kWheelDelta = 120;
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

void OlvarnAppBase::WriteDemoTimeStep()
{
    mDemo.WriteTimeStep();
}

void OlvarnAppBase::RecordDemoEvent(DemoEvent event)
{
    mDemo.Record(std::move(event));
}

void OlvarnAppBase::NoteDemoEndSession()
{
    if (mLife.ShuttingDown())
        return;
    mDemo.State().mSyncEnded = mDemo.Playing();
    DemoEvent event;
    event.mKind = DemoEventKind::Close;
    RecordDemoEvent(event);
}

void OlvarnAppBase::RecordLoadingDone()
{
    DemoEvent event;
    event.mKind = DemoEventKind::LoadingDone;
    RecordDemoEvent(event);
}

void OlvarnAppBase::UpdateDisplayState()
{
    // A playback keeps the refresh rate of the recording: it sets the length of the refresh-paced
    // steps, so taking this display's would change what the replay does.
    if (mDemo.Playing())
        return;
    if (mDisplay.Device())
        mDisplay.SetRefreshRate(mDisplay.Device()->mRefreshRate);
    if (!mDemo.Recording())
        return;
    // The stream holds a byte; the run uses what its replay will see.
    mDisplay.SetRefreshRate(std::clamp(mDisplay.RefreshRate(), 0, 255));
    DemoEvent event;
    event.mKind = DemoEventKind::Display;
    event.mFlag = mDisplay.IsWindowed();
    event.mCode = mDisplay.RefreshRate();
    RecordDemoEvent(event);
}

// ---- Live input into events ------------------------------------------------------------------------

bool MouseButtonClick(AppMessageKind kind, int& clicks, bool& down)
{
    struct Button {
        AppMessageKind kind;
        int clicks;
        bool down;
    };
    static constexpr Button kButtons[] = {
        {AppMessageKind::LButtonDown, 1, true},  {AppMessageKind::LButtonDblClk, 2, true},
        {AppMessageKind::RButtonDown, -1, true}, {AppMessageKind::RButtonDblClk, -2, true},
        {AppMessageKind::MButtonDown, 3, true},  {AppMessageKind::LButtonUp, 1, false},
        {AppMessageKind::RButtonUp, -1, false},  {AppMessageKind::MButtonUp, 3, false},
    };
    for (const Button& button : kButtons) {
        if (button.kind == kind) {
            clicks = button.clicks;
            down = button.down;
            return true;
        }
    }
    return false;
}

void OlvarnAppBase::FeedInputEvent(const DemoEvent& event)
{
    // Events of a message go to the recording and then to the player, one by one, so the player
    // sees the state the recorded events leave behind (the mouse-inside flag, the position).
    if (!mLife.ShuttingDown())
        RecordDemoEvent(event);
    PlayDemoEvent(event);
}

bool OlvarnAppBase::RouteInputThroughPlayer(const AppMessage& message)
{
    if (IsMouseKind(message.mKind)) {
        RouteMouseThroughPlayer(message);
        return true;
    }
    const bool main = message.mWindow == AppWindowRole::Main;
    const int param = static_cast<int>(message.mParam1);
    DemoEvent event;
    switch (message.mKind) {
    case AppMessageKind::Size:
        if (!main)
            return true;
        event.mKind = DemoEventKind::Minimised;
        event.mFlag = message.mParam1 == kSizeMinimized;
        break;
    case AppMessageKind::Activate:
        if (!main)
            return true;
        event.mKind = DemoEventKind::Activation;
        event.mFlag = message.mParam1 != 0;
        break;
    case AppMessageKind::Close:
        event.mKind = DemoEventKind::Close;
        break;
    case AppMessageKind::KeyDown:
    case AppMessageKind::SysKeyDown:
        mIdle.NoteUserInput(NowMs());
        if (TakeDeveloperKey(param))
            return true;
        event.mKind = DemoEventKind::KeyDown;
        event.mCode = param & 0xFF;
        break;
    case AppMessageKind::KeyUp:
    case AppMessageKind::SysKeyUp:
        event.mKind = DemoEventKind::KeyUp;
        event.mCode = param & 0xFF;
        break;
    case AppMessageKind::Char:
        event.mKind = DemoEventKind::Character;
        event.mCode = param & 0xFF;
        break;
    case AppMessageKind::MouseWheel:
        event.mKind = DemoEventKind::MouseWheel;
        event.mCode = std::clamp(static_cast<int>(message.mParam1 / kWheelDelta), -128, 127);
        break;
    default:
        return false;
    }
    FeedInputEvent(event);
    return true;
}

void OlvarnAppBase::RouteMouseThroughPlayer(const AppMessage& message)
{
    if (mFocus.Hidden())
        return;
    const int x = MessageX(message.mParam2), y = MessageY(message.mParam2);
    if (x != mCursor.RecordedX() || y != mCursor.RecordedY())
        FeedInputEvent(
            DemoStreamWriter::MouseMotion(mLoop.UpdateCount(), mCursor.RecordedX(), mCursor.RecordedY(), x, y));
    DemoEvent event;
    if (!mFocus.MouseIn()) {
        event.mKind = DemoEventKind::MouseEntered;
        FeedInputEvent(event);
    }
    event.mKind = DemoEventKind::MouseButton;
    if (!MouseButtonClick(message.mKind, event.mClicks, event.mFlag)) {
        mIdle.NoteUserInput(NowMs());
        return; // a plain move
    }
    FeedInputEvent(event);
}

// ---- The event player ------------------------------------------------------------------------------

void OlvarnAppBase::PlayDemoEvent(const DemoEvent& event)
{
    switch (event.mKind) {
    case DemoEventKind::MouseMove:
    case DemoEventKind::MousePosition:
    case DemoEventKind::MouseButton:
    case DemoEventKind::MouseEntered:
    case DemoEventKind::MouseLeft:
        PlayMouseEvent(event);
        break;
    case DemoEventKind::KeyDown:
    case DemoEventKind::KeyUp:
    case DemoEventKind::Character:
    case DemoEventKind::MouseWheel:
        PlayKeyEvent(event);
        break;
    case DemoEventKind::Activation:
        PlayActivation(event.mFlag);
        break;
    case DemoEventKind::Minimised:
        PlayMinimised(event.mFlag);
        break;
    case DemoEventKind::Close:
        ShutDownApp();
        break;
    case DemoEventKind::LoadingDone:
        mDemo.State().mLoadingDoneSeen = true;
        break;
    case DemoEventKind::Display:
        mDisplay.SetWindowed(event.mFlag);
        mDisplay.SetRefreshRate(event.mCode);
        break;
    case DemoEventKind::RegistryRead:
    case DemoEventKind::RegistryWrite:
    case DemoEventKind::FileRead:
    case DemoEventKind::HttpResult:
    case DemoEventKind::Data:
        // Its payload has been read past, so the rest of the stream is still read as written.
        ++mDemo.State().mDesyncs;
        LogWrite(LogLevel::Warning, "demo out of step: %s event at update %d met without a request",
                 DemoEventName(event.mKind), event.mUpdate);
        break;
    case DemoEventKind::Filler:
        break;
    }
}

void OlvarnAppBase::PlayMouseEvent(const DemoEvent& event)
{
    const int x = mCursor.RecordedX(), y = mCursor.RecordedY();
    switch (event.mKind) {
    case DemoEventKind::MouseMove:
    case DemoEventKind::MousePosition: {
        const bool relative = event.mKind == DemoEventKind::MouseMove;
        mCursor.SetRecordedX(relative ? x + event.mX : event.mX);
        mCursor.SetRecordedY(relative ? y + event.mY : event.mY);
        mIdle.NoteUserInput(NowMs());
        if (mWidgetManager)
            mWidgetManager->OnMouseMove(mCursor.RecordedX(), mCursor.RecordedY());
        break;
    }
    case DemoEventKind::MouseButton:
        mIdle.NoteUserInput(NowMs());
        if (!mWidgetManager)
            break;
        if (event.mFlag) {
            // The real mouse is only captured for live input; a replay must not take it.
            if (!mDemo.Playing() && mDisplay.MainWindow())
                mDisplay.MainWindow()->CaptureMouse(true);
            mWidgetManager->OnMouseDown(x, y, event.mClicks);
        } else {
            mWidgetManager->OnMouseUp(x, y, event.mClicks);
            if (!mDemo.Playing() && mWidgetManager->mDownButtons == 0 && mDisplay.MainWindow())
                mDisplay.MainWindow()->CaptureMouse(false);
        }
        break;
    case DemoEventKind::MouseEntered:
        mFocus.SetMouseIn(true);
        ApplyCursor();
        break;
    case DemoEventKind::MouseLeft:
        if (mWidgetManager)
            mWidgetManager->OnMouseLeftWindow();
        mFocus.SetMouseIn(false);
        ApplyCursor();
        break;
    default:
        break;
    }
}

void OlvarnAppBase::PlayKeyEvent(const DemoEvent& event)
{
    mIdle.NoteUserInput(NowMs());
    if (!mWidgetManager)
        return;
    if (event.mKind == DemoEventKind::KeyDown)
        mWidgetManager->OnKeyDown(event.mCode);
    else if (event.mKind == DemoEventKind::KeyUp)
        mWidgetManager->OnKeyUp(event.mCode);
    else if (event.mKind == DemoEventKind::Character)
        mWidgetManager->OnChar(static_cast<char>(static_cast<unsigned char>(event.mCode)));
    else
        mWidgetManager->OnMouseWheel(event.mCode);
}

void OlvarnAppBase::PlayActivation(bool hasFocus)
{
    mFocus.SetHasFocus(hasFocus);
    if (mFocus.Hidden() || mLife.ShuttingDown())
        return;
    UpdateFocusState();
    if (mFocus.HasFocus() && !mDisplay.DisplayWindowed() && mWidgetManager)
        mWidgetManager->InvalidateTree();
    if (mUrlOpen.Opening() && !mFocus.HasFocus())
        OnUrlOpenConfirmed(mUrlOpen.Url());
}

void OlvarnAppBase::PlayMinimised(bool minimised)
{
    if (mLife.ShuttingDown())
        return;
    if (minimised != mFocus.Minimized()) {
        if (minimised && mSound.MuteOnLostFocus())
            Mute(true);
        if (!minimised) {
            if (mSound.MuteOnLostFocus())
                Unmute(true);
            if (mWidgetManager)
                mWidgetManager->InvalidateTree();
        }
    }
    mFocus.SetMinimized(minimised);
    UpdateFocusState();
}

bool OlvarnAppBase::PeekDemoEvent()
{
    return mDemo.State().mReader.PeekDue(mLoop.UpdateCount());
}

void OlvarnAppBase::PlayDueDemoEvents()
{
    while (PlayNextDueDemoEvent()) {
    }
}

bool OlvarnAppBase::PlayNextDueDemoEvent()
{
    if (!mDemo.Playing())
        return false;
    if (const int overlay = mDemo.State().mPendingOverlay) {
        mDemo.State().mPendingOverlay = 0;
        if (overlay == 'J')
            ShowJumpToTimeDialog();
        else
            ShowMarkerListDialog();
    }
    DemoEvent event;
    // From the recording's hand-over on, the next events belong to what the hand-over reads (in the
    // next UpdateAppTick); the player waits for it.
    if (mLife.ShuttingDown() || (mDemo.State().mLoadingDoneSeen && !mLoading.Loaded()) ||
        mDemo.State().mReader.Next(mLoop.UpdateCount(), event) != DemoRead::Event)
        return false;
    PlayDemoEvent(event);
    return true;
}

// ---- Synchronised operations -----------------------------------------------------------------------

void OlvarnAppBase::SyncBufferWithDemo(Buffer& buffer)
{
    mDemo.SyncBuffer(buffer);
}

bool OlvarnAppBase::SyncBoolWithDemo(bool value)
{
    return mDemo.SyncBool(value);
}

std::string OlvarnAppBase::SyncStringWithDemo(const std::string& value)
{
    return mDemo.SyncString(value);
}

bool OlvarnAppBase::ReadBufferFromFile(const std::string& path, Buffer& buffer, bool sync)
{
    return mDemo.ReadBufferFromFile(path, buffer, sync);
}

bool OlvarnAppBase::OnMainThread() const
{
    return mLife.MainThreadKnown() && std::this_thread::get_id() == mLife.MainThreadId();
}

bool OlvarnAppBase::TakeHttpResult(int32_t transferId, int& result, std::string& content)
{
    return OnMainThread() && mDemo.TakeHttpResult(transferId, result, content);
}

bool OlvarnAppBase::RecordHttpResult(int32_t transferId, int result, const std::string& content)
{
    return OnMainThread() && mDemo.RecordHttpResult(transferId, result, content);
}

// ---- Files and start-up ----------------------------------------------------------------------------

bool OlvarnAppBase::LoadDemoFile(std::string& error)
{
    uint32_t seed = 0;
    if (!mDemo.Load(mProduct.mVersion, seed, error))
        return false;
    mRandSeed = static_cast<int>(seed);
    SeedRandom(seed);
    return true;
}

std::string OlvarnAppBase::SaveDemoForCrashReport()
{
    std::string attachment;
    if (mDemo.Recording()) {
        mDemo.WriteEndMark();
        if (SaveDemoFile()) {
            const std::string& name = mDemo.FileName();
            std::error_code error;
            std::filesystem::path path = std::filesystem::absolute(name, error);
            attachment = error ? name : path.string();
        }
    }
    std::string own = GetCrashAttachmentPath();
    if (!own.empty())
        attachment = own;
    mDemo.Stop();
    return attachment;
}

bool OlvarnAppBase::SaveDemoFile()
{
    return mDemo.Save(static_cast<uint32_t>(mRandSeed), mProduct.mVersion);
}

void OlvarnAppBase::ResolveDemoFileName(bool inProgramFolder)
{
    mDemo.ResolveFileName(inProgramFolder);
}

void OlvarnAppBase::StartDemo()
{
    if (const char* check = std::getenv("OLVARN_DEMO_CHECK"))
        mDemo.State().mCheckPath = check;
    if (mDemo.Playing()) {
        std::string error;
        if (!LoadDemoFile(error)) {
            mDemo.Stop();
            ShowFatalMessage(error);
            // Nothing was played: a caller waiting on the replay must not take it for a success.
            ExitProcessClean(1);
        }
    }
    // A replay asked to go at full speed runs as if its end had been jumped to: every update as soon
    // as it may run, whatever pace the recording kept; the state must come out the same.
    if (mDemo.Playing()) {
        const char* fast = std::getenv("OLVARN_DEMO_FAST");
        if (fast && *fast && std::string(fast) != "0")
            mDemo.State().mJumpToEnd = true;
    }
    if (!mDemo.State().mCheckPath.empty()) {
        mDemo.State().mCheckFile = std::fopen(mDemo.State().mCheckPath.c_str(), "wb");
        if (!mDemo.State().mCheckFile)
            LogWrite(LogLevel::Warning, "cannot write the demo check file %s", mDemo.State().mCheckPath.c_str());
    }
}

void OlvarnAppBase::StartDemoDisplay()
{
    if (!mDemo.Playing())
        return;
    DemoEvent event;
    if (mDemo.TakeSync(DemoEventKind::Display, event)) {
        mDisplay.SetWindowed(event.mFlag);
        mDisplay.SetRefreshRate(event.mCode);
    }
}

void OlvarnAppBase::EndDemo()
{
    SaveDemoFile();
    if (mDemo.State().mCheckFile) {
        std::fclose(mDemo.State().mCheckFile);
        mDemo.State().mCheckFile = nullptr;
    }
}

// ---- The main loop's demo steps ------------------------------------------------------------------

bool OlvarnAppBase::DemoBlocksUpdate()
{
    // The replay hands over from the loader where the recording did, and no sooner than the real
    // loader allows.
    if (mLoading.Loaded() != mDemo.State().mLoadingDoneSeen)
        return true;
    PeekDemoEvent();
    if (mDemo.State().mReader.LastEventUpdate() != mLoop.UpdateCount())
        return false;
    // A replay that writes the determinism check has nothing left to compare once its stream is
    // exhausted: it ends there instead of standing still for a viewer who is not there. The game's
    // own refusal to close during a level does not hold it.
    if (mDemo.State().mCheckFile && mDemo.State().mReader.AtEnd() && !mLife.ShuttingDown())
        OlvarnAppBase::ShutDownApp();
    return true;
}

void OlvarnAppBase::EndFastForward()
{
    mDemo.State().mJumpToEnd = false;
    mDemo.State().mJumpTarget = 0;
    mDemo.State().mForceOneDraw = false;
    if (!mDemo.State().mJumpMuted)
        return;
    mDemo.State().mJumpMuted = false;
    if (mSound.Manager())
        mSound.Manager()->StopAll();
    Unmute(true);
}

bool OlvarnAppBase::DemoFastForward(double perStep)
{
    if (!mDemo.Playing() || (mLoop.UpdateCount() >= mDemo.State().mJumpTarget && !mDemo.State().mJumpToEnd)) {
        if (mDemo.State().mJumpMuted)
            EndFastForward();
        return false;
    }
    if (!mDemo.State().mJumpMuted && !mDemo.State().mForceOneDraw) {
        Mute(true);
        mDemo.State().mJumpMuted = true;
    }
    const int tick = static_cast<int>(mClock->TickCount());
    if (!mDemo.State().mHaveFastForwardDraw) {
        mDemo.State().mHaveFastForwardDraw = true;
        mDemo.State().mLastFastForwardDraw = tick;
    }
    mLoop.Pacer().ForgetTime(NowMs());
    const int before = mLoop.UpdateCount();
    // The phase stays where it was, so the events due now are played here rather than by the pump.
    // In a nested loop a pass takes one event and runs no update, as the pump does there, so the
    // loop sees its answer after the same event as in the recording.
    if (mLoop.PumpDepth() > 1 && PlayNextDueDemoEvent())
        return true;
    PlayDueDemoEvents();
    if (!mLife.ShuttingDown() && UpdateAppTick()) {
        // A nested loop (a modal dialog) looks at its answer after every pass, and its recording
        // ran one update a pass there: so does the jump, or the dialog closes updates late.
        mLoop.Pacer().mPendingUpdatesAcc += mLoop.PumpDepth() > 1 ? 0 : perStep - 1;
        PerformDeferredDeletions();
        while (mLoop.Pacer().mPendingUpdatesAcc >= 1) {
            PlayDueDemoEvents();
            if (!UpdateAppTick())
                break;
            PerformDeferredDeletions();
            mLoop.Pacer().mPendingUpdatesAcc -= 1;
        }
        UpdateAppFraction(static_cast<float>(perStep));
        PerformDeferredDeletions();
    }
    if (mLoop.UpdateCount() == before) {
        // Nothing could run. A stream read to its end never lets another update run, so the jump is
        // over; otherwise (the loader is still busy) the pass goes on as a normal one, which takes
        // the window's messages and sleeps.
        if (mDemo.State().mReader.AtEnd())
            EndFastForward();
        return false;
    }
    if (tick - mDemo.State().mLastFastForwardDraw >= kFastForwardDrawMs || mDemo.State().mForceOneDraw) {
        mDemo.State().mForceOneDraw = false;
        mDemo.State().mLastFastForwardDraw = tick;
        DrawFrame();
    }
    if (mLoop.UpdateCount() >= mDemo.State().mJumpTarget && !mDemo.State().mJumpToEnd)
        EndFastForward();
    return true;
}

// ---- Playback keys -------------------------------------------------------------------------------

void OlvarnAppBase::SetDemoJumpTarget(int target, bool forceOneDraw)
{
    // There is no jumping back.
    if (target <= mLoop.UpdateCount())
        return;
    mDemo.State().mJumpTarget = target;
    mDemo.State().mForceOneDraw = forceOneDraw;
}

bool OlvarnAppBase::HandleDemoJumpKey(int character)
{
    const int step = std::max(mLoop.FrameTime(), 1);
    switch (character) {
    case '0':
        SetDemoJumpTarget(mDemo.State().mTotalUpdates, false);
        return true;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        SetDemoJumpTarget(mDemo.State().mTotalUpdates - kJumpKeySeconds[character - '4'] * 1000 / step, false);
        return true;
    case 'J':
    case 'j':
        mDemo.State().mPendingOverlay = 'J';
        return true;
    case 'L':
    case 'l':
        mDemo.State().mPendingOverlay = 'L';
        return true;
    case 'M':
    case 'm':
        mDemo.State().mJumpToEnd = true;
        return true;
    case 'N':
    case 'n':
        SetDemoJumpTarget(mLoop.UpdateCount() + 1, true);
        return true;
    default:
        return false;
    }
}

// ---- The overlays ---------------------------------------------------------------------------------

void OlvarnAppBase::ShowJumpToTimeDialog()
{
    // The overlay's own text is this machine's setting, never the recording's: read and written
    // past the synchronised operations.
    SettingsStore* store = OpenSettings();
    std::string text;
    SettingsStore::Value value;
    if (store && store->Get("DemoJumpTime", value) && value.mType == REG_SZ) {
        text.assign(value.mData.begin(), value.mData.begin() + std::min<size_t>(value.mData.size(), 1000));
        // Stored with its terminator.
        text = text.substr(0, text.find('\0'));
    }
    DemoOverlay overlay = DemoOverlay::JumpToTime(text);
    RunDemoOverlay(overlay);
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
    SetDemoJumpTarget(JumpTimeTarget(overlay.Text(), mDemo.State().mTotalUpdates, mLoop.FrameTime()), false);
}

void OlvarnAppBase::ShowMarkerListDialog()
{
    DemoOverlay overlay = DemoOverlay::MarkerList(
        MarkerListEntries(mDemo.State().mLabels, mLoop.UpdateCount(), mDemo.State().mTotalUpdates, mLoop.FrameTime()));
    RunDemoOverlay(overlay);
    if (overlay.Accepted() && overlay.Selected() >= 0)
        SetDemoJumpTarget(overlay.Entries()[overlay.Selected()].mUpdate, false);
}

void OlvarnAppBase::RunDemoOverlay(DemoOverlay& overlay)
{
    if (mDemo.State().mOverlay)
        return;
    mDemo.State().mOverlay = &overlay;
    SysFont font(this, "SansSerif", 10);
    // A loop of its own, like a system dialog's: the replay stands still until the box closes.
    while (!overlay.Done() && !mLife.ShuttingDown()) {
        PumpPlatformEvents();
        if (overlay.mDirty && mWidgetManager && mWidgetManager->mScreenImage) {
            overlay.mDirty = false;
            Graphics g(mWidgetManager->mScreenImage);
            overlay.Draw(g, &font);
            RepaintWindow(nullptr);
        }
        mClock->SleepMs(mLoop.FrameTime() > 0 ? mLoop.FrameTime() : 10);
    }
    mDemo.State().mOverlay = nullptr;
    // The time spent in the box is not owed to the replay, and the box must leave the screen.
    mLoop.Pacer().ForgetTime();
    if (mWidgetManager)
        mWidgetManager->InvalidateTree();
}

bool OlvarnAppBase::OfferToDemoOverlay(const AppMessage& message)
{
    DemoOverlay* overlay = mDemo.State().mOverlay;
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
    hash = Mix(hash, mLoop.UpdateCount());
    hash = Mix(hash, ThreadRandom().State());
    hash = Mix(hash, mCursor.RecordedX());
    hash = Mix(hash, mCursor.RecordedY());
    hash = Mix(hash, mFocus.HasFocus());
    hash = Mix(hash, mFocus.Minimized());
    hash = Mix(hash, mFocus.MouseIn());
    hash = Mix(hash, mLoading.Loaded());
    hash = Mix(hash, mDisplay.IsWindowed());
    hash = Mix(hash, mDisplay.RefreshRate());
    return hash;
}

void OlvarnAppBase::DemoCheckAfterUpdate()
{
    if (!mDemo.State().mCheckFile)
        return;
    std::fprintf(mDemo.State().mCheckFile, "%d %016" PRIx64 "\n", mLoop.UpdateCount(), DemoStateHash());
    if (mLoop.UpdateCount() % 100 != 0 || !mWidgetManager || !mWidgetManager->mScreenImage)
        return;
    // The whole tree drawn afresh, so the frame does not depend on when the last draws happened.
    auto* screen = dynamic_cast<MemoryImage*>(mWidgetManager->mScreenImage);
    if (!screen)
        return;
    mWidgetManager->InvalidateTree();
    mWidgetManager->DrawWidgets();
    const uint32_t* bits = screen->GetBits();
    uint64_t hash = kHashSeed;
    if (bits)
        hash = Fnv1a(hash, bits, static_cast<size_t>(screen->PixelCount()) * sizeof(uint32_t));
    std::fprintf(mDemo.State().mCheckFile, "%d frame %016" PRIx64 "\n", mLoop.UpdateCount(), hash);
}

} // namespace Olvarn
