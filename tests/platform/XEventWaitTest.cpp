// The event pump on a real X server: a wait ends when the desktop sends something, sends the
// program's own requests before it sleeps, and a poll takes what has come in even right after a
// pump, when it no longer reads the connection every time. The test's own connection plays the
// desktop: it moves the pointer into the window and reads the window's title. It skips without Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/Window.h"
#include "platform/display/X11Window.h"
#include "platform/input/EventPump.h"

// Last: Xlib's macros (None, Status) would rename the platform's own names.
#include <SDL.h>
#include <X11/Xlib.h>

#include "support/OwnXServer.h"

namespace
{

using Clock = std::chrono::steady_clock;

// The pointer positions the records report, in the order they came.
std::vector<std::pair<int, int>> MovesIn(const std::vector<Olvarn::AppMessage>& records)
{
    std::vector<std::pair<int, int>> moves;
    for (const Olvarn::AppMessage& m : records)
        if (m.mKind == Olvarn::AppMessageKind::MouseMove)
            moves.emplace_back(Olvarn::MessageX(m.mParam2), Olvarn::MessageY(m.mParam2));
    return moves;
}

void MovePointer(Display* connection, ::Window window, int x, int y)
{
    XWarpPointer(connection, 0, window, 0, 0, 0, 0, x, y);
    // Once the server answers, it has sent the window's events on their way.
    XSync(connection, False);
}

} // namespace

TEST(XEventWaitTest, AWaitEndsOnTheDesktopsEventsAndAPollTakesThemEvenRightAfterAPump)
{
    if (!testsupport::HaveXvfb())
        GTEST_SKIP() << "no Xvfb";
    testsupport::WindowOnOwnServer shown;
    const std::string why = shown.Open();
    ASSERT_TRUE(why.empty()) << why;
    Olvarn::Window* window = shown.Window();
    const unsigned long xWindow = shown.XWindow();
    Display* desktop = shown.Server().Connection();

    Olvarn::EventPump pump;
    std::vector<Olvarn::AppMessage> records;
    // The window's first events (mapped, shown, focused) come and go.
    for (int i = 0; i < 10; ++i, pump.Poll(window, records))
        EXPECT_TRUE(pump.WaitForEvent(20));
    records.clear();

    {
        SCOPED_TRACE("nothing comes: the wait runs out and the poll finds nothing");
        EXPECT_TRUE(pump.WaitForEvent(30));
        pump.Poll(window, records);
        EXPECT_TRUE(MovesIn(records).empty());
        records.clear();
    }
    {
        SCOPED_TRACE("the pointer moves during a long wait: the wait ends and the poll takes the move");
        std::thread mover([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            MovePointer(desktop, xWindow, 10, 12);
        });
        const auto start = Clock::now();
        EXPECT_TRUE(pump.WaitForEvent(20000));
        const auto waited = Clock::now() - start;
        mover.join();
        EXPECT_LT(waited, std::chrono::seconds(10));
        pump.Poll(window, records);
        EXPECT_EQ(MovesIn(records), (std::vector<std::pair<int, int>>{{10, 12}}));
        records.clear();
    }
    {
        SCOPED_TRACE("the pointer moves just after a pump: the next poll takes it at once");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        pump.Poll(window, records);
        records.clear();
        MovePointer(desktop, xWindow, 30, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pump.Poll(window, records);
        EXPECT_EQ(MovesIn(records), (std::vector<std::pair<int, int>>{{30, 20}}));
        records.clear();
    }
    {
        SCOPED_TRACE("a title set without a flush reaches the server before the wait sleeps");
        XStoreName(shown.ProgramConnection(), xWindow, "waiting");
        std::atomic<bool> seen{false};
        std::thread reader([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            char* name = nullptr;
            if (XFetchName(desktop, xWindow, &name) && name)
                seen = std::string(name) == "waiting";
            XFree(name);
            MovePointer(desktop, xWindow, 5, 5);
        });
        EXPECT_TRUE(pump.WaitForEvent(20000));
        reader.join();
        EXPECT_TRUE(seen);
        pump.Poll(window, records);
    }
}
