// The developer tools on a headless application: the keys driven through the event pump, the
// overlays on the presented frame, screenshots, the image dump and the video report, and output
// folders that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "app/DevTools.h"
#include "core/ModVal.h"
#include "core/Profiler.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/display/Display.h"
#include "platform/display/Window.h"
#include "platform/files/Paths.h"
#include "platform/input/KeyMap.h"
#include "resources/ImageLib.h"
#include "resources/SysFont.h"
#include "support/TempDir.h"

#include <SDL.h>

using namespace Olvarn;
namespace fs = std::filesystem;

namespace
{

// One message box the application was asked to show, kept here instead of being shown.
struct Box {
    std::string mTitle, mText;
};

// A 640 x 480 headless application whose message boxes are collected in mBoxes and answered at
// once.
class DevApp : public apptest::CountingApp
{
public:
    DevApp()
    {
        Settings().SetKey("Tests\\DevTools");
        DisplayControl().Mode().mWidth = 640;
        DisplayControl().Mode().mHeight = 480;
    }
    // The clock is detached before the base class is torn down.
    ~DevApp() override { SetClock(nullptr); }
    int ShowMessageBox(const std::string& text, const std::string& title, int flags) override
    {
        mBoxes.push_back({title, text});
        // Every box is answered OK, so the tool that raised it goes on without anyone pressing a
        // button.
        return IDOK;
    }
    using OlvarnAppBase::PumpPlatformEvents;

    // Presses the key with the modifiers held, as the desktop reports it, and lets the application
    // take every message the presses made.
    void Press(const std::vector<SDL_Scancode>& modifiers, SDL_Scancode key)
    {
        // Each event carries the modifiers held at that moment: for Ctrl+Alt+D, LCTRL goes down
        // with KMOD_LCTRL, LALT with LCTRL|LALT, D down and up with both, then LALT and LCTRL come
        // up as their bits clear.
        Uint16 mods = 0;
        auto push = [&](SDL_Scancode code, bool down) {
            SDL_Event event = {};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.scancode = code;
            event.key.keysym.mod = mods;
            event.key.windowID = DisplayControl().MainWindow()->Id();
            // A failed push returns from the lambda only, not from the test, so Press goes on with
            // the remaining events.
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        };
        // Any scancode other than left Shift or left Ctrl maps to KMOD_LALT, so the modifier lists
        // may hold only kShift, kCtrl and kAlt.
        auto modBit = [](SDL_Scancode code) -> Uint16 {
            return code == SDL_SCANCODE_LSHIFT ? KMOD_LSHIFT : code == SDL_SCANCODE_LCTRL ? KMOD_LCTRL : KMOD_LALT;
        };
        for (SDL_Scancode m : modifiers) {
            mods |= modBit(m);
            push(m, true);
        }
        push(key, true);
        push(key, false);
        // Modifiers are released in the reverse order they were pressed.
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            // The complement promotes to int, so it is cast back to the 16-bit mask.
            mods &= static_cast<Uint16>(~modBit(*it));
            push(*it, false);
        }
        // The pump turns the pushed SDL events into queued messages, and draining delivers them to
        // the application before Press returns.
        PumpPlatformEvents();
        Input().DrainQueuedMessages(false);
    }

    std::vector<Box> mBoxes;
};

// Called anew each time rather than cached, so each check asks for the folder at that moment.
std::string UserFolder()
{
    return Paths::ProductDataFolder();
}

