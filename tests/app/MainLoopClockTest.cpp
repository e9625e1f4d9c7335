// The main loop clock's draw pacing while resources load and its yield to the loading thread.
#include <gtest/gtest.h>

#include "app/MainLoopClock.h"

using Olvarn::MainLoopClock;

TEST(MainLoopClock, WhileResourcesLoadTheNextDrawWaitsItsDrawTimeAtLeast15MsPlus35)
{
    struct Present {
        int drawStart, bltStart, finished;
        bool loading;
        int nextDraw; // the first tick a draw is no longer too early
    };
    // Each row follows the one before on the same clock.
    const Present presents[] = {
        {1000, 1005, 1010, true, 1050},  // a short draw counts as 15 ms: 15 + 35 after the last
        {1050, 1052, 1090, true, 1125},  // a long one by its own time: 40 + 35
        {1200, 1201, 1203, true, 1203},  // never before the present finished
        {1203, 1204, 1210, false, 1210}, // once loaded, at once
    };
    MainLoopClock loop;
    loop.RestartDrawTicks(1000, 1000);
    for (const Present& p : presents) {
        loop.NoteFramePresented(p.drawStart, p.bltStart, p.finished, p.loading);
        EXPECT_TRUE(loop.DrawTooEarly(p.nextDraw - 1)) << p.drawStart;
        EXPECT_FALSE(loop.DrawTooEarly(p.nextDraw)) << p.drawStart;
        EXPECT_FALSE(loop.LastDrawWasEmpty());
    }
}

TEST(MainLoopClock, TheMainThreadYieldsTwiceItsWorkLessItsSleepUpToAQuarterSecond)
{
    struct Case {
        bool yields;
        int start, now, slept;
        int expected; // negative: no yield
    };
    const Case cases[] = {
        {false, 0, 10, 0, -1}, {true, 0, 10, 0, 20}, {true, 0, 500, 0, 250}, {true, 0, 10, 8, -4}, {true, 0, 12, 8, 0},
    };
    for (const Case& c : cases) {
        MainLoopClock loop;
        loop.SetYieldsToLoader(c.yields);
        const int yield = loop.LoaderYieldMs(c.start, c.now, c.slept);
        EXPECT_EQ(yield < 0, c.expected < 0) << c.now << " " << c.slept;
        if (c.expected >= 0) {
            EXPECT_EQ(yield, c.expected) << c.now << " " << c.slept;
        }
    }
}
