// The event pump's translation of SDL events into message records: keys, characters, mouse, wheel,
// window events and the window timer, fed as synthetic SDL events on the dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayAppWindow.h"
#include "platform/display/DisplaySdl.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"
#include "platform/input/EventPump.h"

using namespace Olvarn;

namespace
{

using Kind = AppMessageKind;

// KeyEvent fills only the scancode, modifiers, press state and repeat flag, and the keysym's key
// code stays zero from value-initialisation. The key numbers the tests expect therefore come from
// the scancode and the modifier mask alone.
SDL_Event KeyEvent(SDL_Scancode scancode, Uint16 mod, bool down, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// SDL_strlcpy copies at most the event's fixed text buffer and always zero-terminates it, so a
// longer string would be cut rather than overflow.
SDL_Event TextEvent(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    return event;
}

// The window id stays zero here. ExpectClickLands sets it when the event must go through Poll and
// be matched to a real window.
SDL_Event ButtonEvent(Uint8 button, bool down, int clicks, int x, int y)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Only the vertical amount and the direction are set. A flipped direction makes the pump negate
// the notches, so WheelEvent(1, true) reads as Wheel -120.
SDL_Event WheelEvent(int y, bool flipped)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// "KeyDown 65, Char 1" style summary of records.
std::string Describe(const std::vector<AppMessage>& records)
{
    // The table is indexed by the integer value of AppMessageKind, so its order must follow the
    // enum's order exactly; for example, KeyDown sits at index 5.
    static const char* const kNames[] = {
        "None",     "Move",    "Size",  "Close",     "Activate", "KeyDown",    "KeyUp",   "Char",  "SysKeyDown",
        "SysKeyUp", "SysChar", "Timer", "MouseMove", "LDown",    "LUp",        "LDouble", "RDown", "RUp",
        "RDouble",  "MDown",   "MUp",   "Wheel",     "Paint",    "EndSession", "Notify"};
    std::string text;
    for (const AppMessage& record : records) {
        if (!text.empty())
            text += ", ";
        // Only the kind and mParam1 are printed. Positions and flag bits in mParam2 are checked
        // directly by the tests that need them.
        text += kNames[static_cast<int>(record.mKind)];
        text += " " + std::to_string(record.mParam1);
    }
    return text;
}

// All events go to one pump, in order, with a null window. State that one event leaves behind,
// such as a held Alt or a click count, therefore applies to the events after it in the list.
std::string Translate(EventPump& pump, std::initializer_list<SDL_Event> events)
{
    std::vector<AppMessage> out;
    for (const SDL_Event& event : events)
        pump.Translate(event, nullptr, out);
    return Describe(out);
}

} // namespace

// Each case expects the KeyDown, KeyUp, SysKeyDown or SysKeyUp record for the key, plus a Char
// only where no text event would type one. Ctrl+A gives 65 - 64 = 1 and Ctrl+Z gives 90 - 64 = 26.
// Alt or F10 makes a system key, Ctrl with Alt counts as AltGr and stays a plain key, and a key
// without a number gives no record at all.
TEST(EventPump, KeysBecomeKeyMessagesWithTheCharactersWindowsAdds)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        Uint16 mod;
        bool down;
        const char* expected;
    };
    const Case cases[] = {
        {"plain letter", SDL_SCANCODE_A, KMOD_NONE, true, "KeyDown 65"},
        {"release", SDL_SCANCODE_A, KMOD_NONE, false, "KeyUp 65"},
        {"shifted letter (text input types it)", SDL_SCANCODE_A, KMOD_LSHIFT, true, "KeyDown 65"},
        {"Ctrl+A", SDL_SCANCODE_A, KMOD_LCTRL, true, "KeyDown 65, Char 1"},
        {"Ctrl+Z", SDL_SCANCODE_Z, KMOD_RCTRL, true, "KeyDown 90, Char 26"},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, true, "KeyDown 13, Char 13"},
        {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, true, "KeyDown 8, Char 8"},
        {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, true, "KeyDown 9, Char 9"},
        {"Escape", SDL_SCANCODE_ESCAPE, KMOD_NONE, true, "KeyDown 27, Char 27"},
        {"Control itself", SDL_SCANCODE_RCTRL, KMOD_RCTRL, true, "KeyDown 17"},
        {"Alt itself", SDL_SCANCODE_LALT, KMOD_LALT, true, "SysKeyDown 18"},
        {"Alt released", SDL_SCANCODE_LALT, KMOD_NONE, false, "SysKeyUp 18"},
        {"Alt+A", SDL_SCANCODE_A, KMOD_LALT, true, "SysKeyDown 65"},
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, true, "SysKeyDown 13"},
        {"Alt+F4", SDL_SCANCODE_F4, KMOD_LALT, true, "SysKeyDown 115"},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, true, "SysKeyDown 121"},
        {"AltGr (Ctrl+Alt)", SDL_SCANCODE_E, KMOD_LCTRL | KMOD_RALT, true, "KeyDown 69"},
        {"a key Windows has no number for", SDL_SCANCODE_AUDIOPLAY, KMOD_NONE, true, ""},
        {"a scancode beyond SDL's table", static_cast<SDL_Scancode>(600), KMOD_NONE, true, ""},
    };
    for (const Case& c : cases) {
        // A fresh pump for each case keeps modifier state from one case out of the next.
        EventPump pump;
        EXPECT_EQ(Translate(pump, {KeyEvent(c.scancode, c.mod, c.down)}), c.expected) << c.name;
    }
}

