// The main window and the display start: placement in the work area, the fallback matrix of refused
// modes, Alt+Enter on a real display, hardware acceleration falling back, restarts of a lost display,
// the hardware-acceleration question at exit, and the presented frame kept as a PNG. Runs on SDL's
// dummy driver (a 1024 x 768 desktop).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/DisplaySdl.h"
#include "platform/display/Window.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/KeyMap.h"
#include "resources/ImageLib.h"
#include "support/TempDir.h"
#include "widgets/RedrawCheck.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

using namespace Olvarn;

namespace
{

// Refuses what the test asks it to: full screen, or a window on the desktop's depth, or any surface.
class RefusingDisplay : public DisplayFake
{
public:
    RefusingDisplay()
    {
        mCreateHook = [this](const SurfaceDesc& desc) -> DisplayResult {
            if (mRefuseAllSurfaces)
                return DisplayError::Generic;
            if (mRefuseWindowDepth && (desc.mCaps & SurfaceCaps::Primary) && !mFullScreen)
                return DisplayError::InvalidPixelFormat;
            return DisplayError::Ok;
        };
    }
    void RefuseFullScreen() { mCooperativeLevelResult = DisplayError::NoExclusiveMode; }
    bool mRefuseWindowDepth = false;
    bool mRefuseAllSurfaces = false;
};

class DisplayApp : public apptest::CountingApp
{
public:
    DisplayApp()
    {
        Settings().SetKey("Tests\\AppDisplay");
        DisplayControl().Mode().mWidth = 640;
        DisplayControl().Mode().mHeight = 480;
    }
    // The base destructor asks its exit question through the clock; this one's clock dies first.
    ~DisplayApp() override { SetClock(nullptr); }
    // Starts on a fake display device the test can make refuse things.
    RefusingDisplay* UseFakeDisplay()
    {
        auto display = std::make_unique<RefusingDisplay>();
        RefusingDisplay* raw = display.get();
        DisplayControl().SetDevice(new DDInterface(this, DisplayControl().Options(), std::move(display)));
        return raw;
    }
    void OnBeforeDisplayInit() override { ++mDisplayStarts; }
    int mDisplayStarts = 0;
};

void WindowOuterPosition(const DisplayApp& app, int& x, int& y)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    app.DisplayControl().MainWindow()->GetPosition(x, y);
    app.DisplayControl().MainWindow()->GetBorders(top, left, bottom, right);
    x -= left;
    y -= top;
}

} // namespace

TEST(MainWindow, PlacementCentresOrPullsTheStoredPositionIntoTheWorkArea)
{
    int workX = 0, workY = 0, workW = 0, workH = 0;
    {
        DisplayApp probe;
        probe.UseFakeDisplay();
        probe.CreateMainWindow();
        ASSERT_TRUE(Window::UsableDesktopArea(workX, workY, workW, workH));
    }
    struct Case {
        int preferredX, preferredY;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        // Centred across; 38.2% of the free height above (truncated toward zero).
        {-1, -1, workX + (workW - 640) / 2, workY + static_cast<int>(0.382 * (workH - 480))},
        {100, 120, 100, 120},
        {0, 0, workX + 4, workY + 4},
        {5000, 5000, workX + workW - 4 - 640, workY + workH - 4 - 480},
        // Touching the margin counts as crossing it.
        {workX + workW - 4 - 640, 50, workX + workW - 4 - 640, 50},
        // A settings file may hold any number; adding the window's size to it must not wrap.
        {INT_MAX, INT_MAX, workX + workW - 4 - 640, workY + workH - 4 - 480},
        {INT_MIN, INT_MAX - 100, workX + 4, workY + workH - 4 - 480},
    };
    for (const Case& c : cases) {
        DisplayApp app;
        app.UseFakeDisplay();
        app.DisplayControl().Mode().mPreferredX = c.preferredX;
        app.DisplayControl().Mode().mPreferredY = c.preferredY;
        app.CreateMainWindow();
        ASSERT_TRUE(app.DisplayControl().MainWindow());
        int x = 0, y = 0;
        WindowOuterPosition(app, x, y);
        EXPECT_EQ(x, c.expectedX) << c.preferredX;
        EXPECT_EQ(y, c.expectedY) << c.preferredY;
        EXPECT_TRUE(app.DisplayControl().Mode().mDisplayWindowed);
        EXPECT_FALSE(app.DisplayControl().MainWindow()->IsFullScreen());
    }
}

