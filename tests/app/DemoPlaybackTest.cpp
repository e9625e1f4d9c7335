// Demo recording and playback inside one process: live messages become the events the widgets get
// and a replay gives them the same; synchronised values come from the recording; updates wait for
// due events and the recorded loading hand-over; a replay keeps the recorded display, seed and 3D findings.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "DemoTestApp.h"
#include "core/MTRand.h"
#include "demo/DemoOverlay.h"
#include "graphics/D3DTester.h"
#include "graphics/DDInterface.h"
#include "net/HTTPTransfer.h"
#include "net/LoopbackServer.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/Window.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/EventPump.h"
#include "platform/input/KeyMap.h"
#include "support/FakeDisplayApp.h"
#include "support/TempDir.h"

using namespace Olvarn;
using namespace demotest;

TEST(DemoRecording, LiveInputIsRecordedAsTheEventsTheWidgetsGetAndAReplayGivesThemTheSame)
{
    DemoApp live;
    live.Demo().StartRecording();
    live.Focus().SetMouseIn(true);
    struct Step {
        int update;
        AppMessage message;
    };
    const std::vector<Step> steps = {
        {0, Mouse(Kind::MouseMove, 100, 100)},
        {0, Mouse(Kind::MouseMove, 110, 95)}, // a small step: relative
        {3, Mouse(Kind::LButtonDown, 110, 95)},
        {4, Mouse(Kind::LButtonUp, 110, 95)},
        {40, Mouse(Kind::MouseMove, -5, -7)}, // left of and above the window, captured: negative
        {41, Mouse(Kind::RButtonDblClk, -5, -7)},
        {41, Mouse(Kind::RButtonUp, -5, -7)},
        {42, Msg(Kind::MouseWheel, -240)},
        {60, Msg(Kind::KeyDown, VK_CONTROL)},
        {60, Msg(Kind::KeyDown, 'K')},
        {60, Msg(Kind::Char, 0xE9)},
        {61, Msg(Kind::KeyUp, 'K')},
        {70, Msg(Kind::Activate, 0)},
        {71, Msg(Kind::Activate, 1)},
        {80, Msg(Kind::Size, kSizeMinimized)},
        {85, Msg(Kind::Size, 0)},
    };
    for (const Step& step : steps) {
        live.Loop().SetUpdateCount(step.update);
        live.Send(step.message);
    }
    // A key the developer tools take reaches neither the widgets nor the recording.
    live.Developer().SetKeysOn(true);
    live.Loop().SetUpdateCount(90);
    live.Send(Msg(Kind::KeyDown, 'F'));
    live.Send(Msg(Kind::Close));
    EXPECT_TRUE(live.Lifecycle().ShuttingDown());

    std::vector<DemoEvent> events = EventsOf(live);
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events[0].mKind, DemoEventKind::MousePosition);
    EXPECT_EQ(events[1].mKind, DemoEventKind::MouseMove);
    EXPECT_EQ(events[1].mX, 10);
    EXPECT_EQ(events[1].mY, -5);
    bool sawNegative = false, sawRightDouble = false;
    for (const DemoEvent& e : events) {
        sawNegative |= e.mKind == DemoEventKind::MousePosition && e.mX == -5 && e.mY == -7;
        sawRightDouble |= e.mKind == DemoEventKind::MouseButton && e.mFlag && e.mClicks == -2;
        EXPECT_FALSE(e.mKind == DemoEventKind::KeyDown && e.mCode == 'F');
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawRightDouble);
    EXPECT_EQ(events.back().mKind, DemoEventKind::Close);
    EXPECT_EQ(events.back().mUpdate, 90);

    DemoApp replay;
    replay.PlayStreamOf(live);
    for (int update = 0; update <= 100 && !replay.Lifecycle().ShuttingDown(); ++update) {
        replay.Loop().SetUpdateCount(update);
        replay.Input().PlayDueEvents();
    }
    EXPECT_EQ(replay.mWidgets->mLog, live.mWidgets->mLog);
    EXPECT_TRUE(replay.Lifecycle().ShuttingDown());
    EXPECT_EQ(replay.Demo().State().mDesyncs, 0);
    EXPECT_EQ(replay.Cursors().RecordedX(), -5);
}