// A held key is sent as a second KeyDown, and mParam2 carries the repeat and release bits that the
// assertions below test.
TEST(EventPump, AHeldKeyRepeatsWithTheWindowsRepeatBit)
{
    EventPump pump;
    std::vector<AppMessage> out;
    pump.Translate(KeyEvent(SDL_SCANCODE_LEFT, KMOD_NONE, true), nullptr, out);
    pump.Translate(KeyEvent(SDL_SCANCODE_LEFT, KMOD_NONE, true, true), nullptr, out);
    pump.Translate(KeyEvent(SDL_SCANCODE_LEFT, KMOD_NONE, false), nullptr, out);
    ASSERT_EQ(Describe(out), "KeyDown 37, KeyDown 37, KeyUp 37");
    // Bit 30 is clear on the first press and set on the auto-repeated press.
    EXPECT_EQ(out[0].mParam2 & (int64_t(1) << 30), 0);
    EXPECT_NE(out[1].mParam2 & (int64_t(1) << 30), 0);
    // Bit 31 is set on the release.
    EXPECT_NE(out[2].mParam2 & (int64_t(1) << 31), 0);
}

// Each decoded character of the text becomes one Char record with its Windows-1252 value. A
// character without such a byte becomes 63 ('?'), and in the malformed case each bad byte gives
// its own '?', so two bytes make two records.
TEST(EventPump, TextBecomesWindows1252Characters)
{
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"a", "Char 97"},
        {"Ab", "Char 65, Char 98"},
        {"\xC3\xA9", "Char 233"},         // e acute
        {"\xE2\x82\xAC", "Char 128"},     // euro sign
        {"\xE2\x80\x9C", "Char 147"},     // left double quotation mark
        {"\xE4\xB8\xAD", "Char 63"},      // no Windows-1252 byte: '?', as an ANSI window gets it
        {"\xF0\x9F\x98\x80", "Char 63"},  // four-byte sequence
        {"\xFF\xFE", "Char 63, Char 63"}, // malformed
    };
    for (const Case& c : cases) {
        EventPump pump;
        EXPECT_EQ(Translate(pump, {TextEvent(c.utf8)}), c.expected) << c.utf8;
    }
}

// The pump remembers that Alt went down and turns the next text into SysChar. When right Alt comes
// with Ctrl it is treated as AltGr: the key itself is a plain KeyDown 18 and its text is a normal
// Char.
TEST(EventPump, TextTypedWithAltIsASystemCharacterButAltGrTypes)
{
    EventPump pump;
    EXPECT_EQ(Translate(pump, {KeyEvent(SDL_SCANCODE_LALT, KMOD_LALT, true), TextEvent("r")}),
              "SysKeyDown 18, SysChar 114");
    EventPump altGr;
    EXPECT_EQ(Translate(altGr, {KeyEvent(SDL_SCANCODE_RALT, KMOD_RALT | KMOD_LCTRL, true), TextEvent("@")}),
              "KeyDown 18, Char 64");
}