TEST(MainWindow, AMoveOfTheWindowBecomesThePreferredPosition)
{
    DisplayApp app;
    app.UseFakeDisplay();
    app.CreateMainWindow();
    app.DisplayControl().MainWindow()->SetPosition(300, 200);
    AppMessage move;
    move.mKind = AppMessageKind::Move;
    app.WindowProc(move);
    app.Input().DrainQueuedMessages(false);
    int top = 0, left = 0, bottom = 0, right = 0;
    app.DisplayControl().MainWindow()->GetBorders(top, left, bottom, right);
    EXPECT_EQ(app.DisplayControl().Mode().mPreferredX, 300 - left);
    EXPECT_EQ(app.DisplayControl().Mode().mPreferredY, 200 - top);
}

TEST(DisplayStart, ASuccessfulStartHandsTheScreenImageToTheWidgets)
{
    DisplayApp app;
    app.UseFakeDisplay();
    app.Focus().SetMinimized(true);
    app.Mute(true);
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
    EXPECT_EQ(app.mDisplayStarts, 1);
    EXPECT_NE(app.GetWidgetManager()->mScreenImage, nullptr);
    EXPECT_EQ(app.GetWidgetManager()->mScreenImage, app.GetDisplayDevice()->GetScreenImage());
    EXPECT_EQ(app.DisplayControl().Mode().mRefreshRate, app.GetDisplayDevice()->mRefreshRate);
    EXPECT_FALSE(app.Focus().Minimized());
    EXPECT_FALSE(app.Sound().IsMuted());
}

TEST(DisplayStart, TheFallbackMatrix)
{
    struct Case {
        const char* name;
        bool windowed, refuseFullScreen, refuseWindowDepth;
        bool expectWindowed, expectWindowedUnavailable, expectFullScreenUnavailable;
    };
    const Case cases[] = {
        {"window", true, false, false, true, false, false},
        {"full screen", false, false, false, false, false, false},
        {"full screen refused: a window", false, true, false, true, false, true},
        {"window depth refused: full screen", true, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        DisplayApp app;
        RefusingDisplay* display = app.UseFakeDisplay();
        if (c.refuseFullScreen)
            display->RefuseFullScreen();
        display->mRefuseWindowDepth = c.refuseWindowDepth;
        app.DisplayControl().Mode().mWindowed = c.windowed;
        app.CreateMainWindow();
        EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized()) << c.name;
        EXPECT_EQ(app.DisplayControl().Mode().mWindowed, c.expectWindowed) << c.name;
        EXPECT_EQ(app.DisplayControl().Mode().mDisplayWindowed, c.expectWindowed) << c.name;
        EXPECT_EQ(app.DisplayControl().Mode().mWindowedUnavailable, c.expectWindowedUnavailable) << c.name;
        EXPECT_EQ(app.DisplayControl().Mode().mFullScreenUnavailable, c.expectFullScreenUnavailable) << c.name;
        EXPECT_EQ(app.GetWidgetManager()->mScreenImage, app.GetDisplayDevice()->GetScreenImage()) << c.name;
    }
}

