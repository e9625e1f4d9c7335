// Memory surfaces: locking, loss, and the plain, keyed and stretched blit loops in both depths.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/Surface.h"

using namespace Olvarn;

namespace
{

// Reads and writes pixels of either depth through a lock, so tests speak in plain numbers.
struct Pixels {
    // Takes the values row after row. Each row starts at mBits + y * mPitch because the pitch may
    // exceed the row's bytes. A 16-bit format keeps the low 16 bits of each value.
    static void Fill(Surface& s, const std::vector<uint32_t>& values)
    {
        SurfaceLock lock;
        // ASSERT_EQ in a void helper only returns from the helper, leaving the test to fail on
        // later checks.
        ASSERT_EQ(s.Lock(lock), DisplayError::Ok);
        for (int y = 0; y < lock.mHeight; ++y)
            for (int x = 0; x < lock.mWidth; ++x) {
                uint32_t v = values[size_t(y) * lock.mWidth + x];
                uint8_t* row = lock.mBits + y * lock.mPitch;
                if (lock.mFormat.mBitsPerPixel == 16)
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
                else
                    reinterpret_cast<uint32_t*>(row)[x] = v;
            }
        // Unlocking matters: a surface left locked answers later locks and blits with SurfaceBusy.
        s.Unlock();
    }
    // Returns the pixels row after row, without the padding beyond each row; it uses EXPECT
    // because fatal gtest assertions need a void function.
    static std::vector<uint32_t> Read(Surface& s)
    {
        std::vector<uint32_t> out;
        SurfaceLock lock;
        EXPECT_EQ(s.Lock(lock), DisplayError::Ok);
        for (int y = 0; y < lock.mHeight; ++y)
            for (int x = 0; x < lock.mWidth; ++x) {
                const uint8_t* row = lock.mBits + y * lock.mPitch;
                out.push_back(lock.mFormat.mBitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                               : reinterpret_cast<const uint32_t*>(row)[x]);
            }
        s.Unlock();
        return out;
    }
};

// Runs each TEST_P once per format listed in the instantiation, one 16-bit and one 32-bit.
class SurfaceDepthTest : public ::testing::TestWithParam<SurfaceFormat>
{
};

} // namespace

TEST(SurfaceTest, LockGivesPitchFormatAndRefusesNesting)
{
    Surface s(3, 2, SurfaceFormat::Rgb565(), SurfaceCaps::OffscreenPlain);
    SurfaceLock lock;
    ASSERT_EQ(s.Lock(lock), DisplayError::Ok);
    EXPECT_EQ(lock.mWidth, 3);
    EXPECT_EQ(lock.mHeight, 2);
    // At 2 bytes per pixel a 3-wide row needs at least 6 bytes; the pitch may be larger.
    EXPECT_GE(lock.mPitch, 6);
    EXPECT_EQ(lock.mFormat.mRedMask, 0xF800u);
    SurfaceLock again;
    EXPECT_EQ(s.Lock(again), DisplayError::SurfaceBusy);
    EXPECT_EQ(s.Unlock(), DisplayError::Ok);
    // A second Unlock is refused rather than ignored.
    EXPECT_EQ(s.Unlock(), DisplayError::NotLocked);
}

