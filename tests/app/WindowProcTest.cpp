// The window procedure and input routing: the queue's rules, Alt+Enter and Alt+F4, routing of keys,
// characters, mouse and wheel to the widget manager, focus with automatic mute, the window timer's
// mouse and URL watches, demo playback keys, the screensaver filter and the cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/display/Cursor.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/Window.h"
#include "platform/input/EventPump.h"
#include "platform/input/KeyMap.h"
#include "support/FakeDisplayApp.h"

#include <SDL.h>

using namespace Olvarn;

namespace
{

using Kind = AppMessageKind;

using apptest::Mouse;
using apptest::Msg;

class InputWidgets : public apptest::InputLogWidgets
{
public:
    explicit InputWidgets(OlvarnAppBase* app) : InputLogWidgets(app) {}
    // Logs the call so focus tests can see buttons released when the window loses focus.
    void ReleaseMouseButtons() override { Note("release buttons"); }
};

class ProcApp : public apptest::CountingApp
{
public:
    // The logging widgets replace the manager and the mouse starts inside the window, so mouse
    // messages are routed from the start.
    ProcApp()
    {
        mWidgets = new InputWidgets(this);
        ReplaceWidgetManager(mWidgets);
        Focus().SetMouseIn(true);
    }
    // Logs each key with the modifiers the filter was told about; only mSwallowKey is swallowed,
    // and -1 swallows nothing.
    bool FilterKeyDown(int key, bool ctrl, bool alt) override
    {
        mFiltered.push_back(std::to_string(key) + (ctrl ? " ctrl" : "") + (alt ? " alt" : ""));
        return key == mSwallowKey;
    }
    // Logs the requested mode before forcing full screen when the window mode is unavailable.
    void ChangeScreenMode(bool windowed, bool is3D, bool force) override
    {
        mModeRequests.push_back(windowed);
        if (DisplayControl().Mode().mWindowedUnavailable)
            windowed = false;
        DisplayControl().Mode().mWindowed = windowed;
    }
    void OnCloseQueued() override { ++mClosesQueued; }
    // Every developer key is logged; only 'F' is taken, the rest pass on.
    bool HandleDeveloperKey(int key) override
    {
        mDeveloperKeys.push_back(key);
        return key == 'F';
    }
    // Both URL hooks log the clock time and settle the open, which ends UrlOpen().Opening().
    void OnUrlOpenConfirmed(const std::string& url) override
    {
        mUrlResults.push_back("confirmed at " + std::to_string(mTestClock.mNow));
        UrlOpen().Settle();
    }
    void OnUrlOpenFailed(const std::string& url) override
    {
        mUrlResults.push_back("failed at " + std::to_string(mTestClock.mNow));
        UrlOpen().Settle();
    }

    // Hands the message to the window procedure and drains what it queued.
    int64_t Send(const AppMessage& message)
    {
        // WindowProc only queues; draining afterwards is what routes the messages to the widgets.
        int64_t result = WindowProc(message);
        Input().DrainQueuedMessages(false);
        return result;
    }
    std::string QueueKinds()
    {
        std::string text;
        for (const AppMessage& m : Input().QueuedMessages())
            text += std::to_string(static_cast<int>(m.mKind)) + " ";
        return text;
    }

    using OlvarnAppBase::PumpPlatformEvents;

    InputWidgets* mWidgets = nullptr;
    int mSwallowKey = -1;
    std::vector<std::string> mFiltered;
    std::vector<bool> mModeRequests;
    std::vector<int> mDeveloperKeys;
    std::vector<std::string> mUrlResults;
    int mClosesQueued = 0;
};

} // namespace