TEST(DisplayStartDeathTest, NeitherModeStartingEndsTheProgramWithAMessage)
{
    // Window depth refused while full screen is known to be unavailable.
    EXPECT_EXIT(
        {
            DisplayApp app;
            app.UseFakeDisplay()->mRefuseWindowDepth = true;
            app.DisplayControl().Mode().mFullScreenUnavailable = true;
            app.CreateMainWindow();
        },
        ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit.");
    // Window depth refused, then full screen refused too: nothing started, so the program must not go on
    // as if it had.
    EXPECT_EXIT(
        {
            DisplayApp app;
            RefusingDisplay* display = app.UseFakeDisplay();
            display->mRefuseWindowDepth = true;
            display->RefuseFullScreen();
            app.CreateMainWindow();
        },
        ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: RESULT_EXCLUSIVE_FAIL");
    // Any other failure.
    EXPECT_EXIT(
        {
            DisplayApp app;
            app.UseFakeDisplay()->mRefuseAllSurfaces = true;
            app.CreateMainWindow();
        },
        ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL CreateSurface");
}

TEST(ScreenMode, AltEnterTwiceReturnsToTheFirstModeAndWindowedUnavailableStaysFullScreen)
{
    DisplayApp app;
    app.UseFakeDisplay();
    app.CreateMainWindow();
    AppMessage altEnter;
    altEnter.mKind = AppMessageKind::SysKeyDown;
    altEnter.mParam1 = VK_RETURN;
    app.WindowProc(altEnter);
    EXPECT_FALSE(app.DisplayControl().Mode().mWindowed);
    EXPECT_FALSE(app.DisplayControl().Mode().mDisplayWindowed);
    EXPECT_TRUE(app.DisplayControl().MainWindow()->IsFullScreen());
    EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized());
    app.WindowProc(altEnter);
    EXPECT_TRUE(app.DisplayControl().Mode().mWindowed);
    EXPECT_TRUE(app.DisplayControl().Mode().mDisplayWindowed);
    EXPECT_EQ(app.GetWidgetManager()->mScreenImage, app.GetDisplayDevice()->GetScreenImage());
    EXPECT_TRUE(app.Input().QueuedMessages().empty());

    app.ChangeWindowedMode(false);
    app.DisplayControl().Mode().mWindowedUnavailable = true;
    app.ChangeWindowedMode(true);
    EXPECT_FALSE(app.DisplayControl().Mode().mWindowed);
    EXPECT_FALSE(app.DisplayControl().Mode().mDisplayWindowed);
}

TEST(ScreenMode, ReapplyRestartsTheDisplayInTheSameMode)
{
    DisplayApp app;
    app.UseFakeDisplay();
    app.CreateMainWindow();
    app.ReapplyScreenMode();
    EXPECT_EQ(app.mDisplayStarts, 2);
    EXPECT_TRUE(app.DisplayControl().Mode().mWindowed);
    EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized());
}

TEST(HardwareAcceleration, SwitchingOnWithoutARendererFallsBackAndKeepsTheDisplayRunning)
{
    DisplayApp app;
    app.UseFakeDisplay();
    app.CreateMainWindow();
    app.Set3DEnabled(true, true);
    EXPECT_FALSE(app.GetDisplayDevice()->Is3DEnabled());
    EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized());
    EXPECT_TRUE(app.DisplayControl().Mode().mSwitched3DWhileRunning);
    EXPECT_EQ(app.GetWidgetManager()->mScreenImage, app.GetDisplayDevice()->GetScreenImage());
}

TEST(HardwareAcceleration, AStored3DChoiceIsTriedAtStartAndFallsBack)
{
    {
        DisplayApp writer;
        writer.Settings().WriteDWORD("Is3D", 1);
    }
    DisplayApp app;
    app.DisplayControl().Mode().mAuto3D = true;
    app.CreateMainWindow(); // the real display device on the dummy driver
    EXPECT_TRUE(app.DisplayControl().Mode().mTest3D);
    EXPECT_FALSE(app.DisplayControl().Mode().mAuto3D);
    EXPECT_FALSE(app.GetDisplayDevice()->Is3DEnabled());
    EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized());
    app.Settings().Delete("Is3D");
}

TEST(HardwareAcceleration, TheExitQuestionIsAskedOnlyWhenNothingWasStored)
{
    struct Case {
        const char* name;
        bool stored;
        uint32_t storedValue;
        bool on;
        bool expectStored;
        uint32_t expectValue;
        bool expectAsked;
    };
    const Case cases[] = {
        {"nothing stored, 3D off: no question, nothing written", false, 0, false, false, 0, false},
        // Headless, the question takes its default answer, Yes.
        {"nothing stored, 3D on: asked, Yes stores 1", false, 0, true, true, 1, true},
        {"stored, 3D off: written without asking", true, 1, false, true, 0, false},
        {"stored, 3D on: written without asking", true, 0, true, true, 1, false},
    };
    for (const Case& c : cases) {
        {
            DisplayApp setup;
            setup.Settings().Delete("Is3D");
            if (c.stored)
                setup.Settings().WriteDWORD("Is3D", c.storedValue);
        }
        testing::internal::CaptureStderr();
        {
            DisplayApp app;
            app.UseFakeDisplay();
            app.DisplayControl().Mode().mSwitched3DWhileRunning = true;
            app.GetDisplayDevice()->Set3DEnabled(c.on);
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(" Hardware Acceleration Confirmation") != std::string::npos, c.expectAsked)
            << c.name << ": " << said;
        DisplayApp reader;
        uint32_t value = 99;
        EXPECT_EQ(reader.Settings().ReadDWORD("Is3D", value), c.expectStored) << c.name;
        if (c.expectStored) {
            EXPECT_EQ(value, c.expectValue) << c.name;
        }
        reader.Settings().Delete("Is3D");
    }
}