// Points the user's data folder somewhere for one scope.
class DataHomeOverride
{
public:
    // The previous data home is captured before XDG_DATA_HOME is overwritten, and the destructor
    // writes it back.
    explicit DataHomeOverride(const std::string& path) : mOld(Paths::DataHome())
    {
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~DataHomeOverride() { setenv("XDG_DATA_HOME", mOld.c_str(), 1); }

private:
    std::string mOld;
};

bool StartsWith(const std::string& text, const std::string& start)
{
    // compare is zero only when the first start.size() characters equal start; a text shorter than
    // start gives nonzero and fails.
    return text.compare(0, start.size(), start) == 0;
}

// One key press of the walk and what must hold after it.
struct KeyStep {
    // The description shown in the trace when a step's check fails.
    const char* mWhat;
    std::vector<SDL_Scancode> mModifiers;
    SDL_Scancode mKey;
    // Runs after the press and sees the state every earlier step left.
    std::function<void(DevApp&)> mCheck;
};

constexpr SDL_Scancode kShift = SDL_SCANCODE_LSHIFT, kCtrl = SDL_SCANCODE_LCTRL, kAlt = SDL_SCANCODE_LALT;

// ASSERT returns before back() is used on an empty list.
void ExpectLastBox(DevApp& app, const char* title, const std::string& start)
{
    ASSERT_FALSE(app.mBoxes.empty());
    EXPECT_EQ(app.mBoxes.back().mTitle, title);
    EXPECT_TRUE(StartsWith(app.mBoxes.back().mText, start)) << app.mBoxes.back().mText;
}

// Switching the keys on, the overlays, the game speed and single steps.
std::vector<KeyStep> OverlayAndSpeedSteps()
{
    // The order matters: each check depends on the steps before it, so Shift+F3 first finds the
    // overlays off and then finds them showing the mouse position.
    return {
        {"F3 does nothing before the developer keys are on",
         {},
         SDL_SCANCODE_F3,
         [](DevApp& a) { EXPECT_FALSE(a.Developer().OverlaysOn()); }},
        {"Ctrl+Alt+D switches them on",
         {kCtrl, kAlt},
         SDL_SCANCODE_D,
         [](DevApp& a) { EXPECT_TRUE(a.Developer().KeysOn()); }},
        {"F3 shows the frame rate",
         {},
         SDL_SCANCODE_F3,
         [](DevApp& a) {
             EXPECT_TRUE(a.Developer().OverlaysOn());
             EXPECT_EQ(a.Developer().OverlayMode(), 0);
         }},
        {"F3 again hides it", {}, SDL_SCANCODE_F3, [](DevApp& a) { EXPECT_FALSE(a.Developer().OverlaysOn()); }},
        {"Shift+F3 from off shows the mouse position",
         {kShift},
         SDL_SCANCODE_F3,
         [](DevApp& a) {
             EXPECT_TRUE(a.Developer().OverlaysOn());
             EXPECT_EQ(a.Developer().OverlayMode(), 1);
         }},
        {"Shift+F3 again goes back to the frame rate and stays on",
         {kShift},
         SDL_SCANCODE_F3,
         [](DevApp& a) {
             EXPECT_TRUE(a.Developer().OverlaysOn());
             EXPECT_EQ(a.Developer().OverlayMode(), 0);
         }},
        {"Ctrl+F10 slows to a quarter",
         {kCtrl},
         SDL_SCANCODE_F10,
         [](DevApp& a) { EXPECT_EQ(a.Loop().UpdateMultiplier(), 0.25); }},
        {"Ctrl+F10 again returns to full speed",
         {kCtrl},
         SDL_SCANCODE_F10,
         [](DevApp& a) { EXPECT_EQ(a.Loop().UpdateMultiplier(), 1.0); }},
        {"F10 single-steps",
         {},
         SDL_SCANCODE_F10,
         [](DevApp& a) { EXPECT_EQ(a.Loop().Stepping(), Olvarn::MainLoopClock::StepMode::Step); }},
        {"Shift+F10 runs again",
         {kShift},
         SDL_SCANCODE_F10,
         [](DevApp& a) { EXPECT_EQ(a.Loop().Stepping(), Olvarn::MainLoopClock::StepMode::Run); }},
    };
}

// The profiler, the reports, the files written and switching the keys off again.
std::vector<KeyStep> ToolSteps()
{
    return {
        {"F2 starts the profiler",
         {},
         SDL_SCANCODE_F2,
         [](DevApp& a) {
             EXPECT_TRUE(Profiler::IsRunning());
             // No box has appeared anywhere in the walk so far; starting the profiler shows none.
             EXPECT_TRUE(a.mBoxes.empty());
         }},
        {"F2 stops it and shows the results",
         {},
         SDL_SCANCODE_F2,
         [](DevApp& a) {
             EXPECT_FALSE(Profiler::IsRunning());
             ExpectLastBox(a, "Perf Results", "Total Time: ");
         }},
        {"F8 shows the video report",
         {},
         SDL_SCANCODE_F8,
         [](DevApp& a) {
             // This headless display reports 3D as unsupported, so the report starts with the OFF
             // line.
             ExpectLastBox(a, "Video Stats", "3D-Mode is OFF (3D is Unsupported on this system)\r\n\r\nVideo Memory: ");
         }},
        {"Shift+F8 switches 3D and says what it came to",
         {kShift},
         SDL_SCANCODE_F8,
         [](DevApp& a) {
             ExpectLastBox(a, "Mode Switch", "3D-Mode: ");
             // Whichever mode the switch ends in, the text must agree with Is3DEnabled.
             EXPECT_EQ(a.mBoxes.back().mText, a.Is3DEnabled() ? "3D-Mode: ON" : "3D-Mode: OFF");
             EXPECT_TRUE(a.GetDisplayDevice()->IsInitialized()) << "the display runs after the switch";
         }},
        {"F11 takes a screenshot",
         {},
         SDL_SCANCODE_F11,
         [](DevApp&) { EXPECT_TRUE(fs::exists(UserFolder() + "/_screenshots/image1.png")); }},
        {"Shift+F11 dumps the images",
         {kShift},
         SDL_SCANCODE_F11,
         [](DevApp&) { EXPECT_TRUE(fs::exists(UserFolder() + "/_dump/imagelist.html")); }},
        {"Alt+R re-reads the live constants and warns that nothing changed",
         {kAlt},
         SDL_SCANCODE_R,
         [](DevApp& a) {
             // ModVal::Reset at the start of the test leaves no parsed files, hence the "none"
             // list.
             ExpectLastBox(a, "MODVAL WARNING!", "WARNING: No file changes detected.  Files parsed: \r\n  none");
         }},
        {"Ctrl+Alt+D switches the keys off again",
         {kCtrl, kAlt},
         SDL_SCANCODE_D,
         [](DevApp& a) { EXPECT_FALSE(a.Developer().KeysOn()); }},
        {"and F3 is an ordinary key once more",
         {},
         SDL_SCANCODE_F3,
         [](DevApp& a) { EXPECT_TRUE(a.Developer().OverlaysOn()); }},
    };
}

} // namespace