TEST(DemoRecording, RealInputDuringAReplayNeverReachesTheWidgets)
{
    DemoApp replay;
    replay.Demo().StartPlaying();
    replay.Send(Mouse(Kind::LButtonDown, 10, 10));
    replay.Send(Msg(Kind::KeyDown, 'K'));
    EXPECT_TRUE(replay.mWidgets->mLog.empty());
    // A real close still ends the program, and with it the synchronised reads.
    replay.Send(Msg(Kind::Close));
    EXPECT_TRUE(replay.Lifecycle().ShuttingDown());
    EXPECT_TRUE(replay.Demo().State().mSyncEnded);
}

class DemoSync : public testing::Test
{
protected:
    void SetUp() override
    {
        mLive.Settings().SetKey("Olvarn\\DemoSyncTest");
        mReplay.Settings().SetKey("Olvarn\\DemoSyncTest");
        mLive.Demo().StartRecording();
        mDir.WriteFile("data.txt", "recorded bytes");
    }
    testsupport::TempDir mDir;
    DemoApp mLive;
    DemoApp mReplay;
};

TEST_F(DemoSync, SettingsFilesAndTextsReplayTheRecordedValuesWithoutTouchingThisMachine)
{
    const std::string longText(40000, 'x');
    uint32_t value = 0;
    ASSERT_TRUE(mLive.Settings().WriteDWORD("Level", 7));
    ASSERT_TRUE(mLive.Settings().ReadDWORD("Level", value));
    EXPECT_FALSE(mLive.Settings().ReadDWORD("Missing", value));
    Buffer file;
    ASSERT_TRUE(mLive.Demo().ReadBufferFromFile(mDir.File("data.txt"), file, true));
    EXPECT_FALSE(mLive.Demo().ReadBufferFromFile(mDir.File("none.txt"), file, true));
    const std::string liveText = mLive.Demo().SyncString(longText);
    EXPECT_TRUE(mLive.Demo().SyncBool(true));
    // A string longer than its length field is cut where the field ends, and what follows it still
    // reads as written.
    EXPECT_EQ(liveText.size(), 32767u);

    // This machine now differs in everything the run read.
    std::filesystem::remove(mDir.File("data.txt"));
    SettingsStore store(SettingsStore::PathForKey(mReplay.Settings().Key()));
    store.Load();
    const unsigned char nine[4] = {9, 0, 0, 0};
    store.Set("Level", REG_DWORD, nine, 4);
    store.Set("Missing", REG_DWORD, nine, 4);
    ASSERT_TRUE(store.Save());

    mReplay.PlayStreamOf(mLive);
    EXPECT_TRUE(mReplay.Settings().WriteDWORD("Level", 1234));
    ASSERT_TRUE(mReplay.Settings().ReadDWORD("Level", value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(mReplay.Settings().ReadDWORD("Missing", value));
    Buffer replayed;
    ASSERT_TRUE(mReplay.Demo().ReadBufferFromFile(mDir.File("data.txt"), replayed, true));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replayed.GetData()), replayed.ByteLength()), "recorded bytes");
    EXPECT_FALSE(mReplay.Demo().ReadBufferFromFile(mDir.File("none.txt"), replayed, true));
    EXPECT_EQ(mReplay.Demo().SyncString("this machine's text"), liveText);
    EXPECT_TRUE(mReplay.Demo().SyncBool(false));
    mReplay.Settings().Delete("Missing");
    EXPECT_EQ(mReplay.Demo().State().mDesyncs, 0);

    SettingsStore after(SettingsStore::PathForKey(mReplay.Settings().Key()));
    after.Load();
    SettingsStore::Value stored;
    ASSERT_TRUE(after.Get("Level", stored));
    EXPECT_EQ(stored.mData[0], 9);             // the replay's write stayed out
    EXPECT_TRUE(after.Get("Missing", stored)); // and so did its delete
}