TEST(LostDisplay, AFailedPresentRestartsTheDisplayWhileFocusedButNotWhileMinimised)
{
    DisplayApp app;
    RefusingDisplay* display = app.UseFakeDisplay();
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());

    app.Focus().SetMinimized(true);
    display->LoseSurfaces();
    app.RepaintWindow(nullptr);
    EXPECT_TRUE(app.DisplayControl().Lost());
    EXPECT_EQ(app.mDisplayStarts, 1) << "no restart while minimised";

    app.Focus().SetMinimized(false);
    app.RepaintWindow(nullptr);
    EXPECT_EQ(app.mDisplayStarts, 2);
    EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized());
    EXPECT_EQ(app.GetWidgetManager()->mScreenImage, app.GetDisplayDevice()->GetScreenImage());

    // The next present works and clears the lost state.
    app.RepaintWindow(nullptr);
    EXPECT_FALSE(app.DisplayControl().Lost());
}

TEST(LostDisplay, WithoutFocusAWindowedRestartIsTriedAtMostOnceASecond)
{
    DisplayApp app;
    RefusingDisplay* display = app.UseFakeDisplay();
    app.CreateMainWindow();
    app.Focus().SetHasFocus(false);
    app.mTestClock.Advance(5000);
    display->mRefuseAllSurfaces = true;
    display->LoseSurfaces();
    app.RepaintWindow(nullptr);
    EXPECT_EQ(app.mDisplayStarts, 2);
    app.mTestClock.Advance(500);
    app.RepaintWindow(nullptr);
    EXPECT_EQ(app.mDisplayStarts, 2);
    app.mTestClock.Advance(600);
    display->mRefuseAllSurfaces = false;
    app.RepaintWindow(nullptr);
    EXPECT_EQ(app.mDisplayStarts, 3);
    EXPECT_TRUE(app.GetDisplayDevice()->IsInitialized());
}