// A lost surface refuses locks and blits in either direction until Restore. The check reads pixels
// that came from b, so nothing depends on what a restored surface holds.
TEST(SurfaceTest, LostSurfaceRefusesLocksAndBlitsUntilRestored)
{
    Surface a(2, 2, SurfaceFormat::Xrgb8888(), 0);
    Surface b(2, 2, SurfaceFormat::Xrgb8888(), 0);
    Pixels::Fill(b, {1, 2, 3, 4});
    a.MarkLost();
    SurfaceLock lock;
    EXPECT_EQ(a.Lock(lock), DisplayError::SurfaceLost);
    EXPECT_EQ(a.Blit(nullptr, b, nullptr), DisplayError::SurfaceLost);
    EXPECT_EQ(b.Blit(nullptr, a, nullptr), DisplayError::SurfaceLost);
    a.Restore();
    EXPECT_EQ(a.Blit(nullptr, b, nullptr), DisplayError::Ok);
    EXPECT_EQ(Pixels::Read(a), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(SurfaceTest, InjectedLockFailuresRunOut)
{
    Surface s(1, 1, SurfaceFormat::Rgb555(), 0);
    // The injected failures count down: two locks fail, the third succeeds.
    s.FailNextLocks(2, DisplayError::CantLockSurface);
    SurfaceLock lock;
    EXPECT_EQ(s.Lock(lock), DisplayError::CantLockSurface);
    EXPECT_EQ(s.Lock(lock), DisplayError::CantLockSurface);
    EXPECT_EQ(s.Lock(lock), DisplayError::Ok);
}

// Rects are left, top, right, bottom with right and bottom exclusive. So {0,0,5,4} runs past a
// 4-wide surface, {0,2,4,6} past its height, and {2,2,2,4} has no width.
TEST(SurfaceTest, BlitRefusals)
{
    Surface a(4, 4, SurfaceFormat::Rgb565(), 0);
    Surface b(4, 4, SurfaceFormat::Rgb565(), 0);
    Surface wide(4, 4, SurfaceFormat::Xrgb8888(), 0);
    struct Case {
        SurfaceRect dst, src;
        DisplayResult expected;
    } cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, DisplayError::Ok},
        {{0, 0, 5, 4}, {0, 0, 4, 4}, DisplayError::InvalidRect},
        {{-1, 0, 3, 4}, {0, 0, 4, 4}, DisplayError::InvalidRect},
        {{0, 0, 4, 4}, {0, 2, 4, 6}, DisplayError::InvalidRect},
        {{2, 2, 2, 4}, {0, 0, 4, 4}, DisplayError::InvalidRect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.Blit(&c.dst, b, &c.src), c.expected) << c.dst.mLeft << "," << c.dst.mRight;
    // Blits do not convert between formats.
    EXPECT_EQ(a.Blit(nullptr, wide, nullptr), DisplayError::UnsupportedFormat);
    SurfaceLock lock;
    ASSERT_EQ(a.Lock(lock), DisplayError::Ok);
    // A blit into a locked destination is refused as busy.
    EXPECT_EQ(a.Blit(nullptr, b, nullptr), DisplayError::SurfaceBusy);
    a.Unlock();
}

TEST_P(SurfaceDepthTest, PlainCopyHonoursPitchAndPlacement)
{
    Surface dst(5, 3, GetParam(), 0);
    Surface src(3, 2, GetParam(), 0);
    Pixels::Fill(dst, std::vector<uint32_t>(15, 9));
    Pixels::Fill(src, {1, 2, 3, 4, 5, 6});
    SurfaceRect d{2, 1, 4, 3}, s{1, 0, 3, 2};
    ASSERT_EQ(dst.Blit(&d, src, &s), DisplayError::Ok);
    // The source area is columns 1 to 2 of both rows (2, 3 and 5, 6). Placed at x 2 to 3 and y 1
    // to 2 of the 5-wide destination, it covers indices 7, 8, 12 and 13.
    EXPECT_EQ(Pixels::Read(dst), (std::vector<uint32_t>{9, 9, 9, 9, 9, 9, 9, 2, 3, 9, 9, 9, 5, 6, 9}));
}

TEST_P(SurfaceDepthTest, KeyedCopySkipsKeyPixelsOnlyWhenAsked)
{
    Surface dst(4, 1, GetParam(), 0);
    Surface src(4, 1, GetParam(), 0);
    Pixels::Fill(src, {7, 1, 7, 2});
    src.SetSourceColorKey(7);
    Pixels::Fill(dst, {9, 9, 9, 9});
    ASSERT_EQ(dst.Blit(nullptr, src, nullptr, BlitFlags::KeySource), DisplayError::Ok);
    // With KeySource the 7s are skipped and the destination's 9s show through; without the flag
    // the key is ignored.
    EXPECT_EQ(Pixels::Read(dst), (std::vector<uint32_t>{9, 1, 9, 2}));
    ASSERT_EQ(dst.Blit(nullptr, src, nullptr), DisplayError::Ok);
    EXPECT_EQ(Pixels::Read(dst), (std::vector<uint32_t>{7, 1, 7, 2}));
}

TEST_P(SurfaceDepthTest, StretchUsesNearestSixteenSixteenSteps)
{
    Surface src(2, 2, GetParam(), 0);
    Pixels::Fill(src, {1, 2, 3, 4});
    Surface up(4, 4, GetParam(), 0);
    ASSERT_EQ(up.Blit(nullptr, src, nullptr), DisplayError::Ok);
    // Each source pixel fills a 2 x 2 block when doubled in both directions.
    EXPECT_EQ(Pixels::Read(up), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

    // 5 source pixels into 3: step trunc(5 * 65536 / 3) picks columns 0, 1 and 3.
    Surface row(5, 1, GetParam(), 0);
    Pixels::Fill(row, {10, 11, 12, 13, 14});
    Surface down(3, 1, GetParam(), 0);
    ASSERT_EQ(down.Blit(nullptr, row, nullptr), DisplayError::Ok);
    // The step is 109226, so the source positions are 0, 109226 and 218452; shifted right by 16
    // these give columns 0, 1 and 3.
    EXPECT_EQ(Pixels::Read(down), (std::vector<uint32_t>{10, 11, 13}));
}

TEST_P(SurfaceDepthTest, KeyedStretchSkipsKeyPixels)
{
    Surface src(2, 1, GetParam(), 0);
    Pixels::Fill(src, {5, 6});
    src.SetSourceColorKey(5);
    Surface dst(4, 1, GetParam(), 0);
    Pixels::Fill(dst, {1, 1, 1, 1});
    ASSERT_EQ(dst.Blit(nullptr, src, nullptr, BlitFlags::KeySource), DisplayError::Ok);
    // The doubled key pixel 5 covers the first two places, which keep their 1s.
    EXPECT_EQ(Pixels::Read(dst), (std::vector<uint32_t>{1, 1, 6, 6}));
}

TEST_P(SurfaceDepthTest, OverlappingBlitWithinOneSurfaceReadsTheOldPicture)
{
    Surface s(4, 1, GetParam(), 0);
    Pixels::Fill(s, {1, 2, 3, 4});
    SurfaceRect d{1, 0, 4, 1}, src{0, 0, 3, 1};
    ASSERT_EQ(s.Blit(&d, s, &src), DisplayError::Ok);
    // The right shift by one reads the picture as it was before the blit; a plain left-to-right
    // copy would give 1, 1, 1, 1.
    EXPECT_EQ(Pixels::Read(s), (std::vector<uint32_t>{1, 1, 2, 3}));
}

// Each TEST_P runs once with Rgb565 and once with Xrgb8888.
INSTANTIATE_TEST_SUITE_P(Depths, SurfaceDepthTest,
                         ::testing::Values(SurfaceFormat::Rgb565(), SurfaceFormat::Xrgb8888()));

TEST(SurfaceTest, KeyCompareIgnoresBitsOutsideTheChannels)
{
    // A 32-bit key may carry an alpha byte; pixels match it by their colour bits only.
    Surface src(2, 1, SurfaceFormat::Xrgb8888(), 0);
    Pixels::Fill(src, {0x00123456, 0x00FFFFFF});
    src.SetSourceColorKey(0x7F123456);
    Surface dst(2, 1, SurfaceFormat::Xrgb8888(), 0);
    ASSERT_EQ(dst.Blit(nullptr, src, nullptr, BlitFlags::KeySource), DisplayError::Ok);
    // 0x7F123456 and 0x00123456 differ only in the top byte, so the first pixel is skipped and
    // keeps the new surface's 0.
    EXPECT_EQ(Pixels::Read(dst), (std::vector<uint32_t>{0, 0x00FFFFFF}));
}

TEST(SurfaceTest, FlipSwapsPrimaryAndBackBuffer)
{
    Surface primary(2, 1, SurfaceFormat::Rgb565(), SurfaceCaps::Primary);
    // Without an attached back buffer a flip is refused.
    EXPECT_EQ(primary.Flip(), DisplayError::NotFlippable);
    auto back = std::make_shared<Surface>(2, 1, SurfaceFormat::Rgb565(), SurfaceCaps::BackBuffer);
    primary.AttachBackBuffer(back);
    Pixels::Fill(primary, {1, 2});
    Pixels::Fill(*back, {3, 4});
    ASSERT_EQ(primary.Flip(), DisplayError::Ok);
    // After the flip the two surfaces have exchanged contents.
    EXPECT_EQ(Pixels::Read(primary), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(Pixels::Read(*back), (std::vector<uint32_t>{1, 2}));
}

// Memory drawn in place for another reader (the window system) is written only once its owner lets
// it: every way into it waits first, reads do not, and its own pixels never do.
TEST(SurfaceTest, EveryWriteIntoOutsidePixelsWaitsForTheirOwner)
{
    Surface frame(4, 2, SurfaceFormat::Xrgb8888(), 0);
    Surface source(4, 2, SurfaceFormat::Xrgb8888(), 0);
    Pixels::Fill(frame, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint32_t> outside(8, 0);
    std::vector<std::vector<uint32_t>> seenByWaits;
    // The pitch of 16 bytes is 4 pixels of 4 bytes. The callback stands for the owner's wait and
    // records what the outside memory held at each call.
    frame.UseOutsidePixels(reinterpret_cast<uint8_t*>(outside.data()), 16, [&] { seenByWaits.push_back(outside); });
    ASSERT_EQ(seenByWaits.size(), 1u) << "the picture is brought in only after a wait";
    EXPECT_EQ(seenByWaits[0], std::vector<uint32_t>(8, 0));
    // The first wait came before the copy: it saw only zeros, and the outside memory now holds the
    // frame's pixels.
    EXPECT_EQ(outside, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    SurfaceLock lock;
    ASSERT_EQ(frame.Lock(lock), DisplayError::Ok);
    frame.Unlock();
    EXPECT_EQ(seenByWaits.size(), 2u) << "a lock";
    ASSERT_EQ(frame.Blit(nullptr, source, nullptr), DisplayError::Ok);
    EXPECT_EQ(seenByWaits.size(), 3u) << "a blit into it";
    ASSERT_EQ(source.Blit(nullptr, frame, nullptr), DisplayError::Ok);
    // Blitting out of the frame only reads it, so no wait is added.
    EXPECT_EQ(seenByWaits.size(), 3u) << "a blit out of it";

    frame.UseOwnPixels();
    ASSERT_EQ(frame.Lock(lock), DisplayError::Ok);
    frame.Unlock();
    // Once the surface draws into its own pixels again, a lock does not call the wait.
    EXPECT_EQ(seenByWaits.size(), 3u) << "its own pixels";
}
