// The application's draw pacing on a manual clock: forced draws while nothing changes and while
// resources load, and the idle suspension. The loop's own pacing is tested over a fake host in
// MainLoopTest.cpp.
#include <gtest/gtest.h>

#include "AppTestSupport.h"

using apptest::CountingApp;

TEST(Pacer, DrawsHappenWhenNoUpdateIsDueAndAtLeastOnceASecondWhenNothingChanges)
{
    CountingApp app;
    auto* widgets = app.RecordWidgets();
    app.Loading().SetLoaded(true);
    ASSERT_TRUE(app.PumpUntil(1000));
    // Something new every update: one draw per update.
    EXPECT_NEAR(app.Loop().DrawCount(), 100, 2);

    widgets->mDrawSomething = false;
    int drawsBefore = app.Loop().DrawCount();
    ASSERT_TRUE(app.PumpUntil(4000));
    EXPECT_NEAR(app.Loop().DrawCount() - drawsBefore, 3, 1);
}

TEST(Pacer, WhileResourcesLoadDrawsAreSpacedByFiftyMilliseconds)
{
    CountingApp app;
    app.RecordWidgets();
    app.Loading().Start(); // a loader that has not finished; no thread to wait for
    ASSERT_TRUE(app.PumpUntil(1000));
    EXPECT_NEAR(app.Loop().DrawCount(), 20, 1);

    app.Loading().Complete();
    int before = app.Loop().DrawCount();
    ASSERT_TRUE(app.PumpUntil(2000));
    EXPECT_NEAR(app.Loop().DrawCount() - before, 100, 2);
}

namespace
{

// Answers the idle check's questions about the desktop's screen saver as the test sets them.
struct IdleApp : CountingApp {
    bool ReadScreenSaverSettings(int& timeoutSeconds, bool& active, bool& running) override
    {
        timeoutSeconds = mTimeout;
        active = mActive;
        running = mRunning;
        return mTells;
    }
    bool mTells = true;
    bool mActive = true;
    bool mRunning = false;
    int mTimeout = 10;
};

} // namespace

TEST(IdleSuspension, OnlyAWindowWhoseDesktopHasAScreenSaverStopsAfterItsTimeOutLessTwoSeconds)
{
    struct Case {
        bool tells, active, windowed, screensaverMode, suspends;
    };
    const Case cases[] = {
        {true, true, true, false, true},   {false, true, true, false, false}, {true, false, true, false, false},
        {true, true, false, false, false}, {true, true, true, true, false},
    };
    for (const Case& c : cases) {
        IdleApp app;
        app.mTells = c.tells;
        app.mActive = c.active;
        app.DisplayControl().Mode().mDisplayWindowed = c.windowed;
        app.Idle().SetScreenSaver(c.screensaverMode);
        // A time-out of 10 s gives a limit of 8 s without input; the check runs once a second.
        ASSERT_TRUE(app.PumpUntil(7990));
        EXPECT_FALSE(app.Idle().Suspended());
        ASSERT_TRUE(app.PumpUntil(9200));
        ASSERT_EQ(app.Idle().Suspended(), c.suspends) << c.tells << c.active << c.windowed << c.screensaverMode;
        if (!c.suspends)
            continue;
        int updates = app.Loop().UpdateCount();
        int draws = app.Loop().DrawCount();
        ASSERT_TRUE(app.PumpUntil(20000, 4000)) << "a suspended loop must sleep, not spin";
        EXPECT_EQ(app.Loop().UpdateCount(), updates);
        EXPECT_EQ(app.Loop().DrawCount(), draws);
    }
}

TEST(IdleSuspension, InputResumesWithoutACatchUpBurstButNotWhileTheScreenSaverRuns)
{
    IdleApp app;
    app.Loading().SetLoaded(true);
    ASSERT_TRUE(app.PumpUntil(10000));
    ASSERT_TRUE(app.Idle().Suspended());

    app.mRunning = true;
    app.Idle().NoteUserInput(app.mTestClock.mNow);
    ASSERT_TRUE(app.PumpUntil(12500));
    EXPECT_TRUE(app.Idle().Suspended());

    app.mRunning = false;
    app.Idle().NoteUserInput(app.mTestClock.mNow);
    for (int pass = 0; pass < 1000 && app.Idle().Suspended(); ++pass) {
        bool updated = false;
        app.PumpStep(updated);
    }
    ASSERT_FALSE(app.Idle().Suspended());
    EXPECT_LE(app.mTestClock.mNow, 13600); // within a second of the input
    // Over a second: with nothing on the screen to change the loop wakes only every 100 ms and runs
    // that time's updates then, while a catch-up burst would add 20.
    int updates = app.Loop().UpdateCount();
    ASSERT_TRUE(app.PumpUntil(app.mTestClock.mNow + 1000));
    EXPECT_NEAR(app.Loop().UpdateCount() - updates, 100, 10);
}
