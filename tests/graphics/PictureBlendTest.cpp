// Pictures blended onto display images in one pass against their blits, pixel for pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DDTestSupport.h"

using namespace Olvarn;
using ddtest::FakeDevice;
using ddtest::Picture;
using ddtest::RawPixels;

namespace
{

std::unique_ptr<MemoryImage> Source(int w, int h, const std::vector<uint32_t>& pixels)
{
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), w, h);
    return image;
}

// A screen with a surface whose raw pixels all differ, the unused top byte of a 32-bit one included.
std::unique_ptr<DDImage> Screen(FakeDevice& dev, const SurfaceFormat& format, int w, int h)
{
    auto image = std::make_unique<DDImage>(dev.dd.get());
    std::vector<uint32_t> black(size_t(w) * h, 0xFF000000);
    image->SetBits(black.data(), w, h);
    EXPECT_TRUE(image->CreateSurfaceFromBits());
    SurfaceLock lock;
    EXPECT_FALSE(DisplayFailed(image->mSurface->Lock(lock)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t value = uint32_t(x * 2654435761u ^ y * 40503u);
            uint8_t* row = lock.mBits + y * lock.mPitch;
            if (format.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
            else
                reinterpret_cast<uint32_t*>(row)[x] = value;
        }
    image->mSurface->Unlock();
    return image;
}

} // namespace

// A picture drawn through the one-pass blend shows what its blit shows: sprites of the widths around
// the registers' and the run walk's, whole, cut by each edge of the screen and by the clip, and a
// part of the picture; where the blend cannot stand for the blit (a 16-bit screen, a picture with no
// alpha or with a palette, a tint) the blit itself draws.
TEST(PictureBlend, PicturesBlendedWholeMatchTheirBlits)
{
    struct Place {
        int x, y;
        Rect clip;
    };
    const Place places[] = {{5, 4, Rect(0, 0, 120, 40)},   {-3, 6, Rect(0, 0, 120, 40)},
                            {20, -2, Rect(0, 0, 120, 40)}, {110, 30, Rect(0, 0, 120, 40)},
                            {8, 3, Rect(10, 5, 9, 20)},    {-200, -100, Rect(0, 0, 120, 40)}};
    const std::pair<int, int> sizes[] = {{1, 1},   {7, 5},   {8, 8},  {9, 3},  {13, 11},
                                         {16, 16}, {22, 22}, {65, 3}, {100, 2}};
    // Clear, opaque and soft pixels mixed, and the screen's unused top byte set, which a blend of a
    // soft pixel replaces and a clear one keeps.
    auto pixel = [](int x, int y) {
        const uint32_t a = (x + 2 * y) % 6 == 0 ? 0u : (x * 3 + y) % 5 == 0 ? 255u : uint32_t(x * 41 + y * 13) % 256;
        return a << 24 | uint32_t(x * 29 + y) % 256 << 16 | uint32_t(y * 37) % 256 << 8 | uint32_t(x + y * 7) % 256;
    };
    for (const SurfaceFormat& format : {SurfaceFormat::Xrgb8888(), SurfaceFormat::Rgb565()}) {
        FakeDevice dev(format, 120, 40);
        ASSERT_EQ(dev.Start(), DDInterface::RESULT_OK);
        auto screen = [&] { return Screen(dev, format, 120, 40); };
        for (const auto& [w, h] : sizes)
            for (const Place& at : places)
                for (const Rect& region : {Rect(0, 0, w, h), Rect(w / 3, h / 2, w - w / 3, h - h / 2)}) {
                    SCOPED_TRACE(std::to_string(format.mBitsPerPixel) + " bits, " + std::to_string(w) + "x" +
                                 std::to_string(h) + " part at " + std::to_string(region.mX) + "," +
                                 std::to_string(region.mY) + " drawn at " + std::to_string(at.x) + "," +
                                 std::to_string(at.y) + " clip x " + std::to_string(at.clip.mX));
                    auto src = Source(w, h, Picture(w, h, pixel));
                    auto blitted = screen(), blended = screen();
                    Graphics g1(blitted.get()), g2(blended.get());
                    g1.IntersectClip(at.clip.mX, at.clip.mY, at.clip.mWidth, at.clip.mHeight);
                    g2.IntersectClip(at.clip.mX, at.clip.mY, at.clip.mWidth, at.clip.mHeight);
                    g1.DrawImageRegion(src.get(), at.x, at.y, region);
                    g2.DrawPictureRegion(src.get(), at.x, at.y, region);
                    ASSERT_EQ(RawPixels(*blended->mSurface), RawPixels(*blitted->mSurface));
                    if (&at == &places[0] && w > 1) {
                        EXPECT_NE(RawPixels(*blended->mSurface), RawPixels(*screen()->mSurface)) << "nothing drawn";
                    }
                }
        // The blend is taken where it can be, and declined, drawing nothing, where the blit differs.
        auto soft = Source(9, 3, Picture(9, 3, pixel));
        auto opaque = Source(9, 3, Picture(9, 3, [](int x, int y) { return 0xFF000000u | uint32_t(x * 20 + y); }));
        auto palette = Source(9, 3, Picture(9, 3, pixel));
        ASSERT_TRUE(palette->Palettize());
        auto target = screen();
        const auto before = RawPixels(*target->mSurface);
        EXPECT_EQ(target->BlendPicture(soft.get(), 2, 2, Rect(0, 0, 9, 3)), format.mBitsPerPixel == 32);
        auto untouched = screen();
        EXPECT_FALSE(untouched->BlendPicture(opaque.get(), 2, 2, Rect(0, 0, 9, 3)));
        EXPECT_FALSE(untouched->BlendPicture(palette.get(), 2, 2, Rect(0, 0, 9, 3)));
        EXPECT_EQ(RawPixels(*untouched->mSurface), before);
        // A tinted draw is the blit's whatever the screen.
        auto tinted = screen(), tintedBlit = screen();
        Graphics g1(tinted.get()), g2(tintedBlit.get());
        for (Graphics* g : {&g1, &g2}) {
            g->SetColor(Color(200, 100, 50, 128));
            g->SetModulateImages(true);
        }
        g1.DrawPictureRegion(soft.get(), 4, 4, Rect(0, 0, 9, 3));
        g2.DrawImageRegion(soft.get(), 4, 4, Rect(0, 0, 9, 3));
        EXPECT_EQ(RawPixels(*tinted->mSurface), RawPixels(*tintedBlit->mSurface));
    }
}