TEST(WindowProcQueue, AltEnterSwitchesTheModeUnlessAModeIsUnavailable)
{
    ProcApp app;
    // Marks Alt as held in the widgets' key table, which the switch must clear.
    app.mWidgets->OnKeyDown(VK_MENU);
    EXPECT_EQ(app.WindowProc(Msg(Kind::SysKeyDown, VK_RETURN)), 0);
    EXPECT_TRUE(app.Input().QueuedMessages().empty()) << "the Alt+Enter message is taken back off the queue";
    EXPECT_FALSE(app.GetWidgetManager()->IsKeyDown(VK_MENU)) << "the key table is cleared";
    app.WindowProc(Msg(Kind::SysKeyDown, VK_RETURN));
    // The first Alt+Enter asks for full screen and the second for a window again.
    EXPECT_EQ(app.mModeRequests, (std::vector<bool>{false, true}));
    EXPECT_TRUE(app.DisplayControl().Mode().mWindowed) << "twice returns to the first mode";

    // With either mode unavailable, Alt+Enter is queued like any system key and asks for no mode
    // change, so the request count stays at 2.
    for (bool windowedUnavailable : {true, false}) {
        SCOPED_TRACE(windowedUnavailable ? "the window unavailable" : "the full screen unavailable");
        app.DisplayControl().Mode().mWindowedUnavailable = windowedUnavailable;
        app.DisplayControl().Mode().mFullScreenUnavailable = !windowedUnavailable;
        app.Input().ClearQueuedMessages();
        app.WindowProc(Msg(Kind::SysKeyDown, VK_RETURN));
        EXPECT_EQ(app.Input().QueuedMessages().size(), 1u) << "queued like any system key";
        EXPECT_EQ(app.mModeRequests.size(), 2u) << "and nothing changes";
    }
}

TEST(WindowProcQueue, OnlyAltF4ReachesTheSystemAndClosesTheWindow)
{
    ProcApp app;
    app.WindowProc(Msg(Kind::SysKeyDown, 'A'));
    app.WindowProc(Msg(Kind::SysKeyDown, VK_F10));
    EXPECT_EQ(app.mClosesQueued, 0);
    app.WindowProc(Msg(Kind::SysKeyDown, VK_F4));
    EXPECT_EQ(app.mClosesQueued, 1);
    // A, F10 and F4 are queued as system keys, and Alt+F4 adds a Close behind them.
    ASSERT_EQ(app.Input().QueuedMessages().size(), 4u);
    EXPECT_EQ(app.Input().QueuedMessages().back().mKind, Kind::Close);
    app.Input().DrainQueuedMessages(false);
    // The shutdown starts only when the queued Close is drained.
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());
}

TEST(WindowProcQueue, TimersCollapseNothingFollowsACloseAndPopupsFeedNothing)
{
    ProcApp app;
    app.WindowProc(Msg(Kind::Timer, 100));
    app.WindowProc(Msg(Kind::Timer, 100));
    app.WindowProc(Msg(Kind::KeyDown, 'A'));
    app.WindowProc(Msg(Kind::Timer, 100));
    app.WindowProc(Msg(Kind::Timer, 100));
    // Two timers in a row are queued once: Timer is 11 and KeyDown 5, so four timers around one
    // key give three entries.
    EXPECT_EQ(app.QueueKinds(), "11 5 11 ");

    app.Focus().SetInSystemPopup(true);
    app.WindowProc(Msg(Kind::KeyDown, 'B'));
    // While a system popup is open the key is not queued.
    EXPECT_EQ(app.Input().QueuedMessages().size(), 3u);
    app.Focus().SetInSystemPopup(false);

    app.WindowProc(Msg(Kind::Close));
    app.WindowProc(Msg(Kind::KeyDown, 'C'));
    app.WindowProc(Msg(Kind::Close));
    // After the first Close (3) nothing more is queued, neither the key nor the second Close.
    EXPECT_EQ(app.QueueKinds(), "11 5 11 3 ");
    EXPECT_EQ(app.mClosesQueued, 2) << "the hook hears every close";
}

TEST(WindowProcQueue, FilterKeyDownSeesControlAndAltAndCanSwallowAKey)
{
    ProcApp app;
    app.mSwallowKey = 'Q';
    app.Send(Msg(Kind::KeyDown, VK_CONTROL));
    app.Send(Msg(Kind::SysKeyDown, VK_MENU));
    app.Send(Msg(Kind::SysKeyDown, 'Q'));
    app.Send(Msg(Kind::SysKeyUp, VK_MENU));
    app.Send(Msg(Kind::KeyDown, 'W'));
    // Control held adds ctrl, Alt down adds alt, and Alt up removes it; Control was never
    // released, so W (87) still reports ctrl.
    EXPECT_EQ(app.mFiltered, (std::vector<std::string>{"17 ctrl", "18 ctrl alt", "81 ctrl alt", "87 ctrl"}));
    // Q (81) was swallowed by the filter and never reached the widgets.
    EXPECT_EQ(app.mWidgets->Take(), "keydown 17, keydown 18, keyup 18, keydown 87");
}

