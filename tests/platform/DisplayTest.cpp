// The display layer: surface creation and its checks, video-memory figures, loss, and a real
// present through SDL read back from the renderer, frames drawn in the window's own surface, and
// parts of a picture scaled onto a window of another size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/DisplayFake.h"
#include "platform/display/DisplaySdl.h"
#include "platform/display/DisplaySdlWindow.h"
#include "platform/display/Letterbox.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"
#include "support/Sanitizers.h"
#include "support/ScopedEnv.h"

using namespace Olvarn;

TEST(DisplayTest, CreateSurfaceChecksTheRequest)
{
    DisplayFake display(SurfaceFormat::Rgb565());
    std::shared_ptr<Surface> s;
    struct Case {
        SurfaceDesc desc;
        DisplayResult expected;
    } cases[] = {
        {{16, 8, SurfaceCaps::OffscreenPlain, 0}, DisplayError::Ok},
        {{0, 8, SurfaceCaps::OffscreenPlain, 0}, DisplayError::InvalidParams},
        {{16, -1, SurfaceCaps::OffscreenPlain, 0}, DisplayError::InvalidParams},
        {{16, 8, SurfaceCaps::Primary, 2}, DisplayError::InvalidParams},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display.CreateSurface(c.desc, s), c.expected);
        EXPECT_EQ(s != nullptr, c.expected == DisplayError::Ok);
    }
    ASSERT_EQ(display.CreateSurface({4, 4, SurfaceCaps::Primary | SurfaceCaps::Flip, 1}, s), DisplayError::Ok);
    ASSERT_TRUE(s->GetAttachedBackBuffer());
    EXPECT_EQ(s->GetAttachedBackBuffer()->GetFormat(), SurfaceFormat::Rgb565());
}

TEST(DisplayTest, SurfacesTakeTheScreenFormatOfTheMode)
{
    DisplayFake display(SurfaceFormat::Xrgb8888());
    std::shared_ptr<Surface> s;
    ASSERT_EQ(display.CreateSurface({2, 2, 0, 0}, s), DisplayError::Ok);
    EXPECT_EQ(s->GetFormat(), SurfaceFormat::Xrgb8888());
    ASSERT_EQ(display.SetCooperativeLevel(nullptr, true), DisplayError::Ok);
    ASSERT_EQ(display.SetDisplayMode(1024, 768, 16), DisplayError::Ok);
    ASSERT_EQ(display.CreateSurface({2, 2, 0, 0}, s), DisplayError::Ok);
    EXPECT_EQ(s->GetFormat(), SurfaceFormat::Rgb565());
    EXPECT_EQ(display.SetDisplayMode(1024, 768, 24), DisplayError::InvalidMode);
}

TEST(DisplayTest, VideoMemoryFiguresAreSixtyFourBit)
{
    DisplayFake display(SurfaceFormat::Xrgb8888());
    display.SetVideoMemoryTotal(uint64_t(6) << 30);
    std::shared_ptr<Surface> video, system;
    ASSERT_EQ(display.CreateSurface({256, 256, SurfaceCaps::VideoMemory, 0}, video), DisplayError::Ok);
    ASSERT_EQ(display.CreateSurface({256, 256, SurfaceCaps::SystemMemory, 0}, system), DisplayError::Ok);
    uint64_t total = 0, free = 0;
    display.GetVideoMemory(total, free);
    EXPECT_EQ(total, uint64_t(6) << 30);
    EXPECT_EQ(free, total - video->GetByteSize());
    video.reset();
    display.GetVideoMemory(total, free);
    EXPECT_EQ(free, total);

    display.SetVideoMemoryTotal(100000);
    EXPECT_EQ(display.CreateSurface({256, 256, SurfaceCaps::VideoMemory, 0}, video), DisplayError::OutOfVideoMemory);
    EXPECT_EQ(video, nullptr);
}