TEST(Screenshot, AHeadlessRunWritesThePresentedFrameAsPng)
{
    // The real display on SDL's headless driver: draw, present, read the frame back from the
    // renderer and keep it as a PNG file.
    DisplayApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized()) << app.GetDisplayDevice()->mErrorString;
    auto* display = dynamic_cast<DisplaySdl*>(app.GetDisplayDevice()->GetDisplay());
    ASSERT_NE(display, nullptr);
    DDImage* screen = app.GetDisplayDevice()->GetScreenImage();
    screen->FillRect(Rect(0, 0, 640, 480), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
    screen->FillRect(Rect(320, 240, 320, 240), Color(255, 255, 0), Graphics::DRAWMODE_NORMAL);
    ASSERT_TRUE(app.GetDisplayDevice()->Redraw(nullptr)) << app.GetDisplayDevice()->mErrorString;

    std::vector<uint32_t> frame;
    int width = 0, height = 0;
    ASSERT_TRUE(display->ReadPresentedFrame(frame, width, height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    ImageLib::Image shot;
    ASSERT_TRUE(shot.Create(width, height));
    std::copy(frame.begin(), frame.end(), shot.GetBits());
    testsupport::TempDir dir;
    ASSERT_TRUE(ImageLib::SavePng(dir.File("frame.png"), shot));

    std::unique_ptr<ImageLib::Image> back = ImageLib::ReadPng(dir.File("frame.png"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetWidth(), 640);
    ASSERT_EQ(back->GetHeight(), 480);
    // A full channel may come out as 254 from a 32-bit fill, or with its low bits clear from 16 bits.
    auto near = [](uint32_t pixel, uint32_t rgb) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(pixel >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 8)
                return false;
        return true;
    };
    const uint32_t* px = back->GetBits();
    EXPECT_TRUE(near(px[10 * 640 + 10], 0x0000FF)) << std::hex << px[10 * 640 + 10];
    EXPECT_TRUE(near(px[400 * 640 + 500], 0xFFFF00)) << std::hex << px[400 * 640 + 500];
    EXPECT_TRUE(near(px[100 * 640 + 500], 0x0000FF)) << std::hex << px[100 * 640 + 500];
}

TEST(FullScreenPacing, RefreshPacedUpdatesWaitForTheRefreshOfTheRealDisplay)
{
    // Updates may not outrun the refresh in full screen. Where the display tells its rate the
    // present waits for it; the headless driver tells none (the loop then takes 60 Hz and paces by
    // its time account), so the loop's own sleeps hold it back: on the real clock here, since the
    // test's clock would let them pass at once.
    DisplayApp app;
    app.SetClock(nullptr);
    app.RecordWidgets();
    app.DisplayControl().Mode().mWindowed = false;
    app.Loop().SetVSyncUpdates(true);
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized()) << app.GetDisplayDevice()->mErrorString;
    ASSERT_FALSE(app.DisplayControl().Mode().mDisplayWindowed);
    ASSERT_NE(dynamic_cast<DisplaySdl*>(app.GetDisplayDevice()->GetDisplay()), nullptr);
    int hz = 0;
    if (DisplayFailed(app.GetDisplayDevice()->GetDisplay()->GetMonitorFrequency(hz)) || hz <= 0)
        hz = 60;
    app.DisplayControl().Mode().mRefreshRate =
        hz; // as a monitor that tells its rate: 100 updates a second in refresh steps
    app.Loading().SetLoaded(true);
    const int updatesBefore = app.Loop().UpdateCount(), drawsBefore = app.Loop().DrawCount();
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 1000 && app.Loop().DrawCount() - drawsBefore < 12; ++pass) {
        bool updated = false;
        app.PumpStep(updated);
    }
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int updates = app.Loop().UpdateCount() - updatesBefore;
    ASSERT_EQ(app.Loop().DrawCount() - drawsBefore, 12);
    // Each present after the first waited for a later refresh; the first wait ends at the next
    // refresh, which may lie less than a whole period ahead, so ten whole periods at least.
    EXPECT_GE(elapsedMs, 10 * 1000.0 / hz);
    EXPECT_LE(updates, elapsedMs / 10 + 3);
}

TEST(FullScreenPacing, AFrameWithNothingNewWaitsForTheRefreshInsteadOfTheTimeAccount)
{
    // Frames with something new and frames with nothing alternate, as on a menu whose snow rests
    // now and then. A present waits for the refresh; the empty frame waits for it too, so the loop
    // keeps the refresh's beat and wakes once a frame. A sleep by the time account instead falls
    // between two refreshes, and the next present waits once more.
    DisplayApp app;
    RefusingDisplay* display = app.UseFakeDisplay();
    auto* widgets = app.RecordWidgets();
    app.DisplayControl().Mode().mWindowed = false;
    app.Loop().SetVSyncUpdates(true);
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized()) << app.GetDisplayDevice()->mErrorString;
    ASSERT_FALSE(app.Loop().VSyncBroken());
    app.DisplayControl().Mode().mRefreshRate = 60;
    app.Loading().SetLoaded(true);
    const int updatesBefore = app.Loop().UpdateCount(), attemptsBefore = widgets->mDraws;
    const int sleepsBefore = app.mTestClock.mSleeps, waitsBefore = display->mVerticalBlankWaits;
    for (int pass = 0; pass < 2000 && widgets->mDraws - attemptsBefore < 20; ++pass) {
        widgets->mDrawSomething = widgets->mDraws % 2 == 0;
        bool updated = false;
        app.PumpStep(updated);
    }
    ASSERT_EQ(widgets->mDraws - attemptsBefore, 20);
    EXPECT_EQ(display->mVerticalBlankWaits - waitsBefore, 10);
    EXPECT_EQ(app.mTestClock.mSleeps, sleepsBefore);
    // The same game time a frame as when every frame is shown: 1000 / 600 updates a refresh.
    EXPECT_NEAR(app.Loop().UpdateCount() - updatesBefore, 20 * 1000 / 600, 2);
}