TEST(WindowProcRouting, KeysCharactersMouseAndWheelReachTheWidgetsInOrder)
{
    ProcApp app;
    app.Send(Msg(Kind::KeyDown, 37));
    app.Send(Msg(Kind::KeyUp, 37));
    // 0xE9 reaches the widgets as character 233.
    app.Send(Msg(Kind::Char, 0xE9));
    app.Send(Mouse(Kind::MouseMove, 10, 20));
    app.Send(Mouse(Kind::LButtonDown, 11, 21));
    // A position outside the window is passed on unchanged.
    app.Send(Mouse(Kind::LButtonUp, -3, 900));
    app.Send(Mouse(Kind::LButtonDblClk, 1, 1));
    app.Send(Mouse(Kind::RButtonDown, 2, 2));
    app.Send(Mouse(Kind::RButtonDblClk, 2, 2));
    app.Send(Mouse(Kind::RButtonUp, 2, 2));
    app.Send(Mouse(Kind::MButtonDown, 3, 3));
    app.Send(Mouse(Kind::MButtonUp, 3, 3));
    // Buttons are logged as 1 left, -1 right and 3 middle, with double clicks as 2 and -2; a wheel
    // delta of -240 is two notches of 120, logged as -2.
    app.Send(Msg(Kind::MouseWheel, -240));
    // A button at the position the mouse already has brings no move: live input goes the demo
    // player's way, which moves only when the position changed.
    EXPECT_EQ(app.mWidgets->Take(), "keydown 37, keyup 37, char 233, move 10,20, move 11,21, down 11,21 1, "
                                    "move -3,900, up -3,900 1, move 1,1, down 1,1 2, move 2,2, down 2,2 -1, "
                                    "down 2,2 -2, up 2,2 -1, move 3,3, down 3,3 3, up 3,3 3, wheel -2");
}

// The whole way: SDL events pushed into the queue, pumped, queued, drained into the widgets.
TEST(WindowProcRouting, PumpedSdlEventsReachTheWidgetsAndAltF4Closes)
{
    ProcApp app;
    testsupport::UseFakeDisplay(app);
    app.CreateMainWindow();
    ASSERT_TRUE(app.DisplayControl().MainWindow());
    // A first pump and drain, followed by Take, discard whatever the new window produced, so the
    // log starts empty.
    app.PumpPlatformEvents();
    app.Input().DrainQueuedMessages(false);
    app.mWidgets->Take();

    SDL_Event events[5] = {};
    events[0].type = SDL_KEYDOWN;
    events[0].key.state = SDL_PRESSED;
    events[0].key.keysym.scancode = SDL_SCANCODE_B;
    events[1].type = SDL_TEXTINPUT;
    SDL_strlcpy(events[1].text.text, "b", sizeof(events[1].text.text));
    events[2].type = SDL_MOUSEBUTTONDOWN;
    events[2].button.button = SDL_BUTTON_LEFT;
    events[2].button.state = SDL_PRESSED;
    // Two clicks arrive as a double-click: down with 2 in the log.
    events[2].button.clicks = 2;
    events[2].button.x = 30;
    events[2].button.y = 40;
    events[3].type = SDL_KEYDOWN;
    events[3].key.state = SDL_PRESSED;
    events[3].key.keysym.scancode = SDL_SCANCODE_F4;
    // F4 with left Alt held: Alt+F4.
    events[3].key.keysym.mod = KMOD_LALT;
    // A copy of the B key after the close; it must never reach the widgets.
    events[4] = events[0];
    for (SDL_Event& event : events) {
        SCOPED_TRACE(event.type);
        event.key.windowID = app.DisplayControl().MainWindow()->Id(); // the same place in every event kind used here
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    app.PumpPlatformEvents();
    // The close hook already runs during the pump, before anything is drained.
    EXPECT_EQ(app.mClosesQueued, 1);
    app.Input().DrainQueuedMessages(false);
    // 66 is B, 98 is the typed "b" and 115 is F4; the second B is missing because nothing follows
    // a close.
    EXPECT_EQ(app.mWidgets->Take(), "keydown 66, char 98, move 30,40, down 30,40 2, keydown 115")
        << "Alt+F4 itself is queued before the close it makes; nothing after the close";
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());
}