TEST(DisplayTest, LoseSurfacesReachesEveryLiveSurface)
{
    DisplayFake display;
    std::shared_ptr<Surface> a, b;
    ASSERT_EQ(display.CreateSurface({2, 2, SurfaceCaps::Primary, 1}, a), DisplayError::Ok);
    ASSERT_EQ(display.CreateSurface({2, 2, 0, 0}, b), DisplayError::Ok);
    display.LoseSurfaces();
    EXPECT_TRUE(a->IsLost());
    EXPECT_TRUE(a->GetAttachedBackBuffer()->IsLost());
    EXPECT_TRUE(b->IsLost());
    EXPECT_EQ(display.Flip(*a), DisplayError::SurfaceLost);
}

TEST(DisplayTest, FakeInjectsCreationFailures)
{
    DisplayFake display;
    int calls = 0;
    display.mCreateHook = [&](const SurfaceDesc&) {
        return ++calls == 2 ? DisplayError::OutOfVideoMemory : DisplayError::Ok;
    };
    std::shared_ptr<Surface> s;
    EXPECT_EQ(display.CreateSurface({2, 2, 0, 0}, s), DisplayError::Ok);
    EXPECT_EQ(display.CreateSurface({2, 2, 0, 0}, s), DisplayError::OutOfVideoMemory);
    EXPECT_EQ(s, nullptr);
}

namespace
{

// Widening 5- and 6-bit channels may or may not repeat the top bits into the low ones.
bool SameColour(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16}) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (ca - cb > 7 || cb - ca > 7)
            return false;
    }
    return true;
}

// Sets every pixel of the 64 x 48 primary to colour(x, y), given as the primary's own pixel value.
void FillPrimary(Surface& primary, const std::function<uint32_t(const SurfaceFormat&, int, int)>& colour)
{
    SurfaceLock lock;
    ASSERT_EQ(primary.Lock(lock), DisplayError::Ok);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t c = colour(lock.mFormat, x, y);
            uint8_t* row = lock.mBits + y * lock.mPitch;
            if (lock.mFormat.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(c);
            else
                reinterpret_cast<uint32_t*>(row)[x] = c;
        }
    primary.Unlock();
}