TEST(ScreenMode, ADesktopSmallerThanTheProgramGetsAFullScreenCoveringItAndTheChoiceIsNotSaved)
{
    // The dummy desktop is smaller than the program, as an 800x600 desktop is for 1024x768.
    SDL_DisplayMode desktop{};
    {
        DisplayApp probe;
        probe.UseFakeDisplay();
        probe.CreateMainWindow();
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    }
    struct Case {
        const char* name;
        uint32_t storedMode; // 0 windowed, 1 full screen
        uint32_t savedMode;
    };
    const Case cases[] = {
        {"the user chose a window", 0, 0},
        {"the user chose full screen", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Olvarn::SettingsStore store(Olvarn::SettingsStore::PathForKey("Tests\\SmallDesktop"));
            const unsigned char mode[4] = {static_cast<unsigned char>(c.storedMode), 0, 0, 0};
            store.Set("ScreenMode", Olvarn::SettingsStore::kDWord, mode, 4);
            ASSERT_TRUE(store.Save());
        }
        DisplayApp app;
        app.Settings().SetKey("Tests\\SmallDesktop");
        app.DisplayControl().Mode().mWidth = desktop.w + 256;
        app.DisplayControl().Mode().mHeight = desktop.h + 192;
        app.LoadSettings();
        app.DisplayControl().DecideFullScreen();
        app.UseFakeDisplay();
        app.CreateMainWindow();
        ASSERT_TRUE(app.DisplayControl().MainWindow());
        EXPECT_FALSE(app.DisplayControl().Mode().mWindowed);
        EXPECT_TRUE(app.DisplayControl().MainWindow()->IsFullScreen());
        // The window covers the desktop from its corner, not the program's size centred over it.
        auto* window = static_cast<SDL_Window*>(app.DisplayControl().MainWindow()->Native());
        int x = -1, y = -1, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(w, desktop.w);
        EXPECT_EQ(h, desktop.h);
        app.SaveSettings();
        Olvarn::SettingsStore saved(Olvarn::SettingsStore::PathForKey("Tests\\SmallDesktop"));
        saved.Load();
        Olvarn::SettingsStore::Value mode;
        ASSERT_TRUE(saved.Get("ScreenMode", mode));
        ASSERT_EQ(mode.mData.size(), 4u);
        EXPECT_EQ(mode.mData[0], c.savedMode);
    }
}

// The first picture goes to the screen as soon as the widgets can draw it, before any loop runs; a
// recording or a replay keeps its frames to the loop it records.
namespace
{
class RedFill : public Widget
{
public:
    void Draw(Graphics& g) override
    {
        g.SetColor(Color(255, 0, 0));
        g.FillRect(0, 0, mWidth, mHeight);
    }
};
} // namespace

TEST(FirstPicture, IsShownAtOnceUnlessADemoIsRecordedOrPlayed)
{
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "recording" : "plain start");
        DisplayApp app;
        RefusingDisplay* display = app.UseFakeDisplay();
        if (demo)
            app.Demo().StartRecording();
        app.CreateMainWindow();
        ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
        EXPECT_FALSE(app.DisplayControl().MainWindow()->IsShown()) << "a captioned window is made hidden";
        RedFill fill;
        fill.Resize(0, 0, 640, 480);
        app.GetWidgetManager()->AddWidget(&fill);
        app.ShowFirstPicture();
        EXPECT_EQ(display->mPresentCount, demo ? 0 : 1);
        EXPECT_EQ(app.DisplayControl().MainWindow()->IsShown(), !demo);
        if (!demo) {
            ASSERT_EQ(display->mPresented.size(), 640u * 480u);
            const uint32_t pixel = display->mPresented[240 * 640 + 320];
            EXPECT_GE(pixel >> 16 & 0xFF, 0xF0u) << std::hex << pixel;
            EXPECT_LT(pixel & 0xFFFFu, 0x0808u) << std::hex << pixel;
        }
        app.GetWidgetManager()->RemoveWidget(&fill);
        app.Demo().Stop();
    }
}

