// The application's side of the main loop (its host: events, input, updates and draws), deferred
// deletion and the cursor and resource-loading threads.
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
    mState->mMainLoop.Run();
    PerformDeferredDeletions();
    mState->mLoop.SetInMainLoop(false);
    JoinLoader();
    // The run's figures are for whoever is developing the program, not for a player's terminal.
    if (mState->mDeveloper.On())
        mState->mLoop.WriteRunStatistics(start, mState->mClock->NowMs());
    if (mState->mRedrawCheck)
        std::fprintf(stderr, "%s\n", mState->mRedrawCheck->Summary().c_str());
    OnMainLoopEnd();
    SaveSettings();
}

bool OlvarnAppBase::RunUntilUpdate()
{
    return mState->mMainLoop.RunUntilUpdate();
}

bool OlvarnAppBase::PumpStep(bool& updated)
{
    return mState->mMainLoop.PumpStep(updated);
}

// ---- The main loop's host ------------------------------------------------------------------------

bool OlvarnAppBase::AppLoopHost::RunPass(bool& updated)
{
    return mApp.PumpStep(updated);
}

void OlvarnAppBase::AppLoopHost::PumpEvents()
{
    mApp.PumpPlatformEvents();
}

DueInput OlvarnAppBase::AppLoopHost::TakeDueInput()
{
    // A replayed event takes the place of the queued message its recording took in this pass:
    // the pass goes on to the update only when no other is due, as the recording's did when it
    // had taken the last one.
    const bool played = mApp.mState->mInput.PlayNextDueEvent();
    const bool moreDue = played && mApp.mState->mInput.PeekDueEvent();
    DueInput input;
    input.mTook = played || !mApp.mState->mInput.QueuedMessages().empty();
    const bool moreQueued = mApp.mState->mInput.DrainQueuedMessages(true);
    input.mMoreDue = moreQueued || moreDue;
    return input;
}

bool OlvarnAppBase::AppLoopHost::InputWaiting() const
{
    return !mApp.mState->mInput.QueuedMessages().empty();
}

bool OlvarnAppBase::AppLoopHost::Update()
{
    return mApp.UpdateAppTick();
}

void OlvarnAppBase::AppLoopHost::UpdateFraction(float fraction)
{
    State& state = *mApp.mState;
    if (state.mLoop.VSyncUpdates() && !state.mFocus.Minimized() && state.mWidgetManager)
        state.mWidgetManager->UpdateWidgetsFraction(fraction);
}

bool OlvarnAppBase::AppLoopHost::Draw()
{
    return mApp.DrawFrame();
}

bool OlvarnAppBase::AppLoopHost::WaitForRefresh()
{
    DDInterface* device = mApp.mState->mDisplay.Device();
    if (!device || !device->GetDisplay())
        return false;
    device->GetDisplay()->WaitForVerticalBlank();
    return true;
}

void OlvarnAppBase::AppLoopHost::WaitForInput(int ms)
{
    // Waiting on the desktop's events only on the real clock: an injected clock's time passes by
    // its own sleeps.
    State& state = *mApp.mState;
    if (state.mClock == &SystemClock::Instance() && state.mEventPump && state.mEventPump->WaitForEvent(ms))
        return;
    state.mClock->SleepMs(ms);
}

int OlvarnAppBase::AppLoopHost::QuietUpdates() const
{
    const State& state = *mApp.mState;
    // Until the hand-over any update may bring it; the overlays show figures of every frame; a
    // fading song changes its volume every update.
    if (!state.mLoading.Loaded() || state.mFocus.Minimized() || !state.mWidgetManager ||
        state.mDeveloper.OverlaysOn() || (state.mSound.Music() && state.mSound.Music()->Fading()))
        return 0;
    return state.mWidgetManager->QuietUpdates();
}

void OlvarnAppBase::AppLoopHost::DeleteDeferred()
{
    mApp.PerformDeferredDeletions();
}

bool OlvarnAppBase::AppLoopHost::FastForward(double perStep)
{
    return Steps::DemoFastForward(mApp, perStep);
}

LoopFacts OlvarnAppBase::AppLoopHost::Facts() const
{
    const State& state = *mApp.mState;
    LoopFacts facts;
    facts.mHaveDevice = state.mDisplay.Device() != nullptr;
    facts.mPlayingDemo = state.mDemo.Playing();
    facts.mWindowed = state.mDisplay.Mode().mDisplayWindowed;
    facts.mRefreshRate = state.mDisplay.Mode().mRefreshRate;
    facts.mLoaded = state.mLoading.Loaded();
    facts.mIdleSuspended = state.mIdle.Suspended();
    return facts;
}

