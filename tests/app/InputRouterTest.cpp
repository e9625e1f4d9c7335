// The input router on its own, over a host that notes what it is asked and the application's parts:
// a live click reaches the widgets, a recording writes it and its replay plays it back while real
// input is held off, the queue drains one message or all, and focus changes reach widgets and host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/AppLifecycle.h"
#include "app/CursorControl.h"
#include "app/DeveloperMode.h"
#include "app/IdleWatch.h"
#include "app/InputRouter.h"
#include "app/LoadingProgress.h"
#include "app/MainLoopClock.h"
#include "app/WindowFocus.h"
#include "core/Buffer.h"
#include "demo/DemoRecorder.h"
#include "platform/input/KeyMap.h"

using namespace Olvarn;

namespace
{

using Kind = AppMessageKind;

using apptest::Mouse;
using apptest::Msg;

// Host that records each call it gets as a short string. It refuses key filtering, developer keys
// and overlays, so the router handles every key itself. It also reports the mouse as inside the
// window and allows switching the windowed mode.
class NotingHost : public InputHost
{
public:
    int64_t ResendMessage(const AppMessage& message) override { return Note("resend " + Name(message.mKind)); }
    bool FilterKey(int key, bool ctrl, bool alt) override { return false; }
    bool DeveloperKey(int key) override { return false; }
    void PlaybackKey(int character) override { Note("playback key " + std::to_string(character)); }
    bool OfferToOverlay(const AppMessage& message) override { return false; }
    void OpenOverlay(int key) override { Note("overlay"); }
    bool CanSwitchWindowedMode() override { return true; }
    void SwitchWindowedMode() override { Note("switch mode"); }
    void CloseQueued() override { Note("close queued"); }
    void EndRun() override { Note("end run"); }
    void AutoMute(bool mute) override { Note(mute ? "mute" : "unmute"); }
    void NoteActivation(bool active) override { Note(active ? "activated" : "deactivated"); }
    void AfterActivation() override { Note("after activation"); }
    void RefreshCursor() override {}
    void CaptureMouse(bool capture) override { Note(capture ? "capture" : "release"); }
    void WindowMoved() override { Note("moved"); }
    void WindowTimer() override {}
    bool MouseInsideWindow() override { return true; }
    void PlayDisplay(bool windowed, int refreshRate) override {}

    // Returns the notes as one comma-separated string and empties the log, so each Take sees only
    // what happened since the last one.
    std::string Take() { return apptest::TakeLog(mLog); }

private:
    static std::string Name(Kind kind)
    {
        // Only Close gets a readable name; every other kind is written as its numeric value.
        return kind == Kind::Close ? "close" : std::to_string(static_cast<int>(kind));
    }
    int Note(const std::string& entry)
    {
        mLog.push_back(entry);
        return 0;
    }
    std::vector<std::string> mLog;
};

class LoggedWidgets : public apptest::InputLogWidgets
{
public:
    LoggedWidgets() : InputLogWidgets(nullptr) {}
    // Logs the router's order to let go of held mouse buttons, which happens when focus is lost.
    void ReleaseMouseButtons() override { Note("release buttons"); }
};

// A router with everything it is built from, as the application builds it.
struct RouterRig {
    // The clock and widgets are attached after all members exist, because the router is the last
    // member built.
    RouterRig()
    {
        router.SetClock(&clock);
        router.SetWidgets(&widgets);
    }
    // Queues a press and a release at the same point and drains the whole queue, the way one click
    // arrives.
    void Click(int x, int y)
    {
        router.QueueMessage(Mouse(Kind::LButtonDown, x, y));
        router.QueueMessage(Mouse(Kind::LButtonUp, x, y));
        router.DrainQueuedMessages(false);
    }

    apptest::ManualClock clock;
    MainLoopClock loop;
    // Stamps recorded events with the loop's update count. `loop` is declared before `demo`, so it
    // exists when the lambda first runs.
    DemoRecorder demo{[this] { return loop.UpdateCount(); }};
    WindowFocus focus;
    CursorControl cursor;
    IdleWatch idle;
    AppLifecycle life;
    LoadingProgress loading;
    DeveloperMode developer;
    NotingHost host;
    LoggedWidgets widgets;
    // Declared last because it takes references to every part above, which must be constructed
    // first.
    InputRouter router{host, InputParts{demo, focus, cursor, idle, loop, life, loading, developer}};
};

} // namespace

// A live press first reports a move to the press point, then down and up with button 1. The host
// captures the mouse on the press and releases it on the release, and no recording bytes are
// written.
TEST(InputRouter, ALiveClickReachesTheWidgetsAndCapturesTheMouseWhileHeld)
{
    RouterRig rig;
    rig.Click(30, 40);
    EXPECT_EQ(rig.widgets.Take(), "move 30,40, down 30,40 1, up 30,40 1");
    EXPECT_EQ(rig.host.Take(), "capture, release");
    EXPECT_TRUE(rig.focus.MouseIn());
    EXPECT_EQ(rig.demo.State().mBuffer.ByteLength(), 0) << "nothing records";
}