TEST(DeveloperKeys, EachKeyThroughTheEventPumpChangesItsState)
{
    testsupport::TempDir home;
    // Declared after home, so the variable is restored before the temporary folder is removed.
    DataHomeOverride data(home.Path());
    ModVal::Reset();
    DevApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice() && app.GetDisplayDevice()->IsInitialized());

    // Both lists run as one walk, so the tool steps start with the speed and overlay state the
    // first steps left.
    std::vector<KeyStep> steps = OverlayAndSpeedSteps();
    for (KeyStep& step : ToolSteps())
        steps.push_back(std::move(step));
    for (const KeyStep& step : steps) {
        // Names the failing step in any failure the press or the check reports.
        SCOPED_TRACE(step.mWhat);
        app.Press(step.mModifiers, step.mKey);
        step.mCheck(app);
    }
}

TEST(DeveloperKeys, AFailedReReadClearsTheKeyTable)
{
    // The box of a failed re-read swallows the key releases, so nothing may be left held down.
    ModVal::Reset();
    DevApp app;
    app.Developer().SetKeysOn(true);
    // Alt and Shift are marked held without a release, as the re-read's box would leave them.
    app.GetWidgetManager()->OnKeyDown(VK_MENU);
    app.GetWidgetManager()->OnKeyDown(VK_SHIFT);
    // With Alt held, 'R' triggers the re-read; the call returns false, and the warning box still
    // appears, as checked below.
    EXPECT_FALSE(app.HandleDeveloperKey('R'));
    EXPECT_FALSE(app.GetWidgetManager()->IsKeyDown(VK_SHIFT));
    EXPECT_FALSE(app.GetWidgetManager()->IsKeyDown(VK_MENU));
    ASSERT_EQ(app.mBoxes.size(), 1u);
    EXPECT_EQ(app.mBoxes[0].mTitle, "MODVAL WARNING!");

    // Keys the tools do not know are left to the widgets.
    for (int key : {int('A'), int('R'), 0x70 /* F1 */, 0x7B /* F12 */})
        EXPECT_FALSE(app.HandleDeveloperKey(key)) << key;
}

