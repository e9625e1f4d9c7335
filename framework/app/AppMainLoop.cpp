// The application's main loop: message pump, frame pacer, updates, draws, deferred deletion and the
// cursor and resource-loading threads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/AppSteps.h"
#include "app/OlvarnAppBase.h"
#include "core/CriticalSection.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/Thread.h"
#include "platform/display/Display.h"
#include "platform/display/Window.h"
#include "platform/input/EventPump.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{
} // namespace

// ---- Running -------------------------------------------------------------------------------

void OlvarnAppBase::RunApp()
{
    if (mState->mLife.ShuttingDown())
        return;
    if (!mState->mCursor.ThreadRunning()) {
        mState->mCursor.MarkThreadRunning();
        RaiseCurrentThreadPriority();
        Steps::StartCursorThread(*this);
    }
    if (mState->mLife.AutoStartLoadingThread())
        LaunchLoader();
    if (mState->mDisplay.MainWindow()) {
        mState->mDisplay.MainWindow()->Show();
        mState->mDisplay.MainWindow()->Raise();
    }
    int start = mState->mClock->NowMs();
    mState->mLoop.SetInMainLoop(true);
    mState->mIdle.NoteUserInput(start);
    RunMainLoop();
    PerformDeferredDeletions();
    mState->mLoop.SetInMainLoop(false);
    JoinLoader();
    mState->mLoop.WriteRunStatistics(start, mState->mClock->NowMs());
    OnMainLoopEnd();
    SaveSettings();
}

void OlvarnAppBase::RunMainLoop()
{
    while (!mState->mLife.ShuttingDown()) {
        mState->mLife.SetExitToTop(false);
        RunUntilUpdate();
    }
}

bool OlvarnAppBase::RunUntilUpdate()
{
    for (;;) {
        bool updated = false;
        bool keepGoing = PumpStep(updated);
        // Between top-level steps no widget's own code is on the stack, so queued deletions are safe.
        if (mState->mLoop.PumpDepth() == 0)
            PerformDeferredDeletions();
        if (!keepGoing)
            return false;
        if (updated)
            return true;
    }
}

bool OlvarnAppBase::PumpStep(bool& updated)
{
    updated = false;
    if (mState->mLife.ExitToTop())
        return false;
    using Phase = FramePacer::Phase;
    FramePacer& pacer = mState->mLoop.Pacer();
    if (pacer.mPhase == Phase::Draw)
        pacer.mPhase = Phase::Messages;
    mState->mLoop.EnterPump();
    bool tookInput = false;
    if (pacer.mPhase == Phase::Messages) {
        PumpPlatformEvents();
        // A replayed event takes the place of the queued message its recording took in this pass:
        // the pass goes on to the update only when no other is due, as the recording's did when it
        // had taken the last one.
        const bool played = Steps::PlayNextDueDemoEvent(*this);
        const bool moreDue = played && Steps::PeekDemoEvent(*this);
        tookInput = played || !mState->mMessageQueue.empty();
        if (!DrainQueuedMessages(true) && !moreDue)
            pacer.mPhase = Phase::Update;
    }
    // A nested loop (a modal dialog) looks at its answer after every pass: the pass that took input
    // ends here, so the answer is seen before another update runs, whether or not the time account
    // owed one then. Otherwise the dialog would close at an update that depends on the pace.
    if (tookInput && mState->mLoop.PumpDepth() > 1) {
        mState->mLoop.LeavePump();
        return true;
    }
    const bool updatePhase = pacer.mPhase == Phase::Update || pacer.mPhase == Phase::Fraction;
    if (updatePhase && mState->mLoop.StepMode() == 2) {
        mState->mClock->SleepMs(mState->mLoop.FrameTime());
        pacer.mPhase = Phase::Draw;
    } else if (updatePhase && mState->mLoop.StepMode() == 1) {
        mState->mLoop.SetStepMode(2);
        UpdateAppTick();
        UpdateAppFraction(1.0f);
        DrawFrame();
    } else {
        int before = mState->mLoop.UpdateCount();
        RunFrameStep(true);
        updated = mState->mLoop.UpdateCount() != before;
    }
    mState->mLoop.LeavePump();
    return true;
}

