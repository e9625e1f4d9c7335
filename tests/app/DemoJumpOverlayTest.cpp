// Demo playback's jumps and its overlays: a jump plays silently at full speed to its target, the
// jump keys count back from the end, and the overlay boxes take the real keys in a loop of their own.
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

// The fixture records three characters, at updates 3, 10 and 20, and replays them as if from a
// 60000-update demo whose loading has not yet finished.
class DemoJump : public testing::Test
{
protected:
    void SetUp() override
    {
        DemoApp recorder;
        recorder.Demo().StartRecording();
        for (int update : {3, 10, 20}) {
            recorder.Loop().SetUpdateCount(update);
            recorder.Send(Msg(Kind::Char, 'a'));
        }
        mReplay.PlayStreamOf(recorder);
        // The total lies far beyond the last event, so a jump to the end aims past where the
        // stream stops.
        mReplay.Demo().State().mTotalUpdates = 60000;
        mReplay.Loading().SetLoaded(false);
        mReplay.Demo().State().mLoadingDoneSeen = false;
    }
    DemoApp mReplay;
};

TEST_F(DemoJump, AJumpPlaysAtFullSpeedSilentlyAndGivesTheSoundBackAtItsTarget)
{
    mReplay.SetDemoJumpTarget(15, false);
    for (int pass = 0; pass < 50 && mReplay.Loop().UpdateCount() < 15; ++pass) {
        bool updated = false;
        mReplay.PumpStep(updated);
        if (mReplay.Loop().UpdateCount() < 15) {
            // The sound is muted on every pass that stops short of the target.
            EXPECT_TRUE(mReplay.Sound().IsMuted());
        }
    }
    EXPECT_EQ(mReplay.Loop().UpdateCount(), 15);
    // No sleeping on the way: the clock stood still.
    EXPECT_EQ(mReplay.mTestClock.mSlept, 0);
    bool updated = false;
    mReplay.PumpStep(updated);
    EXPECT_FALSE(mReplay.Sound().IsMuted());
    // Only the events at updates 3 and 10 have played; the one at 20 lies past the target.
    EXPECT_EQ(mReplay.mWidgets->mLog.size(), 2u);
}

TEST_F(DemoJump, AJumpBeyondTheEndOfTheStreamEndsWhereTheStreamDoes)
{
    // The '0' key aims at the total, 60000, as in the first case of the DemoKeys table.
    mReplay.HandleDemoPlaybackKey('0');
    EXPECT_EQ(mReplay.Demo().State().mJumpTarget, 60000);
    ASSERT_TRUE(mReplay.PumpUntil(5000));
    // The stream ends at update 20, so the jump stops there, clears its target and unmutes.
    EXPECT_EQ(mReplay.Loop().UpdateCount(), 20);
    EXPECT_EQ(mReplay.Demo().State().mJumpTarget, 0);
    EXPECT_FALSE(mReplay.Sound().IsMuted());
    // Messages are taken again: the loop sleeps between passes.
    EXPECT_GT(mReplay.mTestClock.mSlept, 0);

    mReplay.HandleDemoPlaybackKey('M');
    ASSERT_TRUE(mReplay.PumpUntil(10000));
    EXPECT_FALSE(mReplay.Demo().State().mJumpToEnd);
    EXPECT_FALSE(mReplay.Sound().IsMuted());
}

TEST(DemoKeys, JumpTargetsCountBackFromTheEndAndNeverGoBack)
{
    struct Case {
        int key;
        int now;
        int target;
        bool forced;
    };
    // Digit keys aim at fixed points counted back from the total ('4' gives 48000, '9' gives
    // 59500). 'N' and 'n' step one update and force a draw. The last case shows a target behind
    // the current update (54000 against 55000) giving 0, so there is no jump back.
    for (const Case& c :
         {Case{'0', 0, 60000, false}, Case{'4', 0, 48000, false}, Case{'6', 0, 54000, false},
          Case{'9', 0, 59500, false}, Case{'N', 100, 101, true}, Case{'n', 7, 8, true}, Case{'6', 55000, 0, false}}) {
        DemoApp app;
        app.Demo().StartPlaying();
        app.Demo().State().mTotalUpdates = 60000;
        app.Loop().SetUpdateCount(c.now);
        app.HandleDemoPlaybackKey(c.key);
        EXPECT_EQ(app.Demo().State().mJumpTarget, c.target) << static_cast<char>(c.key) << " at " << c.now;
        EXPECT_EQ(app.Demo().State().mForceOneDraw, c.forced) << static_cast<char>(c.key);
    }
}

