// The framework's own window-message record: what the event pump hands the application, in the
// message vocabulary its window procedure and queue work with.
#pragma once

#include <cstdint>

namespace Olvarn
{

enum class AppMessageKind {
    None,
    Move,
    Size,
    Close,
    Activate,
    KeyDown,
    KeyUp,
    Char,
    SysKeyDown,
    SysKeyUp,
    // A character typed with Alt held: the system's, unless the application keeps it.
    SysChar,
    Timer,
    MouseMove,
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    MButtonDown,
    MButtonUp,
    MouseWheel,
    Paint,
    // The session ends (log-off, or the process was asked to terminate): shut down at once.
    EndSession,
    // Another start of the program asked this one to come to the front.
    Notify,
};

// Size kinds carried in mParam1 of a Size record.
constexpr int64_t kSizeRestored = 0;
constexpr int64_t kSizeMinimized = 1;
constexpr int64_t kSizeMaximized = 2;

// Which of the application's windows a record concerns.
enum class AppWindowRole { Main, Invisible };

struct AppMessage {
    AppWindowRole mWindow = AppWindowRole::Main;
    AppMessageKind mKind = AppMessageKind::None;
    // The message's two parameters, as the window procedure's first and second parameter: for
    // Activate, mParam1 is non-zero when activated; for Size, the size kind and (width | height << 16);
    // for keys the virtual-key number; for Char and SysChar the Windows-1252 byte; for Timer the
    // timer id; for mouse messages mParam1 holds the button and modifier bits and mParam2 is
    // (x & 0xFFFF) | (y << 16) in signed 16-bit halves; for the wheel mParam1 holds the delta in
    // 120ths, positive away from the user.
    int64_t mParam1 = 0;
    int64_t mParam2 = 0;
};

// The keyboard and mouse kinds: what a demo records as the player's input and a modal box keeps to
// itself. SysChar stays out (the system's), as do timers.
constexpr bool IsInputKind(AppMessageKind kind)
{
    switch (kind) {
    case AppMessageKind::KeyDown:
    case AppMessageKind::KeyUp:
    case AppMessageKind::Char:
    case AppMessageKind::SysKeyDown:
    case AppMessageKind::SysKeyUp:
    case AppMessageKind::MouseMove:
    case AppMessageKind::LButtonDown:
    case AppMessageKind::LButtonUp:
    case AppMessageKind::LButtonDblClk:
    case AppMessageKind::RButtonDown:
    case AppMessageKind::RButtonUp:
    case AppMessageKind::RButtonDblClk:
    case AppMessageKind::MButtonDown:
    case AppMessageKind::MButtonUp:
    case AppMessageKind::MouseWheel:
        return true;
    default:
        return false;
    }
}

// The mouse kinds of window message, buttons and moves (the wheel is not one of them).
constexpr bool IsMouseKind(AppMessageKind kind)
{
    return kind >= AppMessageKind::MouseMove && kind <= AppMessageKind::MButtonUp;
}

// A mouse button message as a demo writes its click (1 left, -1 right, 3 middle, doubled for a
// double click) and whether it presses; false for any other message.
constexpr bool MouseButtonClick(AppMessageKind kind, int& clicks, bool& down)
{
    switch (kind) {
    case AppMessageKind::LButtonDown:
    case AppMessageKind::LButtonUp:
        clicks = 1;
        break;
    case AppMessageKind::LButtonDblClk:
        clicks = 2;
        break;
    case AppMessageKind::RButtonDown:
    case AppMessageKind::RButtonUp:
        clicks = -1;
        break;
    case AppMessageKind::RButtonDblClk:
        clicks = -2;
        break;
    case AppMessageKind::MButtonDown:
    case AppMessageKind::MButtonUp:
        clicks = 3;
        break;
    default:
        return false;
    }
    down = kind != AppMessageKind::LButtonUp && kind != AppMessageKind::RButtonUp && kind != AppMessageKind::MButtonUp;
    return true;
}

} // namespace Olvarn