// Sound and music start behind the first picture, never before it; a start that shows none (a
// demo, a failed load) still gets them from the start-up's end.
TEST(FirstPicture, SoundStartsAfterItsPresentAndWithoutOneAtTheEndOfStartUp)
{
    class StartApp : public DisplayApp
    {
    public:
        void OnInitDone() override
        {
            if (!mShowsPicture)
                return;
            mFill.Resize(0, 0, 640, 480);
            GetWidgetManager()->AddWidget(&mFill);
            ShowFirstPicture();
            GetWidgetManager()->RemoveWidget(&mFill);
        }
        MusicInterface* NewMusicInterface(Window* window) override
        {
            mPresentsBeforeSound = mDisplay->mPresentCount;
            return DisplayApp::NewMusicInterface(window);
        }
        bool mShowsPicture = true;
        RefusingDisplay* mDisplay = nullptr;
        int mPresentsBeforeSound = -1;
        RedFill mFill;
    };
    for (bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "with a first picture" : "without one");
        StartApp app;
        app.Sound().SetNoSound(true);
        app.mShowsPicture = picture;
        app.mDisplay = app.UseFakeDisplay();
        app.InitApp();
        EXPECT_EQ(app.mPresentsBeforeSound, picture ? 1 : 0);
        EXPECT_NE(app.Sound().Manager(), nullptr);
        EXPECT_NE(app.Sound().Music(), nullptr);
    }
}

namespace
{

class Patch : public Widget
{
public:
    Patch(const Rect& at, Color color) : mColor(color) { ResizeToRect(at); }
    void Draw(Graphics& g) override
    {
        g.SetColor(mColor);
        g.FillRect(0, 0, mWidth, mHeight);
    }
    void Recolour(Color color)
    {
        mColor = color;
        Invalidate();
    }

private:
    Color mColor;
};

// Keeps the areas each present was asked to send: empty for the whole picture.
class SentApp : public DisplayApp
{
public:
    void RepaintWindow(const Rect* rect, const std::vector<Rect>* pieces) override
    {
        mSent.clear();
        if (rect && pieces && !pieces->empty())
            for (const Rect& piece : *pieces)
                mSent.push_back(piece.Intersection(*rect));
        else if (rect)
            mSent.push_back(*rect);
        DisplayApp::RepaintWindow(rect, pieces);
    }
    bool Sent(const Rect& r) const
    {
        return std::any_of(mSent.begin(), mSent.end(), [&](const Rect& s) { return s.Intersection(r) == r; });
    }
    std::vector<Rect> mSent;
};

} // namespace

// A frame drawn too soon after the last present (as while resources load) is not presented; what it
// changed goes to the window with the next present, alongside that frame's own areas or alone.
TEST(Presents, WhatAFrameDrawnTooSoonChangedIsSentByTheNextPresent)
{
    SentApp app;
    RefusingDisplay* display = app.UseFakeDisplay();
    app.SetRedrawCheck(true);
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
    Patch ground(Rect(0, 0, 640, 480), Color(0, 0, 80));
    Patch early(Rect(10, 10, 20, 20), Color(200, 0, 0)), next(Rect(300, 200, 20, 20), Color(0, 200, 0));
    WidgetManager& widgets = *app.GetWidgetManager();
    widgets.SetScreenSize(640, 480);
    for (Widget* w : std::initializer_list<Widget*>{&ground, &early, &next})
        widgets.AddWidget(w);
    app.mTestClock.Advance(2000);
    ASSERT_TRUE(app.DrawFrame());

    for (bool nextChanges : {true, false}) {
        SCOPED_TRACE(nextChanges ? "with the next frame's areas" : "alone");
        early.Recolour(Color(nextChanges ? 255 : 100, 255, 0));
        const int now = app.mTestClock.NowMs();
        app.Loop().RestartDrawTicks(now - 5, now + 100);
        const int presents = display->mPresentCount;
        EXPECT_FALSE(app.DrawFrame()) << "drawn too soon, not presented";
        EXPECT_EQ(display->mPresentCount, presents);
        app.mTestClock.Advance(200);
        if (nextChanges)
            next.Recolour(Color(0, 0, 255));
        EXPECT_TRUE(app.DrawFrame());
        EXPECT_EQ(display->mPresentCount, presents + 1);
        ASSERT_FALSE(app.mSent.empty()) << "only areas are sent";
        EXPECT_TRUE(app.Sent(early.GetRect()));
        EXPECT_EQ(app.Sent(next.GetRect()), nextChanges);
        // Nothing is left to send.
        app.mTestClock.Advance(20);
        EXPECT_FALSE(app.DrawFrame());
    }
    ASSERT_NE(app.GetRedrawCheck(), nullptr);
    EXPECT_GE(app.GetRedrawCheck()->FramesChecked(), 3);
    EXPECT_EQ(app.GetRedrawCheck()->FramesDiffering(), 0);
    widgets.RemoveAllChildren();
}
