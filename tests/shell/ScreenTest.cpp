// Screens change only in the holder's update; the new screen covers the window and has the focus.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShellTestSupport.h"
#include "shell/CScreen.h"
#include "shell/CScreenHolder.h"
#include "support/LogCapture.h"
#include "widgets/WidgetManager.h"

namespace
{

// Set by the fixture; every LogScreen writes its events here.
std::vector<std::string>* gLog = nullptr;

// Logs leaving, updating and deletion. Leave returns mKeeps, and the last test expects a false
// result to be logged as a leave that failed to write what the screen keeps.
class LogScreen : public tilvan::CScreen
{
public:
    explicit LogScreen(std::string name) : mName(std::move(name)) {}
    ~LogScreen() override { gLog->push_back("delete " + mName); }
    bool Leave() override
    {
        gLog->push_back("leave " + mName);
        return mKeeps;
    }
    void Update() override
    {
        // The base update runs before the optional hook, so the hook can ask the holder for a
        // successor from inside an update.
        CScreen::Update();
        gLog->push_back("update " + mName);
        if (mOnUpdate)
            mOnUpdate();
    }
    std::string mName;
    std::function<void()> mOnUpdate;
    bool mKeeps = true;
};

class Screens : public testing::Test
{
protected:
    Screens()
    {
        gLog = &mLog;
        // The window is 1024 x 768, and the installed screen is expected to take exactly this
        // size.
        mApp.DisplayControl().Mode().mWidth = 1024;
        mApp.DisplayControl().Mode().mHeight = 768;
        mApp.GetWidgetManager()->AddWidget(&mHolder);
    }
    ~Screens() override
    {
        // Drops any screen still held and runs the deferred deletions, so screens are deleted
        // while mLog, the last member destroyed, still exists.
        mHolder.RemoveScreen();
        mApp.PerformDeferredDeletions();
    }
    // One frame: the widget update, then the deferred deletions queued during it.
    void Tick()
    {
        mApp.GetWidgetManager()->UpdateWidgets();
        mApp.PerformDeferredDeletions();
    }
    bool InManager(Olvarn::Widget* widget)
    {
        for (Olvarn::Widget* child : mApp.GetWidgetManager()->mChildren)
            if (child == widget)
                return true;
        return false;
    }

    std::vector<std::string> mLog;
    shelltest::TestApp mApp;
    tilvan::CScreenHolder mHolder;
};

} // namespace

TEST_F(Screens, ANewScreenArrivesAtTheHoldersNextUpdateCoveringTheWindowWithTheFocus)
{
    auto* first = new LogScreen("first");
    // SetScreen only queues the screen; the next Tick installs it.
    mHolder.SetScreen(first);
    EXPECT_FALSE(InManager(first));
    Tick();
    EXPECT_EQ(mHolder.Current(), first);
    EXPECT_TRUE(InManager(first));
    EXPECT_EQ(mApp.GetWidgetManager()->mFocusWidget, first);
    EXPECT_EQ(first->GetRect().mWidth, 1024);
    EXPECT_EQ(first->GetRect().mHeight, 768);
    // The holder is drawn first, then the screen, then whatever else is in the manager.
    EXPECT_EQ(mApp.GetWidgetManager()->mChildren.front(), &mHolder);
    EXPECT_EQ(*std::next(mApp.GetWidgetManager()->mChildren.begin()), first);
}

TEST_F(Screens, AScreenAskingForItsSuccessorKeepsRunningUntilTheNextTreeUpdate)
{
    auto* first = new LogScreen("first");
    mHolder.SetScreen(first);
    Tick();
    auto* second = new LogScreen("second");
    // The guard makes the request only once, while first is current and nothing is pending yet.
    first->mOnUpdate = [&] {
        if (!mHolder.Pending() && mHolder.Current() == first)
            mHolder.SetScreen(second);
    };
    mLog.clear();
    // During this tick first's update makes second pending, and first leaves the manager. The next
    // tick installs second, runs first's leave and deletes first; second runs only from the tick
    // after that.
    Tick();
    // The first screen finished its update; it left the manager, the second is waiting.
    EXPECT_EQ(mLog, (std::vector<std::string>{"update first"}));
    EXPECT_EQ(mHolder.Pending(), second);
    EXPECT_FALSE(InManager(first));
    Tick();
    EXPECT_EQ(mHolder.Current(), second);
    // Added behind the walk, the new screen runs from the following update on.
    EXPECT_EQ(mLog, (std::vector<std::string>{"update first", "leave first", "delete first"}));
    Tick();
    EXPECT_EQ(mLog.back(), "update second");
}