TEST(EventPump, TextTypedWithTheLinuxAltGrIsTyped)
{
    // Linux keyboards send right Alt alone (or the mode key) for the third level: @, the euro
    // sign, braces. The key stays a system key, as right Alt is on Windows; its text is typed.
    WindowSpec spec;
    std::string error;
    // This test needs a real window because the events go through SDL's queue and Poll, not
    // through Translate.
    std::unique_ptr<Window> window = Window::Create(spec, error);
    ASSERT_TRUE(window) << error;
    struct Case {
        Uint16 mod;
        const char* text;
        const char* expected;
    };
    // Right Alt alone still makes the key a system key but types its text. The mode key makes both
    // plain. Any left Alt, even together with right Alt, turns the text into SysChar.
    const Case cases[] = {
        {KMOD_RALT, "@", "SysKeyDown 81, Char 64"},
        {KMOD_RALT, "\xE2\x82\xAC", "SysKeyDown 81, Char 128"},
        {KMOD_MODE, "{", "KeyDown 81, Char 123"},
        {KMOD_LALT, "q", "SysKeyDown 81, SysChar 113"},
        {KMOD_LALT | KMOD_RALT, "q", "SysKeyDown 81, SysChar 113"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EventPump pump;
        std::vector<AppMessage> out;
        // This first Poll drains whatever is already queued, so only the two events pushed next
        // are described.
        pump.Poll(window.get(), out);
        SDL_Event events[] = {KeyEvent(SDL_SCANCODE_Q, c.mod, true), TextEvent(c.text)};
        for (SDL_Event& event : events)
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // The drain above may have added records, and they must not reach the expected string.
        out.clear();
        pump.Poll(window.get(), out);
        EXPECT_EQ(Describe(out), c.expected);
    }
}

// SDL's click count picks the record: odd counts are presses and even counts are double clicks, so
// counts 1, 2, 3 and 4 give LDown, LDouble, LDown and LDouble. A release is always an Up, whatever
// its count.
TEST(EventPump, ClickCountsAlternateBetweenPressAndDoubleClick)
{
    EventPump pump;
    EXPECT_EQ(
        Translate(pump, {ButtonEvent(SDL_BUTTON_LEFT, true, 1, 5, 6), ButtonEvent(SDL_BUTTON_LEFT, false, 1, 5, 6),
                         ButtonEvent(SDL_BUTTON_LEFT, true, 2, 5, 6), ButtonEvent(SDL_BUTTON_LEFT, true, 3, 5, 6),
                         ButtonEvent(SDL_BUTTON_LEFT, true, 4, 5, 6)}),
        "LDown 0, LUp 0, LDouble 0, LDown 0, LDouble 0");
    // A release with a count of 2 is still RUp.
    EXPECT_EQ(
        Translate(pump, {ButtonEvent(SDL_BUTTON_RIGHT, true, 1, 0, 0), ButtonEvent(SDL_BUTTON_RIGHT, true, 2, 0, 0),
                         ButtonEvent(SDL_BUTTON_RIGHT, false, 2, 0, 0)}),
        "RDown 0, RDouble 0, RUp 0");
    // A quick second middle press is still a press: the program has no middle double click.
    EXPECT_EQ(
        Translate(pump, {ButtonEvent(SDL_BUTTON_MIDDLE, true, 1, 0, 0), ButtonEvent(SDL_BUTTON_MIDDLE, true, 2, 0, 0),
                         ButtonEvent(SDL_BUTTON_MIDDLE, false, 2, 0, 0), ButtonEvent(SDL_BUTTON_X1, true, 1, 0, 0)}),
        "MDown 0, MDown 0, MUp 0");
}

// The position is packed into mParam2 as two signed 16-bit halves and clamped. For example, 40000
// becomes 32767 and -40000 becomes -32768, while pump.MouseX() keeps the unclamped 40000.
TEST(EventPump, MousePositionsAreSigned16BitHalvesHeldAtTheLimits)
{
    struct Case {
        int x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {{0, 0, 0, 0},
                          {1023, 767, 1023, 767},
                          {-5, -1, -5, -1},
                          {40000, -40000, 32767, -32768},
                          {-32768, 32767, -32768, 32767}};
    for (const Case& c : cases) {
        EventPump pump;
        std::vector<AppMessage> out;
        pump.Translate(ButtonEvent(SDL_BUTTON_LEFT, true, 1, c.x, c.y), nullptr, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(MessageX(out[0].mParam2), c.expectedX) << c.x;
        EXPECT_EQ(MessageY(out[0].mParam2), c.expectedY) << c.y;
        EXPECT_EQ(pump.MouseX(), c.x);
    }
}

TEST(EventPump, MotionCarriesButtonAndModifierBits)
{
    EventPump pump;
    std::vector<AppMessage> out;
    // The Ctrl press is translated first so the pump's modifier state is part of the motion's
    // flags. Its own KeyDown record is cleared before the motion.
    pump.Translate(KeyEvent(SDL_SCANCODE_LCTRL, KMOD_LCTRL, true), nullptr, out);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    // SDL's button state mask for left and middle is read into mParam1 next to the Ctrl bit.
    motion.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK;
    out.clear();
    pump.Translate(motion, nullptr, out);
    ASSERT_EQ(Describe(out), "MouseMove 25"); // left 1 + control 8 + middle 16
    EXPECT_EQ(MessageX(out[0].mParam2), 12);
    EXPECT_EQ(MessageY(out[0].mParam2), 34);
    EXPECT_EQ(pump.MouseX(), 12);
    EXPECT_EQ(pump.MouseY(), 34);
}

// Each notch is worth 120, and a flipped direction reverses the sign. A zero amount produces no
// record, which is why four events give three records.
TEST(EventPump, TheWheelCountsNotchesOf120PositiveAwayFromTheUser)
{
    EventPump pump;
    EXPECT_EQ(Translate(pump, {WheelEvent(1, false), WheelEvent(-2, false), WheelEvent(1, true), WheelEvent(0, false)}),
              "Wheel 120, Wheel -240, Wheel -120");
}

TEST(EventPump, TheWindowTimerNeverPilesUp)
{
    EventPump pump;
    std::vector<AppMessage> out;
    // The arguments are read as period 10 and current time 1000, so the timer is next due at 1010.
    pump.SetTimer(10, 1000);
    // At 1005 nothing is due yet. out is not cleared, so the next check also proves this poll
    // added nothing.
    pump.Poll(nullptr, 1005, out);
    EXPECT_EQ(Describe(out), "");
    pump.Poll(nullptr, 1010, out);
    EXPECT_EQ(Describe(out), "Timer 100");
    out.clear();
    // However many periods have passed, one Timer record is produced. The next due time is then
    // counted from this poll, so the poll at 1505 adds nothing.
    pump.Poll(nullptr, 1500, out); // fifty periods late: still one
    pump.Poll(nullptr, 1505, out);
    EXPECT_EQ(Describe(out), "Timer 100");
    // A zero period stops the timer, so even the much later poll adds nothing.
    pump.SetTimer(0, 1505);
    out.clear();
    pump.Poll(nullptr, 5000, out);
    EXPECT_EQ(Describe(out), "");
}

// The real path: events pushed into SDL's queue and taken by Poll, window events matched to the window.
TEST(EventPump, PolledEventsOfTheMainWindowArriveInOrder)
{
    WindowSpec spec;
    spec.mWidth = 320;
    spec.mHeight = 200;
    std::string error;
    std::unique_ptr<Window> window = Window::Create(spec, error);
    ASSERT_TRUE(window) << error;
    EventPump pump;
    std::vector<AppMessage> out;
    // The Poll before pushing keeps records from creating the window out of the expected string.
    pump.Poll(window.get(), out); // whatever making the window reported

    auto windowEvent = [&](Uint32 id, SDL_WindowEventID what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = what;
        return event;
    };
    // ENTER only sets MouseInWindow, and the CLOSE for the id 100 higher belongs to no window of
    // this pump and is dropped. The other six events give, in order, Activate 0 for focus lost,
    // the key and its text, Wheel 3 * 120 = 360, Size 1 for minimised, and Close 0.
    std::vector<SDL_Event> events = {windowEvent(window->Id(), SDL_WINDOWEVENT_ENTER),
                                     windowEvent(window->Id(), SDL_WINDOWEVENT_FOCUS_LOST),
                                     windowEvent(window->Id() + 100, SDL_WINDOWEVENT_CLOSE),
                                     KeyEvent(SDL_SCANCODE_B, KMOD_NONE, true),
                                     TextEvent("b"),
                                     WheelEvent(3, false),
                                     windowEvent(window->Id(), SDL_WINDOWEVENT_MINIMIZED),
                                     windowEvent(window->Id(), SDL_WINDOWEVENT_CLOSE)};
    for (SDL_Event& event : events)
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    out.clear();
    pump.Poll(window.get(), out);
    EXPECT_EQ(Describe(out), "Activate 0, KeyDown 66, Char 98, Wheel 360, Size 1, Close 0");
    EXPECT_TRUE(pump.MouseInWindow());
    ASSERT_EQ(out.size(), 6u);
    // The Size record carries the window's size with the width in the low 16 bits and the height
    // above them: 320 + 200 * 65536.
    EXPECT_EQ(out[4].mParam2, 320 | (200 << 16));

    // LEAVE clears MouseInWindow, just as ENTER set it above.
    SDL_Event leave = windowEvent(window->Id(), SDL_WINDOWEVENT_LEAVE);
    SDL_PushEvent(&leave);
    out.clear();
    pump.Poll(window.get(), out);
    EXPECT_FALSE(pump.MouseInWindow());
}

namespace
{

// The picture is drawn at this fixed size and then presented into windows of other sizes. The
// button colour is pure green in XRGB.
const int kPictureW = 1024, kPictureH = 768;
const uint32_t kButtonColour = 0x00FF00u;

// A button drawn into the picture, in the picture's own coordinates.
struct PictureButton {
    // In picture coordinates the button covers x 600..759 and y 500..539 inside the 1024 x 768
    // picture.
    int mX = 600, mY = 500, mWidth = 160, mHeight = 40;
    // The right and bottom edges are exclusive, so x = 760 is outside.
    bool Contains(int x, int y) const { return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight; }
};

// Fills a primary surface with the button on grey and presents it; the surface is handed back so it
// outlives the present.
void PresentButtonPicture(DisplaySdl& display, const PictureButton& button, std::shared_ptr<Surface>& primary)
{
    // The format must be Xrgb8888 so each pixel can be written below as one uint32_t.
    ASSERT_EQ(display.CreateSurface({kPictureW, kPictureH, SurfaceCaps::Primary, 0}, primary), DisplayError::Ok);
    ASSERT_EQ(primary->GetFormat(), SurfaceFormat::Xrgb8888());
    SurfaceLock lock;
    ASSERT_EQ(primary->Lock(lock), DisplayError::Ok);
    // Each row starts at mBits plus y times mPitch, because rows may be wider than 4 * width
    // bytes.
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x)
            reinterpret_cast<uint32_t*>(lock.mBits + y * lock.mPitch)[x] =
                button.Contains(x, y) ? kButtonColour : 0x404040u;
    // The surface is unlocked before it is presented.
    primary->Unlock();
    ASSERT_EQ(display.Present(*primary), DisplayError::Ok);
}

// Where the button shows in the window, read from what was presented, and whether black bands show.
struct ShownButton {
    // mLeft and mTop start at the surface's width and height (set at 375) so std::min can only
    // lower them. mRight and mBottom start at -1, so mRight < mLeft means no button pixel was
    // found.
    int mLeft, mTop, mRight = -1, mBottom = -1;
    bool mBlack = false;
};

ShownButton FindShownButton(const SDL_Surface* shown)
{
    ShownButton found{shown->w, shown->h};
    for (int y = 0; y < shown->h; ++y)
        for (int x = 0; x < shown->w; ++x) {
            uint32_t pixel = 0;
            // memcpy reads the 4-byte pixel without casting a byte pointer, and the offset assumes
            // 4 bytes per pixel in the window surface.
            std::memcpy(&pixel, static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch + x * 4, 4);
            // The top byte is masked off so only the colour is compared.
            pixel &= 0xFFFFFFu;
            // Any pure black pixel counts as a band, since the picture itself only contains grey
            // and green.
            found.mBlack = found.mBlack || pixel == 0;
            if (pixel != kButtonColour)
                continue;
            found.mLeft = std::min(found.mLeft, x);
            found.mTop = std::min(found.mTop, y);
            found.mRight = std::max(found.mRight, x);
            found.mBottom = std::max(found.mBottom, y);
        }
    return found;
}

struct WindowClick {
    int x, y;
    bool inside;
};

// Moves to a point of the window and presses there; the press must land in the picture's coordinates.
void ExpectClickLands(EventPump& pump, Window& window, const PictureButton& button, const WindowClick& click)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window.Id();
    motion.motion.x = click.x;
    motion.motion.y = click.y;
    SDL_Event press = ButtonEvent(SDL_BUTTON_LEFT, true, 1, click.x, click.y);
    press.button.windowID = window.Id();
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    std::vector<AppMessage> out;
    pump.Poll(&window, out);
    // Exactly two records are expected: the MouseMove and then the LDown.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].mKind, Kind::LButtonDown);
    // These are the press's coordinates after the pump has mapped them from window pixels back
    // into the picture.
    const int x = MessageX(out[1].mParam2), y = MessageY(out[1].mParam2);
    EXPECT_EQ(button.Contains(x, y), click.inside)
        << "window " << click.x << "," << click.y << " became " << x << "," << y;
    // The motion and the tracked mouse position must map to the same picture point as the press.
    EXPECT_EQ(MessageX(out[0].mParam2), x);
    EXPECT_EQ(pump.MouseX(), x);
    EXPECT_EQ(pump.MouseY(), y);
}

} // namespace

// Full screen on a desktop of another size: the present scales the picture into the window between
// black bands, and a click where the player sees a button must reach the button in the picture's own
// coordinates. The window is given the desktop's size as a window manager would.
TEST(EventPump, AClickOnTheScaledPictureLandsWhereThePresentShowedIt)
{
    const PictureButton button;
    struct Case {
        int desktopW, desktopH;
        bool bands;
    } cases[] = {{1280, 1024, true}, {1600, 900, true}, {2048, 1536, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopW << "x" << c.desktopH);
        WindowSpec spec;
        spec.mWidth = kPictureW;
        spec.mHeight = kPictureH;
        std::string error;
        std::unique_ptr<Window> window = Window::Create(spec, error);
        ASSERT_TRUE(window) << error;
        SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->Native());
        // The window is resized the way a window manager would, and the size read back confirms
        // the driver applied it.
        SDL_SetWindowSize(sdlWindow, c.desktopW, c.desktopH);
        int shownW = 0, shownH = 0;
        SDL_GetWindowSize(sdlWindow, &shownW, &shownH);
        ASSERT_EQ(shownW, c.desktopW);
        ASSERT_EQ(shownH, c.desktopH);

        DisplaySdl display;
        DisplayAppWindow target(window.get());
        ASSERT_EQ(display.SetCooperativeLevel(&target, false), DisplayError::Ok);
        std::shared_ptr<Surface> primary;
        PresentButtonPicture(display, button, primary);
        // An ASSERT inside the helper returns only from the helper, so the test checks for a fatal
        // failure and stops here itself.
        if (HasFatalFailure())
            return;

        SDL_Surface* shown = SDL_GetWindowSurface(sdlWindow);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->w, c.desktopW);
        // The button is located from the pixels actually presented, not from the scale the display
        // may have chosen.
        const ShownButton seen = FindShownButton(shown);
        ASSERT_GE(seen.mRight, seen.mLeft) << "the button is not on the screen";
        EXPECT_EQ(seen.mBlack, c.bands);
        // A left edge different from 600 shows that the picture was moved or scaled.
        EXPECT_NE(seen.mLeft, button.mX) << "the picture was not scaled";

        EventPump pump;
        std::vector<AppMessage> out;
        // Records queued before the clicks are drained so each ExpectClickLands sees only its own
        // two events.
        pump.Poll(window.get(), out);
        // The button's corners and middle as the player sees them, and one pixel outside it.
        const int midX = (seen.mLeft + seen.mRight) / 2, midY = (seen.mTop + seen.mBottom) / 2;
        // The clicks two pixels past the seen edges must map outside the button.
        const WindowClick clicks[] = {{midX, midY, true},
                                      {seen.mLeft, seen.mTop, true},
                                      {seen.mRight, seen.mBottom, true},
                                      {seen.mLeft - 2, midY, false},
                                      {midX, seen.mBottom + 2, false}};
        for (const WindowClick& click : clicks) {
            ExpectClickLands(pump, *window, button, click);
            if (HasFatalFailure())
                return;
        }
        // The display is detached from the window before the window, display and target go out of
        // scope at the end of this case.
        display.DetachWindow();
    }
}