// Reads the presented 64 x 48 frame back and checks every step-th pixel against want(x, y) (0xAARRGGBB).
void ExpectShown(DisplaySdl& display, int stepX, int stepY, const std::function<uint32_t(int, int)>& want)
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(display.ReadPresentedFrame(frame, w, h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    for (int y = 0; y < 48; y += stepY)
        for (int x = 0; x < 64; x += stepX)
            ASSERT_TRUE(SameColour(frame[size_t(y) * 64 + x], want(x, y)))
                << std::hex << frame[size_t(y) * 64 + x] << " at " << std::dec << x << "," << y;
}

// Four quadrants of pure colours, which 16-bit pixels carry exactly: the primary's pixel, and as shown.
uint32_t Quadrant(const SurfaceFormat& f, int x, int y)
{
    const uint32_t colours[4] = {f.mRedMask, f.mGreenMask, f.mBlueMask, f.ColorMask()};
    return colours[(y >= 24) * 2 + (x >= 32)];
}
uint32_t QuadrantShown(int x, int y)
{
    const uint32_t shown[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return shown[(y >= 24) * 2 + (x >= 32)];
}

// Presents the quadrants, then the picture turned white with one part shown, then turned black with
// two parts far apart shown: the window's own surface keeps what lies outside the parts, a renderer
// shows the whole each time.
void PresentWholeAndParts(DisplaySdl& display, Surface& primary)
{
    ASSERT_NO_FATAL_FAILURE(FillPrimary(primary, Quadrant));
    ASSERT_EQ(display.Present(primary), DisplayError::Ok);
    ASSERT_NO_FATAL_FAILURE(ExpectShown(display, 5, 7, QuadrantShown));

    ASSERT_NO_FATAL_FAILURE(FillPrimary(primary, [](const SurfaceFormat& f, int, int) { return f.ColorMask(); }));
    const int px = 13, py = 20, pw = 27, ph = 9;
    auto inFirst = [&](int x, int y) { return x >= px && x < px + pw && y >= py && y < py + ph; };
    ASSERT_EQ(display.PresentArea(primary, px, py, pw, ph), DisplayError::Ok);
    const bool partly = display.GetDeviceIdentity().mDescription.find("window surface") != std::string::npos;
    ASSERT_NO_FATAL_FAILURE(ExpectShown(
        display, 1, 1, [&](int x, int y) { return partly && !inFirst(x, y) ? QuadrantShown(x, y) : 0xFFFFFFFF; }));

    ASSERT_NO_FATAL_FAILURE(FillPrimary(primary, [](const SurfaceFormat&, int, int) { return 0u; }));
    const std::vector<SurfaceRect> parts = {{2, 3, 6, 9}, {50, 40, 70, 48}};
    ASSERT_EQ(display.PresentAreas(primary, parts), DisplayError::Ok);
    ASSERT_NO_FATAL_FAILURE(ExpectShown(display, 1, 1, [&](int x, int y) {
        const bool inPart = (x >= 2 && x < 6 && y >= 3 && y < 9) || (x >= 50 && y >= 40);
        const uint32_t before = !partly || inFirst(x, y) ? 0xFFFFFFFF : QuadrantShown(x, y);
        return !partly || inPart ? 0xFF000000 : before;
    }));
}

// Runs one present of a known picture through SDL on the named video driver and reads it back.
void PresentAndReadBack(const char* driver, int bits)
{
    const testsupport::ScopedEnv videoDriver("SDL_VIDEODRIVER", driver);
    {
        // The window outlives the display, as the application's main window does.
        DisplaySdlWindow window(64, 48);
        DisplaySdl display;
        if (!window.IsOpen()) {
            GTEST_SKIP() << "no SDL window on driver " << driver;
        }
        ASSERT_EQ(display.GetDeviceIdentity().mDescription.rfind(std::string("SDL ") + driver, 0), 0u)
            << "video already running on another driver";
        ASSERT_EQ(display.SetCooperativeLevel(&window, bits == 16), DisplayError::Ok);
        if (bits == 16) {
            ASSERT_EQ(display.SetDisplayMode(64, 48, 16), DisplayError::Ok);
        }
        std::shared_ptr<Surface> primary;
        ASSERT_EQ(display.CreateSurface({64, 48, SurfaceCaps::Primary, 0}, primary), DisplayError::Ok);
        ASSERT_EQ(primary->GetFormat().mBitsPerPixel, bits);
        PresentWholeAndParts(display, *primary);
    }
}

} // namespace

TEST(DisplaySdlTest, PresentedFrameReadsBackAsDrawn)
{
    // The dummy driver always runs, and so does the offscreen one (a real renderer on a window
    // nobody sees) except under the leak checker, which reports EGL's start-up allocations; there
    // it runs when asked for.
    bool offscreen = true;
#if defined(TAMBERLO_ASAN)
    offscreen = getenv("TAMBERLO_TEST_OFFSCREEN") != nullptr;
#endif
    for (const char* driver : {"dummy", offscreen ? "offscreen" : nullptr})
        for (int bits : {32, 16}) {
            if (!driver)
                continue;
            SCOPED_TRACE(std::string(driver) + " " + std::to_string(bits));
            PresentAndReadBack(driver, bits);
        }
}

namespace
{

void Fill(Surface& surface, int x0, int y0, int w, int h, uint32_t colour)
{
    SurfaceLock lock;
    ASSERT_EQ(surface.Lock(lock), DisplayError::Ok);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            reinterpret_cast<uint32_t*>(lock.mBits + y * lock.mPitch)[x] = colour;
    surface.Unlock();
}

// Where the surface's next frame will be drawn.
uint8_t* DrawnAt(Surface& surface)
{
    SurfaceLock lock;
    EXPECT_EQ(surface.Lock(lock), DisplayError::Ok);
    surface.Unlock();
    return lock.mBits;
}

} // namespace

// A 32-bit frame of the window's size is drawn straight into the window's own surface once shown,
// and follows the window when SDL makes that surface anew: no frame is drawn into memory nobody shows
// or SDL has freed, and the picture survives the change.
TEST(DisplaySdlTest, FrameDrawnInTheWindowSurfaceFollowsItThroughResizes)
{
    const testsupport::ScopedEnv videoDriver("SDL_VIDEODRIVER", "dummy");
    {
        DisplaySdlWindow window(64, 48);
        DisplaySdl display;
        ASSERT_TRUE(window.IsOpen());
        ASSERT_EQ(display.SetCooperativeLevel(&window, false), DisplayError::Ok);
        std::shared_ptr<Surface> frame;
        ASSERT_EQ(display.CreateSurface({64, 48, SurfaceCaps::OffscreenPlain, 0}, frame), DisplayError::Ok);
        ASSERT_EQ(frame->GetFormat(), SurfaceFormat::Xrgb8888());
        EXPECT_FALSE(display.LendWindowPixels(frame)) << "nothing shown yet";

        Fill(*frame, 0, 0, 64, 48, 0xFF0000);
        ASSERT_EQ(display.Present(*frame), DisplayError::Ok);
        ASSERT_TRUE(display.LendWindowPixels(frame));
        EXPECT_EQ(DrawnAt(*frame), SDL_GetWindowSurface(window.GetSdlWindow())->pixels);

        // Drawn in place, a part shown: the read-back has it, and the rest of the picture.
        Fill(*frame, 8, 8, 4, 4, 0x0000FF);
        ASSERT_EQ(display.PresentArea(*frame, 8, 8, 4, 4), DisplayError::Ok);
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(display.ReadPresentedFrame(shown, w, h));
        EXPECT_EQ(shown[9 * 64 + 9], 0xFF0000FFu);
        EXPECT_EQ(shown[30 * 64 + 40], 0xFFFF0000u);

        // SDL frees the window's surface at the next request after a resize: the frame is back in
        // its own memory by then, with its picture, and goes back into the new surface after a present.
        for (const auto& size : {std::pair<int, int>{80, 60}, std::pair<int, int>{64, 48}}) {
            SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
            SDL_SetWindowSize(window.GetSdlWindow(), size.first, size.second);
            SDL_PumpEvents();
            ASSERT_EQ(display.Present(*frame), DisplayError::Ok);
            SDL_Surface* now = SDL_GetWindowSurface(window.GetSdlWindow());
            ASSERT_EQ(now->w, size.first);
            EXPECT_NE(DrawnAt(*frame), now->pixels);
            EXPECT_EQ(display.LendWindowPixels(frame), size.first == 64);
            EXPECT_EQ(DrawnAt(*frame) == now->pixels, size.first == 64);
            ASSERT_TRUE(display.ReadPresentedFrame(shown, w, h));
            EXPECT_EQ(shown[9 * 64 + 9], 0xFF0000FFu);
            EXPECT_EQ(shown[30 * 64 + 40], 0xFFFF0000u);
        }
        Fill(*frame, 0, 0, 64, 48, 0x00FF00);
        ASSERT_EQ(display.Present(*frame), DisplayError::Ok);
        ASSERT_TRUE(display.ReadPresentedFrame(shown, w, h));
        EXPECT_EQ(shown[9 * 64 + 9], 0xFF00FF00u);

        // Letting go of the window hands the memory back first.
        display.DetachWindow();
        EXPECT_EQ(frame->GetOutsidePixels(), nullptr);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(DrawnAt(*frame))[0] & 0xFFFFFF, 0x00FF00u);
    }
}

