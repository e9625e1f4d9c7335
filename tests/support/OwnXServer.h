// An Xvfb of a test's own, started with the given arguments, and a connection of the test's own to
// it: to read windows back, or to act on them as another program would. Include it after the
// platform's headers: Xlib's macros (None, Status) would rename their names.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/Window.h"
#include "platform/display/X11Window.h"
#include "support/ScopedEnv.h"
#include "support/Xvfb.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport
{

// An Xvfb started with the given arguments, and a connection of the test's own to read windows back.
class OwnXServer
{
public:
    explicit OwnXServer(std::vector<std::string> arguments) : mArguments(std::move(arguments)) {}
    ~OwnXServer()
    {
        if (mConnection)
            XCloseDisplay(mConnection);
        if (mServer > 0) {
            kill(mServer, SIGTERM);
            waitpid(mServer, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    ::Display* Connection() const { return mConnection; }

    // Starts the server on a free display and connects to it.
    bool Start()
    {
        mServer = StartXvfb(mArguments, mDisplay);
        if (mServer < 0)
            return false;
        mConnection = XOpenDisplay(mDisplay.c_str());
        return mConnection != nullptr;
    }

    // Its name, as DISPLAY takes it, once started.
    const std::string& Name() const { return mDisplay; }

    // The colour the server shows at a pixel of the window once it has taken what was sent, as
    // 0xRRGGBB: a present that does not wait for the server reaches it a moment later, so the pixel is
    // read again for up to two seconds while it differs from the colour expected.
    uint32_t ColourAt(::Window window, int x, int y, uint32_t expected) const
    {
        uint32_t colour = ReadColour(window, x, y);
        for (int i = 0; i < 100 && colour != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            colour = ReadColour(window, x, y);
        }
        return colour;
    }

private:
    uint32_t ReadColour(::Window window, int x, int y) const
    {
        XImage* image = XGetImage(mConnection, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0xDEADBEEF;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        auto channel = [pixel](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return mask ? uint32_t(((pixel >> shift) & mask) * 255 / mask) : 0u;
        };
        const uint32_t colour =
            channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
        XDestroyImage(image);
        return colour;
    }

    std::vector<std::string> mArguments;
    std::string mDisplay;
    pid_t mServer = -1;
    ::Display* mConnection = nullptr;
};

// The program's own window, 64 x 48 and shown, on the server DISPLAY names; null, with why in error,
// when it cannot be made.
inline std::unique_ptr<Olvarn::Window> ShowSmallWindow(std::string& error)
{
    Olvarn::WindowSpec spec;
    spec.mWidth = 64;
    spec.mHeight = 48;
    spec.mShown = true;
    return Olvarn::Window::Create(spec, error);
}

// The program's own small window (as ShowSmallWindow makes it) on a server of the test's own, through
// SDL's X11 driver; DISPLAY and the driver stay set while the object lives.
class WindowOnOwnServer
{
public:
    // A small 24-bit screen unless the test names its own.
    explicit WindowOnOwnServer(std::vector<std::string> serverArguments = SmallScreen())
        : mServer(std::move(serverArguments))
    {
    }

    // Empty once the window is shown; else why not.
    std::string Open()
    {
        if (!mServer.Start())
            return "the test's X server did not start";
        mDisplayName.emplace("DISPLAY", mServer.Name().c_str());
        mDriver.emplace("SDL_VIDEODRIVER", "x11");
        std::string error;
        mWindow = ShowSmallWindow(error);
        if (!mWindow)
            return error;
        if (!Olvarn::X11WindowOf(SDL_GetWindowFromID(mWindow->Id()), mProgramConnection, mXWindow))
            return "the window is not an X window";
        return "";
    }

    OwnXServer& Server() { return mServer; }
    Olvarn::Window* Window() const { return mWindow.get(); }
    // The program's own connection and its window's X id.
    _XDisplay* ProgramConnection() const { return mProgramConnection; }
    unsigned long XWindow() const { return mXWindow; }

private:
    OwnXServer mServer;
    std::optional<ScopedEnv> mDisplayName;
    std::optional<ScopedEnv> mDriver;
    std::unique_ptr<Olvarn::Window> mWindow;
    _XDisplay* mProgramConnection = nullptr;
    unsigned long mXWindow = 0;
};

} // namespace testsupport