TEST(DemoOverlays, JumpTimesCountBackFromTheEnd)
{
    struct Case {
        const char* text;
        int seconds;
    };
    // "1:2:3" gives 1*3600 + 2*60 + 3 = 3723. "2x:10" still gives 130, "abc" and "" give 0, and
    // the oversized text is capped at 1000000000.
    for (const Case& c : {Case{"1:30", 90}, Case{"75", 75}, Case{"0:30", 30}, Case{"1:2:3", 3723}, Case{"", 0},
                          Case{"abc", 0}, Case{"2x:10", 130}, Case{"99999999999:99999999999:9", 1000000000}})
        EXPECT_EQ(ParseJumpTime(c.text), c.seconds) << c.text;
    EXPECT_EQ(JumpTimeTarget("0:30", 60000, 10), 56900);
}

TEST(DemoOverlays, TheJumpToTimeBoxEditsItsTextAndAnswers)
{
    DemoOverlay box = DemoOverlay::JumpToTime("2:00");
    box.OnChar('1'); // the whole old text was selected
    box.OnChar(':');
    box.OnChar('3');
    box.OnChar('5');
    // The text traces as "1", "1:", "1:3", "1:35", and then the backspace gives "1:3" before the
    // final '0' makes "1:30".
    box.OnChar('\b');
    box.OnChar('0');
    EXPECT_EQ(box.Text(), "1:30");
    box.OnKeyDown(VK_RETURN);
    EXPECT_TRUE(box.Done());
    EXPECT_TRUE(box.Accepted());

    DemoOverlay cancelled = DemoOverlay::JumpToTime("5");
    Rect cancel = cancelled.CancelButton();
    // A press just inside the Cancel button closes the box without accepting it.
    cancelled.OnMouseDown(cancel.mX + 1, cancel.mY + 1, 1);
    EXPECT_TRUE(cancelled.Done());
    EXPECT_FALSE(cancelled.Accepted());

    DemoOverlay full = DemoOverlay::JumpToTime(std::string(600, '1'));
    // An over-long start text is cut to the box's maximum length.
    EXPECT_EQ(full.Text().size(), static_cast<size_t>(DemoOverlay::kMaxTextLength));
}

TEST(DemoOverlays, TheMarkerListShowsTheLabelsAheadAndADoubleClickChooses)
{
    std::vector<DemoLabel> labels = {{"start", 10}, {"boss", 5000}, {"end", 59000}};
    // "start" at update 10 lies behind update 100 and is left out. The times count back from
    // 60000: "end" is 1000 updates short of it and reads 00:00:10, "boss" is 55000 short and reads
    // 00:09:10.
    std::vector<MarkerEntry> entries = MarkerListEntries(labels, 100, 60000, 10);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mText, "boss (00:09:10)");
    EXPECT_EQ(entries[1].mText, "end (00:00:10)");

    DemoOverlay list = DemoOverlay::MarkerList(entries);
    Rect area = list.ListArea();
    // The press lands on the second row. A single click selects that row; the same spot with two
    // clicks accepts it.
    list.OnMouseDown(area.mX + 5, area.mY + 25, 1);
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_FALSE(list.Done());
    list.OnMouseDown(area.mX + 5, area.mY + 25, 2);
    EXPECT_TRUE(list.Accepted());

    DemoOverlay keys = DemoOverlay::MarkerList(entries);
    // Enter with no selection leaves the list open; key 0x28 then selects entry 0, which Enter
    // accepts.
    keys.OnKeyDown(VK_RETURN); // nothing chosen yet
    EXPECT_FALSE(keys.Done());
    keys.OnKeyDown(0x28);
    keys.OnKeyDown(VK_RETURN);
    EXPECT_TRUE(keys.Accepted());
    EXPECT_EQ(keys.Selected(), 0);
}

