// SDL video start-up, shared by the windows.
#include "platform/display/VideoSystem.h"
#include "platform/display/SdlMemory.h"
#include "platform/display/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/display/Cursor.h"

namespace Olvarn
{

namespace
{
int gUsers = 0;
std::atomic<bool> gConnectionLost{false};

// Xlib's own handler of a broken connection ends the process itself; this one returns, and Xlib goes
// on to the connection's exit handler. It is one for every connection of the process, the display's
// shared picture's too, whose loss ends nothing: the exit handler of SDL's connection says so.
int OnDisplayConnectionBroken(Display*)
{
    return 0;
}

// Called once Xlib has marked the connection dead; its calls on it fail quietly from here on.
void OnDisplayConnectionLost(Display*, void*)
{
    LogWrite(LogLevel::Error, "The connection to the display was lost; the program saves and ends.");
    gConnectionLost = true;
    Process::RequestTermination();
}

// SDL loads Xlib privately, so its functions are looked up in the copy already loaded; nothing is
// found on other video drivers.
class LoadedXlib
{
public:
    LoadedXlib() : mHandle(dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD)) {}
    ~LoadedXlib()
    {
        if (mHandle)
            dlclose(mHandle);
    }
    LoadedXlib(const LoadedXlib&) = delete;
    LoadedXlib& operator=(const LoadedXlib&) = delete;

    template <typename Function> Function Find(const char* name) const
    {
        return mHandle ? reinterpret_cast<Function>(dlsym(mHandle, name)) : nullptr;
    }

private:
    void* mHandle;
};

// SDL's video start asks D-Bus for the session bus. Where no bus is named (a desktop session always
// names its own, or has one at $XDG_RUNTIME_DIR/bus), D-Bus would launch a bus for this program alone
// through dbus-launch, a process and a daemon before the first window. The start goes without the
// bus then; the address is put back at once, so programs started later (a browser) launch as before.
class NoSessionBusLaunch
{
public:
    NoSessionBusLaunch()
    {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0)
            return;
        mSet = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0) == 0;
    }
    ~NoSessionBusLaunch()
    {
        if (mSet)
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    NoSessionBusLaunch(const NoSessionBusLaunch&) = delete;
    NoSessionBusLaunch& operator=(const NoSessionBusLaunch&) = delete;

private:
    bool mSet = false;
};

} // namespace

bool X11WindowOf(SDL_Window* window, Display*& display, ::Window& xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    xWindow = info.info.x11.window;
    return true;
}

bool VideoSystem::Acquire(std::string& error)
{
    if (gUsers == 0) {
        // Termination signals are the process's own business (they go through ShutDownApp).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SetStartHints();
        UseFramePagesForSdl();
        if (!StartSdlVideo()) {
            error = SDL_GetError();
            return false;
        }
    }
    ++gUsers;
    return true;
}