TEST_F(DemoSync, ReadsOutOfStepOrAfterACloseGiveNothingOfThisMachine)
{
    ASSERT_TRUE(mLive.Settings().WriteDWORD("Level", 7));
    mReplay.PlayStreamOf(mLive);
    // The recording wrote where the replay reads: nothing is taken, and it is counted.
    uint32_t value = 0;
    EXPECT_FALSE(mReplay.Settings().ReadDWORD("Level", value));
    EXPECT_EQ(mReplay.Demo().State().mDesyncs, 1);
    EXPECT_EQ(mReplay.Demo().SyncString("mine"), "");

    DemoApp closed;
    closed.Settings().SetKey(mLive.Settings().Key());
    closed.PlayStreamOf(mLive);
    closed.Send(Msg(Kind::Close));
    EXPECT_FALSE(closed.Settings().ReadDWORD("Level", value));
    EXPECT_TRUE(closed.Settings().WriteDWORD("Level", 3));
    EXPECT_EQ(closed.Demo().State().mDesyncs, 0);
}

TEST(DemoPlayer, ASyncEventMetByThePlayerIsSkippedWholeAndTheNextEventPlays)
{
    DemoApp live;
    live.Demo().StartRecording();
    live.Demo().SyncString("a text whose bytes must not be read as events");
    live.Send(Msg(Kind::KeyDown, 'K'));

    DemoApp replay;
    replay.PlayStreamOf(live);
    replay.Input().PlayDueEvents();
    EXPECT_EQ(replay.Demo().State().mDesyncs, 1);
    EXPECT_EQ(replay.mWidgets->mLog, std::vector<std::string>({"0: keydown 75"}));
}

TEST(DemoPlayback, UpdatesWaitForDueEventsAndForTheRecordedHandOver)
{
    // Recorded by hand: the hand-over at update 5, a key at update 8.
    DemoApp recorder;
    recorder.Demo().StartRecording();
    recorder.Loop().SetUpdateCount(5);
    DemoEvent done;
    done.mKind = DemoEventKind::LoadingDone;
    recorder.Demo().Record(done);
    recorder.Loop().SetUpdateCount(8);
    recorder.Send(Msg(Kind::KeyDown, 'K'));

    DemoApp replay;
    replay.PlayStreamOf(recorder);
    // The loader finished long before the recording's hand-over: the replay hands over at 5 all the same.
    replay.Loading().Complete();
    std::vector<int> blocked;
    for (int pass = 0; pass < 20; ++pass) {
        replay.Input().PlayDueEvents();
        int before = replay.Loop().UpdateCount();
        if (!replay.UpdateAppTick())
            blocked.push_back(before);
        if (before < 5) {
            EXPECT_FALSE(replay.Loading().Loaded()) << before;
        }
    }
    EXPECT_TRUE(replay.Loading().Loaded());
    // Events wait at their own update; the stream's end holds the replay at the last one.
    EXPECT_EQ(replay.Loop().UpdateCount(), 8);
    EXPECT_EQ(replay.mWidgets->mLog, std::vector<std::string>({"8: keydown 75"}));
    EXPECT_FALSE(blocked.empty());
    EXPECT_EQ(blocked.back(), 8);

    // A loader slower than the recording's holds the replay at the hand-over.
    DemoApp slow;
    slow.PlayStreamOf(recorder);
    for (int pass = 0; pass < 20; ++pass) {
        slow.Input().PlayDueEvents();
        slow.UpdateAppTick();
    }
    EXPECT_EQ(slow.Loop().UpdateCount(), 5);
    EXPECT_FALSE(slow.Loading().Loaded());
    slow.Loading().Complete();
    slow.Input().PlayDueEvents();
    EXPECT_TRUE(slow.UpdateAppTick());
    EXPECT_TRUE(slow.Loading().Loaded());
}

TEST(DemoPlayback, AReplayPassPlaysOneEventAndUpdatesOnlyAfterTheLastOneDueAsItsRecordingDid)
{
    // While recording, a pass takes one queued message and goes on to the update (when one is due)
    // only when it took the last one; a modal loop looks at its answer between passes.
    DemoApp recorder;
    recorder.Demo().StartRecording();
    for (int update : {3, 7, 8, 8, 12, 20}) {
        recorder.Loop().SetUpdateCount(update);
        recorder.Send(Msg(Kind::Char, 'a'));
    }

    DemoApp replay;
    replay.InitMainThreadForTest();
    replay.PlayStreamOf(recorder);
    // Paced by a slow refresh, a pass runs three or four updates.
    replay.Loop().SetVSyncUpdates(true);
    replay.DisplayControl().Mode().mRefreshRate = 30;
    std::vector<std::string>& log = replay.mWidgets->mLog;
    // Each pass that played an event: the event's update, and the update count the pass ended at.
    std::vector<std::pair<int, int>> passes;
    for (int pass = 0; pass < 2000 && log.size() < 6; ++pass) {
        const size_t before = log.size();
        bool updated = false;
        replay.PumpStep(updated);
        ASSERT_LE(log.size() - before, 1u) << "pass " << pass;
        if (log.size() > before)
            passes.emplace_back(std::stoi(log.back()), replay.Loop().UpdateCount());
    }
    ASSERT_EQ(passes.size(), 6u);
    for (size_t i = 0; i < passes.size(); ++i) {
        // A pass never updates past its event, and not at all while another event is due there.
        EXPECT_LE(passes[i].second, passes[i].first + 1) << i;
        if (i + 1 < passes.size() && passes[i + 1].first == passes[i].first) {
            EXPECT_EQ(passes[i].second, passes[i].first) << i;
        }
    }
}

