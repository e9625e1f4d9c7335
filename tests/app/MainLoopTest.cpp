// The main loop over a fake host on a manual clock: updates a second at each speed, catch-up after a
// stall, a wake a frame at the display's refresh, input that ends a wait, refresh pacing with
// fractions, pause and single steps, the refresh health check, a shutdown from another thread and a
// replay's fast-forward.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "app/AppLifecycle.h"
#include "app/LoopHost.h"
#include "app/MainLoop.h"
#include "app/MainLoopClock.h"

using Olvarn::DueInput;
using Olvarn::LoopFacts;
using Olvarn::MainLoop;
using Olvarn::MainLoopClock;

namespace
{

// Runs updates and draws as told, notes when they happen; every draw presents at once.
class FakeHost : public Olvarn::LoopHost
{
public:
    // mLoop is declared after mClock, mCounters, mLife and mFacts, so each of those exists before
    // the loop is built over them here; keep that member order when adding fields.
    FakeHost() : mLoop(*this, mCounters, mLife, mClock) {}

    // Sends a nested run back into the same PumpStep the tests drive through Pass, so both paths
    // take identical steps.
    bool RunPass(bool& updated) override { return mLoop.PumpStep(updated); }
    void PumpEvents() override { ++mPumps; }
    // Hands out one queued input per call and notes the update count and clock time it was taken
    // at. With mQueued at 2, the first call gives took and more due, the second gives took with
    // nothing more, and the third gives neither.
    DueInput TakeDueInput() override
    {
        DueInput input;
        input.mTook = mQueued > 0;
        if (mQueued > 0) {
            --mQueued;
            mInputAt.push_back(mCounters.UpdateCount());
            mInputTimes.push_back(mClock.NowMs());
        }
        input.mMoreDue = mQueued > 0;
        return input;
    }
    bool InputWaiting() const override { return mQueued > 0; }
    // A blocked host reports a failed update without counting it. The hook runs after counting, so
    // Updates() inside mOnUpdate already includes this update.
    bool Update() override
    {
        if (mBlocked)
            return false;
        mCounters.CountUpdate();
        if (mOnUpdate)
            mOnUpdate();
        return true;
    }
    // Keeps every fraction the loop hands over when it paces updates by the refresh, so the pacing
    // test can count frames and check each value.
    void UpdateFraction(float fraction) override { mFractions.push_back(fraction); }
    // Each draw records what it showed and when, then reports a present with start, blit and
    // finish all at the same tick and loading false. A draw therefore costs no time and never
    // holds off the next one as a loading present would.
    bool Draw() override
    {
        mDrawsAt.push_back(mCounters.UpdateCount());
        mDrawTimes.push_back(mClock.NowMs());
        const int now = mClock.NowMs();
        mCounters.NoteFrameDrawn(now, now);
        mLoop.NoteFramePresented(now, now, now, false);
        return true;
    }
    bool WaitForRefresh() override { return false; }
    // Sleeps as told, or wakes when the input set to arrive comes first.
    void WaitForInput(int ms) override
    {
        mWaits.push_back(ms);
        // Only an arrival strictly inside this wait cuts it short. With now 1000, ms 10 and
        // arrival 1005, the clock sleeps 5 ms, one input is queued and the arrival is cleared so
        // it happens only once.
        if (mInputArrivesAt > mClock.mNow && mInputArrivesAt < mClock.mNow + ms) {
            mClock.SleepMs(mInputArrivesAt - mClock.mNow);
            mInputArrivesAt = -1;
            mQueued = 1;
            return;
        }
        mClock.SleepMs(ms);
    }
    // The same answer to every call; the loop uses it to learn how many coming updates change
    // nothing on screen.
    int QuietUpdates() const override { return mQuiet; }
    void DeleteDeferred() override {}
    // Each call spends one of mFastForwardPasses. Forgetting time at the current tick drops
    // whatever the test advanced, so the loop owes nothing, and the single update here is the only
    // one that call makes. Returning false hands the loop back to normal passes.
    bool FastForward(double perStep) override
    {
        if (mFastForwardPasses <= 0)
            return false;
        --mFastForwardPasses;
        mLoop.ForgetTime(mClock.NowMs());
        Update();
        return true;
    }
    LoopFacts Facts() const override { return mFacts; }
    void ShutDown() override { mLife.BeginShutdown(); }