namespace
{

// Every pixel of the window's surface, rows from the top.
std::vector<uint32_t> WindowPixels(SDL_Window* window)
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    std::vector<uint32_t> px;
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        px.insert(px.end(), row, row + s->w);
    }
    return px;
}

uint32_t& WindowPixel(SDL_Window* window, int x, int y)
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// A picture in which every pixel differs from its neighbours, changed by `seed`.
void Paint(Surface& surface, int x0, int y0, int w, int h, uint32_t seed)
{
    SurfaceLock lock;
    ASSERT_EQ(surface.Lock(lock), DisplayError::Ok);
    const int bytes = lock.mFormat.mBitsPerPixel / 8;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ (seed * 97u);
            uint8_t* at = lock.mBits + y * lock.mPitch + x * bytes;
            if (bytes == 2)
                *reinterpret_cast<uint16_t*>(at) = uint16_t(v);
            else
                *reinterpret_cast<uint32_t*>(at) = v & 0xFFFFFF;
        }
    surface.Unlock();
}

// The whole picture as shown on a window of another size: black bands, and inside the box the pixel
// the pointer maps back to.
void ExpectLetterboxed(Surface& picture, uint32_t pictureFormat, const std::vector<uint32_t>& shown, int screenW,
                       int screenH)
{
    SurfaceLock lock;
    ASSERT_EQ(picture.Lock(lock), DisplayError::Ok);
    const int w = lock.mWidth, h = lock.mHeight;
    const LetterboxRect box = Letterbox(screenW, screenH, w, h);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    ASSERT_EQ(
        SDL_ConvertPixels(w, h, pictureFormat, lock.mBits, lock.mPitch, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4),
        0);
    picture.Unlock();
    for (int y = 0; y < screenH; ++y)
        for (int x = 0; x < screenW; ++x) {
            int px = x, py = y;
            WindowToPicture(box, w, h, px, py);
            const bool inBox = x >= box.mX && x < box.mX + box.mWidth && y >= box.mY && y < box.mY + box.mHeight;
            const uint32_t want = inBox ? pixels[size_t(py) * size_t(w) + size_t(px)] : 0;
            ASSERT_TRUE(SameColour(shown[size_t(y) * size_t(screenW) + size_t(x)], want))
                << std::hex << shown[size_t(y) * size_t(screenW) + size_t(x)] << " for " << want << std::dec << " at "
                << x << "," << y;
        }
}

} // namespace