// ---- The frame pacer ---------------------------------------------------------------------------

bool OlvarnAppBase::RunFrameStep(bool allowSleep)
{
    if (mState->mLife.ShutdownPending())
        ShutDownApp();
    bool vsyncPacing = mState->mLoop.VSyncPacingOn(mState->mDisplay.Device() != nullptr, mState->mDemo.Playing(),
                                                   mState->mDisplay.DisplayWindowed());
    const int frameTime = mState->mLoop.FrameTime();
    const double multiplier = mState->mLoop.UpdateMultiplier();
    bool refreshPaced = mState->mLoop.VSyncUpdates() && mState->mDisplay.RefreshRate() > 0;
    double step = FramePacer::StepLength(refreshPaced, mState->mDisplay.RefreshRate(), frameTime, multiplier);
    double perStep = FramePacer::StepsPerRefresh(refreshPaced, mState->mDisplay.RefreshRate(), frameTime);
    if (Steps::DemoFastForward(*this, perStep))
        return true;
    FramePacer& pacer = mState->mLoop.Pacer();
    if (mState->mLoop.Paused() || mState->mLoop.UpdateMultiplier() <= 0) {
        pacer.mPhase = FramePacer::Phase::Draw;
        PerformDeferredDeletions();
        // Nothing runs while paused, but the loop must not spin: wait one step for messages.
        if (allowSleep) {
            mState->mLoop.CountSleep();
            mState->mClock->SleepMs(mState->mLoop.FrameTime());
        }
        return true;
    }

    int now = mState->mClock->NowMs();
    int slept = 0;
    if (!vsyncPacing)
        pacer.AccountTime(now);

    bool drawDecision = pacer.mPhase == FramePacer::Phase::Messages || pacer.mPhase == FramePacer::Phase::Draw;
    if (pacer.mPhase == FramePacer::Phase::Update)
        drawDecision = !Steps::PacerUpdatePhase(*this, now, step, vsyncPacing);
    else if (pacer.mPhase == FramePacer::Phase::Fraction)
        Steps::PacerFractionPhase(*this, step, perStep, vsyncPacing);
    if (drawDecision && !Steps::PacerDrawDecision(*this, step, vsyncPacing, allowSleep, slept))
        return false;
    if (!Steps::PacerYieldToLoader(*this, now, slept, allowSleep))
        return false;
    PerformDeferredDeletions();
    return true;
}

// Phase 1: update when one is due. False sends the pass on to the draw decision.
bool OlvarnAppBase::Steps::PacerUpdatePhase(OlvarnAppBase& app, int now, double step, bool vsyncPacing)
{
    FramePacer& pacer = app.mState->mLoop.Pacer();
    if (pacer.CountUpdateAndCheckLimit(app.mState->mLoop.UpdateMultiplier(), app.mState->mLoading.Loaded()))
        return false;
    if (!pacer.UpdateDue(step, vsyncPacing))
        return false;
    if (!app.mState->mDemo.Playing() && app.mState->mLoop.UpdateMultiplier() == 1.0)
        app.mState->mLoop.RunVSyncHealthTest(now);
    bool didUpdate = app.UpdateAppTick();
    pacer.mHasPendingDraw = true;
    if (!didUpdate) {
        // While the user is away the time is not owed: keeping it would make every pass try again
        // at once (a spin), and the return would bring a burst of catch-up updates.
        // A replay standing at its last event is in the same place.
        if (app.mState->mIdle.Suspended() || app.mState->mDemo.Playing())
            pacer.mTimeAcc = 0;
        return false; // no update could run: draw or sleep rather than ask again at once
    }
    pacer.mPhase = FramePacer::Phase::Fraction;
    return true;
}

