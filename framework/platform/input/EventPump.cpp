// The SDL event pump: window, keyboard, text and mouse events of the main window, the window timer
// and process termination requests, as the framework's message records.
#include "platform/input/EventPump.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/Process.h"
#include "platform/TextEncoding.h"
#include "platform/display/Letterbox.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"
#include "platform/display/X11Window.h"
#include "platform/input/KeyMap.h"

// Last: Xlib's macros (None, Status, Bool) would rename the platform's own names.
#include <X11/Xlib.h>

namespace Olvarn
{

namespace
{

// Button and modifier bits of a mouse message's first parameter.
constexpr int64_t kMkLButton = 0x01;
constexpr int64_t kMkRButton = 0x02;
constexpr int64_t kMkShift = 0x04;
constexpr int64_t kMkControl = 0x08;
constexpr int64_t kMkMButton = 0x10;
constexpr int kWheelDelta = 120;

AppMessage Record(AppMessageKind kind, int64_t param1 = 0, int64_t param2 = 0)
{
    AppMessage message;
    message.mKind = kind;
    message.mParam1 = param1;
    message.mParam2 = param2;
    return message;
}

bool ForWindow(uint32_t windowId, const Window* mainWindow)
{
    // Synthetic events carry no window; events of other windows are not ours.
    return windowId == 0 || !mainWindow || windowId == mainWindow->Id();
}

void TranslateWindowEvent(const SDL_WindowEvent& event, const Window& window, std::atomic<bool>& mouseIn,
                          std::vector<AppMessage>& out)
{
    int64_t size = (window.Width() & 0xFFFF) | (static_cast<int64_t>(window.Height() & 0xFFFF) << 16);
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back(Record(AppMessageKind::Close));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.push_back(Record(AppMessageKind::Activate, 1));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back(Record(AppMessageKind::Activate, 0));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.push_back(Record(AppMessageKind::Size, kSizeMinimized, size));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        out.push_back(Record(AppMessageKind::Size, kSizeRestored, size));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        out.push_back(Record(AppMessageKind::Size, kSizeMaximized, size));
        break;
    case SDL_WINDOWEVENT_MOVED:
        out.push_back(Record(AppMessageKind::Move, 0, PackMousePosition(event.data1, event.data2)));
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out.push_back(Record(AppMessageKind::Paint));
        break;
    // Windows has no message for these; the window timer's mouse watch reads the state.
    case SDL_WINDOWEVENT_ENTER:
        mouseIn = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mouseIn = false;
        break;
    default:
        break;
    }
}

// The desktop may show the window larger than the picture (full screen on a larger desktop, scaled
// between black bands); the present places the picture in the letterbox, so a pointer position in
// window pixels goes back through it. A renderer with a logical size has already mapped the event.
void ToPicturePosition(const Window* window, int& x, int& y)
{
    if (!window || window->Width() <= 0 || window->Height() <= 0)
        return;
    SDL_Window* sdlWindow = SDL_GetWindowFromID(window->Id());
    if (!sdlWindow)
        return;
    if (SDL_Renderer* renderer = SDL_GetRenderer(sdlWindow)) {
        int logicalW = 0, logicalH = 0;
        SDL_RenderGetLogicalSize(renderer, &logicalW, &logicalH);
        if (logicalW > 0 && logicalH > 0)
            return;
    }
    int shownW = 0, shownH = 0;
    SDL_GetWindowSize(sdlWindow, &shownW, &shownH);
    if (shownW == window->Width() && shownH == window->Height())
        return;
    WindowToPicture(Letterbox(shownW, shownH, window->Width(), window->Height()), window->Width(), window->Height(), x,
                    y);
}

} // namespace

int64_t PackMousePosition(int x, int y)
{
    // Positions far outside the window (a captured drag) are held at the 16-bit limits instead of
    // wrapping to the other side.
    x = std::clamp(x, -32768, 32767);
    y = std::clamp(y, -32768, 32767);
    return static_cast<int64_t>(static_cast<uint16_t>(x)) | (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16);
}

int MessageX(int64_t param)
{
    return static_cast<int16_t>(static_cast<uint16_t>(param & 0xFFFF));
}

int MessageY(int64_t param)
{
    return static_cast<int16_t>(static_cast<uint16_t>((param >> 16) & 0xFFFF));
}

void EventPump::SetTimer(int periodMs, int nowMs)
{
    mTimerPeriod = std::max(0, periodMs);
    mTimerLast = nowMs;
}

