// The main loop's clock: its settings (step length, speed, refresh pacing), pause and single-stepping,
// the depth of nested loops, and the counts and time stamps of updates and draws. The main loop
// (MainLoop) runs the updates, draws and sleeps; this part keeps the state they are decided by.
#pragma once

#include <atomic>

namespace Olvarn
{

class MainLoopClock
{
public:
    // Single-stepping: Step runs one update and draws, then holds until stepped again.
    enum class StepMode { Run, Step, Hold };

    // One fixed update step in milliseconds, and the speed of the run (1 normal, 0 stands still).
    int FrameTime() const { return mFrameTime; }
    void SetFrameTime(int ms) { mFrameTime = ms; }
    double UpdateMultiplier() const { return mUpdateMultiplier; }
    void SetUpdateMultiplier(double multiplier) { mUpdateMultiplier = multiplier; }

    // Refresh pacing: updates follow the refresh rate; presents wait for the vertical blank (by a
    // sleep in a window when the wait is soft).
    bool VSyncUpdates() const { return mVSyncUpdates; }
    void SetVSyncUpdates(bool on) { mVSyncUpdates = on; }
    bool WaitForVSync() const { return mWaitForVSync; }
    void SetWaitForVSync(bool on) { mWaitForVSync = on; }
    bool SoftVSyncWait() const { return mSoftVSyncWait; }
    void SetSoftVSyncWait(bool soft) { mSoftVSyncWait = soft; }
    // False for a run on an injected clock that is to go at full speed (benchmarks): no present
    // waits for the refresh in real time. The pacer's decisions follow the clock either way.
    bool RefreshWaits() const { return mRefreshWaits; }
    void SetRefreshWaits(bool waits) { mRefreshWaits = waits; }
    // A vertical blank that does not hold back the presents ends refresh pacing for the run.
    bool VSyncBroken() const { return mVSyncBroken; }
    void MarkVSyncBroken() { mVSyncBroken = true; }
    // Counts a second's worth of updates at a time: three seconds that passed in under 0.8 s each
    // mean the presents do not wait for the refresh.
    void RunVSyncHealthTest(int now);
    // Whether the refresh paces the loop rather than the time account: it needs a device whose
    // presents wait for the vertical blank.
    bool VSyncPacingOn(bool haveDevice, bool playingDemo, bool displayWindowed) const;

    // Pause (nothing updates) and single-stepping.
    bool Paused() const { return mPaused; }
    void SetPaused(bool paused) { mPaused = paused; }
    StepMode Stepping() const { return mStepMode; }
    void SetStepping(StepMode mode) { mStepMode = mode; }

    // How many pump passes are on the stack: above 1 a nested loop (a modal dialog) runs.
    int PumpDepth() const { return mPumpDepth; }
    void EnterPump() { ++mPumpDepth; }
    void LeavePump() { --mPumpDepth; }
    bool InMainLoop() const { return mInMainLoop; }
    void SetInMainLoop(bool in) { mInMainLoop = in; }

    // The updates run so far: the run's time line, which demos record against. Setting it places a
    // run (a test, a recording tool) at an update without running the ones before.
    int UpdateCount() const { return mUpdateCount; }
    void SetUpdateCount(int count) { mUpdateCount = count; }
    void CountUpdate() { ++mUpdateCount; }
    // An update that changed what the widgets show.
    void CountChangedUpdate() { ++mUpdateChangedCount; }

    // While resources load the main thread yields to the loader: as long as it worked, up to a bound.
    bool YieldsToLoader() const { return mYieldMainThread; }
    void SetYieldsToLoader(bool yields) { mYieldMainThread = yields; }
    // Milliseconds to yield after a pass that began at start and slept slept; negative for none.
    int LoaderYieldMs(int start, int now, int slept) const;

    // Draws: the frame being drawn, the last one that reached the screen, and when the next may.
    bool IsDrawing() const { return mIsDrawing; }
    void SetDrawing(bool drawing) { mIsDrawing = drawing; }
    bool LastDrawWasEmpty() const { return mLastDrawWasEmpty; }
    int LastDrawTick() const { return mLastDrawTick; }
    bool DrawTooEarly(int now) const { return now < mNextDrawTick; }
    // Time stamps taken on another clock are void: draws count from the readings given.
    void RestartDrawTicks(int lastDraw, int nextDraw);
    // Nothing new reached the screen (MainLoop::NoteEmptyDraw tells the pacer).
    void NoteEmptyDraw() { mLastDrawWasEmpty = true; }
    // The widgets drew a frame that will be shown; the present starts at bltStart.
    void NoteFrameDrawn(int drawStart, int drawEnd);
    void NotePresentStart(int bltStart) { mLastDrawTick = bltStart; }
    // The present finished; while resources load the next draw waits longer, so the loader has the
    // processor.
    void NoteFramePresented(int drawStart, int bltStart, int finished, bool loading);
    void CountFlip() { ++mFPSFlipCount; }
    void CountSleep() { ++mSleepCount; }
    int DrawCount() const { return mDrawCount.load(); }
    int SleepCount() const { return mSleepCount; }
    int FlipCount() const { return mFPSFlipCount; }

    // The window timer's tick: a gap in its ticks means the machine slept, and the time since it
    // woke starts again. Returns the tick since which it has been awake.
    int NoteTimerTick(int tick);

    // The run's totals on the standard output, for a run that ran from start to now.
    void WriteRunStatistics(int start, int now) const;

private:
    int mFrameTime = 10;
    double mUpdateMultiplier = 1.0;
    bool mVSyncUpdates = false;
    bool mWaitForVSync = false;
    bool mSoftVSyncWait = true;
    bool mRefreshWaits = true;
    bool mVSyncBroken = false;
    int mVSyncBrokenCount = 0;
    int mVSyncBrokenTestStartTick = 0;
    int mVSyncBrokenTestUpdates = 0;
    bool mPaused = false;
    StepMode mStepMode = StepMode::Run;
    int mPumpDepth = 0;
    bool mInMainLoop = false;
    int mUpdateCount = 0;
    int mUpdateChangedCount = 0;
    bool mYieldMainThread = false;
    bool mLastDrawWasEmpty = false;
    bool mIsDrawing = false;
    int mLastDrawTick = 0;
    std::atomic<int> mNextDrawTick{0};
    int mSleepCount = 0;
    std::atomic<int> mDrawCount{0};
    int mDrawTime = 0;
    int mScreenBltTime = 0;
    int mFPSFlipCount = 0;
    int mLastTimerTime = 0;
    int mAwakeSince = 0;
};

} // namespace Olvarn