namespace
{

// Matches the 640 x 480 mode DevApp sets.
const int kScreenW = 640, kScreenH = 480;

// Draws a real frame (a draw that changes nothing is not put on the screen) and reads back what was
// presented, overlays included.
void PresentWithOverlays(DevApp& app, std::vector<uint32_t>& frame)
{
    // The whole screen is filled blue, so any pixel the overlays do not cover reads as blue
    // afterwards.
    app.GetDisplayDevice()->GetScreenImage()->FillRect(Rect(0, 0, kScreenW, kScreenH), Color(0, 0, 255),
                                                       Graphics::DRAWMODE_NORMAL);
    app.GetWidgetManager()->InvalidateTree();
    // The test clock moves forward by 2000 between frames, so the frame counter sees time pass.
    app.mTestClock.Advance(2000);
    ASSERT_TRUE(app.DrawFrame());
    int width = 0, height = 0;
    ASSERT_TRUE(app.GetDisplayDevice()->GetDisplay()->ReadPresentedFrame(frame, width, height));
    ASSERT_EQ(width, kScreenW);
    ASSERT_EQ(height, kScreenH);
}

// A full channel may come out as 254 from a 32-bit fill.
bool IsBlue(const std::vector<uint32_t>& frame, int x, int y)
{
    // Row-major index y * 640 + x; the mask drops the top byte.
    const uint32_t rgb = frame[size_t(y) * kScreenW + size_t(x)] & 0xFFFFFF;
    // Red and green must be 0 and blue at least 250: 0x0000FE passes, 0x0100FF fails.
    return rgb >> 8 == 0 && (rgb & 0xFF) >= 250;
}

// The frame-rate overlay at the corner: black with white text, over the blue frame.
void ExpectFrameRateOverlay(const std::vector<uint32_t>& frame, const DDImage* image, int left, int top)
{
    EXPECT_GE(image->GetWidth(), 50);
    int white = 0, black = 0;
    for (int y = top; y < top + image->GetHeight(); ++y)
        for (int x = left; x < left + image->GetWidth(); ++x) {
            const uint32_t rgb = frame[size_t(y) * kScreenW + size_t(x)] & 0xFFFFFF;
            // A pixel counts as text when every channel is at least 0xF0.
            white += (rgb & 0xF0F0F0) == 0xF0F0F0;
            black += rgb == 0;
        }
    EXPECT_GT(white, 10) << "the text is drawn";
    // More than half of the image's area must be pure black.
    EXPECT_GT(black, image->GetWidth() * image->GetHeight() / 2) << "on a black ground";
    EXPECT_TRUE(IsBlue(frame, left, top - 1)) << "above it the frame is untouched";
    EXPECT_TRUE(IsBlue(frame, left - 1, top));
    // left is 640 - width - 10, so the overlay stops ten pixels short of the right edge and the
    // corner pixel stays blue.
    EXPECT_TRUE(IsBlue(frame, kScreenW - 1, kScreenH - 1)) << "ten pixels are left free at the corner";
}

// While a demo plays, the time it has left stands above the first overlay.
void ExpectDemoTimeOverlay(DevApp& app, std::vector<uint32_t>& frame, const DDImage* image)
{
    app.Demo().StartPlaying();
    // The overlay drops the half second, so 61.5 s reads 00:01:01.
    app.Demo().State().mTotalUpdates = app.Loop().UpdateCount() + 6150; // 61.5 s of 10 ms updates
    PresentWithOverlays(app, frame);
    app.Demo().Stop();
    EXPECT_EQ(app.Developer().Tools().DemoOverlayText(), "00:01:01");
    const DDImage* demo = app.Developer().Tools().DemoOverlayImage();
    ASSERT_NE(demo, nullptr);
    const int demoTop = kScreenH - image->GetHeight() - demo->GetHeight() - 15;
    const int demoLeft = kScreenW - demo->GetWidth() - 10;
    // The image fits its text, whatever font stands in for Tahoma: no digit is cut.
    SysFont font(&app, "Tahoma", 8);
    // Width is the text width plus 4, but never under 50.
    EXPECT_EQ(demo->GetWidth(), std::max(50, font.TextWidth("00:01:01") + 4));
    int demoBlack = 0, rightmostText = -1;
    for (int y = demoTop; y < demoTop + demo->GetHeight(); ++y)
        for (int x = demoLeft; x < demoLeft + demo->GetWidth(); ++x) {
            const uint32_t rgb = frame[size_t(y) * kScreenW + size_t(x)] & 0xFFFFFF;
            demoBlack += rgb == 0;
            if ((rgb & 0xF0F0F0) == 0xF0F0F0)
                rightmostText = std::max(rightmostText, x);
        }
    EXPECT_GT(demoBlack, demo->GetWidth() * demo->GetHeight() / 2);
    EXPECT_GT(rightmostText, demoLeft);
    // The rightmost text pixel must lie before the image's last column, so the final digit is not
    // clipped.
    EXPECT_LT(rightmostText, demoLeft + demo->GetWidth() - 1) << "the last digit ends inside the image";
    EXPECT_TRUE(IsBlue(frame, demoLeft, demoTop - 1));
    EXPECT_TRUE(IsBlue(frame, demoLeft, demoTop + demo->GetHeight() + 1)) << "five pixels apart";
}

} // namespace