// Phase 2: the whole updates owed by refresh pacing beyond the first, then the fraction.
void OlvarnAppBase::Steps::PacerFractionPhase(OlvarnAppBase& app, double step, double perStep, bool vsyncPacing)
{
    FramePacer& pacer = app.mState->mLoop.Pacer();
    pacer.mPhase = FramePacer::Phase::Draw;
    // A nested loop (a modal dialog waiting for its answer) looks at its answer after each pass, and
    // must find it after the same update in a replay as in its recording, however the passes fell:
    // there a pass runs one update and pays for one.
    if (app.mState->mLoop.PumpDepth() > 1) {
        app.UpdateAppFraction(static_cast<float>(perStep));
        app.PerformDeferredDeletions();
        pacer.PayStep(step / std::max(perStep, 1.0), vsyncPacing);
        return;
    }
    pacer.mPendingUpdatesAcc += perStep - 1;
    app.PerformDeferredDeletions();
    // A replay's due events wait for the next pass rather than being played between these updates,
    // for the same reason. UpdateAppTick stops at the first update that has events due.
    while (pacer.mPendingUpdatesAcc >= 1) {
        // What the program queued for itself in an update (a tool that drives it through its input
        // path) reaches the widgets before the next update, not after however many this pass owes:
        // the next pass takes the queue first and runs the updates still owed.
        if (!app.mState->mMessageQueue.empty())
            break;
        ++pacer.mUpdatesSinceDraw;
        if (!app.UpdateAppTick())
            break;
        app.PerformDeferredDeletions();
        pacer.mPendingUpdatesAcc -= 1;
    }
    app.UpdateAppFraction(static_cast<float>(perStep));
    app.PerformDeferredDeletions();
    pacer.PayStep(step, vsyncPacing);
}

// Draws what waits to be drawn, or sleeps until the next update is due.
bool OlvarnAppBase::Steps::PacerDrawDecision(OlvarnAppBase& app, double step, bool vsyncPacing, bool allowSleep,
                                             int& slept)
{
    FramePacer& pacer = app.mState->mLoop.Pacer();
    pacer.mPhase = FramePacer::Phase::Draw;
    pacer.mUpdatesSinceDraw = 0;
    if (pacer.mHasPendingDraw) {
        if (app.DrawFrame() || !vsyncPacing || !allowSleep)
            return true;
        // Paced by the refresh, a frame with nothing new to show waits for the refresh as a shown
        // one does in its present, so the next update comes a refresh later as it would have. A
        // sleep by the time account instead would fall between two refreshes, and the next present
        // would wait once more: two wake-ups for one frame.
        DDInterface* device = app.mState->mDisplay.Device();
        if (device && device->GetDisplay()) {
            app.mState->mLoop.CountSleep();
            device->GetDisplay()->WaitForVerticalBlank();
        }
        return true;
    }
    int wait = pacer.MsUntilNextUpdate(step);
    if (wait >= 1) {
        if (!allowSleep)
            return false;
        app.mState->mLoop.CountSleep();
        app.mState->mClock->SleepMs(wait);
        slept = wait;
    }
    return true;
}

// While resources load the main thread sleeps at least as long as it worked (up to 250 ms).
bool OlvarnAppBase::Steps::PacerYieldToLoader(OlvarnAppBase& app, int now, int slept, bool allowSleep)
{
    if (!app.mState->mLoop.YieldsToLoader())
        return true;
    const int t = app.mState->mLoop.LoaderYieldMs(now, app.mState->mClock->NowMs(), slept);
    if (t < 0)
        return true;
    if (!allowSleep)
        return false;
    app.mState->mClock->SleepMs(t);
    return true;
}

// ---- Updates and draws -------------------------------------------------------------------------

