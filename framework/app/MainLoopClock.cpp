// The main loop's clock: refresh-pacing decisions, the draw and present bookkeeping and the run's
// totals.
#include "app/MainLoopClock.h"

#include <algorithm>
#include <cstdio>

namespace Olvarn
{

namespace
{
constexpr int kMaxLoaderYieldMs = 250;
constexpr int kAwakeGapMs = 500;
} // namespace

void MainLoopClock::RunVSyncHealthTest(int now)
{
    if (mFrameTime <= 0)
        return;
    if (++mVSyncBrokenTestUpdates < (mFrameTime + 999) / mFrameTime)
        return;
    if (now - mVSyncBrokenTestStartTick > 800)
        mVSyncBrokenCount = 0;
    else if (++mVSyncBrokenCount >= 3)
        mVSyncBroken = true;
    mVSyncBrokenTestStartTick = now;
    mVSyncBrokenTestUpdates = 0;
}

bool MainLoopClock::VSyncPacingOn(bool haveDevice, bool playingDemo, bool displayWindowed) const
{
    // Pacing by the refresh needs a display device whose presentation waits for the vertical blank;
    // without one there is nothing to wait on and the time account must pace instead.
    if (!haveDevice)
        return false;
    // A frame with nothing new to show keeps the pacing: the loop waits for the refresh in its place
    // (MainLoop::DrawDecision), so it neither spins nor leaves the refresh's beat.
    return !playingDemo && mVSyncUpdates && !mVSyncBroken && (!displayWindowed || (mWaitForVSync && !mSoftVSyncWait));
}

int MainLoopClock::LoaderYieldMs(int start, int now, int slept) const
{
    if (!mYieldMainThread)
        return -1;
    return std::min(2 * (now - start - slept) - slept, kMaxLoaderYieldMs);
}

void MainLoopClock::RestartDrawTicks(int lastDraw, int nextDraw)
{
    mLastDrawTick = lastDraw;
    mNextDrawTick = nextDraw;
}

void MainLoopClock::NoteFrameDrawn(int drawStart, int drawEnd)
{
    ++mDrawCount;
    mDrawTime += drawEnd - drawStart;
}

void MainLoopClock::NoteFramePresented(int drawStart, int bltStart, int finished, bool loading)
{
    mScreenBltTime = finished - bltStart;
    if (loading) {
        int d = std::max(finished - drawStart, 15);
        mNextDrawTick = std::max(mNextDrawTick + d + 35, finished);
    } else {
        mNextDrawTick = finished;
    }
    mLastDrawWasEmpty = false;
}

int MainLoopClock::NoteTimerTick(int tick)
{
    if (tick - mLastTimerTime > kAwakeGapMs)
        mAwakeSince = tick;
    mLastTimerTime = tick;
    return mAwakeSince;
}

void MainLoopClock::WriteRunStatistics(int start, int now) const
{
    std::printf("Seconds       = %g\r\n", (now - start) * 0.001);
    std::printf("Sleep Count   = %d\r\n", mSleepCount);
    std::printf("Update Count  = %d\r\n", mUpdateCount);
    std::printf("Draw Count    = %d\r\n", mDrawCount.load());
    std::printf("Draw Time     = %d\r\n", mDrawTime);
    std::printf("Screen Blt    = %d\r\n", mScreenBltTime);
    if (mDrawTime + mScreenBltTime > 0)
        std::printf("Avg FPS       = %d\r\n", mDrawCount.load() * 1000 / (mDrawTime + mScreenBltTime));
    std::fflush(stdout);
}

} // namespace Olvarn