bool VideoSystem::StartSdlVideo()
{
    const NoSessionBusLaunch noBusLaunch;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void VideoSystem::Release()
{
    // SDL frees its cursors when video stops; ours must not outlive them.
    if (gUsers == 1)
        Cursor::Release();
    if (gUsers > 0 && --gUsers == 0 && !gConnectionLost)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool VideoSystem::IsRunning()
{
    return gUsers > 0;
}

void VideoSystem::SetScreenSaverAllowed(bool allowed)
{
    if (gUsers == 0 || (SDL_IsScreenSaverEnabled() == SDL_TRUE) == allowed)
        return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void VideoSystem::WatchConnection(SDL_Window* window)
{
    Display* display = nullptr;
    ::Window xWindow = 0;
    if (!X11WindowOf(window, display, xWindow))
        return;
    // Xlib writes to the server's socket with plain writes: once the server is gone, the first
    // write would kill the process with SIGPIPE before any handler below could run.
    struct sigaction pipe = {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    const LoadedXlib xlib;
    using SetExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);
    using SetHandler = int (*(*)(int (*)(Display*)))(Display*);
    auto setExit = xlib.Find<SetExitHandler>("XSetIOErrorExitHandler");
    auto setHandler = xlib.Find<SetHandler>("XSetIOErrorHandler");
    // Both or neither: the exit handler alone never runs, Xlib's handler exits first. Set again for
    // every window: video may have been restarted on a new connection since.
    if (setExit && setHandler) {
        setHandler(OnDisplayConnectionBroken);
        setExit(display, OnDisplayConnectionLost, nullptr);
    }
}

bool VideoSystem::HasWindowManager()
{
    const char* driver = gUsers > 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || std::strcmp(driver, "x11") != 0)
        return true;
    // A connection of its own is read and closed here, since SDL shows its own only through a window.
    const LoadedXlib xlib;
    using OpenDisplay = Display* (*)(const char*);
    using CloseDisplay = int (*)(Display*);
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto open = xlib.Find<OpenDisplay>("XOpenDisplay");
    auto close = xlib.Find<CloseDisplay>("XCloseDisplay");
    auto intern = xlib.Find<InternAtom>("XInternAtom");
    auto property = xlib.Find<GetProperty>("XGetWindowProperty");
    auto release = xlib.Find<Free>("XFree");
    bool managed = true;
    Display* display = open && close && intern && property && release ? open(nullptr) : nullptr;
    if (display) {
        // A manager that follows the desktop conventions names its check window on the root window.
        const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        managed = check != 0 &&
                  property(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
                  items > 0;
        if (data)
            release(data);
        close(display);
    }
    return managed;
}

void VideoSystem::MarkFullScreenBeforeMap(SDL_Window* window)
{
    Display* display = nullptr;
    ::Window xWindow = 0;
    if (!X11WindowOf(window, display, xWindow))
        return;
    const LoadedXlib xlib;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using ChangeProperty = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
    auto intern = xlib.Find<InternAtom>("XInternAtom");
    auto change = xlib.Find<ChangeProperty>("XChangeProperty");
    if (intern && change) {
        const Atom state = intern(display, "_NET_WM_STATE", False);
        const Atom fullScreen = intern(display, "_NET_WM_STATE_FULLSCREEN", False);
        // Appended: SDL may have written other states already. XA_ATOM is 4, PropModeAppend 2.
        change(display, xWindow, state, Atom(4), 32, 2, reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    }
}

bool VideoSystem::MapWithin(SDL_Window* window, bool raise, int limitMs)
{
    Display* display = nullptr;
    ::Window xWindow = 0;
    if (!X11WindowOf(window, display, xWindow))
        return true;
    const LoadedXlib xlib;
    using Map = int (*)(Display*, ::Window);
    using Flush = int (*)(Display*);
    using GetAttributes = int (*)(Display*, ::Window, XWindowAttributes*);
    auto map = xlib.Find<Map>(raise ? "XMapRaised" : "XMapWindow");
    auto flush = xlib.Find<Flush>("XFlush");
    auto attributes = xlib.Find<GetAttributes>("XGetWindowAttributes");
    if (!map || !flush || !attributes)
        return true;
    // The same test as SDL's: any state but unmapped means the map was carried out. The question is
    // a round trip the server answers at once, whatever the window manager does; the map's own event
    // stays queued for SDL's event handling.
    auto mapped = [&] {
        XWindowAttributes state = {};
        return attributes(display, xWindow, &state) != 0 && state.map_state != IsUnmapped;
    };
    if (mapped())
        return true;
    map(display, xWindow);
    flush(display);
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::milliseconds(std::max(0, limitMs));
    for (;;) {
        if (gConnectionLost)
            return false;
        if (mapped())
            return true;
        if (Process::TerminationPending()) {
            LogWrite(LogLevel::Info, "a termination request ended the wait for the window to be shown");
            return false;
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (limitMs > 0)
        LogWrite(LogLevel::Warning, "the window manager has not shown the window within %d ms; going on without it",
                 limitMs);
    return false;
}

bool VideoSystem::ConnectionLost()
{
    return gConnectionLost;
}

void VideoSystem::SetStartHints()
{
    // SDL decides this once, at the first window surface of the video run.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

uint32_t VideoSystem::RendererWindowFlags()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 ? SDL_WINDOW_OPENGL : 0;
}

bool VideoSystem::IsHeadless()
{
    const char* driver = nullptr;
    if (gUsers > 0)
        driver = SDL_GetCurrentVideoDriver();
    else
        driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    if (gUsers > 0)
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

} // namespace Olvarn