bool OlvarnAppBase::UpdateAppTick()
{
    // Nothing runs on after the shutdown: a recording ends with the update its close came in.
    if (mState->mIdle.Suspended() || mState->mLife.ShuttingDown())
        return false;
    // A replay hands over where its recording did, once the recording's hand-over has been played.
    if (mState->mLoading.Completed() && !mState->mLoading.Loaded() &&
        (!mState->mDemo.Playing() || mState->mDemo.State().mLoadingDoneSeen)) {
        // Resources that failed to load are not a loaded program: nothing may run on without them.
        if (mState->mLoading.Failed())
            Steps::ReportLoadingFailure(*this);
        RestoreCurrentThreadPriority();
        mState->mLoading.SetLoaded(true);
        mState->mLoop.SetYieldsToLoader(false);
        // Recorded before what the hand-over reads, so the replay meets the two in that order.
        Steps::RecordLoadingDone(*this);
        OnLoadingFinished();
    }
    if (mState->mDemo.Playing() && Steps::DemoBlocksUpdate(*this))
        return false;
    UpdateAppOnce();
    Steps::DemoCheckAfterUpdate(*this);
    return true;
}

void OlvarnAppBase::UpdateAppOnce()
{
    mState->mLoop.CountUpdate();
    if (!mState->mFocus.Minimized() && mState->mWidgetManager && mState->mWidgetManager->UpdateWidgets())
        mState->mLoop.CountChangedUpdate();
    if (mState->mSound.Music())
        mState->mSound.Music()->Update();
}

void OlvarnAppBase::UpdateAppFraction(float fraction)
{
    if (mState->mLoop.VSyncUpdates() && !mState->mFocus.Minimized() && mState->mWidgetManager)
        mState->mWidgetManager->UpdateWidgetsFraction(fraction);
}

bool OlvarnAppBase::DrawFrame()
{
    if (mState->mDisplay.Lost()) {
        RepaintWindow(nullptr);
        mState->mLoop.NoteEmptyDraw();
        return false;
    }
    Steps::UpdateDeveloperOverlays(*this);
    int drawStart = mState->mClock->NowMs();
    if (mState->mIdle.CheckDue(drawStart) && Steps::RunIdleCheck(*this, drawStart) && mState->mWidgetManager)
        mState->mWidgetManager->InvalidateTree();
    if (mState->mIdle.Suspended()) {
        mState->mLoop.NoteEmptyDraw();
        return false;
    }
    mState->mLoop.SetDrawing(true);
    bool drawn = mState->mWidgetManager && mState->mWidgetManager->DrawWidgets();
    mState->mLoop.SetDrawing(false);
    bool tooEarly = mState->mLoop.DrawTooEarly(drawStart);
    if ((!drawn && drawStart - mState->mLoop.LastDrawTick() < 1000 && !mState->mCursor.Changed()) || tooEarly) {
        // Nothing new reaches the screen: the frame is done with.
        mState->mLoop.NoteEmptyDraw();
        return false;
    }
    mState->mLoop.NoteFrameDrawn(drawStart, mState->mClock->NowMs());
    Steps::DrawDeveloperOverlays(*this);
    if (mState->mLoop.WaitForVSync() && mState->mDisplay.DisplayWindowed() && mState->mLoop.SoftVSyncWait() &&
        mState->mDisplay.RefreshRate() > 0) {
        int frameMs = 1000 / mState->mDisplay.RefreshRate();
        int since = mState->mClock->NowMs() - mState->mLoop.LastDrawTick();
        if (since < frameMs)
            mState->mClock->SleepMs(frameMs - since);
    }
    int bltStart = mState->mClock->NowMs();
    mState->mLoop.NotePresentStart(bltStart);
    // When only widgets' areas were drawn, only they change on the screen; overlays and a changed
    // cursor may lie anywhere, so they show the whole picture.
    Rect drawnArea = drawn ? mState->mWidgetManager->DrawnArea() : Rect();
    const bool partly =
        drawnArea.mWidth > 0 && drawnArea.mHeight > 0 && !mState->mCursor.Changed() && !mState->mDeveloper.OverlaysOn();
    RepaintWindow(partly ? &drawnArea : nullptr, partly ? &mState->mWidgetManager->DrawnPieces() : nullptr);
    mState->mLoop.NoteFramePresented(drawStart, bltStart, mState->mClock->NowMs(),
                                     mState->mLoading.Started() && !mState->mLoading.Completed());
    mState->mCursor.ClearChanged();
    if (mState->mDisplay.Hardware3DDeferred() && !mState->mDisplay.Lost())
        mState->mDisplay.StartDeferredHardware3D();
    return true;
}