TEST(WindowProcRouting, TheFirstMouseMessageMarksTheMouseInsideAndHiddenWindowsTakeNone)
{
    ProcApp app;
    app.Focus().SetMouseIn(false);
    // The first mouse message marks the mouse as inside the window again.
    app.Send(Mouse(Kind::MouseMove, 5, 5));
    EXPECT_TRUE(app.Focus().MouseIn());
    app.Focus().SetHidden(true);
    app.mWidgets->Take();
    // A hidden window routes no mouse input.
    app.Send(Mouse(Kind::LButtonDown, 5, 5));
    EXPECT_EQ(app.mWidgets->Take(), "");
}

TEST(WindowProcRouting, CtrlAltDTogglesDeveloperKeysWhichMayTakeKeys)
{
    ProcApp app;
    // Before Ctrl+Alt+D, developer keys are not consulted at all.
    app.Send(Msg(Kind::KeyDown, 'F'));
    EXPECT_TRUE(app.mDeveloperKeys.empty());
    app.Send(Msg(Kind::KeyDown, VK_CONTROL));
    app.Send(Msg(Kind::SysKeyDown, VK_MENU));
    app.Send(Msg(Kind::SysKeyDown, 'D'));
    EXPECT_TRUE(app.Developer().KeysOn());
    app.Send(Msg(Kind::SysKeyUp, VK_MENU));
    app.Send(Msg(Kind::KeyUp, VK_CONTROL));
    app.mWidgets->Take();
    app.Send(Msg(Kind::KeyDown, 'F'));
    app.Send(Msg(Kind::KeyDown, 'G'));
    // D is reported too, once the toggle has turned developer keys on.
    EXPECT_EQ(app.mDeveloperKeys, (std::vector<int>{'D', 'F', 'G'}));
    EXPECT_EQ(app.mWidgets->Take(), "keydown 71") << "F was taken, G was passed on";
}

TEST(WindowProcFocus, LosingAndRegainingFocusMutesOnceAndTellsTheWidgets)
{
    ProcApp app;
    // Losing focus mutes once, and the widgets hear the deactivation and release their buttons.
    app.Send(Msg(Kind::Activate, 0));
    EXPECT_FALSE(app.Focus().Active());
    EXPECT_EQ(app.Sound().MuteCount(), 1);
    EXPECT_EQ(app.mWidgets->Take(), "deactivated, release buttons");
    // A second deactivation adds no mute.
    app.Send(Msg(Kind::Activate, 0));
    EXPECT_EQ(app.Sound().MuteCount(), 1);
    app.Send(Msg(Kind::Activate, 1));
    EXPECT_TRUE(app.Focus().Active());
    EXPECT_EQ(app.Sound().MuteCount(), 0);
    EXPECT_EQ(app.mWidgets->Take(), "activated");

    app.Sound().SetMuteOnLostFocus(false);
    app.Send(Msg(Kind::Activate, 0));
    // With mute-on-lost-focus off, losing focus does not mute.
    EXPECT_EQ(app.Sound().MuteCount(), 0);
    // The invisible window's activation does not change the focus.
    app.Send(Msg(Kind::Activate, 1, 0, AppWindowRole::Invisible));
    // Focus was lost above; the invisible window's activation does not give it back.
    EXPECT_FALSE(app.Focus().HasFocus());
}

TEST(WindowProcFocus, MinimisingAndRestoringBalanceTheAutomaticMutes)
{
    ProcApp app;
    app.Send(Msg(Kind::Size, kSizeMinimized));
    // Minimising twice mutes only once, so a single restore unmutes and no automatic mute is left
    // over.
    app.Send(Msg(Kind::Size, kSizeMinimized));
    EXPECT_TRUE(app.Sound().IsMuted());
    app.Send(Msg(Kind::Size, kSizeRestored));
    EXPECT_FALSE(app.Sound().IsMuted());
    EXPECT_EQ(app.Sound().AutoMuteCount(), 0);
    EXPECT_TRUE(app.Focus().Active());
}