TEST(DeveloperOverlays, TheFrameRateAndMousePositionAreDrawnAtTheBottomRight)
{
    DevApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice() && app.GetDisplayDevice()->IsInitialized());

    app.Developer().ShowOverlay(0);
    // Frame counting starts now, so the first reading has no frames counted yet.
    app.Developer().Tools().StartFrameCounting();
    std::vector<uint32_t> frame;
    PresentWithOverlays(app, frame);
    ASSERT_NE(app.Developer().Tools().OverlayImage(), nullptr);
    EXPECT_EQ(app.Developer().Tools().OverlayText(), "FPS: 0") << "the first reading after switching on is 0";
    const DDImage* image = app.Developer().Tools().OverlayImage();
    // Both offsets are 10 pixels from the bottom-right corner.
    const int left = kScreenW - image->GetWidth() - 10, top = kScreenH - image->GetHeight() - 10;
    ExpectFrameRateOverlay(frame, image, left, top);

    app.Developer().ShowOverlay(1);
    // The mouse position is written straight into the widget manager, with no event needed.
    app.GetWidgetManager()->mLastMouseX = 123;
    app.GetWidgetManager()->mLastMouseY = 45;
    PresentWithOverlays(app, frame);
    EXPECT_EQ(app.Developer().Tools().OverlayText(), "123,45");

    // Reuses the frame-rate image to place the demo-time image above it.
    ExpectDemoTimeOverlay(app, frame, image);

    app.Developer().SetOverlaysOn(false);
    PresentWithOverlays(app, frame);
    // A pixel inside where the overlay stood reads blue again once the overlays are off.
    EXPECT_TRUE(IsBlue(frame, left + 2, top + 2)) << "switched off, the corner shows the frame";
}

TEST(DeveloperOverlays, TheDemoTimeShowsWhatIsLeftAtMostOncePerSecondOfGameSpeed)
{
    DevTools tools;
    // 10 ms updates: 367,890 updates are 3,678.9 s, shown as 1:01:18.
    tools.UpdateDemoTimeOverlay(nullptr, nullptr, 367890, 10, 1.0, 5000);
    EXPECT_EQ(tools.DemoOverlayText(), "01:01:18");
    // The last value counts from the redraw at 5000, so 999 later is under a second and the old
    // text stays.
    tools.UpdateDemoTimeOverlay(nullptr, nullptr, 100, 10, 1.0, 5999);
    EXPECT_EQ(tools.DemoOverlayText(), "01:01:18") << "less than a second later nothing is redrawn";
    // 100 updates of 10 each make 1000, one second, shown as 00:00:01.
    tools.UpdateDemoTimeOverlay(nullptr, nullptr, 100, 10, 4.0, 6250);
    EXPECT_EQ(tools.DemoOverlayText(), "00:00:01") << "at four times the speed, a quarter second is enough";
}