    // Passes until the clock reaches the time; false when it took more passes than a loop that
    // sleeps could need.
    bool PumpUntil(int time, int maxPasses = 20000)
    {
        // The limit counts passes, not time. A loop that spins without sleeping never moves the
        // manual clock, runs out of passes and returns false, and several tests use that to prove
        // the loop sleeps.
        for (int pass = 0; pass < maxPasses; ++pass) {
            if (mClock.mNow >= time)
                return true;
            Pass();
        }
        return false;
    }
    void Pass()
    {
        // The updated flag is not looked at; tests read the counters instead.
        bool updated = false;
        mLoop.PumpStep(updated);
    }
    int Updates() const { return mCounters.UpdateCount(); }

    apptest::ManualClock mClock;
    MainLoopClock mCounters;
    Olvarn::AppLifecycle mLife;
    // Whatever Facts() reports; tests set the refresh rate, loading, replay and device fields here
    // before the first pass.
    LoopFacts mFacts;
    MainLoop mLoop;
    int mPumps = 0;
    // Inputs waiting to be taken; TakeDueInput and InputWaiting both read it.
    int mQueued = 0;
    bool mBlocked = false;
    int mFastForwardPasses = 0;
    int mQuiet = 0;
    std::function<void()> mOnUpdate;
    // The clock tick at which WaitForInput queues one input; -1 means none is set.
    int mInputArrivesAt = -1;
    // Per taken input: update count and time. Per draw: update count and time. mWaits holds every
    // wait length asked for.
    std::vector<int> mInputAt, mInputTimes, mDrawsAt, mDrawTimes, mWaits;
    std::vector<float> mFractions;
};

} // namespace

TEST(MainLoop, UpdatesFollowTheGameSpeedAtOneHundredASecondAndTheLoopSleepsBetween)
{
    for (double multiplier : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(multiplier);
        FakeHost host;
        host.mCounters.SetUpdateMultiplier(multiplier);
        ASSERT_TRUE(host.PumpUntil(1000));
        // One manual second should give about 100 updates times the speed, e.g. 50 at half speed,
        // within 2.
        EXPECT_NEAR(host.Updates(), 100 * multiplier, 2);
        // Idle time is slept, not spun: about one sleep per update.
        EXPECT_GE(host.mClock.mSlept, 900);
        // About one wake per update: at half speed at most 55 sleeps in the second.
        EXPECT_LE(host.mClock.mSleeps, 110 * multiplier);
        EXPECT_NEAR(host.mDrawsAt.size(), host.Updates(), 2) << "each update's picture is drawn";
    }
}

