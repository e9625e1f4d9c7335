// The application with the hardware renderer: the acceptance test at the first display start, the
// stored choice it replaces, switching 3D on while running and the choice kept at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Hardware3DSupport.h"
#include "app/AppTestSupport.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/Window.h"

using namespace Olvarn;

namespace
{

class HardwareApp : public apptest::CountingApp
{
public:
    HardwareApp()
    {
        Settings().SetKey("Tests\\Hardware3D");
        DisplayControl().Mode().mWidth = 320;
        DisplayControl().Mode().mHeight = 240;
    }
    ~HardwareApp() override { SetClock(nullptr); }
    void UseFakeDisplay()
    {
        DisplayControl().SetDevice(new DDInterface(this, DisplayControl().Options(),
                                                   std::make_unique<DisplayFake>(SurfaceFormat::Xrgb8888())));
    }
    void On3DTestRun() override { ++mFreshTests; }
    int mFreshTests = 0;
};

TEST(AppHardware3D, AFreshTestReplacesTheStoredChoiceAndASwitchOnIsKeptAtExit)
{
    std::string why;
    if (!d3dtest::GLContextAvailable(why))
        GTEST_SKIP() << "no OpenGL context on this machine: " << why;
    {
        HardwareApp setup;
        setup.Settings().WriteDWORD("Is3D", 0);
        setup.Settings().Delete("Test3D\\Version");
    }
    {
        HardwareApp app;
        // As a stored choice leaves it: test the card, switch nothing on by itself.
        app.DisplayControl().Mode().mTest3D = true;
        app.UseFakeDisplay();
        app.CreateMainWindow();
        ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
        EXPECT_EQ(app.mFreshTests, 1);
        EXPECT_TRUE(app.DisplayControl().Is3DSupported());
        EXPECT_TRUE(app.DisplayControl().Is3DRecommended());
        // The fresh test removed the stored choice.
        EXPECT_FALSE(app.Is3DEnabled());
        uint32_t stored = 0;
        EXPECT_FALSE(app.Settings().ReadDWORD("Is3D", stored));

        app.Set3DEnabled(true, true);
        ASSERT_TRUE(app.Is3DEnabled());
        DDImage* screen = app.GetDisplayDevice()->GetScreenImage();
        screen->FillRect(Rect(0, 0, 320, 240), Color(1, 2, 3), Graphics::DRAWMODE_NORMAL);
        EXPECT_TRUE(app.GetDisplayDevice()->Redraw(nullptr));
        EXPECT_TRUE(app.Is3DEnabled());
    }
    // The card was recommended: the exit keeps the switch without asking.
    HardwareApp after;
    uint32_t stored = 0;
    EXPECT_TRUE(after.Settings().ReadDWORD("Is3D", stored));
    EXPECT_EQ(stored, 1u);
    after.Settings().Delete("Is3D");
}

TEST(AppHardware3D, TheAcceptanceTestAndAStored3DWaitForTheFirstFrame)
{
    std::string why;
    if (!d3dtest::GLContextAvailable(why))
        GTEST_SKIP() << "no OpenGL context on this machine: " << why;
    {
        HardwareApp setup;
        setup.Settings().Delete("Test3D\\Version");
    }
    HardwareApp app;
    app.UseFakeDisplay();
    app.RecordWidgets();
    // As a stored choice of 3D leaves it, at the program's start.
    app.DisplayControl().Mode().mTest3D = true;
    app.GetDisplayDevice()->Set3DEnabled(true);
    app.DisplayControl().Mode().mHardware3DDeferred = true;
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
    EXPECT_FALSE(app.Is3DEnabled());
    EXPECT_EQ(app.mFreshTests, 0);
    EXPECT_FALSE(app.DisplayControl().MainWindow()->AskedForOpenGL());

    ASSERT_TRUE(app.DrawFrame()); // the first frame, then what waited
    EXPECT_EQ(app.mFreshTests, 1);
    EXPECT_TRUE(app.Is3DEnabled());
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
    EXPECT_FALSE(app.DisplayControl().Mode().mHardware3DDeferred);
    EXPECT_FALSE(app.DisplayControl().MainWindow()->AskedForOpenGL()) << "the window the first frame went to stays";
    app.Settings().Delete("Is3D");
}

// The first pixel of the frame the display last put on the screen, 0xAARRGGBB.
uint32_t PresentedCorner(HardwareApp& app)
{
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!app.GetDisplayDevice()->GetDisplay()->ReadPresentedFrame(argb, width, height) || argb.empty())
        return 0;
    return argb[0];
}

// The software screen rounds a fill's channels by one at most.
bool NearlyEqual(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

TEST(AppHardware3D, TheMainWindowHasOpenGLOnlyWhile3DIsOn)
{
    std::string why;
    if (!d3dtest::GLContextAvailable(why))
        GTEST_SKIP() << "no OpenGL context on this machine: " << why;
    HardwareApp app;
    app.Settings().Delete("Is3D");
    app.CreateMainWindow();
    ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
    ASSERT_FALSE(app.Is3DEnabled());
    EXPECT_FALSE(app.DisplayControl().MainWindow()->HasOpenGL());

    struct Step {
        bool m3D;
        Color mColor;
        uint32_t mExpected;
    };
    const Step steps[] = {{true, Color(10, 200, 30), 0xFF0AC81E},
                          {false, Color(200, 20, 100), 0xFFC81464},
                          {true, Color(1, 2, 3), 0xFF010203}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.m3D ? "3D on" : "3D off");
        app.Set3DEnabled(step.m3D, true);
        ASSERT_EQ(app.Is3DEnabled(), step.m3D);
        ASSERT_TRUE(app.GetDisplayDevice()->IsInitialized());
        EXPECT_EQ(app.DisplayControl().MainWindow()->HasOpenGL(), step.m3D);
        DDImage* screen = app.GetDisplayDevice()->GetScreenImage();
        screen->FillRect(Rect(0, 0, 320, 240), step.mColor, Graphics::DRAWMODE_NORMAL);
        ASSERT_TRUE(app.GetDisplayDevice()->Redraw(nullptr));
        EXPECT_PRED2(NearlyEqual, PresentedCorner(app), step.mExpected);
    }
    app.Settings().Delete("Is3D");
}

int ThreadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// The driver runs threads of its own (software OpenGL several). Still running at the end of the
// process, they are stopped in the middle by the leak check there: they end with the application.
TEST(AppHardware3D, TheDriversThreadsEndWithTheApplication)
{
    const int before = ThreadCount();
    std::string why;
    if (!d3dtest::GLContextAvailable(why))
        GTEST_SKIP() << "no OpenGL context on this machine: " << why;
    {
        HardwareApp app;
        app.DisplayControl().Mode().mTest3D = true;
        app.UseFakeDisplay();
        app.CreateMainWindow();
        app.Set3DEnabled(true, true);
        ASSERT_TRUE(app.Is3DEnabled());
        EXPECT_TRUE(app.GetDisplayDevice()->Redraw(nullptr));
        app.Settings().Delete("Is3D");
    }
    EXPECT_LE(ThreadCount(), before);
}

TEST(AppHardware3D, WithoutATestNothingIsSupported)
{
    HardwareApp app;
    app.UseFakeDisplay();
    app.CreateMainWindow();
    EXPECT_FALSE(app.DisplayControl().Is3DSupported());
    EXPECT_FALSE(app.DisplayControl().Is3DRecommended());
    EXPECT_STREQ(D3DTester::Verdict(app.GetDisplayDevice()->Get3DTester()), "Unsupported");
}

} // namespace