TEST_F(Screens, PausesCountReasonsAndAScreenIgnoresFocusNotices)
{
    LogScreen screen("s");
    // Each true adds one reason and each false removes one. The screen is paused only while the
    // count is positive, and the count may drop below zero, here to -1.
    screen.AddPause(true);
    screen.AddPause(true);
    screen.AddPause(false);
    EXPECT_TRUE(screen.IsPaused());
    screen.AddPause(false);
    EXPECT_FALSE(screen.IsPaused());
    screen.AddPause(false);
    EXPECT_FALSE(screen.IsPaused());
    EXPECT_EQ(screen.PauseCount(), -1);
    // A focus notice does not set mHasFocus on a screen.
    screen.OnFocusGained();
    EXPECT_FALSE(screen.mHasFocus);
}

// Every way a screen goes takes its leaving step once, before it is deleted; a screen that could not
// write what it keeps is reported in the log, not passed over.
TEST_F(Screens, EveryScreenThatGoesLeavesFirstAndAFailedLeaveIsLogged)
{
    struct Case {
        const char* name;
        std::function<void(tilvan::CScreenHolder&, LogScreen*)> letGo;
    };
    // Each way of letting go runs twice, once with Leave succeeding and once failing. The captured
    // log must contain "without writing" only when it fails.
    const Case cases[] = {
        {"replaced at the holder's update",
         [&](tilvan::CScreenHolder& holder, LogScreen* s) {
             holder.SetScreen(s);
             holder.TakePending();
             holder.SetScreen(new LogScreen("next"));
             holder.TakePending();
             // Runs the queued deletion of s before RemoveScreen lets go of "next".
             mApp.PerformDeferredDeletions();
             holder.RemoveScreen();
         }},
        {"pending, replaced by another pending",
         [](tilvan::CScreenHolder& holder, LogScreen* s) {
             holder.SetScreen(s);
             holder.SetScreen(new LogScreen("next"));
         }},
        {"removed",
         [](tilvan::CScreenHolder& holder, LogScreen* s) {
             holder.SetScreen(s);
             holder.TakePending();
             holder.RemoveScreen();
         }},
        {"current when the holder goes",
         [](tilvan::CScreenHolder& holder, LogScreen* s) {
             holder.SetScreen(s);
             holder.TakePending();
         }},
        {"pending when the holder goes", [](tilvan::CScreenHolder& holder, LogScreen* s) { holder.SetScreen(s); }},
        {"pending when the holder is removed",
         [&](tilvan::CScreenHolder& holder, LogScreen* s) {
             holder.SetScreen(s);
             holder.RemoveScreen();
             // It left and went with the removal, not later with the holder.
             EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "leave s"), 1);
             EXPECT_EQ(holder.Pending(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool keeps : {true, false}) {
            mLog.clear();
            testsupport::LogCapture log;
            {
                tilvan::CScreenHolder holder;
                auto* screen = new LogScreen("s");
                screen->mKeeps = keeps;
                c.letGo(holder, screen);
            }
            mApp.PerformDeferredDeletions();
            auto leave = std::find(mLog.begin(), mLog.end(), "leave s");
            ASSERT_NE(leave, mLog.end());
            EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "leave s"), 1);
            // The search starts at the leave entry, so the delete must come after it.
            EXPECT_NE(std::find(leave, mLog.end(), "delete s"), mLog.end()) << "deleted after leaving";
            EXPECT_EQ(log.Text().find("without writing") != std::string::npos, !keeps) << log.Text();
        }
    }
}