TEST(Screenshot, TheFileIsAPngOfThePresentedFrameWithTheNextNumber)
{
    testsupport::TempDir home;
    DataHomeOverride data(home.Path());
    DevApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice() && app.GetDisplayDevice()->IsInitialized());
    DDImage* screen = app.GetDisplayDevice()->GetScreenImage();
    // Three different colours, so the pixel-by-pixel comparison below cannot pass on a uniform
    // frame.
    screen->FillRect(Rect(0, 0, 640, 480), Color(10, 20, 200), Graphics::DRAWMODE_NORMAL);
    screen->FillRect(Rect(100, 50, 300, 200), Color(250, 240, 30), Graphics::DRAWMODE_NORMAL);
    screen->DrawLine(0, 479, 639, 0, Color(0, 255, 0), Graphics::DRAWMODE_NORMAL);
    // Presents the screen image, so the frame read back below holds these drawings.
    ASSERT_TRUE(app.GetDisplayDevice()->Redraw(nullptr)) << app.GetDisplayDevice()->mErrorString;

    const std::string folder = UserFolder() + "/_screenshots";
    fs::create_directories(folder);
    // Decoys: the highest image number present is 12, and other.png has no number.
    for (const char* name : {"image3.png", "image12.png", "other.png"})
        std::ofstream(folder + "/" + name) << "x";
    const std::string path = app.TakeScreenshot();
    EXPECT_EQ(path, folder + "/image13.png");

    std::vector<uint32_t> frame;
    int width = 0, height = 0;
    ASSERT_TRUE(app.GetDisplayDevice()->GetDisplay()->ReadPresentedFrame(frame, width, height));
    std::unique_ptr<ImageLib::Image> png = ImageLib::ReadPng(path);
    ASSERT_NE(png, nullptr) << "a valid PNG file";
    ASSERT_EQ(png->GetWidth(), width);
    ASSERT_EQ(png->GetHeight(), height);
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i)
        differing += (png->GetBits()[i] & 0xFFFFFF) != (frame[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << "every pixel is the presented one";
    // The alpha byte of the first pixel.
    EXPECT_EQ(png->GetBits()[0] >> 24, 0xFFu) << "opaque";
}

TEST(Screenshot, NumbersFollowTheHighestImageFile)
{
    testsupport::TempDir dir;
    // Both an empty folder and an absent one start at 1.
    EXPECT_EQ(NextScreenshotNumber(dir.Path()), 1) << "an empty folder";
    EXPECT_EQ(NextScreenshotNumber(dir.File("missing")), 1) << "no folder yet";
    dir.WriteFile("image3.png", "x");
    dir.WriteFile("image12.png", "x");
    dir.WriteFile("other.png", "x");
    // A .jpg and a directory named like an image are both ignored, so 12 stays the highest and 13
    // follows.
    dir.WriteFile("image40.jpg", "x");
    fs::create_directory(dir.File("image50.png"));
    EXPECT_EQ(NextScreenshotNumber(dir.Path()), 13);
}

TEST(ImageDump, ThePageListsEveryImageLargestFirstWithItsFiles)
{
    testsupport::TempDir home;
    DataHomeOverride data(home.Path());
    DevApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice() && app.GetDisplayDevice()->IsInitialized());

    // A 100 x 50 memory image with a left and a right half, and one on a display surface as well.
    MemoryImage plain(&app);
    plain.Create(100, 50);
    plain.FillRect(Rect(0, 0, 50, 50), Color(255, 0, 0), Graphics::DRAWMODE_NORMAL);
    plain.FillRect(Rect(50, 0, 50, 50), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
    // Marked volatile, so its row ends with the Volatile column checked below.
    plain.SetVolatile(true);
    DDImage surfaced(app.GetDisplayDevice());
    surfaced.Create(100, 50);
    // Called to make the pixel memory exist, which the assertion two lines on requires.
    surfaced.GetBits();
    ASSERT_NE(surfaced.GetSurface(), nullptr);
    ASSERT_NE(surfaced.mBits, nullptr);
    EXPECT_EQ(ImageMemoryUse::Of(&plain).Total(), 20000);
    EXPECT_EQ(ImageMemoryUse::Of(&surfaced).Total(), 40000) << "bits and a surface count twice";
    // Memory use before the dump, compared with the value afterwards.
    ImageMemoryUse before = ImageMemoryUse::Of(&plain);

    ASSERT_TRUE(app.DumpImages());
    const std::string folder = UserFolder() + "/_dump";
    std::ifstream in(folder + "/imagelist.html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(StartsWith(page, "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>")) << page.substr(0, 80);
    EXPECT_NE(page.find("</B></FONT><BR>\r\nTotal Image Allocation: "), std::string::npos);
    EXPECT_NE(page.find(" bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR>\r\n"), std::string::npos);
    const std::string plainRow = "<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>\r\n<TD>mBits<BR>20,000</TD>\r\n"
                                 "<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>Volatile</TD>\r\n";
    const std::string surfacedRow = "<TD ALIGN=RIGHT>100 x 50<BR>40,000 bytes</TD>\r\n<TD>mBits<BR>20,000</TD>\r\n"
                                    "<TD>&nbsp;</TD>\r\n<TD>DDSurface<BR>20,000</TD>\r\n";
    const size_t plainAt = page.find(plainRow), surfacedAt = page.find(surfacedRow);
    ASSERT_NE(plainAt, std::string::npos) << page;
    ASSERT_NE(surfacedAt, std::string::npos) << page;
    // The 40,000-byte image is listed ahead of the 20,000-byte one.
    EXPECT_LT(surfacedAt, plainAt) << "larger images come first";
    EXPECT_NE(page.find("<TD>Totals</TD>\r\n"), std::string::npos);
    // The page must end with the 33-character closing tags; the size check keeps the offset from
    // going negative.
    EXPECT_TRUE(page.size() > 40 && page.compare(page.size() - 33, 33, "</TABLE></CENTER></BODY></HTML>\r\n") == 0);

    // The plain image's files: the row says which number it has.
    const size_t rowStart = page.rfind("<A HREF=img", plainAt);
    ASSERT_NE(rowStart, std::string::npos);
    const std::string number = page.substr(rowStart + 11, 4);
    std::unique_ptr<ImageLib::Image> png = ImageLib::ReadPng(folder + "/img" + number + ".png");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->GetWidth(), 100);
    ASSERT_EQ(png->GetHeight(), 50);
    // Pixel 10 lies in row 0's red left half and pixel 90 in its blue right half.
    EXPECT_EQ(png->GetBits()[10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(png->GetBits()[90] & 0xFFFFFF, 0x0000FFu);
    std::unique_ptr<ImageLib::Image> thumb = ImageLib::ReadJpeg(folder + "/thumb" + number + ".jpg");
    ASSERT_NE(thumb, nullptr);
    // The thumbnail is 64 x 64 although the image is 100 x 50.
    EXPECT_EQ(thumb->GetWidth(), 64);
    EXPECT_EQ(thumb->GetHeight(), 64);
    // Index 32 * 64 + 5 is row 32, column 5; bits 16 to 23 hold the red channel.
    EXPECT_GT(thumb->GetBits()[32 * 64 + 5] >> 16 & 0xFF, 200u) << "left half red";
    EXPECT_GT(thumb->GetBits()[32 * 64 + 60] & 0xFF, 200u) << "right half blue";

    ImageMemoryUse after = ImageMemoryUse::Of(&plain);
    EXPECT_EQ(after.Total(), before.Total()) << "the dump leaves the images as they were";

    // A second dump replaces the first.
    std::ofstream(folder + "/stale.txt") << "x";
    ASSERT_TRUE(app.DumpImages());
    EXPECT_FALSE(fs::exists(folder + "/stale.txt"));
}

TEST(ImageDump, ThumbnailsSampleTheMiddleOfEachCell)
{
    // A 128 x 2 image: thumbnail column x takes source column trunc((x + 0.5) * 128) / 64 = 2x + 1.
    std::vector<uint32_t> bits(256);
    for (int i = 0; i < 256; ++i)
        bits[size_t(i)] = uint32_t(i);
    // Each source pixel holds its own index, so each thumbnail value names the source pixel it
    // sampled.
    const std::vector<uint32_t> thumb = MakeThumbnail(bits.data(), 128, 2);
    EXPECT_EQ(thumb[0], 1u);
    EXPECT_EQ(thumb[63], 127u);
    // Row 32 samples trunc(32.5 * 2 / 64) = 1, so column 0 there reads 128 + 1.
    EXPECT_EQ(thumb[32 * 64 + 0], 128u + 1) << "row 32 samples source row 1";
}

TEST(DeveloperOutput, AFolderThatCannotBeWrittenIsALoggedFailure)
{
    testsupport::TempDir home;
    // A regular file, later used as the data home, so no folder can be made inside it.
    home.WriteFile("file", "not a folder");
    DevApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice() && app.GetDisplayDevice()->IsInitialized());
    MemoryImage image(&app);
    image.Create(8, 8);
    ASSERT_TRUE(app.GetDisplayDevice()->Redraw(nullptr));
    // Switched only after the window and the first redraw, so only the tools meet the unusable
    // folder.
    DataHomeOverride data(home.File("file"));
    // A failed screenshot returns an empty path.
    EXPECT_EQ(app.TakeScreenshot(), "");
    EXPECT_FALSE(app.DumpImages());
    // and the program goes on
    EXPECT_TRUE(app.GetDisplayDevice()->Redraw(nullptr));
}

TEST(VideoStats, TheReportCountsTextureMemoryPerFormat)
{
    testsupport::TempDir home;
    DataHomeOverride data(home.Path());
    DevApp app;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice() && app.GetDisplayDevice()->IsInitialized());
    // Two images as the hardware renderer leaves them after uploading their textures.
    MemoryImage first(&app), second(&app);
    first.Create(128, 128);
    second.Create(64, 32);
    ImageTextureSet firstTextures, secondTextures;
    firstTextures.mKind = TEXKIND_A8R8G8B8;
    // 128 * 128 * 4 = 65,536 bytes (64 KB) and 64 * 32 * 2 = 4,096 (4 KB), 68 KB in all, as the
    // report below expects.
    firstTextures.mTextureMemory = 128 * 128 * 4;
    secondTextures.mKind = TEXKIND_R5G6B5;
    secondTextures.mTextureMemory = 64 * 32 * 2;
    // The images hold plain pointers to these local sets.
    first.mTextureSet = &firstTextures;
    second.mTextureSet = &secondTextures;

    app.ShowVideoStats();
    // The dump shows no box, so the single box checked below is the video report.
    ASSERT_TRUE(app.DumpImages());
    // The sets were declared after the images and are destroyed before them, so the pointers are
    // cleared first.
    first.mTextureSet = nullptr;
    second.mTextureSet = nullptr;

    ASSERT_EQ(app.mBoxes.size(), 1u);
    EXPECT_EQ(app.mBoxes[0].mTitle, "Video Stats");
    const std::string& text = app.mBoxes[0].mText;
    EXPECT_TRUE(StartsWith(text, "3D-Mode is OFF (3D is ")) << text;
    EXPECT_NE(text.find(" KB\r\n\r\nTexture Memory: 68 KB\r\nA8R8G8B8: 1 - 64 KB\r\nA4R4G4B4: 0 - 0 KB\r\n"
                        "R5G6B5: 1 - 4 KB\r\nPalette8: 0 - 0 KB\r\n"),
              std::string::npos)
        << text;

    std::ifstream in(UserFolder() + "/_dump/imagelist.html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Never drawn on, the image has no pixels in memory: only its texture counts.
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>128 x 128<BR>65,536 bytes</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n"
                        "<TD>&nbsp;</TD>\r\n<TD>Texture<BR>A8R8G8B8<BR>65,536</TD>\r\n"),
              std::string::npos)
        << page;
}

