// The sums an additive rotation keeps for its next draw: what a later draw adds must be what filtering
// afresh would add, however many rotations were drawn in between.
#include <gtest/gtest.h>

#include <vector>

#include "DDTestSupport.h"

using namespace Olvarn;
using ddtest::FakeDevice;
using ddtest::RawPixels;

namespace
{

uint32_t RedBlueSwapped(uint32_t p)
{
    return (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
}

} // namespace

TEST(KeptRotationTest, RotationsBeyondTheKeptOnesAreFilteredAfresh)
{
    // More rotations than are kept, each drawn twice (the second may add kept sums), then the first
    // ones again after their room went to later ones: every draw must match the generic formula,
    // which keeps nothing, so no sums of another rotation come back. The generic device has red and
    // blue swapped, which keeps it off the kept path.
    const int W = 12, H = 10, S = 24;
    std::vector<uint32_t> pixels(size_t(W) * H, 0);
    for (int y = 2; y < 8; ++y)
        for (int x = 3; x < 9; ++x)
            pixels[size_t(y) * W + x] =
                0x40000000u * uint32_t(1 + (x + y) % 3) + uint32_t(x * 20) + (uint32_t(y) << 12);
    MemoryImage picture;
    picture.SetBits(pixels.data(), W, H);
    const SurfaceFormat xbgr{32, 0x000000FF, 0x0000FF00, 0x00FF0000};
    FakeDevice fast(SurfaceFormat::Xrgb8888()), generic(xbgr);
    ASSERT_EQ(fast.Start(), DDInterface::RESULT_OK);
    ASSERT_EQ(generic.Start(), DDInterface::RESULT_OK);
    auto draw = [&](FakeDevice& dev, double angle) {
        DDImage target(dev.dd.get());
        std::vector<uint32_t> black(size_t(S) * S, 0xFF000000);
        target.SetBits(black.data(), S, S);
        EXPECT_TRUE(target.CreateSurfaceFromBits());
        ddtest::FillRaw(*target.mSurface, &dev == &generic ? RedBlueSwapped(0x102030) : 0x102030);
        for (const Color& color : {Color(255, 128, 64, 200), Color::White})
            target.BlitImageRotated(&picture, 6, 7, Rect(0, 0, W, H), Rect(0, 0, S, S), color,
                                    Graphics::DRAWMODE_ADDITIVE, angle, 6, 5);
        std::vector<uint32_t> out = RawPixels(*target.mSurface);
        if (&dev == &generic)
            for (uint32_t& p : out)
                p = RedBlueSwapped(p);
        return out;
    };
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 100; i += round + 1) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", rotation " << i);
            const double angle = 0.05 + i * 0.061;
            ASSERT_EQ(draw(fast, angle), draw(generic, angle));
        }
}