// A rig records a click and the key 'A' (65), and a second rig plays those bytes back. During the
// replay a live click at 5,6 is held off, and PlayDueEvents reproduces exactly the live widget log
// without touching the host's mouse capture.
TEST(InputRouter, ARecordedClickIsPlayedBackAndRealInputWaitsDuringTheReplay)
{
    RouterRig recording;
    recording.demo.StartRecording();
    recording.Click(30, 40);
    recording.router.QueueMessage(Msg(Kind::KeyDown, 'A'));
    recording.router.DrainQueuedMessages(false);
    ASSERT_GT(recording.demo.State().mBuffer.ByteLength(), 0);
    const std::string live = recording.widgets.Take();

    RouterRig replay;
    const Buffer& recorded = recording.demo.State().mBuffer;
    replay.demo.StartPlaying();
    // Loads the recorded bytes into the replay buffer after playing has started.
    replay.demo.State().mBuffer.SetData(recorded.GetData(), recorded.ByteLength());
    replay.Click(5, 6);
    EXPECT_EQ(replay.widgets.Take(), "") << "a live click during a replay is not fed";
    replay.router.PlayDueEvents();
    EXPECT_EQ(replay.widgets.Take(), live);
    EXPECT_EQ(live, "move 30,40, down 30,40 1, up 30,40 1, keydown 65");
    EXPECT_EQ(replay.host.Take(), "") << "a replay does not take the real mouse";
    // Returns false once every recorded event has been played.
    EXPECT_FALSE(replay.router.PlayNextDueEvent()) << "the recording has no more";
}

// Six messages go in but only four stay queued, because timers collapse and the close ends what is
// kept. The one-message drain takes a timer, returns true and shows nothing to the widgets. The
// full drain returns false, delivers the char 'x' (120), and makes the host end the run twice:
// once for the close and once because the drain finished.
TEST(InputRouter, TheQueueCollapsesTimersEndsAtACloseAndDrainsOneOrAll)
{
    RouterRig rig;
    for (Kind kind : {Kind::Timer, Kind::Timer, Kind::Char, Kind::Timer, Kind::Close, Kind::Char})
        rig.router.QueueMessage(Msg(kind, 'x'));
    ASSERT_EQ(rig.router.QueuedMessages().size(), 4u);
    EXPECT_TRUE(rig.router.DrainQueuedMessages(true));
    EXPECT_EQ(rig.router.QueuedMessages().size(), 3u);
    EXPECT_EQ(rig.widgets.Take(), "");
    EXPECT_FALSE(rig.router.DrainQueuedMessages(false));
    EXPECT_EQ(rig.widgets.Take(), "char 120");
    EXPECT_EQ(rig.host.Take(), "end run, end run") << "the close is played, then ends the run as drained";
}

// Paint is not input, so the router declines it. Alt+F4 is taken with result 0 and sent back as a
// close. Alt+Enter switches the windowed mode and is removed from the queue again, leaving only
// the F4 message.
TEST(InputRouter, TheWindowProcedureQueuesInputAndAltF4ComesBackAsAClose)
{
    RouterRig rig;
    int64_t result = -1;
    EXPECT_FALSE(rig.router.TakeWindowMessage(Msg(Kind::Paint), result)) << "no input: the application's";
    EXPECT_TRUE(rig.router.TakeWindowMessage(Msg(Kind::SysKeyDown, VK_F4), result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rig.host.Take(), "resend close");
    EXPECT_TRUE(rig.router.TakeWindowMessage(Msg(Kind::SysKeyDown, VK_RETURN), result));
    EXPECT_EQ(rig.host.Take(), "switch mode");
    ASSERT_EQ(rig.router.QueuedMessages().size(), 1u) << "Alt+Enter is taken back off the queue";
    EXPECT_EQ(rig.router.QueuedMessages().front().mParam1, VK_F4);
}

// Each case starts from a fresh rig. Repeating a deactivation reaches the widgets only once and
// only adds another AfterActivation. Minimising mutes twice, once as a deactivation. A message
// from the invisible window changes nothing, and every case ends with Active matching
// ShouldBeActive.
TEST(InputRouter, FocusAndMinimisingActOnlyWhenTheWindowTurnsActiveOrInactive)
{
    struct Case {
        const char* name;
        std::vector<AppMessage> messages;
        const char* widgets;
        const char* host;
    };
    const std::vector<Case> cases = {
        {"focus lost",
         {Msg(Kind::Activate, 0)},
         "deactivated, release buttons",
         "mute, deactivated, release, after activation"},
        {"focus lost twice",
         {Msg(Kind::Activate, 0), Msg(Kind::Activate, 0)},
         "deactivated, release buttons",
         "mute, deactivated, release, after activation, after activation"},
        {"focus back",
         {Msg(Kind::Activate, 0), Msg(Kind::Activate, 1)},
         "deactivated, release buttons, activated",
         "mute, deactivated, release, after activation, unmute, activated, after activation"},
        {"minimised",
         {Msg(Kind::Size, kSizeMinimized)},
         "deactivated, release buttons",
         "mute, mute, deactivated, release"},
        {"restored",
         {Msg(Kind::Size, kSizeMinimized), Msg(Kind::Size, kSizeRestored)},
         "deactivated, release buttons, activated",
         "mute, mute, deactivated, release, unmute, unmute, activated"},
        {"another window", {Msg(Kind::Activate, 0, 0, AppWindowRole::Invisible)}, "", ""},
    };
    for (const Case& c : cases) {
        // Tags any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        RouterRig rig;
        for (const AppMessage& m : c.messages)
            rig.router.QueueMessage(m);
        rig.router.DrainQueuedMessages(false);
        EXPECT_EQ(rig.widgets.Take(), c.widgets);
        EXPECT_EQ(rig.host.Take(), c.host);
        EXPECT_EQ(rig.focus.Active(), rig.focus.ShouldBeActive());
    }
}