TEST(DeveloperKeys, F10StepsTheLoopOneUpdateAtATimeAndShiftF10LetsItRun)
{
    DevApp app;
    // Counts the updates and draws that reach the widgets.
    apptest::RecordingWidgetManager* widgets = app.RecordWidgets();
    app.Developer().SetKeysOn(true);
    // Each pass is one PumpStep; whether it updated is not used.
    auto pump = [&](int passes) {
        for (int i = 0; i < passes; ++i) {
            bool updated = false;
            app.PumpStep(updated);
        }
    };
    EXPECT_TRUE(app.HandleDeveloperKey(0x79));
    // Fifty passes give exactly one update, after which the loop holds.
    pump(50);
    EXPECT_EQ(widgets->mUpdates, 1);
    EXPECT_EQ(app.Loop().Stepping(), Olvarn::MainLoopClock::StepMode::Hold) << "stepped, waiting for the next press";
    // The next step must add one update and one draw.
    const int draws = widgets->mDraws;
    EXPECT_TRUE(app.HandleDeveloperKey(0x79));
    pump(50);
    EXPECT_EQ(widgets->mUpdates, 2);
    EXPECT_EQ(widgets->mDraws, draws + 1);

    // Shift is held only in the widget manager's key table, around the call.
    app.GetWidgetManager()->OnKeyDown(VK_SHIFT);
    EXPECT_TRUE(app.HandleDeveloperKey(0x79));
    app.GetWidgetManager()->OnKeyUp(VK_SHIFT);
    EXPECT_EQ(app.Loop().Stepping(), Olvarn::MainLoopClock::StepMode::Run);
    // Pumps until 200 past the test clock's current time; at 10 per update that allows about 20
    // updates, and at least 15 more are required.
    ASSERT_TRUE(app.PumpUntil(app.mTestClock.mNow + 200));
    EXPECT_GE(widgets->mUpdates, 2 + 15) << "running again at 10 ms an update";
}