void EventPump::Poll(const Window* mainWindow, int nowMs, std::vector<AppMessage>& out)
{
    if (Process::TakeTerminationRequest())
        out.push_back(Record(AppMessageKind::EndSession));
    if (mainWindow)
        mWindowId = mainWindow->Id();
    if (VideoSystem::IsRunning()) {
        // Asking the desktop for new events reads the X socket, one system call even when nothing
        // waits, and a frame makes several passes within a fraction of a millisecond: the desktop is
        // asked at most once a millisecond, and what is queued already is taken on every pass.
        const auto now = std::chrono::steady_clock::now();
        const bool due = !mPumped || now - mLastPump >= kPumpInterval || now < mLastPump;
        if (due && (now - mLastPump >= kQuietPumpInterval || !XConnectionQuiet())) {
            SDL_PumpEvents();
            mPumped = true;
            mLastPump = now;
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            Translate(event, mainWindow, out);
    }
    // Timer messages come after everything else waiting, as a Windows queue hands them out.
    if (mTimerPeriod > 0 && nowMs - mTimerLast >= mTimerPeriod) {
        mTimerLast = nowMs;
        out.push_back(Record(AppMessageKind::Timer, 100));
    }
}

bool EventPump::WaitForEvent(int ms)
{
    if (ms <= 0 || !VideoSystem::IsRunning())
        return false;
    // Only the desktop drivers block on their connection; elsewhere SDL's wait polls every
    // millisecond, a thousand wake-ups a second where a plain sleep makes one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))
        return false;
    // The event is left in the queue: Poll translates it with the rest.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const int onX = std::strcmp(driver, "x11") == 0 ? WaitOnXConnection(ms) : -1;
    if (onX >= 0)
        return true;
    const bool arrived = SDL_WaitEventTimeout(nullptr, ms) != 0;
    mPumped = true;
    mLastPump = std::chrono::steady_clock::now();
    // SDL's wait may end a little early, or on desktop traffic that brings no event; the rest is
    // slept, or the loop would wake again only to wait out the last millisecond.
    if (!arrived && mLastPump < end)
        std::this_thread::sleep_until(end);
    return true;
}

_XDisplay* EventPump::MainXConnection() const
{
    _XDisplay* display = nullptr;
    unsigned long xWindow = 0;
    SDL_Window* window = mWindowId ? SDL_GetWindowFromID(mWindowId) : nullptr;
    return window && X11WindowOf(window, display, xWindow) ? display : nullptr;
}

// SDL's pump reads the X socket several times even when nothing came; with nothing queued and
// nothing to read, only SDL's own upkeep needs it, a few times a second. False off X.
bool EventPump::XConnectionQuiet() const
{
    _XDisplay* display = MainXConnection();
    if (!display || XEventsQueued(display, QueuedAlready) > 0)
        return false;
    pollfd readable = {ConnectionNumber(display), POLLIN, 0};
    return poll(&readable, 1, 0) == 0;
}

// SDL's own wait asks Xlib for events several times before it sleeps and Xlib reads the socket each
// time: some twenty system calls a frame. Here the queues are looked at without reading, what SDL
// left unsent is sent, and one poll sleeps until the server writes or the time is up.
int EventPump::WaitOnXConnection(int ms)
{
    _XDisplay* display = MainXConnection();
    if (!display)
        return -1;
    auto waiting = [&] {
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
               XEventsQueued(display, QueuedAlready) > 0;
    };
    bool ready = waiting();
    // Requests made since the last flush (a cursor shown, a title set) reach the server before the
    // sleep; Xlib reads the socket on every flush, so it is done only when there are some.
    if (!ready && (display != mFlushedDisplay || XNextRequest(display) != mFlushedRequest)) {
        XFlush(display);
        mFlushedDisplay = display;
        mFlushedRequest = XNextRequest(display);
        ready = waiting();
    }
    if (!ready) {
        pollfd readable = {ConnectionNumber(display), POLLIN, 0};
        ready = poll(&readable, 1, ms) != 0;
    }
    if (!ready)
        return 0;
    SDL_PumpEvents();
    mPumped = true;
    mLastPump = std::chrono::steady_clock::now();
    return 1;
}

void EventPump::Translate(const SDL_Event& event, const Window* mainWindow, std::vector<AppMessage>& out)
{
    switch (event.type) {
    case SDL_QUIT:
        out.push_back(Record(AppMessageKind::Close));
        break;
    case SDL_WINDOWEVENT:
        if (mainWindow && event.window.windowID == mainWindow->Id())
            TranslateWindowEvent(event.window, *mainWindow, mMouseInWindow, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (ForWindow(event.key.windowID, mainWindow))
            TranslateKey(event, out);
        break;
    case SDL_TEXTINPUT:
        if (ForWindow(event.text.windowID, mainWindow))
            TranslateText(event.text.text, out);
        break;
    case SDL_MOUSEMOTION:
        if (ForWindow(event.motion.windowID, mainWindow)) {
            SDL_Event mapped = event;
            ToPicturePosition(mainWindow, mapped.motion.x, mapped.motion.y);
            TranslateMouseMotion(mapped, out);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ForWindow(event.button.windowID, mainWindow)) {
            SDL_Event mapped = event;
            ToPicturePosition(mainWindow, mapped.button.x, mapped.button.y);
            TranslateButton(mapped, out);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (ForWindow(event.wheel.windowID, mainWindow))
            TranslateWheel(event, out);
        break;
    default:
        break;
    }
}

void EventPump::TranslateKey(const SDL_Event& event, std::vector<AppMessage>& out)
{
    const SDL_KeyboardEvent& key = event.key;
    mCtrlDown = (key.keysym.mod & KMOD_CTRL) != 0;
    mAltDown = (key.keysym.mod & KMOD_ALT) != 0;
    mAltGrDown = (key.keysym.mod & (KMOD_RALT | KMOD_MODE)) != 0 && (key.keysym.mod & KMOD_LALT) == 0;
    mShiftDown = (key.keysym.mod & KMOD_SHIFT) != 0;
    int vk = KeyMap::VirtualKeyFromScancode(key.keysym.scancode);
    if (vk == 0)
        return;
    bool down = key.state == SDL_PRESSED;
    // Keys pressed with Alt (and Alt itself, and F10) are the system's; Control with Alt is AltGr,
    // which types characters.
    bool system = ((mAltDown || vk == VK_MENU) && !mCtrlDown) || vk == VK_F10;
    AppMessageKind kind = down ? (system ? AppMessageKind::SysKeyDown : AppMessageKind::KeyDown)
                               : (system ? AppMessageKind::SysKeyUp : AppMessageKind::KeyUp);
    // Second parameter as Windows gives it: repeat count 1, bit 30 for a held key, bit 31 on release.
    int64_t flags = 1 | (key.repeat ? (int64_t(1) << 30) : 0) | (down ? 0 : (int64_t(1) << 31));
    out.push_back(Record(kind, vk, flags));
    if (!down)
        return;
    // Text input leaves out control characters; a Windows message loop makes them from the key.
    int control = KeyMap::ControlCharacterFor(vk, mCtrlDown, mAltDown);
    if (control != 0)
        out.push_back(Record(AppMessageKind::Char, control, 1));
}

void EventPump::TranslateText(const char* utf8, std::vector<AppMessage>& out)
{
    std::string bytes = Utf8ToCp1252(utf8);
    // Windows reports AltGr as Control with Alt; Linux reports right Alt (or the mode key) alone.
    bool system = mAltDown && !mCtrlDown && !mAltGrDown;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F)
            continue; // made from the key press instead
        out.push_back(Record(system ? AppMessageKind::SysChar : AppMessageKind::Char, c, 1));
    }
}

int64_t EventPump::MouseFlags(uint32_t sdlButtons) const
{
    int64_t flags = 0;
    if (sdlButtons & SDL_BUTTON_LMASK)
        flags |= kMkLButton;
    if (sdlButtons & SDL_BUTTON_RMASK)
        flags |= kMkRButton;
    if (sdlButtons & SDL_BUTTON_MMASK)
        flags |= kMkMButton;
    if (mShiftDown)
        flags |= kMkShift;
    if (mCtrlDown)
        flags |= kMkControl;
    return flags;
}

void EventPump::NoteMouse(int x, int y)
{
    mMouseX = x;
    mMouseY = y;
}

void EventPump::TranslateMouseMotion(const SDL_Event& event, std::vector<AppMessage>& out)
{
    const SDL_MouseMotionEvent& motion = event.motion;
    NoteMouse(motion.x, motion.y);
    out.push_back(Record(AppMessageKind::MouseMove, MouseFlags(motion.state), PackMousePosition(motion.x, motion.y)));
}

void EventPump::TranslateButton(const SDL_Event& event, std::vector<AppMessage>& out)
{
    const SDL_MouseButtonEvent& button = event.button;
    NoteMouse(button.x, button.y);
    bool down = button.state == SDL_PRESSED;
    // Windows alternates down and double click for a quick series: the 2nd, 4th ... press is a
    // double click. The middle button has no double click that reaches the program, so every middle
    // press is a press.
    bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0;
    AppMessageKind kind;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        kind = !down ? AppMessageKind::LButtonUp
                     : (doubleClick ? AppMessageKind::LButtonDblClk : AppMessageKind::LButtonDown);
        break;
    case SDL_BUTTON_RIGHT:
        kind = !down ? AppMessageKind::RButtonUp
                     : (doubleClick ? AppMessageKind::RButtonDblClk : AppMessageKind::RButtonDown);
        break;
    case SDL_BUTTON_MIDDLE:
        kind = down ? AppMessageKind::MButtonDown : AppMessageKind::MButtonUp;
        break;
    default:
        return;
    }
    out.push_back(Record(kind, MouseFlags(SDL_GetMouseState(nullptr, nullptr)), PackMousePosition(button.x, button.y)));
}

void EventPump::TranslateWheel(const SDL_Event& event, std::vector<AppMessage>& out)
{
    const SDL_MouseWheelEvent& wheel = event.wheel;
    int notches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    if (notches == 0)
        return;
    out.push_back(
        Record(AppMessageKind::MouseWheel, int64_t(notches) * kWheelDelta, PackMousePosition(mMouseX, mMouseY)));
}

} // namespace Olvarn
