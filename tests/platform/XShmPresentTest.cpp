// Presents on a real X server: frames reach the window through memory shared with the server where
// it offers that, and through SDL's window surface where it does not, and the window shows each frame
// whole either way, drawn in place or scaled onto a resized window. Each case starts an Xvfb of its
// own and skips without one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/DisplayAppWindow.h"
#include "platform/display/DisplaySdl.h"
#include "platform/display/Window.h"
#include "platform/display/XShmPicture.h"

// Last: Xlib's macros (Complex, None, Status) would rename the platform's own names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/OwnXServer.h"

namespace
{

::Window XWindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

void Fill(Olvarn::Surface& surface, int x0, int y0, int w, int h, uint32_t rgb)
{
    Olvarn::SurfaceLock lock;
    ASSERT_EQ(surface.Lock(lock), Olvarn::DisplayError::Ok);
    const bool sixteen = lock.mFormat.mBitsPerPixel == 16;
    const uint32_t pixel = sixteen ? ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x1F) : rgb;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (sixteen)
                reinterpret_cast<uint16_t*>(lock.mBits + y * lock.mPitch)[x] = uint16_t(pixel);
            else
                reinterpret_cast<uint32_t*>(lock.mBits + y * lock.mPitch)[x] = pixel;
        }
    surface.Unlock();
}

// The server has taken what was sent once the next frame may be drawn: a lock of the frame waits
// for it on the shared path; SDL's own present waits before it returns.
void LetServerCatchUp(Olvarn::Surface& frame)
{
    Olvarn::SurfaceLock lock;
    ASSERT_EQ(frame.Lock(lock), Olvarn::DisplayError::Ok);
    frame.Unlock();
}

} // namespace

TEST(XShmPresentTest, OnlyAServerOnThisMachineSharesItsMemory)
{
    const struct {
        const char* name;
        bool local;
    } cases[] = {
        {":0", true},
        {":1.0", true},
        {"unix:2", true},
        {"/tmp/launch-x/org.x:0", true},
        {"localhost:10.0", false},
        {"host.example:0", false},
        {"[::1]:0", false},
        {"", false},
        {nullptr, false},
        {"0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Olvarn::XShmPicture::NamesLocalServer(c.name), c.local) << (c.name ? c.name : "null");
}

TEST(XShmPresentTest, TheWindowShowsEachFrameWholeWhicheverPathTheServerAllows)
{
    if (!testsupport::HaveXvfb())
        GTEST_SKIP() << "no Xvfb";
    std::vector<std::string> withoutShm = testsupport::SmallScreen();
    withoutShm.insert(withoutShm.end(), {"-extension", "MIT-SHM"});
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool shared;
    } cases[] = {
        {"local, with shared memory", testsupport::SmallScreen(), true},
        {"without the shared memory extension", withoutShm, false},
        {"16-bit screen", testsupport::SmallScreen(16), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program's own window, without OpenGL: it presents through the window's picture.
        testsupport::WindowOnOwnServer shown(c.arguments);
        const std::string why = shown.Open();
        ASSERT_TRUE(why.empty()) << why;
        testsupport::OwnXServer& server = shown.Server();
        Olvarn::DisplayAppWindow window(shown.Window());
        const ::Window xWindow = XWindowOf(window.GetSdlWindow());
        ASSERT_NE(xWindow, 0u);
        Olvarn::DisplaySdl display;
        ASSERT_EQ(display.SetCooperativeLevel(&window, false), Olvarn::DisplayError::Ok);
        std::shared_ptr<Olvarn::Surface> frame;
        ASSERT_EQ(display.CreateSurface({64, 48, Olvarn::SurfaceCaps::OffscreenPlain, 0}, frame),
                  Olvarn::DisplayError::Ok);

        Fill(*frame, 0, 0, 64, 48, 0xFF0000);
        ASSERT_EQ(display.Present(*frame), Olvarn::DisplayError::Ok);
        EXPECT_EQ(display.PresentsThroughSharedMemory(), c.shared);
        LetServerCatchUp(*frame);
        EXPECT_EQ(server.ColourAt(xWindow, 30, 30, 0xFF0000u), 0xFF0000u);

        // Drawn where the window's picture lies, one part shown: the rest of the frame stays.
        display.LendWindowPixels(frame);
        Fill(*frame, 8, 8, 4, 4, 0x0000FF);
        ASSERT_EQ(display.PresentArea(*frame, 8, 8, 4, 4), Olvarn::DisplayError::Ok);
        Fill(*frame, 40, 20, 4, 4, 0x00FF00);
        ASSERT_EQ(display.PresentArea(*frame, 40, 20, 4, 4), Olvarn::DisplayError::Ok);
        LetServerCatchUp(*frame);
        EXPECT_EQ(server.ColourAt(xWindow, 9, 9, 0x0000FFu), 0x0000FFu);
        EXPECT_EQ(server.ColourAt(xWindow, 41, 21, 0x00FF00u), 0x00FF00u);
        EXPECT_EQ(server.ColourAt(xWindow, 30, 30, 0xFF0000u), 0xFF0000u);

        // A window of another size gets a picture of its size, the frame scaled into it.
        SDL_SetWindowSize(window.GetSdlWindow(), 96, 72);
        SDL_PumpEvents();
        Fill(*frame, 0, 0, 64, 48, 0xFFFF00);
        ASSERT_EQ(display.Present(*frame), Olvarn::DisplayError::Ok);
        EXPECT_EQ(display.PresentsThroughSharedMemory(), c.shared);
        LetServerCatchUp(*frame);
        EXPECT_EQ(server.ColourAt(xWindow, 90, 66, 0xFFFF00u), 0xFFFF00u);
        EXPECT_EQ(server.ColourAt(xWindow, 3, 3, 0xFFFF00u), 0xFFFF00u);
        display.DetachWindow();
    }
}
