// The display device on the fake display: start-up results, refresh clamp, saturation tables,
// presenting in both modes, loss and restart, the scan-line wait, and the software cursor.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>

#include "DDTestSupport.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/display/DisplaySdl.h"
#include "platform/display/Window.h"

using namespace Olvarn;
using ddtest::FakeDevice;

// Each test builds a display device, starts it, drives it and checks what reached the display.
// Most tests use a FakeDevice from DDTestSupport.h. Its in-memory fake records every presented
// frame, the areas presented, and its own counters, and the checks read those records. Faults are
// injected by setting the fake's result fields or its creation hook before Start. Some tests
// present to a real SDL window and read the frame back. Those tests skip when no window can be
// created. Every test makes its own device, so no state is shared between tests.
TEST(DDInterfaceTest, InitResultsAndErrorTexts)
{
    // One start-up scenario: the desktop format the fake reports, the mode asked for, an optional
    // fault to inject, and the result and error text Init must give.
    struct Case {
        const char* what;
        SurfaceFormat desktop;
        bool windowed;
        // Null means the fake runs without a fault. Otherwise the fault is applied to the fake
        // before Start.
        std::function<void(DisplayFake&)> fault;
        DDInterface::InitResult expected;
        const char* error;
    } cases[] = {
        {"32-bit desktop", SurfaceFormat::Xrgb8888(), true, nullptr, DDInterface::RESULT_OK, ""},
        {"24-bit desktop", SurfaceFormat{24, 0xFF0000, 0xFF00, 0xFF}, true, nullptr,
         DDInterface::RESULT_INVALID_COLORDEPTH, "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {"8-bit desktop", SurfaceFormat{8, 0xE0, 0x1C, 0x03}, true, nullptr, DDInterface::RESULT_INVALID_COLORDEPTH,
         "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {"primary refused", SurfaceFormat::Rgb565(), true,
         [](DisplayFake& f) {
             // Only creation of the primary surface fails, so the run reaches surface creation and
             // stops at its first step.
             f.mCreateHook = [](const SurfaceDesc& d) {
                 return (d.mCaps & SurfaceCaps::Primary) ? DisplayError::OutOfVideoMemory : DisplayError::Ok;
             };
         },
         DDInterface::RESULT_SURFACE_FAIL, "CreateSurface Windowed Primary: DDERR_OUTOFVIDEOMEMORY"},
        {"draw surface refused", SurfaceFormat::Rgb565(), true,
         [](DisplayFake& f) {
             // Any plain offscreen surface 64 pixels wide is refused. The expected text shows the
             // 64 x 48 draw surface is the one that ends Init.
             f.mCreateHook = [](const SurfaceDesc& d) {
                 return (d.mCaps & SurfaceCaps::OffscreenPlain) && d.mWidth == 64 ? DisplayError::OutOfMemory
                                                                                  : DisplayError::Ok;
             };
         },
         DDInterface::RESULT_SURFACE_FAIL, "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
        {"cursor area refused", SurfaceFormat::Rgb565(), true,
         [](DisplayFake& f) {
             // Only a 64 x 64 surface is refused. The 64 x 48 draw surface still gets through, so
             // Init fails later, at the area kept under the cursor.
             f.mCreateHook = [](const SurfaceDesc& d) {
                 return d.mWidth == 64 && d.mHeight == 64 ? DisplayError::OutOfMemory : DisplayError::Ok;
             };
         },
         DDInterface::RESULT_SURFACE_FAIL, "CreateSurface OldCursorArea: E_OUTOFMEMORY"},
        {"no display", SurfaceFormat::Xrgb8888(), true,
         [](DisplayFake& f) { f.mOpenResult = DisplayError::NotInitialized; }, DDInterface::RESULT_DD_CREATE_FAIL,
         "DirectDrawCreate: DDERR_NOTINITIALIZED"},
        {"exclusive refused", SurfaceFormat::Xrgb8888(), false,
         [](DisplayFake& f) { f.mCooperativeLevelResult = DisplayError::NoExclusiveMode; },
         DDInterface::RESULT_EXCLUSIVE_FAIL, "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE"},
        {"mode refused", SurfaceFormat::Xrgb8888(), false,
         [](DisplayFake& f) { f.mDisplayModeResult = DisplayError::UnsupportedMode; },
         DDInterface::RESULT_DISPCHANGE_FAIL, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
        {"full screen", SurfaceFormat::Xrgb8888(), false, nullptr, DDInterface::RESULT_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size must stay 64 x 48, because the creation hooks above pick out surfaces by their
        // width and height.
        FakeDevice dev(c.desktop, 64, 48);
        if (c.fault)
            c.fault(*dev.fake);
        // Start passes a null window, so these results depend only on the fake and its injected
        // faults.
        EXPECT_EQ(dev.Start(c.windowed), c.expected);
        EXPECT_EQ(dev.dd->mErrorString, c.error);
        // A failed Init leaves the device uninitialized, and Redraw then refuses to present. Both
        // follow the result exactly.
        EXPECT_EQ(dev.dd->IsInitialized(), c.expected == DDInterface::RESULT_OK);
        EXPECT_EQ(dev.dd->Redraw(nullptr), c.expected == DDInterface::RESULT_OK);
    }
}

TEST(DDInterfaceTest, ThreeDWithoutARendererFailsToStart)
{
    // No 3D renderer is available here, so asking for 3D must fail the start.
    FakeDevice dev;
    dev.dd->Set3DEnabled(true);
    EXPECT_EQ(dev.Start(), DDInterface::RESULT_3D_INIT_FAIL);
    // A prefix check: rfind from position 0 can only match at the start of the string.
    EXPECT_EQ(dev.dd->mErrorString.rfind("3D init error: ", 0), 0u);
    dev.dd->Set3DEnabled(false);
    // The same device can be started again after a failed Init, once 3D is off.
    EXPECT_EQ(dev.Start(), DDInterface::RESULT_OK);
}

TEST(DDInterfaceTest, RefreshRateIsClamped)
{
    // hz and result are what the fake reports for the monitor frequency. rate, ms and broken are
    // what the device must derive from them.
    struct Case {
        int hz;
        DisplayResult result;
        int rate, ms;
        bool broken;
    } cases[] = {
        {0, DisplayError::Ok, 60, 16, true},           {120, DisplayError::Ok, 100, 10, true},
        {75, DisplayError::Ok, 75, 13, false},         {60, DisplayError::Ok, 60, 16, false},
        {85, DisplayError::Unsupported, 60, 16, true},
    };
    // Milliseconds per frame is 1000 divided by the rate, truncated: 75 Hz gives 13 and 60 Hz
    // gives 16. An unusable report falls back to 60 and is marked broken: a zero, a failed query,
    // or a rate above 100, which is clamped to 100 and gives 10 ms.
    for (const Case& c : cases) {
        FakeDevice dev;
        dev.fake->mMonitorFrequency = c.hz;
        dev.fake->mMonitorFrequencyResult = c.result;
        ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
        EXPECT_EQ(dev.dd->mRefreshRate, c.rate) << c.hz;
        EXPECT_EQ(dev.dd->mMillisecondsPerFrame, c.ms) << c.hz;
        EXPECT_EQ(dev.dd->mVSyncBroken, c.broken) << c.hz;
    }
}

TEST(DDInterfaceTest, ScreenFormatAndSaturationTables)
{
    // sizes are the expected lengths of the red, green and blue saturation tables, and shifts are
    // the expected bit positions of each channel.
    struct Case {
        SurfaceFormat format;
        size_t sizes[3];
        int shifts[3];
    } cases[] = {
        {SurfaceFormat::Rgb565(), {63, 127, 63}, {11, 5, 0}},
        {SurfaceFormat::Rgb555(), {63, 63, 63}, {10, 5, 0}},
        {SurfaceFormat::Xrgb8888(), {511, 511, 511}, {16, 8, 0}},
    };
    for (const Case& c : cases) {
        FakeDevice dev(c.format);
        ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
        EXPECT_EQ(dev.dd->mRGBBits, c.format.mBitsPerPixel);
        const int shifts[3] = {dev.dd->mRedShift, dev.dd->mGreenShift, dev.dd->mBlueShift};
        for (int ch = 0; ch < 3; ++ch) {
            const auto& table = dev.dd->SaturationTable(ch);
            ASSERT_EQ(table.size(), c.sizes[ch]);
            // A table holds 2 * max + 1 entries. For RGB565 red, 63 entries give max 31, the 5-bit
            // maximum. Entries from max to the end all read max, so overflowing sums saturate.
            const int max = int(c.sizes[ch] / 2);
            EXPECT_EQ(table[0], 0);
            EXPECT_EQ(table[size_t(max)], max);
            EXPECT_EQ(table.back(), max);
            EXPECT_EQ(shifts[ch], c.shifts[ch]);
        }
    }
}

TEST(DDInterfaceTest, WindowedRedrawPresentsTheScreenImage)
{
    // An 8 x 4 screen, so the presented frame holds 32 pixels stored row by row.
    FakeDevice dev(SurfaceFormat::Rgb565(), 8, 4);
    // Before Init there is nothing to present.
    EXPECT_FALSE(dev.dd->Redraw(nullptr)) << "not started";
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    DDImage* screen = dev.dd->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    screen->FillRect(Rect(0, 0, 8, 4), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
    // The red rectangle covers x from 2 to 4 and y from 1 to 2 over a blue background.
    screen->FillRect(Rect(2, 1, 3, 2), Color(255, 0, 0), Graphics::DRAWMODE_NORMAL);
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    ASSERT_EQ(dev.fake->mPresentCount, 1);
    ASSERT_EQ(dev.fake->mPresented.size(), 32u);
    // Blue 255 kept in the 5-bit field of RGB565 comes back as 0xF8, because the three low bits
    // are lost. The top byte is 0xFF in every presented pixel checked here.
    EXPECT_EQ(dev.fake->mPresented[0], 0xFF0000F8u);
    // Index y * 8 + x. (2, 1) and (4, 2) are opposite corners of the red rectangle, and (4, 3)
    // lies just below it.
    EXPECT_EQ(dev.fake->mPresented[1 * 8 + 2], 0xFFF80000u);
    EXPECT_EQ(dev.fake->mPresented[2 * 8 + 4], 0xFFF80000u);
    EXPECT_EQ(dev.fake->mPresented[3 * 8 + 4], 0xFF0000F8u);
}

TEST(DDInterfaceTest, FullScreenFlipsOrBlits)
{
    // Full screen is run once with page flipping and once with a blit, and the two are told apart
    // only by the error text.
    for (bool flipping : {true, false}) {
        FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
        // The application asks for 16 bits on a 32-bit desktop. Full screen here switches the
        // mode, so the device runs at 16 bits.
        dev.dd->mOptions.mColorDepth = 16;
        dev.dd->mOptions.mUsePageFlipping = flipping;
        ASSERT_EQ(dev.Start(false), DDInterface::RESULT_OK);
        EXPECT_EQ(dev.dd->mRGBBits, 16) << "full screen takes the application's depth";
        dev.dd->GetScreenImage()->FillRect(Rect(0, 0, 8, 4), Color(0, 255, 0), Graphics::DRAWMODE_NORMAL);
        ASSERT_TRUE(dev.dd->Redraw(nullptr));
        ASSERT_EQ(dev.fake->mPresented.size(), 32u);
        // Pixel 13 is row 1, column 5. Green 255 in the 6-bit field comes back as 0xFC.
        EXPECT_EQ(dev.fake->mPresented[13], 0xFF00FC00u) << flipping;
        // After the fake drops its surfaces, the next Redraw fails. The error text names the
        // presenting step: Flip or Blt.
        dev.fake->LoseSurfaces();
        EXPECT_FALSE(dev.dd->Redraw(nullptr));
        EXPECT_EQ(dev.dd->mErrorString,
                  flipping ? "Redraw FullScreen Flip: DDERR_SURFACELOST" : "Redraw FullScreen Blt: DDERR_SURFACELOST");
    }
}

// A frame that changed in pieces far apart shows those pieces, inside the changed rect, windowed and
// full screen alike; a composed software cursor makes every frame whole again.
TEST(DDInterfaceTest, AFrameChangedInPiecesPresentsThePieces)
{
    struct Case {
        // windowed and flipping pick the mode. cursor adds a composed software cursor.
        bool windowed, flipping, cursor;
    };
    for (const Case c :
         {Case{true, false, false}, Case{false, true, false}, Case{false, false, false}, Case{true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.windowed) + std::to_string(c.flipping) + std::to_string(c.cursor));
        FakeDevice dev(SurfaceFormat::Xrgb8888(), 64, 48);
        dev.dd->mOptions.mUsePageFlipping = c.flipping;
        ASSERT_EQ(dev.Start(c.windowed), DDInterface::RESULT_OK);
        // A 4 x 4 red cursor image is built in every case, but it is only set when cursor is true.
        DDImage cursor(dev.dd.get());
        std::vector<uint32_t> red(16, 0xFFFF0000);
        cursor.SetBits(red.data(), 4, 4);
        if (c.cursor) {
            ASSERT_TRUE(dev.dd->SetCursorImage(&cursor));
        }
        dev.dd->GetScreenImage()->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
        // A first whole frame, so that the partial redraw below starts from a frame that has
        // already been shown.
        ASSERT_TRUE(dev.dd->Redraw(nullptr));
        const Rect changed(0, 0, 60, 40);
        // The second piece reaches past the changed rect, which bounds what is shown.
        const std::vector<Rect> pieces = {Rect(1, 2, 5, 6), Rect(50, 30, 14, 18)};
        // Cleared so that only the areas from the next Redraw are recorded.
        dev.fake->mPresentedAreas.clear();
        ASSERT_TRUE(dev.dd->Redraw(&changed, &pieces));
        if (c.cursor) {
            // With a software cursor the pieces are ignored. The fake records no areas, which is
            // how a whole-frame present shows here.
            EXPECT_TRUE(dev.fake->mPresentedAreas.empty());
            continue;
        }
        ASSERT_EQ(dev.fake->mPresentedAreas.size(), 2u);
        // Rect(1, 2, 5, 6) is recorded as its edges: 1 + 5 gives 6 and 2 + 6 gives 8.
        EXPECT_TRUE((dev.fake->mPresentedAreas[0] == SurfaceRect{1, 2, 6, 8}));
        // Rect(50, 30, 14, 18) would end at 64, 48. It is cut at the changed rect's right and
        // bottom edges, 60 and 40.
        EXPECT_TRUE((dev.fake->mPresentedAreas[1] == SurfaceRect{50, 30, 60, 40}));
        dev.fake->mPresentedAreas.clear();
        // With no list of pieces, only the changed rect is presented and no areas are recorded.
        ASSERT_TRUE(dev.dd->Redraw(&changed));
        EXPECT_TRUE(dev.fake->mPresentedAreas.empty()) << "no pieces: the rect alone";
    }
}

TEST(DDInterfaceTest, LostSurfacesFailTheRedrawAndARestartRecovers)
{
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    DDImage sprite(dev.dd.get());
    std::vector<uint32_t> red(4, 0xFFFF0000);
    sprite.SetBits(red.data(), 2, 2);
    // The sprite gets its own surface on the device, which the loss below takes away.
    ASSERT_TRUE(sprite.CreateSurfaceFromBits());

    dev.fake->LoseSurfaces();
    EXPECT_FALSE(dev.dd->Redraw(nullptr));
    // A windowed Redraw reports the loss under its own label.
    EXPECT_EQ(dev.dd->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");

    // What the application does after a failed redraw: drop native data, restart, re-apply.
    sprite.DeleteNativeData();
    EXPECT_FALSE(sprite.HasSurface());
    // The pixels stay in memory after the native data is dropped, so they can be uploaded again.
    ASSERT_NE(sprite.mBits, nullptr) << "the picture was read back before the surface went";
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    // Re-applying the storage options after the new Init creates the sprite's surface again on the
    // restarted device.
    sprite.ApplyStorageOptions();
    EXPECT_TRUE(sprite.HasSurface());
    dev.dd->GetScreenImage()->BlitImage(&sprite, 0, 0, Rect(0, 0, 2, 2), Color::White, Graphics::DRAWMODE_NORMAL);
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    // Only the low 24 bits are compared, so the pixel's top byte does not affect the check.
    EXPECT_EQ(dev.fake->mPresented[0] & 0xFFFFFF, 0xFF0000u);
}

TEST(DDInterfaceTest, ScanLineTimeoutsSwitchToVerticalBlankForGood)
{
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
    // Wait for the vertical sync by reading the scan line, not by the soft wait.
    dev.dd->mOptions.mWaitForVSync = true;
    dev.dd->mOptions.mSoftVSyncWait = false;
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    // An empty script answers "unsupported": each try gives up at once and counts.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(dev.dd->Redraw(nullptr));
        // Each failed scan-line read counts as one timeout, and each such frame waits for the
        // vertical blank instead.
        EXPECT_EQ(dev.dd->GetScanLineTimeouts(), i);
        EXPECT_EQ(dev.fake->mVerticalBlankWaits, i);
    }
    // Init runs again on the same device after three timeouts.
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    const int reads = dev.fake->mScanLineReads;
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    // The timeout count survives the new Init. Once the limit is reached, the scan line is never
    // read again and each frame goes straight to the vertical-blank wait, making it the fourth.
    EXPECT_EQ(dev.fake->mScanLineReads, reads) << "not tried again, also after a new Init";
    EXPECT_EQ(dev.fake->mVerticalBlankWaits, 4);
}

TEST(DDInterfaceTest, TwoHalfCopyFollowsTheBeam)
{
    // Same setup as above, but here the fake answers from a script of scan lines.
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
    dev.dd->mOptions.mWaitForVSync = true;
    dev.dd->mOptions.mSoftVSyncWait = false;
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    dev.dd->GetScreenImage()->FillRect(Rect(0, 0, 8, 4), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
    // Beam above the split line (2), then at it; then it wraps below the last line read.
    dev.fake->mScanLines = {{DisplayError::Ok, 0}, {DisplayError::Ok, 2}, {DisplayError::Ok, 1}};
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    // The scripted reads all succeed, so no timeout is counted and no vertical-blank wait is used.
    EXPECT_EQ(dev.dd->GetScanLineTimeouts(), 0);
    EXPECT_EQ(dev.fake->mVerticalBlankWaits, 0);
    // Every presented pixel holds the fill colour, so both halves of the frame were copied.
    for (uint32_t p : dev.fake->mPresented)
        ASSERT_EQ(p & 0xFFFFFF, 0xFEu);
}

TEST(DDInterfaceTest, SecondScanLineWaitIsBounded)
{
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
    dev.dd->mOptions.mWaitForVSync = true;
    dev.dd->mOptions.mSoftVSyncWait = false;
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    // After the first wait the scan line can no longer be read at all.
    dev.fake->mScanLines = {{DisplayError::Ok, 0}, {DisplayError::Ok, 2}};
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The second wait has a limit. Without it a read that never succeeds would keep the Redraw
    // waiting for ever.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    // A failure in the second wait is not counted as a scan-line timeout.
    EXPECT_EQ(dev.dd->GetScanLineTimeouts(), 0);
}

namespace
{

// A 64 x 48 screen whose every pixel differs, so any trail or misplaced restore shows.
void PaintGradient(DDImage* screen)
{
    // Green is x * 4, at most 252, and blue is y * 5, at most 235. Both fit a byte, so no two
    // pixels share a value.
    auto pixels =
        ddtest::Picture(64, 48, [](int x, int y) { return 0xFF000000u | uint32_t(x * 4) << 8 | uint32_t(y * 5); });
    MemoryImage picture;
    picture.SetBits(pixels.data(), 64, 48);
    // Blitting the memory picture puts the gradient on the screen image through the normal draw
    // path.
    screen->BlitImage(&picture, 0, 0, Rect(0, 0, 64, 48), Color::White, Graphics::DRAWMODE_NORMAL);
}

uint32_t Background(int x, int y)
{
    // The gradient without its top byte, to match pixels masked with 0xFFFFFF.
    return uint32_t(x * 4) << 8 | uint32_t(y * 5);
}

// The presented frame must be the background everywhere except the cursor's 4 x 4 square.
void ExpectCursorAt(const DisplayFake& fake, int cx, int cy)
{
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // The 4 x 4 cursor sits with its top-left corner 2 pixels up and left of the position.
            // At (20, 10) it covers x from 18 to 21 and y from 8 to 11.
            bool inCursor = x >= cx - 2 && x < cx + 2 && y >= cy - 2 && y < cy + 2;
            uint32_t expected = inCursor ? 0xFF0000u : Background(x, y);
            // ASSERT_EQ stops at the first wrong pixel, so one misplaced square reports once, with
            // its coordinates.
            ASSERT_EQ(fake.mPresented[size_t(y) * 64 + x] & 0xFFFFFF, expected) << x << "," << y;
        }
}

} // namespace

TEST(DDInterfaceTest, SoftwareCursorIsComposedAndMovesWithoutTrail)
{
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 64, 48);
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    DDImage cursor(dev.dd.get());
    std::vector<uint32_t> red(16, 0xFFFF0000);
    cursor.SetBits(red.data(), 4, 4);
    // The second call passes the same image and must return false, unlike the first.
    EXPECT_TRUE(dev.dd->SetCursorImage(&cursor));
    EXPECT_FALSE(dev.dd->SetCursorImage(&cursor));

    PaintGradient(dev.dd->GetScreenImage());
    dev.dd->SetCursorPos(20, 10);
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    ExpectCursorAt(*dev.fake, 20, 10);
    // The frame being drawn keeps no cursor: the next frame starts from the clean picture.
    std::vector<uint32_t> drawn = ddtest::RawPixels(*dev.dd->mDrawSurface);
    // The draw surface still holds the gradient where the cursor was shown, so the cursor was only
    // put into the presented frame.
    EXPECT_EQ(drawn[size_t(10) * 64 + 20] & 0xFFFFFF, Background(20, 10));

    // UpdateCursor returns false when the cursor has not moved since the last frame.
    EXPECT_FALSE(dev.dd->UpdateCursor()) << "nothing moved";
    // Small moves overlap the old place; large ones do not; the last one leaves the screen partly.
    for (auto [x, y] : {std::pair{22, 11}, std::pair{40, 30}, std::pair{41, 30}, std::pair{62, 1}}) {
        // The cursor thread only publishes; the screen changes when the main thread composes.
        const int presents = dev.fake->mPresentCount;
        // Snapshot of the primary, used to prove that SetCursorPos alone leaves it untouched.
        const std::vector<uint32_t> shown = ddtest::RawPixels(*dev.dd->mPrimarySurface);
        dev.dd->SetCursorPos(x, y);
        EXPECT_EQ(dev.fake->mPresentCount, presents);
        EXPECT_EQ(ddtest::RawPixels(*dev.dd->mPrimarySurface), shown);
        // Composing happens here. It erases the old square and draws the new one, and
        // ExpectCursorAt catches any trail.
        ASSERT_TRUE(dev.dd->UpdateCursor());
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // The move to (62, 1) is only required to succeed. Its pixels are not checked.
        if (x < 62)
            ExpectCursorAt(*dev.fake, x, y);
    }
    // Back into a full redraw: the cursor is drawn where it was last put.
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    dev.dd->SetCursorPos(30, 30);
    // After a full Redraw, UpdateCursor still moves the cursor from where that frame put it.
    ASSERT_TRUE(dev.dd->UpdateCursor());
    ExpectCursorAt(*dev.fake, 30, 30);
}

TEST(DDInterfaceTest, ACursorSetAfterFramesShownFromTheDrawSurfaceNeverShowsAnOldPicture)
{
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 64, 48);
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    // Without a software cursor the frames skip the primary: it is left behind the last of them.
    dev.dd->GetScreenImage()->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
    // Blue first, then the gradient, so an old picture left on the primary would show as blue.
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    PaintGradient(dev.dd->GetScreenImage());
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    const std::vector<uint32_t> frame = dev.fake->mPresented;
    // Before any cursor is set, the frame shows the gradient at (20, 10).
    EXPECT_EQ(frame[size_t(10) * 64 + 20] & 0xFFFFFF, Background(20, 10));

    DDImage cursor(dev.dd.get());
    std::vector<uint32_t> red(16, 0xFFFF0000);
    cursor.SetBits(red.data(), 4, 4);
    dev.dd->SetCursorImage(&cursor);
    dev.dd->SetCursorPos(20, 10);
    const int presents = dev.fake->mPresentCount;
    // UpdateCursor returns false here and must not present the old primary, which still holds the
    // blue frame.
    EXPECT_FALSE(dev.dd->UpdateCursor()) << "the cursor waits for the next whole frame";
    EXPECT_EQ(dev.fake->mPresentCount, presents);
    EXPECT_EQ(dev.fake->mPresented, frame);
    // The next full Redraw brings the primary up to date, and only from then on does the cursor
    // move by itself.
    ASSERT_TRUE(dev.dd->Redraw(nullptr));
    ExpectCursorAt(*dev.fake, 20, 10);
    dev.dd->SetCursorPos(40, 30);
    ASSERT_TRUE(dev.dd->UpdateCursor());
    ExpectCursorAt(*dev.fake, 40, 30);
}

TEST(DDInterfaceTest, VideoMemoryScreenImageRefusesSoftwareDrawing)
{
    FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    // true asks for the screen image in video memory. On a device with room for it, software
    // drawing is then refused and no bits are exposed.
    dev.dd->RecreateScreenImage(true);
    DDImage* screen = dev.dd->GetScreenImage();
    EXPECT_TRUE(screen->mNoSoftwareDraw);
    EXPECT_EQ(screen->GetBits(), nullptr);
    ASSERT_TRUE(dev.dd->Redraw(nullptr));

    // Without room for the video-memory copy the screen stays on the draw surface.
    FakeDevice small(SurfaceFormat::Xrgb8888(), 8, 4);
    // The video memory is set too small for an 8 x 4 copy, so the request above has to fall back.
    small.fake->SetVideoMemoryTotal(16);
    ASSERT_EQ(small.Start(), DDInterface::RESULT_OK);
    small.dd->RecreateScreenImage(true);
    EXPECT_FALSE(small.dd->GetScreenImage()->mNoSoftwareDraw);
    // The fallback leaves software drawing on and the device not limited to video memory.
    EXPECT_FALSE(small.dd->mVideoOnlyDraw);
}

TEST(DDInterfaceTest, ImagesRegisterWithTheDevice)
{
    FakeDevice dev;
    ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
    // The set may already hold images such as the screen image, so only the change is checked.
    const size_t base = dev.dd->mDDImageSet.size();
    {
        // Constructing an image adds it to the device's set, and destroying it at the end of the
        // block removes it.
        DDImage a(dev.dd.get());
        EXPECT_EQ(dev.dd->mDDImageSet.size(), base + 1);
        EXPECT_EQ(dev.dd->mDDImageSet.count(&a), 1u);
    }
    EXPECT_EQ(dev.dd->mDDImageSet.size(), base);
}

namespace
{

// A 32 x 24 SDL window for the tests that present for real; null, with the reason, where SDL has none.
std::unique_ptr<Window> SmallSdlWindow(std::string& error)
{
    WindowSpec spec;
    spec.mTitle = "display test";
    spec.mWidth = 32;
    spec.mHeight = 24;
    // Window::Create returns null on failure and puts the reason in error.
    return Window::Create(spec, error);
}

} // namespace

TEST(DDInterfaceTest, RealPresentOnAnSdlWindowReadsBackAsDrawn)
{
    std::string error;
    std::unique_ptr<Window> window = SmallSdlWindow(error);
    if (!window)
        GTEST_SKIP() << "no SDL window: " << error;
    int desktopBits = 0;
    for (bool windowed : {true, false}) {
        // A null argument here, as for the fake devices. The device opens its default display on
        // the real window.
        DDInterface dd(nullptr);
        dd.mOptions.mWidth = 32;
        dd.mOptions.mHeight = 24;
        // 16 bits are asked for in both modes. Windowed follows the desktop, and the loop's first
        // pass records the desktop depth.
        dd.mOptions.mColorDepth = 16;
        ASSERT_EQ(dd.Init(window.get(), windowed), DDInterface::RESULT_OK) << dd.mErrorString;
        // Desktop full screen leaves the screen's mode alone: the 16 bits asked for would only cost colour.
        if (windowed)
            desktopBits = dd.mRGBBits;
        EXPECT_EQ(dd.mRGBBits, desktopBits);
        DDImage* screen = dd.GetScreenImage();
        screen->FillRect(Rect(0, 0, 32, 24), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
        screen->FillRect(Rect(16, 12, 16, 12), Color(255, 255, 0), Graphics::DRAWMODE_NORMAL);
        ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        // On a real window the display is an SDL display, which can read back the frame it last
        // presented.
        ASSERT_TRUE(static_cast<DisplaySdl*>(dd.GetDisplay())->ReadPresentedFrame(frame, w, h));
        ASSERT_EQ(w, 32);
        ASSERT_EQ(h, 24);
        // Reads one 8-bit channel of the 32 x 24 frame. Shift 16 is red, 8 is green and 0 is blue.
        auto channel = [&](int x, int y, int shift) { return int(frame[size_t(y) * 32 + x] >> shift & 0xFF); };
        // The margins of 8 and 240 allow for rounding when a channel passes through fewer bits.
        EXPECT_LT(channel(3, 3, 16), 8);
        EXPECT_GT(channel(3, 3, 0), 240);
        EXPECT_GT(channel(20, 20, 16), 240);
        EXPECT_GT(channel(20, 20, 8), 240);
        EXPECT_LT(channel(20, 20, 0), 8);
    }
}

// Frames are drawn straight into the window's surface while nothing else must pass through the
// primary: a software cursor takes the frame back into its own memory, and a device started again on
// the same window draws into the surface the window has then. Each frame reads back whole.
TEST(DDInterfaceTest, FramesDrawnInTheWindowSurfaceStayVisibleAcrossCursorAndRestart)
{
    std::string error;
    std::unique_ptr<Window> window = SmallSdlWindow(error);
    if (!window)
        GTEST_SKIP() << "no SDL window: " << error;
    DDInterface dd(nullptr);
    dd.mOptions.mWidth = 32;
    dd.mOptions.mHeight = 24;
    // 32 bits are asked for. The test skips below unless the draw surface really is XRGB8888.
    dd.mOptions.mColorDepth = 32;
    auto shown = [&](int x, int y) {
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        EXPECT_TRUE(dd.GetDisplay()->ReadPresentedFrame(frame, w, h));
        // Channels rounded to their top bits, as the screen image's fill leaves them.
        return w == 32 && h == 24 ? frame[size_t(y) * 32 + x] & 0xF0F0F0 : 0xDEADu;
    };
    // The pixel memory the window currently has. It can change after a new Init, so it is read on
    // each call.
    auto windowPixels = [&] { return SDL_GetWindowSurface(static_cast<SDL_Window*>(window->Native()))->pixels; };
    DDImage cursor(&dd);
    std::vector<uint32_t> red(16, 0xFFFF0000);
    cursor.SetBits(red.data(), 4, 4);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "started again");
        // Init runs twice on the same window. The second pass must draw into whatever surface the
        // window has by then.
        ASSERT_EQ(dd.Init(window.get(), true), DDInterface::RESULT_OK) << dd.mErrorString;
        if (dd.mDrawSurface->GetFormat() != SurfaceFormat::Xrgb8888())
            GTEST_SKIP() << "the desktop is not 32-bit";
        DDImage* screen = dd.GetScreenImage();
        screen->FillRect(Rect(0, 0, 32, 24), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
        ASSERT_TRUE(dd.Redraw(nullptr)) << dd.mErrorString;
        // After the first frame, the draw surface writes straight into the window surface's
        // memory.
        EXPECT_EQ(dd.mDrawSurface->GetOutsidePixels(), windowPixels());

        screen->FillRect(Rect(4, 4, 4, 4), Color(0, 255, 0), Graphics::DRAWMODE_NORMAL);
        Rect part(4, 4, 4, 4);
        // Only the 4 x 4 green square is redrawn. The reads check both the new square and the
        // untouched blue around it.
        ASSERT_TRUE(dd.Redraw(&part));
        EXPECT_EQ(shown(5, 5), 0x00F000u);
        EXPECT_EQ(shown(20, 20), 0x0000F0u);

        ASSERT_TRUE(dd.SetCursorImage(&cursor));
        dd.SetCursorPos(20, 10);
        ASSERT_TRUE(dd.Redraw(nullptr));
        // With a software cursor, the draw surface no longer uses the window's memory.
        EXPECT_EQ(dd.mDrawSurface->GetOutsidePixels(), nullptr);
        // (21, 11) lies inside the cursor square around (20, 10), so it shows red. (5, 5) keeps
        // the green drawn before.
        EXPECT_EQ(shown(21, 11), 0xF00000u);
        EXPECT_EQ(shown(5, 5), 0x00F000u);
        ASSERT_TRUE(dd.SetCursorImage(nullptr));
        ASSERT_TRUE(dd.Redraw(nullptr));
        // Removing the cursor puts the draw surface back onto the window's memory.
        EXPECT_EQ(dd.mDrawSurface->GetOutsidePixels(), windowPixels());
        EXPECT_EQ(shown(21, 11), 0x0000F0u) << "the cursor left no trail";
    }
}

// Full screen that keeps the desktop's mode draws at the desktop's depth; a display that switches
// modes gets the depth the program asks for.
TEST(DDInterfaceTest, FullScreenDepthFollowsTheDesktopWhereTheModeIsNotSwitched)
{
    struct Case {
        // desktop is the fake's desktop format. keepsMode says whether full screen keeps the
        // desktop mode. expected is the format of the screen image's surface.
        SurfaceFormat desktop;
        bool keepsMode;
        SurfaceFormat expected;
    } cases[] = {
        {SurfaceFormat::Xrgb8888(), true, SurfaceFormat::Xrgb8888()},
        {SurfaceFormat::Rgb565(), true, SurfaceFormat::Rgb565()},
        {SurfaceFormat::Xrgb8888(), false, SurfaceFormat::Rgb565()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.mBitsPerPixel << " bits, keeps mode " << c.keepsMode);
        FakeDevice dev(c.desktop);
        dev.fake->mKeepsDesktopMode = c.keepsMode;
        dev.dd->mOptions.mColorDepth = 16;
        // The application asks for 16 bits in every case. Only a display that switches modes gives
        // RGB565 from a 32-bit desktop.
        ASSERT_EQ(dev.Start(false), DDInterface::RESULT_OK);
        EXPECT_EQ(dev.dd->GetScreenImage()->GetSurface()->GetFormat(), c.expected);
        // Back to full screen from full screen starts from the desktop again, not from the last mode.
        ASSERT_EQ(dev.Start(false), DDInterface::RESULT_OK);
        EXPECT_EQ(dev.dd->GetScreenImage()->GetSurface()->GetFormat(), c.expected);
    }
}

// A restart that goes on in full screen on the same window stays in full screen: under a window
// manager, leaving it in between shows the window's frame for a moment and then a black screen.
TEST(DDInterfaceTest, ARestartInFullScreenOnTheSameWindowNeverLeavesFullScreen)
{
    std::string error;
    WindowSpec spec;
    spec.mWidth = 8;
    spec.mHeight = 4;
    std::unique_ptr<Window> first = Window::Create(spec, error);
    // A second window is made only if the first succeeded. Either failure leaves second null and
    // skips the test.
    std::unique_ptr<Window> second = first ? Window::Create(spec, error) : nullptr;
    if (!second)
        GTEST_SKIP() << "no SDL window: " << error;
    struct Case {
        const char* name;
        bool windowedAfter;
        bool sameWindow;
        // exits is how many times the fake must record leaving full screen across the two Inits.
        int exits;
    } cases[] = {
        {"full screen again, same window", false, true, 0},
        {"windowed, same window", true, true, 1},
        {"full screen on a new window", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice dev(SurfaceFormat::Xrgb8888(), 8, 4);
        // This test passes real windows to the fake device, unlike Start, which passes null.
        ASSERT_EQ(dev.dd->Init(first.get(), false), DDInterface::RESULT_OK);
        ASSERT_TRUE(dev.fake->mFullScreen);
        Window* next = c.sameWindow ? first.get() : second.get();
        // Going from full screen to full screen on the same window records no exit. Going
        // windowed, or moving to another window, records exactly one.
        ASSERT_EQ(dev.dd->Init(next, c.windowedAfter), DDInterface::RESULT_OK);
        EXPECT_EQ(dev.fake->mFullScreenExits, c.exits);
        EXPECT_EQ(dev.fake->mFullScreen, !c.windowedAfter);
        dev.dd->GetScreenImage()->FillRect(Rect(0, 0, 8, 4), Color(0, 0, 255), Graphics::DRAWMODE_NORMAL);
        // The device must still present after the restart, whichever path was taken.
        EXPECT_TRUE(dev.dd->Redraw(nullptr)) << dev.dd->mErrorString;
    }
}