namespace
{
// Runs a nested loop (as a modal dialog does) from inside update 5 and notes how far each of its passes
// moved the update count.
class NestingWidgets : public InputWidgets
{
public:
    using InputWidgets::InputWidgets;
    bool UpdateWidgets() override
    {
        InputWidgets::UpdateWidgets();
        if (mOwner->Loop().UpdateCount() != 5 || !mSteps.empty())
            return true;
        for (int pass = 0; pass < 60; ++pass) {
            const int before = mOwner->Loop().UpdateCount();
            bool updated = false;
            mOwner->PumpStep(updated);
            mSteps.push_back(mOwner->Loop().UpdateCount() - before);
        }
        return true;
    }
    std::vector<int> mSteps;
};
} // namespace

TEST(DemoPlayback, ANestedLoopRunsOneUpdateAPassSoItsAnswerComesAfterTheSameUpdateInAReplay)
{
    DemoApp app;
    app.InitMainThreadForTest();
    auto* widgets = new NestingWidgets(&app);
    widgets->mOwner = &app;
    app.ReplaceWidgetManager(app.mWidgets = widgets);
    // Paced by a slow refresh, a top-level pass runs three or four updates.
    app.Loop().SetVSyncUpdates(true);
    app.DisplayControl().Mode().mRefreshRate = 30;
    app.PumpUntil(1000);
    ASSERT_EQ(widgets->mSteps.size(), 60u);
    EXPECT_EQ(*std::max_element(widgets->mSteps.begin(), widgets->mSteps.end()), 1);
    // The nested loop keeps the game's pace all the same: 100 updates a second.
    const int nested = std::accumulate(widgets->mSteps.begin(), widgets->mSteps.end(), 0);
    EXPECT_GE(nested, 10);
    EXPECT_GE(app.Loop().UpdateCount(), 90);
}

TEST(DemoPlayback, AReplayWritingTheCheckEndsWhereItsStreamDoes)
{
    // A recording that ended without a close event (its program was stopped another way).
    DemoApp recorder;
    recorder.Demo().StartRecording();
    recorder.Loop().SetUpdateCount(8);
    recorder.Send(Msg(Kind::KeyDown, 'K'));

    testsupport::TempDir dir;
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "with the check" : "watched");
        DemoApp replay;
        replay.PlayStreamOf(recorder);
        if (checked)
            replay.Demo().State().mCheckFile = std::fopen(dir.File("check.txt").c_str(), "wb");
        for (int pass = 0; pass < 20; ++pass) {
            replay.Input().PlayDueEvents();
            replay.UpdateAppTick();
        }
        EXPECT_EQ(replay.Loop().UpdateCount(), 8);
        EXPECT_EQ(replay.mWidgets->mLog, std::vector<std::string>({"8: keydown 75"}));
        EXPECT_EQ(replay.Lifecycle().ShuttingDown(), checked);
        if (replay.Demo().State().mCheckFile) {
            std::fclose(replay.Demo().State().mCheckFile);
            replay.Demo().State().mCheckFile = nullptr;
        }
    }
}

