// The main loop's passes and its pacer's phases: input, updates at a fixed step (or paced by the
// refresh), draws and sleeps.
#include "app/MainLoop.h"

#include <algorithm>

#include "app/AppLifecycle.h"
#include "app/MainLoopClock.h"
#include "platform/Clock.h"

namespace Olvarn
{

using Phase = FramePacer::Phase;
using StepMode = MainLoopClock::StepMode;

MainLoop::MainLoop(LoopHost& host, MainLoopClock& counters, AppLifecycle& life, Clock& clock)
    : mHost(host), mCounters(counters), mLife(life), mClock(&clock)
{
}

void MainLoop::SetClock(Clock& clock)
{
    mClock = &clock;
    mPacer.RestartTimeLine();
}

void MainLoop::Sleep(int ms)
{
    mClock->SleepMs(ms);
}

// ---- Passes ------------------------------------------------------------------------------------

void MainLoop::Run()
{
    while (!mLife.ShuttingDown()) {
        mLife.SetExitToTop(false);
        RunUntilUpdate();
    }
}

bool MainLoop::RunUntilUpdate()
{
    for (;;) {
        bool updated = false;
        bool keepGoing = mHost.RunPass(updated);
        // Between top-level passes no widget's own code is on the stack, so queued deletions are safe.
        if (mCounters.PumpDepth() == 0)
            mHost.DeleteDeferred();
        if (!keepGoing)
            return false;
        if (updated)
            return true;
    }
}

bool MainLoop::PumpStep(bool& updated)
{
    updated = false;
    if (mLife.ExitToTop())
        return false;
    if (mPacer.CurrentPhase() == Phase::Draw)
        mPacer.MoveTo(Phase::Messages);
    mCounters.EnterPump();
    bool tookInput = false;
    if (mPacer.CurrentPhase() == Phase::Messages) {
        mHost.PumpEvents();
        const DueInput input = mHost.TakeDueInput();
        tookInput = input.mTook;
        if (!input.mMoreDue)
            mPacer.MoveTo(Phase::Update);
    }
    // A nested loop (a modal dialog) looks at its answer after every pass: the pass that took input
    // ends here, so the answer is seen before another update runs, whether or not the time account
    // owed one then. Otherwise the dialog would close at an update that depends on the pace.
    if (tookInput && mCounters.PumpDepth() > 1) {
        mCounters.LeavePump();
        return true;
    }
    const bool updatePhase = mPacer.CurrentPhase() == Phase::Update || mPacer.CurrentPhase() == Phase::Fraction;
    if (updatePhase && mCounters.Stepping() == StepMode::Hold) {
        Sleep(mCounters.FrameTime());
        mPacer.MoveTo(Phase::Draw);
    } else if (updatePhase && mCounters.Stepping() == StepMode::Step) {
        mCounters.SetStepping(StepMode::Hold);
        mHost.Update();
        mHost.UpdateFraction(1.0f);
        mHost.Draw();
    } else {
        const int before = mCounters.UpdateCount();
        RunFrameStep(true);
        updated = mCounters.UpdateCount() != before;
    }
    mCounters.LeavePump();
    return true;
}

// ---- The pacer's step --------------------------------------------------------------------------

bool MainLoop::RunFrameStep(bool allowSleep)
{
    if (mLife.ShutdownPending())
        mHost.ShutDown();
    const LoopFacts facts = mHost.Facts();
    const bool vsyncPacing = mCounters.VSyncPacingOn(facts.mHaveDevice, facts.mPlayingDemo, facts.mWindowed);
    const int frameTime = mCounters.FrameTime();
    const double multiplier = mCounters.UpdateMultiplier();
    const bool refreshPaced = mCounters.VSyncUpdates() && facts.mRefreshRate > 0;
    const double step = FramePacer::StepLength(refreshPaced, facts.mRefreshRate, frameTime, multiplier);
    const double perStep = FramePacer::StepsPerRefresh(refreshPaced, facts.mRefreshRate, frameTime);
    if (mHost.FastForward(perStep))
        return true;
    if (mCounters.Paused() || mCounters.UpdateMultiplier() <= 0) {
        StandStill(allowSleep);
        return true;
    }

    const int now = mClock->NowMs();
    int slept = 0;
    if (!vsyncPacing)
        mPacer.AccountTime(now);

    bool drawDecision = mPacer.CurrentPhase() == Phase::Messages || mPacer.CurrentPhase() == Phase::Draw;
    if (mPacer.CurrentPhase() == Phase::Update)
        drawDecision = !UpdatePhase(now, step, vsyncPacing);
    else if (mPacer.CurrentPhase() == Phase::Fraction)
        FractionPhase(step, perStep, vsyncPacing);
    const double frameMs = WakeFrameMs(facts, vsyncPacing || refreshPaced);
    // A replay keeps a wake per update, as it was recorded; refresh pacing has its own frames.
    const bool mayRest = !vsyncPacing && !facts.mPlayingDemo;
    if (drawDecision && !DrawDecision(step, frameMs, vsyncPacing, mayRest, allowSleep, slept))
        return false;
    if (!YieldToLoader(now, slept, allowSleep))
        return false;
    mHost.DeleteDeferred();
    return true;
}

// The display's refresh period, which the loop wakes once in when nothing waits to be drawn, or 0
// for a wake per update. A replay keeps a wake per update, as it was recorded; refresh pacing has
// its own frames.
double MainLoop::WakeFrameMs(const LoopFacts& facts, bool paced)
{
    if (paced || facts.mPlayingDemo || facts.mRefreshRate <= 0)
        return 0;
    return 1000.0 / facts.mRefreshRate;
}

void MainLoop::StandStill(bool allowSleep)
{
    mPacer.MoveTo(Phase::Draw);
    mHost.DeleteDeferred();
    // Nothing runs while paused, but the loop must not spin: wait one step for messages.
    if (allowSleep) {
        mCounters.CountSleep();
        mHost.WaitForInput(mCounters.FrameTime());
    }
}

// Phase 1: update when one is due.
bool MainLoop::UpdatePhase(int now, double step, bool vsyncPacing)
{
    if (mPacer.CountUpdateAndCheckLimit(mCounters.UpdateMultiplier(), mHost.Facts().mLoaded))
        return false;
    if (!mPacer.UpdateDue(step, vsyncPacing))
        return false;
    if (!mHost.Facts().mPlayingDemo && mCounters.UpdateMultiplier() == 1.0)
        mCounters.RunVSyncHealthTest(now);
    const bool didUpdate = mHost.Update();
    mPacer.NoteUpdateToDraw();
    if (!didUpdate) {
        // While the user is away the time is not owed: keeping it would make every pass try again
        // at once (a spin), and the return would bring a burst of catch-up updates.
        // A replay standing at its last event is in the same place.
        const LoopFacts facts = mHost.Facts();
        if (facts.mIdleSuspended || facts.mPlayingDemo)
            mPacer.DropTimeOwed();
        return false; // no update could run: draw or sleep rather than ask again at once
    }
    mPacer.MoveTo(Phase::Fraction);
    return true;
}

// Phase 2: the whole updates owed by refresh pacing beyond the first, then the fraction.
void MainLoop::FractionPhase(double step, double perStep, bool vsyncPacing)
{
    mPacer.MoveTo(Phase::Draw);
    // A nested loop (a modal dialog waiting for its answer) looks at its answer after each pass, and
    // must find it after the same update in a replay as in its recording, however the passes fell:
    // there a pass runs one update and pays for one.
    if (mCounters.PumpDepth() > 1) {
        mHost.UpdateFraction(static_cast<float>(perStep));
        mHost.DeleteDeferred();
        mPacer.PayStep(step / std::max(perStep, 1.0), vsyncPacing);
        return;
    }
    mPacer.OweUpdates(perStep - 1);
    mHost.DeleteDeferred();
    // A replay's due events wait for the next pass rather than being played between these updates,
    // for the same reason. The host's update stops at the first update that has events due.
    while (mPacer.UpdateOwed()) {
        // What the program queued for itself in an update (a tool that drives it through its input
        // path) reaches the widgets before the next update, not after however many this pass owes:
        // the next pass takes the queue first and runs the updates still owed.
        if (mHost.InputWaiting())
            break;
        mPacer.CountExtraUpdate();
        if (!mHost.Update())
            break;
        mHost.DeleteDeferred();
        mPacer.PayOwedUpdate();
    }
    mHost.UpdateFraction(static_cast<float>(perStep));
    mHost.DeleteDeferred();
    mPacer.PayStep(step, vsyncPacing);
}

// Draws what waits to be drawn, or sleeps until the next update is due.
bool MainLoop::DrawDecision(double step, double frameMs, bool vsyncPacing, bool mayRest, bool allowSleep, int& slept)
{
    mPacer.MoveTo(Phase::Draw);
    mPacer.StartDrawDecision();
    if (mPacer.DrawPending()) {
        if (mHost.Draw() || !vsyncPacing || !allowSleep)
            return true;
        // Paced by the refresh, a frame with nothing new to show waits for the refresh as a shown
        // one does in its present, so the next update comes a refresh later as it would have. A
        // sleep by the time account instead would fall between two refreshes, and the next present
        // would wait once more: two wake-ups for one frame.
        if (mHost.WaitForRefresh())
            mCounters.CountSleep();
        return true;
    }
    const int wait = mPacer.MsUntilNextFrame(step, frameMs, mayRest ? QuietMs() : 0);
    if (wait >= 1) {
        if (!allowSleep)
            return false;
        mCounters.CountSleep();
        // Input that arrives meanwhile is taken at once; the updates keep to the account's time.
        const int before = mClock->NowMs();
        mHost.WaitForInput(wait);
        slept = std::max(mClock->NowMs() - before, 0);
    }
    return true;
}

// The time the updates after the next may run without changing the picture: the loop need not wake
// for them, and runs them in one burst when it does. Every update still runs, at its own place in
// the account; only the wake-ups are saved.
double MainLoop::QuietMs() const
{
    const int quiet = mHost.QuietUpdates();
    if (quiet <= 0 || mCounters.UpdateMultiplier() <= 0)
        return 0;
    const double updateMs = mCounters.FrameTime() / mCounters.UpdateMultiplier();
    return std::min(double(quiet), double(FramePacer::kMaxQuietWaitMs)) * updateMs;
}

// While resources load the main thread sleeps at least as long as it worked (up to 250 ms).
bool MainLoop::YieldToLoader(int now, int slept, bool allowSleep)
{
    if (!mCounters.YieldsToLoader())
        return true;
    const int t = mCounters.LoaderYieldMs(now, mClock->NowMs(), slept);
    if (t < 0)
        return true;
    if (!allowSleep)
        return false;
    Sleep(t);
    return true;
}

// ---- What the draw reports ---------------------------------------------------------------------

void MainLoop::NoteEmptyDraw()
{
    mPacer.NoteDrawDone();
    mCounters.NoteEmptyDraw();
}

void MainLoop::NoteFramePresented(int drawStart, int bltStart, int finished, bool loading)
{
    mPacer.AccountTime(finished);
    mCounters.NoteFramePresented(drawStart, bltStart, finished, loading);
    mPacer.NoteDrawDone();
}

} // namespace Olvarn