TEST(WindowProcTimer, TheMouseWatchNoticesTheMouseLeaving)
{
    ProcApp app;
    app.Loop().SetInMainLoop(true);
    app.Focus().SetMouseIn(true);
    // The pump has seen no mouse over the window.
    app.Send(Msg(Kind::Timer, 100));
    EXPECT_FALSE(app.Focus().MouseIn());
    EXPECT_EQ(app.mWidgets->Take(), "left window");
    // A second timer reports nothing, because the mouse is already marked outside.
    app.Send(Msg(Kind::Timer, 100));
    EXPECT_EQ(app.mWidgets->Take(), "");
}

TEST(WindowProcTimer, TheUrlWatchConfirmsWithoutFocusAndFailsWithIt)
{
    struct Case {
        bool focus;
        const char* expected;
    };
    // Without focus the open is confirmed and with focus it fails. The 150 steps of 100 ms cover
    // 15 s, past both times.
    for (const Case& c : {Case{false, "confirmed at 8100"}, Case{true, "failed at 12100"}}) {
        SCOPED_TRACE(c.focus ? "with focus" : "without focus");
        ProcApp app;
        app.Loop().SetInMainLoop(true);
        app.Focus().SetHasFocus(c.focus);
        app.UrlOpen().Begin("http://example.invalid/", false, static_cast<int>(app.GetClock().TickCount()));
        for (int step = 0; step < 150 && app.UrlOpen().Opening(); ++step) {
            // Each step advances the clock by 100 ms and sends one timer message.
            app.mTestClock.Advance(100);
            app.Send(Msg(Kind::Timer, 100));
        }
        EXPECT_EQ(app.mUrlResults, (std::vector<std::string>{c.expected})) << c.focus;
    }
}

TEST(WindowProcTimer, AfterAGapInTimerTicksTheUrlWatchWaitsFiveSeconds)
{
    ProcApp app;
    app.Loop().SetInMainLoop(true);
    app.Focus().SetHasFocus(false);
    app.UrlOpen().Begin("", false, static_cast<int>(app.GetClock().TickCount()));
    app.mTestClock.Advance(9000); // the machine slept: the first tick after it starts the awake time
    // This first tick after the gap only starts counting; no result comes from the gap itself.
    app.Send(Msg(Kind::Timer, 100));
    EXPECT_TRUE(app.mUrlResults.empty());
    // At most 60 steps of 100 ms, six seconds.
    for (int step = 0; step < 60 && app.UrlOpen().Opening(); ++step) {
        app.mTestClock.Advance(100);
        app.Send(Msg(Kind::Timer, 100));
    }
    EXPECT_EQ(app.mUrlResults, (std::vector<std::string>{"confirmed at 14100"}));
}

TEST(WindowProcPlayback, RealInputIsNotRoutedButCloseStillShutsDown)
{
    ProcApp app;
    app.Demo().StartPlaying();
    app.Send(Msg(Kind::KeyDown, 'A'));
    app.Send(Mouse(Kind::LButtonDown, 1, 1));
    app.Send(Msg(Kind::Activate, 0));
    EXPECT_EQ(app.mWidgets->Take(), "");
    // During playback the activation from live input changes nothing.
    EXPECT_TRUE(app.Focus().HasFocus()) << "focus follows the recording during playback";
    // Developer keys still see live keys during playback, though the widgets do not.
    EXPECT_EQ(app.mDeveloperKeys, (std::vector<int>{'A'}));

    app.Send(Msg(Kind::Char, '+'));
    // '+' raises the speed to 1.5 and '-' brings it back to 1.0; '=' resets the speed to 1.0 after
    // a '+'.
    EXPECT_DOUBLE_EQ(app.Loop().UpdateMultiplier(), 1.5);
    app.Send(Msg(Kind::Char, '-'));
    EXPECT_DOUBLE_EQ(app.Loop().UpdateMultiplier(), 1.0);
    app.Send(Msg(Kind::Char, '+'));
    app.Send(Msg(Kind::Char, '='));
    EXPECT_DOUBLE_EQ(app.Loop().UpdateMultiplier(), 1.0);
    app.Send(Msg(Kind::Char, 'p'));
    EXPECT_TRUE(app.Loop().Paused());
    app.Send(Msg(Kind::Char, 'S'));
    // 'S' silences music and sound effects; 's' sets both back to 0.85.
    EXPECT_EQ(app.Sound().MusicVolume(), 0.0);
    EXPECT_EQ(app.Sound().SfxVolume(), 0.0);
    app.Send(Msg(Kind::Char, 's'));
    EXPECT_DOUBLE_EQ(app.Sound().MusicVolume(), 0.85);
    EXPECT_DOUBLE_EQ(app.Sound().SfxVolume(), 0.85);

    // A Close still shuts the program down during playback.
    app.Send(Msg(Kind::Close));
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());
}