// Stops updates and draws while nobody uses a windowed program for longer than the desktop waits
// before its screen saver; true when the first input within that time brought them back.
bool OlvarnAppBase::Steps::RunIdleCheck(OlvarnAppBase& app, int now)
{
    return app.mState->mIdle.Check(now, app.mState->mDisplay.DisplayWindowed(),
                                   [&app](int& timeoutSeconds, bool& active, bool& running) {
                                       return app.ReadScreenSaverSettings(timeoutSeconds, active, running);
                                   });
}

void OlvarnAppBase::RepaintWindow(const Rect* rect, const std::vector<Rect>* pieces)
{
    if (mState->mLoop.IsDrawing() || mState->mLife.ShuttingDown() || mState->mIdle.Suspended() ||
        !mState->mDisplay.Device())
        return;
    if (mState->mDisplay.Device()->Redraw(rect, pieces)) {
        if (mState->mDisplay.Lost())
            mState->mDisplay.MarkPresented();
        mState->mLoop.CountFlip();
        return;
    }
    // Drawing stops until the display is started again.
    DisplayController::ClearSceneFailure();
    mState->mDisplay.MarkLost();
    mState->mDisplay.RestartLost();
}

// ---- Deferred deletion ---------------------------------------------------------------------------

void OlvarnAppBase::DeleteWidgetLater(Widget* widget)
{
    mState->mDeferredDeletions.emplace_back(mState->mLoop.PumpDepth(), widget);
}

void OlvarnAppBase::PerformDeferredDeletions()
{
    // An entry goes only once the pump has left the depth it was queued at (or is back at the top),
    // so a nested loop never returns into a widget that was deleted under it.
    for (;;) {
        auto it = std::find_if(
            mState->mDeferredDeletions.begin(), mState->mDeferredDeletions.end(),
            [depth = mState->mLoop.PumpDepth()](const auto& entry) { return depth == 0 || depth < entry.first; });
        if (it == mState->mDeferredDeletions.end())
            return;
        Widget* widget = it->second;
        mState->mDeferredDeletions.erase(it);
        delete widget;
    }
}

// ---- Threads ---------------------------------------------------------------------------------

void OlvarnAppBase::Steps::StartCursorThread(OlvarnAppBase& app)
{
    app.mState->mCursor.StartThread([&app](int& lastX, int& lastY) { PublishCursorPosition(app, lastX, lastY); },
                                    app.mState->mLife.ShutdownFlag());
}

void OlvarnAppBase::Steps::WakeCursorThread(OlvarnAppBase& app)
{
    app.mState->mCursor.WakeThread();
}

void OlvarnAppBase::Steps::StopCursorThread(OlvarnAppBase& app)
{
    app.mState->mCursor.StopThread();
}

