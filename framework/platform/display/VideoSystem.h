// Starts and stops SDL's video subsystem for the windows that use it (platform-internal).
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace Olvarn
{

class VideoSystem
{
public:
    // One more user; starts video on the first. False with SDL's reason when video cannot start.
    static bool Acquire(std::string& error);
    static void Release();
    // SDL_InitSubSystem(SDL_INIT_VIDEO), without a session bus launched for this program alone where
    // no session names one (D-Bus would run dbus-launch for SDL before the first window).
    static bool StartSdlVideo();
    static bool IsRunning();
    // True when there is no screen a person can see (dummy or offscreen driver, or no video).
    static bool IsHeadless();
    // The SDL window flags the renderer the display will use needs from the start (SDL would
    // otherwise destroy and recreate the window when the renderer is made): OpenGL where the video
    // driver has it, nothing on the dummy driver. Video must be running.
    static uint32_t RendererWindowFlags();
    // Hints every start of SDL video needs before it runs: a window's own surface is plain memory
    // put to the screen by the video driver, never an OpenGL texture behind it (under a software
    // rasteriser that texture costs a core and a dozen threads for an unchanging picture).
    static void SetStartHints();
    // Xlib's answer to a lost X server is exit() from inside whichever call noticed it: static
    // objects are torn down under the running main loop and the game in progress is never saved.
    // For the window's X connection, a lost server becomes a termination request instead, as a
    // signal is, so the program saves and ends through its usual path. Nothing on other drivers.
    static void WatchConnection(SDL_Window* window);
    // True once the watched connection was lost. SDL waits for the server's answer when it shows or
    // hides a window, and a dead server never answers, so window changes are skipped from then on.
    static bool ConnectionLost();
    // Lets the desktop's screen saver and monitor power-off run over the program's windows, or holds
    // them off (SDL holds them off by default).
    static void SetScreenSaverAllowed(bool allowed);
    // False only on an X server that has no window manager. Nothing there carries out a full-screen
    // request, so SDL's wait for it runs out in vain; a borderless window over the desktop looks the
    // same and is there at once.
    static bool HasWindowManager();
    // Writes the full-screen state on an X window that is not mapped yet. SDL asks the window
    // manager for full screen only once the window is mapped, so the manager first maps it with its
    // frame and makes it full screen a moment later; a state present at the map is taken at once.
    // Nothing on other drivers.
    static void MarkFullScreenBeforeMap(SDL_Window* window);
    // Asks for an X window to be mapped (raised too when `raise`) and waits until it is, at most
    // `limitMs` and never past a termination request. SDL's own show waits for the map with no limit,
    // and a window manager that never carries out the map would hold the program there for good; a
    // window mapped here leaves SDL nothing to wait for. True once mapped, and on other drivers;
    // false when the wait gave up (the map request stands, and the window comes when it comes).
    static bool MapWithin(SDL_Window* window, bool raise, int limitMs);
};

} // namespace Olvarn