TEST(WindowProcImmediate, AltCharactersAreKeptOnlyWhenTheApplicationSaysSo)
{
    ProcApp app;
    // An Alt character is answered at once with 0 and queues nothing; ConsumesAltKey decides which
    // letters count, and it takes 'R' but not 'x'.
    EXPECT_EQ(app.WindowProc(Msg(Kind::SysChar, 'r')), 0);
    EXPECT_TRUE(app.ConsumesAltKey('R'));
    EXPECT_FALSE(app.ConsumesAltKey('x'));
    EXPECT_TRUE(app.Input().QueuedMessages().empty());
}

TEST(WindowProcScreenSaver, InputEndsTheScreenSaverButSmallMovesAreSwallowed)
{
    struct Case {
        const char* name;
        std::vector<AppMessage> messages;
        bool closes;
    };
    // Four moves do not end the screen saver and five do; moves that stay on one spot never do. A
    // key down, a click and a deactivation end it, while a key up or a key of the invisible window
    // does not.
    const Case cases[] = {
        {"three moves",
         {Mouse(Kind::MouseMove, 1, 1), Mouse(Kind::MouseMove, 2, 2), Mouse(Kind::MouseMove, 3, 3),
          Mouse(Kind::MouseMove, 4, 4)},
         false},
        {"four moves",
         {Mouse(Kind::MouseMove, 1, 1), Mouse(Kind::MouseMove, 2, 2), Mouse(Kind::MouseMove, 3, 3),
          Mouse(Kind::MouseMove, 4, 4), Mouse(Kind::MouseMove, 5, 5)},
         true},
        {"moves on the spot",
         {Mouse(Kind::MouseMove, 1, 1), Mouse(Kind::MouseMove, 1, 1), Mouse(Kind::MouseMove, 1, 1),
          Mouse(Kind::MouseMove, 1, 1), Mouse(Kind::MouseMove, 1, 1)},
         false},
        {"a key", {Msg(Kind::KeyDown, 'A')}, true},
        {"a click", {Mouse(Kind::RButtonDown, 0, 0)}, true},
        {"deactivation", {Msg(Kind::Activate, 0)}, true},
        {"a key up", {Msg(Kind::KeyUp, 'A')}, false},
        {"a key of the invisible window", {Msg(Kind::KeyDown, 'A', 0, AppWindowRole::Invisible)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcApp app;
        app.Idle().SetScreenSaver(true);
        for (const AppMessage& m : c.messages)
            app.Send(m);
        EXPECT_EQ(app.Lifecycle().ShuttingDown(), c.closes) << c.name;
        // When the screen saver stays on, no move reaches the widgets.
        if (!c.closes) {
            std::string log = app.mWidgets->Take();
            EXPECT_EQ(log.find("move"), std::string::npos) << c.name << ": moves are swallowed";
        }
    }
}

// ---- Cursors -----------------------------------------------------------------------------------

class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake display must exist before the image is built over its device.
        testsupport::UseFakeDisplay(mApp);
        mImage = std::make_unique<DDImage>(mApp.GetDisplayDevice());
    }
    void TearDown() override
    {
        // Clears the device's cursor image before the image is destroyed, so the device keeps no
        // pointer to a freed image.
        mApp.GetDisplayDevice()->SetCursorImage(nullptr);
        mImage.reset();
    }
    ProcApp mApp;
    std::unique_ptr<DDImage> mImage;
};