TEST(DemoDisplay, AReplayKeepsTheRecordedRefreshRateAndWindowMode)
{
    DemoApp app;
    testsupport::UseFakeDisplay(app);
    app.GetDisplayDevice()->mRefreshRate = 60;
    app.Demo().StartRecording();
    app.UpdateDisplayState();
    EXPECT_EQ(app.DisplayControl().Mode().mRefreshRate, 60);
    std::vector<DemoEvent> events = EventsOf(app);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mKind, DemoEventKind::Display);
    EXPECT_EQ(events[0].mCode, 60);
    EXPECT_TRUE(events[0].mFlag);

    DemoApp replay;
    testsupport::UseFakeDisplay(replay);
    replay.GetDisplayDevice()->mRefreshRate = 85;
    DemoEvent display;
    display.mKind = DemoEventKind::Display;
    display.mFlag = false;
    display.mCode = 60;
    replay.Demo().StartPlaying();
    replay.Input().PlayEvent(display);
    replay.UpdateDisplayState();
    EXPECT_EQ(replay.DisplayControl().Mode().mRefreshRate, 60);
    EXPECT_FALSE(replay.DisplayControl().Mode().mWindowed);
}

TEST(DemoStart, LoadingADemoSeedsTheGeneratorsFromIt)
{
    testsupport::TempDir dir;
    DemoFile file;
    file.mSeed = 123456;
    file.mProductVersion = "Test 1";
    file.mTotalUpdates = 50;
    file.mStream = {0x10, 0x20};
    std::vector<unsigned char> bytes = file.Serialize();
    dir.WriteFile("a.dmo", std::string(bytes.begin(), bytes.end()));

    DemoApp app;
    app.Product().mVersion = "Test 1";
    app.Demo().SetFileName(dir.File("a.dmo"));
    std::string error;
    ASSERT_TRUE(app.LoadDemoFile(error)) << error;
    EXPECT_EQ(app.RandSeed(), 123456);
    EXPECT_EQ(gMTRand.Word(0), 123456u);
    EXPECT_EQ(app.Demo().State().mTotalUpdates, 50);
    EXPECT_EQ(app.Demo().State().mBuffer.ByteLength(), 2);
}

TEST(DemoRecording, TheSessionsEndClosesARecordingAndNothingRunsAfterTheShutdown)
{
    DemoApp live;
    live.Demo().StartRecording();
    live.Loop().SetUpdateCount(12);
    live.WindowProc(Msg(Kind::EndSession));
    EXPECT_TRUE(live.Lifecycle().ShuttingDown());
    std::vector<DemoEvent> events = EventsOf(live);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().mKind, DemoEventKind::Close);
    EXPECT_EQ(events.back().mUpdate, 12);
    EXPECT_FALSE(live.UpdateAppTick());
    EXPECT_EQ(live.Loop().UpdateCount(), 12);

    DemoApp replay;
    replay.Demo().StartPlaying();
    replay.WindowProc(Msg(Kind::EndSession));
    EXPECT_TRUE(replay.Demo().State().mSyncEnded);
}

TEST(Demo3DTest, AReplaySkipsTheAcceptanceTestAndTakesItsRecordedFindings)
{
    DemoApp live;
    live.Settings().SetKey("Olvarn\\Demo3DTest");
    live.Demo().StartRecording();
    D3DCardFacts facts;
    facts.mDescription = "Test card";
    facts.mVideoMemory = 1; // far too little: the test refuses the card
    D3DTester recorded(&live);
    recorded.Run(facts, true);
    ASSERT_FALSE(recorded.mFailureReason.empty());
    // Only the findings are in the stream; the test's own cache is this machine's.
    std::vector<DemoEvent> events = EventsOf(live);
    ASSERT_EQ(events.size(), 3u);
    for (const DemoEvent& e : events)
        EXPECT_EQ(e.mKind, DemoEventKind::Data);

    DemoApp replay;
    replay.Settings().SetKey("Olvarn\\Demo3DTestReplay");
    replay.PlayStreamOf(live);
    D3DTester replayed(&replay);
    replayed.Run(D3DCardFacts(), true);
    EXPECT_EQ(replayed.mFailureReason, recorded.mFailureReason);
    EXPECT_EQ(replayed.mWarning, recorded.mWarning);
    EXPECT_EQ(replayed.mFreshResult, recorded.mFreshResult);
    EXPECT_EQ(replay.Demo().State().mDesyncs, 0);
    SettingsStore store(SettingsStore::PathForKey(replay.Settings().Key()));
    store.Load();
    SettingsStore::Value value;
    EXPECT_FALSE(store.Get("Test3D\\FailureReason", value)); // nothing was run, so nothing was cached
}