void OlvarnAppBase::AppLoopHost::ShutDown()
{
    mApp.ShutDownApp();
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

bool OlvarnAppBase::DrawFrame()
{
    if (mState->mDisplay.Lost()) {
        RepaintWindow(nullptr);
        mState->mMainLoop.NoteEmptyDraw();
        return false;
    }
    Steps::UpdateDeveloperOverlays(*this);
    int drawStart = mState->mClock->NowMs();
    if (mState->mIdle.CheckDue(drawStart) && Steps::RunIdleCheck(*this, drawStart) && mState->mWidgetManager)
        mState->mWidgetManager->InvalidateTree();
    if (mState->mIdle.Suspended()) {
        mState->mMainLoop.NoteEmptyDraw();
        return false;
    }
    mState->mLoop.SetDrawing(true);
    bool drawn = mState->mWidgetManager && mState->mWidgetManager->DrawWidgets();
    mState->mLoop.SetDrawing(false);
    // When only widgets' areas were drawn, only they change on the screen; overlays and a changed
    // cursor may lie anywhere, so they show the whole picture.
    Rect drawnArea = drawn ? mState->mWidgetManager->DrawnArea() : Rect();
    const bool local = !mState->mCursor.Changed() && !mState->mDeveloper.OverlaysOn();
    const bool partly = drawnArea.mWidth > 0 && drawnArea.mHeight > 0 && local;
    State::UnsentArea& unsent = mState->mUnsent;
    bool tooEarly = mState->mLoop.DrawTooEarly(drawStart);
    if ((!drawn && !unsent.mAny && drawStart - mState->mLoop.LastDrawTick() < 1000 && !mState->mCursor.Changed()) ||
        tooEarly) {
        // Nothing new reaches the screen: the frame is done with. What it drew is sent by the next
        // present, which would otherwise send only its own areas. With nothing drawn, what the
        // window shows must already be what the widgets show.
        if (drawn)
            Steps::KeepUnsent(*this, partly ? &drawnArea : nullptr, mState->mWidgetManager->DrawnPieces());
        if (mState->mRedrawCheck && !drawn && !unsent.mAny)
            Steps::CheckRedraw(*this);
        mState->mMainLoop.NoteEmptyDraw();
        return false;
    }
    mState->mLoop.NoteFrameDrawn(drawStart, mState->mClock->NowMs());
    Steps::DrawDeveloperOverlays(*this);
    if (mState->mLoop.WaitForVSync() && mState->mDisplay.Mode().mDisplayWindowed && mState->mLoop.SoftVSyncWait() &&
        mState->mDisplay.Mode().mRefreshRate > 0) {
        int frameMs = 1000 / mState->mDisplay.Mode().mRefreshRate;
        int since = mState->mClock->NowMs() - mState->mLoop.LastDrawTick();
        if (since < frameMs)
            mState->mClock->SleepMs(frameMs - since);
    }
    int bltStart = mState->mClock->NowMs();
    mState->mLoop.NotePresentStart(bltStart);
    const std::vector<Rect>* pieces = partly ? &mState->mWidgetManager->DrawnPieces() : nullptr;
    bool whole = !partly;
    std::vector<Rect> withUnsent;
    if (unsent.mAny && (unsent.mWhole || !local || (drawn && !partly))) {
        whole = true;
    } else if (unsent.mAny) {
        // What the frames not presented drew goes with this one, or alone when this one drew nothing.
        withUnsent = unsent.mPieces;
        if (partly && !pieces->empty())
            withUnsent.insert(withUnsent.end(), pieces->begin(), pieces->end());
        else if (partly)
            withUnsent.push_back(drawnArea);
        drawnArea = partly ? RectUnion(drawnArea, unsent.mArea) : unsent.mArea;
        pieces = &withUnsent;
        whole = false;
    }
    const int sent = mState->mRedrawCheck ? mState->mRedrawCheck->SentCount() : 0;
    RepaintWindow(whole ? nullptr : &drawnArea, whole ? nullptr : pieces);
    if (mState->mRedrawCheck && mState->mRedrawCheck->SentCount() != sent)
        Steps::CheckRedraw(*this);
    mState->mMainLoop.NoteFramePresented(drawStart, bltStart, mState->mClock->NowMs(),
                                         mState->mLoading.Started() && !mState->mLoading.Completed());
    mState->mCursor.ClearChanged();
    if (mState->mDisplay.Mode().mHardware3DDeferred && !mState->mDisplay.Lost())
        mState->mDisplay.StartDeferredHardware3D();
    return true;
}

void OlvarnAppBase::Steps::KeepUnsent(OlvarnAppBase& app, const Rect* area, const std::vector<Rect>& pieces)
{
    State::UnsentArea& unsent = app.mState->mUnsent;
    unsent.mAny = true;
    if (unsent.mWhole)
        return;
    if (!area) {
        unsent.mWhole = true;
        unsent.mPieces.clear();
        return;
    }
    if (pieces.empty())
        unsent.mPieces.push_back(*area);
    else
        unsent.mPieces.insert(unsent.mPieces.end(), pieces.begin(), pieces.end());
    unsent.mArea = RectUnion(unsent.mArea, *area);
}

void OlvarnAppBase::Steps::CheckRedraw(OlvarnAppBase& app)
{
    // The overlays are drawn on the screen by no widget, and the loader changes what the widgets show
    // between their draw and the check's.
    const bool loading = app.mState->mLoading.Started() && !app.mState->mLoading.Completed();
    if (app.mState->mWidgetManager && !app.mState->mDeveloper.OverlaysOn() && !app.mState->mDisplay.Lost() && !loading)
        app.mState->mRedrawCheck->Check(*app.mState->mWidgetManager);
}

// Stops updates and draws while nobody uses a windowed program for longer than the desktop waits
// before its screen saver; true when the first input within that time brought them back.
bool OlvarnAppBase::Steps::RunIdleCheck(OlvarnAppBase& app, int now)
{
    return app.mState->mIdle.Check(now, app.mState->mDisplay.Mode().mDisplayWindowed,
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
        // Every present sends what frames before it left unsent: a whole one all of it, the draw's
        // own partial one the areas kept.
        mState->mUnsent = State::UnsentArea();
        if (mState->mRedrawCheck && mState->mWidgetManager) {
            // A cursor composed into the frame makes every present whole.
            const bool whole = !rect || mState->mDisplay.Device()->mCursorImage;
            mState->mRedrawCheck->Sent(*mState->mWidgetManager, whole ? nullptr : rect, whole ? nullptr : pieces);
        }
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