void OlvarnAppBase::ShowFirstPicture()
{
    if (!mState->mDisplay.MainWindow() || !mState->mWidgetManager || !mState->mDisplay.Device() ||
        mState->mLife.ShuttingDown() || mState->mDemo.Playing() || mState->mDemo.Recording() ||
        !mState->mDisplay.Device()->IsInitialized())
        return;
    // Mapped first: a picture sent to a window not yet on the screen would be lost.
    if (mState->mUrlOpen.Opening())
        mState->mDisplay.MainWindow()->ShowWithoutActivating();
    else
        mState->mDisplay.MainWindow()->Show();
    mState->mLoop.SetDrawing(true);
    const bool drawn = mState->mWidgetManager->DrawWidgets();
    mState->mLoop.SetDrawing(false);
    if (drawn)
        RepaintWindow(nullptr);
    // Opening the sound device and the music engine takes a while and nothing is heard before the
    // first picture, so they start behind it.
    Steps::CreateSoundAndMusic(*this);
}

void OlvarnAppBase::LaunchLoader()
{
    if (mState->mLoading.Started())
        return;
    mState->mLoop.SetYieldsToLoader(true);
    RaiseCurrentThreadPriority();
    mState->mLoading.Start();
    mState->mLoadingThread = std::thread([this] { Steps::LoadingThreadProc(*this); });
}

void OlvarnAppBase::Steps::LoadingThreadProc(OlvarnAppBase& app)
{
    NameCurrentThread("loader");
    try {
        app.LoadResourcesInBackground();
    } catch (const std::exception& e) {
        app.mState->mLoading.Fail(e.what());
    } catch (const char* text) {
        // Start-up failures are thrown as plain texts.
        app.mState->mLoading.Fail(text ? text : "");
    } catch (...) {
        app.mState->mLoading.Fail("Resource loading failed.");
    }
    std::printf("Resource Loading Time: %d\r\n", SystemClock::Instance().NowMs() - app.mState->mConstructionSystemMs);
    app.mState->mLoading.Complete();
}

void OlvarnAppBase::Steps::ReportLoadingFailure(OlvarnAppBase& app)
{
    // The loader has finished (completion is set after the text), so it is read safely.
    const std::string& error = app.mState->mLoading.Error();
    app.ShowFatalMessage(error.empty() ? std::string("Resource loading failed.") : error);
    ExitProcessClean(app, 1);
}

void OlvarnAppBase::JoinLoader()
{
    if (mState->mLoadingThread.joinable())
        mState->mLoadingThread.join();
}

double OlvarnAppBase::GetLoadingProgress()
{
    if (mState->mLoading.Loaded())
        return 1.0;
    return mState->mLoading.Fraction();
}

// ---- Images --------------------------------------------------------------------------------

void OlvarnAppBase::SetImageSetLock(CriticalSection* lock)
{
    mState->mImageSetLock = lock ? lock : mState->mOwnImageSetLock.get();
}

void OlvarnAppBase::RegisterImage(MemoryImage* image)
{
    CriticalSectionLock lock(*mState->mImageSetLock);
    mState->mMemoryImageSet.insert(image);
}

void OlvarnAppBase::UnregisterImage(MemoryImage* image)
{
    CriticalSectionLock lock(*mState->mImageSetLock);
    mState->mMemoryImageSet.erase(image);
    ReleaseImageTextures(image);
}

void OlvarnAppBase::ReleaseImageTextures(MemoryImage* image)
{
    if (mState->mDisplay.Device())
        mState->mDisplay.Device()->ReleaseImageTextures(image);
}

void OlvarnAppBase::ReleaseImageNativeData()
{
    CriticalSectionLock lock(*mState->mImageSetLock);
    for (MemoryImage* image : mState->mMemoryImageSet)
        image->DeleteNativeData();
}

void OlvarnAppBase::ReleaseImageDerivedData()
{
    CriticalSectionLock lock(*mState->mImageSetLock);
    for (MemoryImage* image : mState->mMemoryImageSet)
        image->DeleteExtraData();
}

void OlvarnAppBase::RestoreImagesAfterDisplayInit()
{
    CriticalSectionLock lock(*mState->mImageSetLock);
    for (MemoryImage* image : mState->mMemoryImageSet)
        image->ApplyStorageOptions();
}

} // namespace Olvarn