// On a window of another size the picture is scaled into its letterbox. Parts of it shown alone end
// as the whole picture shown again would: the same window pixels, scaled from the samples the pointer
// is mapped back through, and nothing outside them is written, not even the bands.
TEST(DisplaySdlTest, ScaledPartsShowWhatTheWholePictureWould)
{
    const testsupport::ScopedEnv videoDriver("SDL_VIDEODRIVER", "dummy");
    struct Case {
        const char* name;
        int windowW, windowH, pictureW, pictureH;
        bool fullScreen16;
    };
    const Case cases[] = {
        {"larger window, bands above and below", 100, 90, 64, 48, false},
        {"smaller window, bands at the sides", 50, 30, 64, 48, false},
        {"16-bit full screen", 90, 80, 64, 40, true},
        {"5:4 desktop, rows of several cache lines", 160, 128, 128, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySdlWindow window(c.windowW, c.windowH);
        DisplaySdl display;
        ASSERT_TRUE(window.IsOpen());
        display.SetRefreshWaits(false);
        ASSERT_EQ(display.SetCooperativeLevel(&window, c.fullScreen16), DisplayError::Ok);
        if (c.fullScreen16) {
            ASSERT_EQ(display.SetDisplayMode(c.pictureW, c.pictureH, 16), DisplayError::Ok);
        }
        SDL_PumpEvents();
        std::shared_ptr<Surface> picture;
        ASSERT_EQ(display.CreateSurface({c.pictureW, c.pictureH, SurfaceCaps::OffscreenPlain, 0}, picture),
                  DisplayError::Ok);
        Paint(*picture, 0, 0, c.pictureW, c.pictureH, 1);
        ASSERT_EQ(display.Present(*picture), DisplayError::Ok);
        SDL_Window* sdl = window.GetSdlWindow();
        SDL_Surface* screen = SDL_GetWindowSurface(sdl);
        ASSERT_TRUE(screen->w != c.pictureW || screen->h != c.pictureH) << "not scaled";
        const LetterboxRect box = Letterbox(screen->w, screen->h, c.pictureW, c.pictureH);
        ASSERT_TRUE(box.mX > 0 || box.mY > 0) << "no bands";

        // Scattered parts, one of a single pixel and one at the picture's far corner, and one reaching
        // past the picture.
        std::vector<SurfaceRect> parts = {
            {3, 2, 11, 9}, {20, 17, 21, 18}, {c.pictureW - 7, c.pictureH - 5, c.pictureW + 4, c.pictureH + 3}};
        for (const SurfaceRect& r : parts)
            Paint(*picture, r.mLeft, r.mTop, std::min(r.mRight, c.pictureW) - r.mLeft,
                  std::min(r.mBottom, c.pictureH) - r.mTop, 2);
        // Marks where nothing is to be written: in a band, and in the picture away from the parts. A
        // window pixel gone wrong under a part named as changed that holds what it held is shown as
        // the picture says again (the check against the whole present below).
        const int bandX = box.mX > 0 ? 0 : screen->w / 2, bandY = box.mY > 0 ? 0 : screen->h / 2;
        const int stillX = box.mX + box.mWidth / 2, stillY = box.mY + box.mHeight - 1 - box.mHeight / 3;
        const int heldX = box.mX + box.mWidth / 4, heldY = box.mY + box.mHeight / 2;
        int heldPictureX = heldX, heldPictureY = heldY;
        WindowToPicture(box, c.pictureW, c.pictureH, heldPictureX, heldPictureY);
        parts.push_back({heldPictureX - 2, heldPictureY - 2, heldPictureX + 3, heldPictureY + 3});
        const uint32_t bandWas = WindowPixel(sdl, bandX, bandY), stillWas = WindowPixel(sdl, stillX, stillY);
        WindowPixel(sdl, bandX, bandY) = 0x123456;
        WindowPixel(sdl, stillX, stillY) = 0x654321;
        WindowPixel(sdl, heldX, heldY) ^= 0x010101;
        ASSERT_EQ(display.PresentAreas(*picture, parts), DisplayError::Ok);
        EXPECT_EQ(WindowPixel(sdl, bandX, bandY), 0x123456u) << "a band was filled again";
        EXPECT_EQ(WindowPixel(sdl, stillX, stillY), 0x654321u) << "a pixel of no part was written";
        WindowPixel(sdl, bandX, bandY) = bandWas;
        WindowPixel(sdl, stillX, stillY) = stillWas;
        const std::vector<uint32_t> partly = WindowPixels(sdl);

        ASSERT_EQ(display.Present(*picture), DisplayError::Ok);
        const std::vector<uint32_t> whole = WindowPixels(sdl);
        ASSERT_EQ(partly.size(), whole.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += (partly[i] & 0xFFFFFF) != (whole[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u);

        ASSERT_NO_FATAL_FAILURE(ExpectLetterboxed(
            *picture, c.fullScreen16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888, whole, screen->w, screen->h));
    }
}

// Scaled, a part is cut to the pixels that differ from the picture shown: a change of a single pixel,
// or of a single byte of one, is found wherever it lies in the row (its ends, the edges of the
// compare's steps) and shown exactly as a whole present shows it.
TEST(DisplaySdlTest, ScaledPartsShowEverySinglePixelChange)
{
    const testsupport::ScopedEnv videoDriver("SDL_VIDEODRIVER", "dummy");
    struct Case {
        const char* name;
        bool sixteen;
        std::vector<std::pair<int, int>> pixels;
        uint32_t flip;
    };
    const Case cases[] = {
        {"first and last pixel of a row", false, {{0, 3}, {95, 3}}, 0x010101},
        {"at the ends of 16 and 64 bytes", false, {{3, 8}, {4, 9}, {15, 10}, {16, 10}, {63, 11}, {64, 12}}, 0x000100},
        {"two far apart in one row", false, {{17, 20}, {80, 20}}, 0x800000},
        {"the last row", false, {{47, 39}}, 0x000001},
        {"the lowest byte alone", false, {{8, 4}, {40, 5}, {44, 5}}, 0x000001},
        {"16-bit, low byte only", true, {{0, 1}, {31, 2}, {32, 2}, {95, 7}}, 0x0001},
        {"16-bit, high byte only", true, {{8, 5}, {56, 6}, {95, 39}}, 0x0100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int pictureW = 96, pictureH = 40;
        DisplaySdlWindow window(120, 60);
        DisplaySdl display;
        ASSERT_TRUE(window.IsOpen());
        display.SetRefreshWaits(false);
        ASSERT_EQ(display.SetCooperativeLevel(&window, c.sixteen), DisplayError::Ok);
        if (c.sixteen) {
            ASSERT_EQ(display.SetDisplayMode(pictureW, pictureH, 16), DisplayError::Ok);
        }
        SDL_PumpEvents();
        std::shared_ptr<Surface> picture;
        ASSERT_EQ(display.CreateSurface({pictureW, pictureH, SurfaceCaps::OffscreenPlain, 0}, picture),
                  DisplayError::Ok);
        Paint(*picture, 0, 0, pictureW, pictureH, 1);
        ASSERT_EQ(display.Present(*picture), DisplayError::Ok);
        {
            SurfaceLock lock;
            ASSERT_EQ(picture->Lock(lock), DisplayError::Ok);
            for (const auto& [x, y] : c.pixels) {
                uint8_t* at = lock.mBits + y * lock.mPitch + x * (c.sixteen ? 2 : 4);
                if (c.sixteen)
                    *reinterpret_cast<uint16_t*>(at) ^= uint16_t(c.flip);
                else
                    *reinterpret_cast<uint32_t*>(at) ^= c.flip;
            }
            picture->Unlock();
        }
        // Two halves: the whole picture as one part would be presented whole.
        ASSERT_EQ(display.PresentAreas(*picture, {{0, 0, pictureW, 20}, {0, 20, pictureW, pictureH}}),
                  DisplayError::Ok);
        const std::vector<uint32_t> partly = WindowPixels(window.GetSdlWindow());
        ASSERT_EQ(display.Present(*picture), DisplayError::Ok);
        const std::vector<uint32_t> whole = WindowPixels(window.GetSdlWindow());
        ASSERT_EQ(partly.size(), whole.size());
        const auto differ = std::mismatch(partly.begin(), partly.end(), whole.begin());
        EXPECT_TRUE(differ.first == partly.end()) << "window pixel " << (differ.first - partly.begin()) % 120 << ","
                                                  << (differ.first - partly.begin()) / 120 << " not shown";
    }
}

TEST(DisplaySdlTest, ScanLineIsUnsupportedAndRefreshFallsBack)
{
    DisplaySdl display;
    int line = 0;
    EXPECT_EQ(display.GetScanLine(line), DisplayError::Unsupported);
    SurfaceFormat format;
    ASSERT_EQ(display.GetScreenFormat(format), DisplayError::Ok);
    EXPECT_TRUE(format.mBitsPerPixel == 16 || format.mBitsPerPixel == 32 || format.mBitsPerPixel == 24);
    EXPECT_FALSE(display.GetDeviceIdentity().mDescription.empty());
}

// Video starts without a session bus launched for the program alone, but the address programs
// started later see is the one the program was given: a leftover "disabled:" would cut a browser
// opened from the game off its desktop's bus.
TEST(DisplaySdlTest, VideoStartLeavesTheSessionBusAddressAsItWas)
{
    const char* oldAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = oldAddress ? oldAddress : "";
    for (const char* given : {static_cast<const char*>(nullptr), "unix:path=/nonexistent/bus"}) {
        SCOPED_TRACE(given ? given : "no address");
        if (given)
            setenv("DBUS_SESSION_BUS_ADDRESS", given, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(VideoSystem::StartSdlVideo()) << SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_EQ(after ? std::string(after) : "(unset)", given ? std::string(given) : "(unset)");
    }
    if (oldAddress)
        setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A full-screen window for a window manager is made hidden, given its state, then shown: whatever
// the mode, a window asked to be shown is on the screen when it is handed over, and full screen.
TEST(DisplaySdlTest, WindowsAreShownAsAskedInEveryMode)
{
    for (bool fullScreen : {false, true})
        for (bool shown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "full screen " << fullScreen << ", shown " << shown);
            WindowSpec spec;
            spec.mWidth = 32;
            spec.mHeight = 24;
            spec.mFullScreen = fullScreen;
            spec.mShown = shown;
            std::string error;
            std::unique_ptr<Window> window = Window::Create(spec, error);
            ASSERT_TRUE(window) << error;
            EXPECT_EQ(window->IsShown(), shown);
            const Uint32 flags = SDL_GetWindowFlags(static_cast<SDL_Window*>(window->Native()));
            EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, fullScreen);
        }
}