namespace
{

// ASSERT_EQ inside this helper only returns from the helper, so a failed push is reported but the
// test goes on.
void PushKey(const Window& window, SDL_Scancode key)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key;
    event.key.windowID = window.Id();
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushText(const Window& window, const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    // SDL_strlcpy cuts the text to fit SDL's fixed text field and always ends it with a null.
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    event.text.windowID = window.Id();
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

} // namespace

TEST(DemoOverlays, TheBoxesTakeTheRealKeysInTheirOwnLoopAndTheWidgetsNeverSeeThem)
{
    DemoApp app;
    // A key of its own keeps the saved jump time apart from other tests' settings.
    app.Settings().SetKey("Olvarn\\DemoOverlayTest");
    testsupport::UseFakeDisplay(app);
    app.CreateMainWindow();
    ASSERT_TRUE(app.DisplayControl().MainWindow());
    // Startup events are pumped and drained and the log is cleared, so only the keys below can
    // reach the widgets.
    app.PumpPlatformEvents();
    app.Input().DrainQueuedMessages(false);
    app.mWidgets->mLog.clear();
    app.Demo().StartPlaying();
    app.Demo().State().mTotalUpdates = 60000;
    app.Demo().State().mLabels = {{"first", 20000}, {"second", 40000}};

    // A playback key asks for the box; it opens at the next step of the loop and takes the keys typed
    // from then on.
    auto open = [&app](const char* key) {
        // The box opens at the next step of the loop; the keys pushed afterwards wait in SDL's
        // queue until PlayDueEvents lets the box's own loop read them.
        PushText(*app.DisplayControl().MainWindow(), key);
        app.PumpPlatformEvents();
    };
    open("J");
    PushText(*app.DisplayControl().MainWindow(), "0:30");
    PushKey(*app.DisplayControl().MainWindow(), SDL_SCANCODE_RETURN);
    app.Input().PlayDueEvents();
    EXPECT_EQ(app.Demo().State().mJumpTarget, 56900);
    SettingsStore store(SettingsStore::PathForKey(app.Settings().Key()));
    store.Load();
    SettingsStore::Value text;
    ASSERT_TRUE(store.Get("DemoJumpTime", text));
    // The stored value includes the terminating null, hence five bytes for "0:30".
    EXPECT_EQ(std::string(text.mData.begin(), text.mData.end()), std::string("0:30", 5));

    // The list: down to the second label, chosen with Enter.
    open("L");
    // The first Down selects "first" and the second selects "second", so Enter jumps to 40000.
    PushKey(*app.DisplayControl().MainWindow(), SDL_SCANCODE_DOWN);
    PushKey(*app.DisplayControl().MainWindow(), SDL_SCANCODE_DOWN);
    PushKey(*app.DisplayControl().MainWindow(), SDL_SCANCODE_RETURN);
    app.Input().PlayDueEvents();
    EXPECT_EQ(app.Demo().State().mJumpTarget, 40000);

    // Escape closes without a jump.
    app.Demo().State().mJumpTarget = 0;
    open("j");
    PushText(*app.DisplayControl().MainWindow(), "1");
    PushKey(*app.DisplayControl().MainWindow(), SDL_SCANCODE_ESCAPE);
    app.Input().PlayDueEvents();
    EXPECT_EQ(app.Demo().State().mJumpTarget, 0);
    app.Input().DrainQueuedMessages(false);
    // None of the keys typed into the boxes reached the widgets.
    EXPECT_TRUE(app.mWidgets->mLog.empty());
}