TEST(MainLoop, AStallIsCaughtUpByTwentyUpdatesWithADrawEveryTenOnceLoaded)
{
    struct Case {
        bool loaded;
        std::vector<int> drawsAfter; // updates since the stall at each draw
    };
    // Once loaded, the catch-up draws after its 10th and 20th updates; while loading, only after
    // the 20th.
    const Case cases[] = {{true, {10, 20}}, {false, {20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        FakeHost host;
        host.mFacts.mLoaded = c.loaded;
        ASSERT_TRUE(host.PumpUntil(500));
        const int before = host.Updates();
        host.mDrawsAt.clear();
        // A one-second stall: at 10 ms an update, 100 updates would be owed.
        host.mClock.Advance(1000);
        const int sleepsBefore = host.mClock.mSleeps;
        // Passes run until the loop sleeps again, which marks the end of the catch-up; 1000 passes
        // bound a loop that never sleeps.
        for (int pass = 0; pass < 1000 && host.mClock.mSleeps == sleepsBefore; ++pass)
            host.Pass();
        EXPECT_EQ(host.Updates() - before, 20) << "the time owed is bounded";
        std::vector<int> drawsAfter;
        // Turns absolute update counts into counts since the stall, so both cases compare against
        // the same list.
        for (int at : host.mDrawsAt)
            drawsAfter.push_back(at - before);
        EXPECT_EQ(drawsAfter, c.drawsAfter);
    }
}

TEST(MainLoop, TheLoopWakesOnceAFrameAtTheRefreshAndEachDrawShowsEveryUpdateDueByThen)
{
    struct Case {
        int refreshRate;
        bool playingDemo;
        int wakes; // in a second
    };
    // Without a known refresh, at a refresh no slower than the updates, and in a replay (which keeps
    // its recording's wakes), a wake per update.
    const Case cases[] = {{0, false, 100},   {60, false, 60},   {50, false, 50}, {75, false, 75},
                          {100, false, 100}, {144, false, 100}, {60, true, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refreshRate << " Hz, replay " << c.playingDemo);
        FakeHost host;
        host.mFacts.mRefreshRate = c.refreshRate;
        host.mFacts.mPlayingDemo = c.playingDemo;
        // The first second lets the pacing settle; only the second one is measured.
        ASSERT_TRUE(host.PumpUntil(1000));
        const int sleeps = host.mClock.mSleeps;
        const int updates = host.Updates();
        host.mDrawsAt.clear();
        host.mDrawTimes.clear();
        ASSERT_TRUE(host.PumpUntil(2000));
        EXPECT_EQ(host.Updates() - updates, 100) << "the updates keep their pace";
        EXPECT_NEAR(host.mClock.mSleeps - sleeps, c.wakes, 1);
        ASSERT_FALSE(host.mDrawTimes.empty());
        // Each draw must show exactly the updates due by its time: a draw at 1516 ms must follow
        // 151 updates.
        for (size_t i = 0; i < host.mDrawTimes.size(); ++i)
            ASSERT_EQ(host.mDrawsAt[i], host.mDrawTimes[i] / 10) << "draw at " << host.mDrawTimes[i] << " ms";
    }
}

TEST(MainLoop, InputEndsTheWaitForTheNextFrameAndTheUpdatesKeepTheirTimes)
{
    FakeHost host;
    host.mFacts.mRefreshRate = 60;
    ASSERT_TRUE(host.PumpUntil(1000));
    host.mDrawsAt.clear();
    host.mDrawTimes.clear();
    // 1005 ms lies between the updates due at 1000 and 1010 ms and falls inside a 60 Hz frame
    // wait.
    host.mInputArrivesAt = 1005;
    ASSERT_TRUE(host.PumpUntil(1500));
    ASSERT_EQ(host.mInputAt.size(), 1u);
    EXPECT_EQ(host.mInputAt[0], 100) << "taken when it came, before the update due at 1010 ms";
    ASSERT_FALSE(host.mDrawTimes.empty());
    for (size_t i = 0; i < host.mDrawTimes.size(); ++i)
        ASSERT_EQ(host.mDrawsAt[i], host.mDrawTimes[i] / 10) << "draw at " << host.mDrawTimes[i] << " ms";
    for (int wait : host.mWaits)
        EXPECT_LE(wait, 34) << "no wait goes past the frame of the next update";
}

TEST(MainLoop, WhileTheUpdatesChangeNothingTheLoopWakesOnlyForTheOneThatMayAndRunsTheRestInABurst)
{
    struct Case {
        int quiet; // what the host answers every time
        int refreshRate;
        bool playingDemo;
        double multiplier;
        int wakes; // in a second
    };
    // A wake for the update after the quiet ones, at most 100 ms apart, on the refresh's frames
    // when it is known; a replay keeps a wake per update.
    const Case cases[] = {{0, 0, false, 1.0, 100}, {1, 0, false, 1.0, 50},  {4, 0, false, 1.0, 20},
                          {9, 0, false, 1.0, 10},  {50, 0, false, 1.0, 10}, {4, 60, false, 1.0, 20},
                          {2, 60, false, 1.0, 30}, {9, 0, true, 1.0, 100},  {4, 0, false, 2.0, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quiet " << c.quiet << ", " << c.refreshRate << " Hz, replay "
                                        << c.playingDemo << ", speed " << c.multiplier);
        FakeHost host;
        host.mQuiet = c.quiet;
        host.mFacts.mRefreshRate = c.refreshRate;
        host.mFacts.mPlayingDemo = c.playingDemo;
        host.mCounters.SetUpdateMultiplier(c.multiplier);
        ASSERT_TRUE(host.PumpUntil(1000));
        const int sleeps = host.mClock.mSleeps;
        const int updates = host.Updates();
        host.mDrawsAt.clear();
        host.mDrawTimes.clear();
        host.mWaits.clear();
        ASSERT_TRUE(host.PumpUntil(2000));
        EXPECT_NEAR(host.Updates() - updates, 100 * c.multiplier, 1) << "every update still runs";
        EXPECT_NEAR(host.mClock.mSleeps - sleeps, c.wakes, 1);
        ASSERT_FALSE(host.mDrawTimes.empty());
        for (size_t i = 0; i < host.mDrawTimes.size(); ++i)
            ASSERT_EQ(host.mDrawsAt[i], int(host.mDrawTimes[i] * c.multiplier) / 10)
                << "the draw at " << host.mDrawTimes[i] << " ms shows every update due by then";
        for (int wait : host.mWaits)
            EXPECT_LE(wait, 100 + 17);
    }
}

TEST(MainLoop, InputEndsAWaitOverQuietUpdatesAtOnce)
{
    FakeHost host;
    host.mQuiet = 50;
    ASSERT_TRUE(host.PumpUntil(1000));
    // The input lands 3 ms into a wait that quiet updates would otherwise stretch to 100 ms.
    host.mInputArrivesAt = host.mClock.mNow + 3;
    const int arrives = host.mInputArrivesAt;
    ASSERT_TRUE(host.PumpUntil(1500));
    ASSERT_EQ(host.mInputTimes.size(), 1u);
    EXPECT_EQ(host.mInputTimes[0], arrives) << "taken when it came, not at the end of the wait";
    // With input at 1003 ms, 100 updates have run and the one due at 1010 has not.
    EXPECT_EQ(host.mInputAt[0], arrives / 10) << "after every update due by then and before the next";
}

TEST(MainLoop, RefreshPacingAt60HzKeepsOneHundredUpdatesASecondWithAFractionPerFrame)
{
    FakeHost host;
    host.mCounters.SetVSyncUpdates(true);
    host.mFacts.mRefreshRate = 60;
    ASSERT_TRUE(host.PumpUntil(3000));
    EXPECT_NEAR(host.Updates(), 300, 3);
    // Three seconds at 60 Hz give 180 frames and 300 updates; each frame's fraction is 1000/600,
    // about 1.67 updates.
    EXPECT_NEAR(host.mFractions.size(), 180u, 2);
    for (float f : host.mFractions)
        EXPECT_FLOAT_EQ(f, 1000.0f / 600.0f);
}

TEST(MainLoop, InputAnUpdateQueuesReachesTheWidgetsBeforeTheNextUpdateAFrameOwes)
{
    int updatesWithout = 0;
    for (bool queue : {false, true}) {
        SCOPED_TRACE(queue);
        FakeHost host;
        host.mCounters.SetVSyncUpdates(true);
        // 100 updates a second over 30 frames: about 3.3 updates each frame.
        host.mFacts.mRefreshRate = 30; // three updates a frame
        // Queues input from inside update 31; Update counts before calling this hook, so Updates()
        // already reads 31 here.
        host.mOnUpdate = [&host, queue] {
            if (queue && host.Updates() == 31)
                host.mQueued = 1;
        };
        ASSERT_TRUE(host.PumpUntil(1000));
        if (!queue) {
            updatesWithout = host.Updates();
            continue;
        }
        // Taken right after update 31, before the next update its frame still owed.
        EXPECT_EQ(host.mInputAt, std::vector<int>{31});
        // Compared with the run without input: the owed updates were delayed, not dropped.
        EXPECT_NEAR(host.Updates(), updatesWithout, 1) << "the updates the frame still owed ran later";
    }
}

TEST(MainLoop, PauseAndZeroSpeedStopUpdatesAndDrawsButNotTheClockOrInput)
{
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        FakeHost host;
        ASSERT_TRUE(host.PumpUntil(100));
        const int updates = host.Updates();
        const size_t draws = host.mDrawsAt.size();
        if (variant == 0)
            host.mCounters.SetPaused(true);
        else
            host.mCounters.SetUpdateMultiplier(0);
        host.mQueued = 1;
        // 1000 ms in at most 500 passes; a spinning loop would use them all without moving the
        // clock.
        ASSERT_TRUE(host.PumpUntil(1100, 500)) << "the paused loop must sleep, not spin";
        EXPECT_EQ(host.Updates(), updates);
        EXPECT_EQ(host.mDrawsAt.size(), draws);
        EXPECT_EQ(host.mQueued, 0) << "input is still taken";
    }
}

TEST(MainLoop, SingleSteppingHoldsUpdatesUntilSteppedThenRunsOneAndDraws)
{
    FakeHost host;
    ASSERT_TRUE(host.PumpUntil(100));
    host.mCounters.SetStepping(MainLoopClock::StepMode::Hold);
    const int updates = host.Updates();
    // Half a second within 500 passes while held: no update runs, yet the loop still sleeps.
    ASSERT_TRUE(host.PumpUntil(600, 500));
    EXPECT_EQ(host.Updates(), updates);
    const size_t draws = host.mDrawsAt.size();
    host.mCounters.SetStepping(MainLoopClock::StepMode::Step);
    // Five passes, but the Step mode allows just one update and one draw before it goes back to
    // Hold.
    for (int i = 0; i < 5; ++i)
        host.Pass();
    EXPECT_EQ(host.Updates(), updates + 1);
    EXPECT_EQ(host.mDrawsAt.size(), draws + 1);
    EXPECT_EQ(host.mCounters.Stepping(), MainLoopClock::StepMode::Hold);
}

TEST(MainLoop, RefreshPacingWhosePresentsDoNotWaitIsFoundUnreliable)
{
    struct Case {
        int msPerPass;
        bool broken;
    };
    // Paced by the refresh an update runs at every pass after a draw; presents that wait for a
    // 100 Hz refresh take 5 ms a pass, presents that do not wait take none.
    const Case cases[] = {{0, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msPerPass);
        FakeHost host;
        host.mCounters.SetVSyncUpdates(true);
        host.mFacts.mHaveDevice = true;
        host.mFacts.mWindowed = false;
        host.mFacts.mRefreshRate = 100;
        // The clock moves by msPerPass before each pass. The loop stops at 400 updates, or after
        // 2000 passes if the updates never arrive.
        for (int pass = 0; pass < 2000 && host.Updates() < 400; ++pass) {
            host.mClock.Advance(c.msPerPass);
            host.Pass();
        }
        ASSERT_GE(host.Updates(), 400);
        // Only presents that take no time at a claimed 100 Hz mark the refresh pacing as broken.
        EXPECT_EQ(host.mCounters.VSyncBroken(), c.broken);
    }
}

TEST(MainLoop, AShutdownAskedForOnAnotherThreadHappensAtTheNextStep)
{
    FakeHost host;
    host.mLife.SetShutdownPending(true);
    EXPECT_FALSE(host.mLife.ShuttingDown());
    // The pending flag set as another thread would is turned into a shutdown only by this step.
    host.mLoop.RunFrameStep(true);
    EXPECT_TRUE(host.mLife.ShuttingDown());
    bool updated = false;
    EXPECT_FALSE(host.mLoop.PumpStep(updated)) << "nested loops are left";
}

TEST(MainLoop, AFastForwardTakesWholePassesWithoutSleepOrInput)
{
    FakeHost host;
    ASSERT_TRUE(host.PumpUntil(100));
    host.mFastForwardPasses = 500;
    const int sleeps = host.mClock.mSleeps;
    const int pumps = host.mPumps;
    const int updates = host.Updates();
    while (host.mFastForwardPasses > 0) {
        // 1 ms a pass, so 500 ms pass during the jump; FakeHost::FastForward forgets it each time.
        host.mClock.Advance(1);
        host.Pass();
    }
    // Exactly one update per fast-forward call; none come from the 500 ms the clock moved.
    EXPECT_EQ(host.Updates(), updates + 500);
    EXPECT_EQ(host.mClock.mSleeps, sleeps);
    EXPECT_LE(host.mPumps - pumps, 1) << "the phase stays: no input is taken during the jump";
}

TEST(MainLoop, TimeForgottenIsNotCaughtUp)
{
    FakeHost host;
    ASSERT_TRUE(host.PumpUntil(100));
    // A 5 s stall that ForgetTime drops at once, so the next passes owe nothing.
    host.mClock.Advance(5000);
    host.mLoop.ForgetTime(host.mClock.mNow);
    EXPECT_EQ(host.mLoop.Pacer().TimeOwed(), 0);
    EXPECT_EQ(host.mLoop.Pacer().LastTimeCheck(), host.mClock.mNow);
    const int updates = host.Updates();
    ASSERT_TRUE(host.PumpUntil(host.mClock.mNow + 100));
    // The next 100 ms gives about 10 updates, not the 20 of a catch-up burst.
    EXPECT_NEAR(host.Updates() - updates, 10, 1);
}