TEST_F(CursorTest, SystemCursorsByNumberAndTheArrowOutsideTheWindow)
{
    struct Case {
        int number;
        int shown;
        bool visible;
    };
    // Numbers 0 to 4 show as themselves, and 5 hides the system cursor. 6 and -1 show 0, though
    // GetCursor still returns the number that was set.
    const Case cases[] = {{0, 0, true}, {1, 1, true},  {2, 2, true}, {3, 3, true},
                          {4, 4, true}, {5, 5, false}, {6, 0, true}, {-1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        mApp.SetCursor(c.number);
        EXPECT_EQ(mApp.GetCursor(), c.number);
        EXPECT_EQ(Cursor::Current(), c.shown) << c.number;
        EXPECT_EQ(mApp.Cursors().SystemShown(), c.visible) << c.number;
    }
    mApp.SetCursor(3);
    // With the mouse outside the window the arrow (0) shows whatever the number is.
    mApp.Focus().SetMouseIn(false);
    mApp.ApplyCursor();
    EXPECT_EQ(Cursor::Current(), 0);
}

TEST_F(CursorTest, CustomImagesReplaceTheSystemCursorOnlyWhenEnabled)
{
    mApp.SetCursor(1);
    mApp.SetCursorImage(1, mImage.get());
    // Images are stored but not used until custom cursors are enabled.
    EXPECT_EQ(mApp.GetDisplayDevice()->mCursorImage, nullptr);
    mApp.Cursors().ClearChanged();
    mApp.SetCustomCursorsEnabled(true);
    EXPECT_EQ(mApp.GetDisplayDevice()->mCursorImage, mImage.get());
    EXPECT_TRUE(mApp.Cursors().Changed());
    EXPECT_FALSE(mApp.Cursors().SystemShown());
    // A custom image hides the system cursor, which reads -1.
    EXPECT_EQ(Cursor::Current(), -1);

    // A number without its own image falls back to the system cursor.
    mApp.SetCursor(0);
    EXPECT_EQ(mApp.GetDisplayDevice()->mCursorImage, nullptr);
    EXPECT_EQ(Cursor::Current(), 0);

    // Hidden, the arrow and no software cursor.
    mApp.SetCursor(1);
    mApp.Focus().SetHidden(true);
    mApp.ApplyCursor();
    EXPECT_EQ(mApp.GetDisplayDevice()->mCursorImage, nullptr);
    EXPECT_TRUE(mApp.Cursors().SystemShown());

    // Indices outside 0..5 are ignored.
    mApp.SetCursorImage(6, mImage.get());
    mApp.SetCursorImage(-1, mImage.get());
}

TEST_F(CursorTest, DuringPlaybackTheSoftwareCursorShowsAndTheSystemShowsNo)
{
    mApp.Demo().StartPlaying();
    mApp.SetCursorImage(0, mImage.get());
    // Playback shows the software image without custom cursors being enabled, and the system shows
    // kNo.
    EXPECT_EQ(mApp.GetDisplayDevice()->mCursorImage, mImage.get());
    EXPECT_EQ(Cursor::Current(), Cursor::kNo);
}

TEST(CursorShapes, TheBuiltInHandsAreOutlinedWithTheHotSpotOnTheShape)
{
    for (int number : {Cursor::kHand, Cursor::kDragging}) {
        SCOPED_TRACE(number);
        int hotX = -1, hotY = -1;
        // 32 rows of 32 characters: ' ' is clear, '.' white and 'X' the outline.
        const char* const* rows = Cursor::BuiltInRows(number, hotX, hotY);
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                char c = rows[y][x];
                ASSERT_TRUE(c == ' ' || c == '.' || c == 'X');
                if (c != '.')
                    continue;
                ++white;
                // Every white pixel is enclosed: no clear pixel beside it.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        EXPECT_NE(rows[y + dy][x + dx], ' ') << number << " at " << x << "," << y;
            }
        // More than 100 white pixels, so an empty shape fails.
        EXPECT_GT(white, 100);
        // The hot spot must lie on the shape, not on a clear pixel.
        EXPECT_NE(rows[hotY][hotX], ' ') << number;
    }
    int hotX = 0, hotY = 0;
    Cursor::BuiltInRows(Cursor::kHand, hotX, hotY);
    // The hand's hot spot is at 11,4 and the dragging hand's at 15,10.
    EXPECT_EQ(hotX, 11);
    EXPECT_EQ(hotY, 4);
    Cursor::BuiltInRows(Cursor::kDragging, hotX, hotY);
    EXPECT_EQ(hotX, 15);
    EXPECT_EQ(hotY, 10);
}
