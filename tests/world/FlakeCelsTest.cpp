// A flake drawn from its stretched cel shows the pixels its own stretched, mirrored draw shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../graphics/DDTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "world/particles/CSnowEffect.h"

using namespace tilvan;
using Olvarn::OlvarnVector2;

namespace
{

constexpr int kWidth = 96, kHeight = 64;

// Soft edges and colours varying across the picture, so a texel taken from a wrong column or row, or a
// blend rounded another way, shows.
std::unique_ptr<Olvarn::MemoryImage> FlakePicture(int size)
{
    std::vector<uint32_t> bits;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t a = (x + y) % 5 == 0 ? 255u : (x * 2 + y) % 7 == 0 ? 0u : uint32_t((x * 37 + y * 11) % 256);
            bits.push_back(a << 24 | uint32_t(x * 15) << 16 | uint32_t(y * 15) << 8 | uint32_t((x + y) * 7 % 256));
        }
    auto picture = std::make_unique<Olvarn::MemoryImage>();
    picture->SetBits(bits.data(), size, size);
    return picture;
}

std::unique_ptr<Olvarn::DDImage> Screen(ddtest::FakeDevice& device)
{
    auto screen = std::make_unique<Olvarn::DDImage>(device.dd.get());
    std::vector<uint32_t> ground;
    for (int i = 0; i < kWidth * kHeight; ++i)
        ground.push_back(0xFF000000u | uint32_t(i * 2654435761u >> 8));
    screen->SetBits(ground.data(), kWidth, kHeight);
    EXPECT_TRUE(screen->CreateSurfaceFromBits());
    return screen;
}

struct FlakeCase {
    int size;
    float scale;
    OlvarnVector2 at;
    bool fading = false;
    Olvarn::Rect clip = Olvarn::Rect(0, 0, kWidth, kHeight);
    bool fromCel = true;
};

} // namespace

// At the sizes a snowfall's scales give both pictures, whole on the screen, partly off each edge, cut
// by a clip, fading, on a 16-bit screen: the same pixels, and the cel drawn wherever it can be.
TEST(FlakeCels, AFlakeFromItsCelShowsWhatItsStretchedDrawShows)
{
    const FlakeCase cases[] = {
        {16, 0.7f, {10, 10}},
        {16, 0.85f, {40, 20}},
        {16, 1.0f, {30, 30}},
        {16, 1.13f, {50, 5}},
        {16, 1.4f, {60, 30}},
        {12, 0.6f, {5, 40}},
        {12, 0.77f, {70, 40}},
        {12, 0.93f, {20, 45}},
        {16, 1.3f, {-7, 20}, false, Olvarn::Rect(0, 0, kWidth, kHeight), false},
        {16, 0.9f, {88, 20}, false, Olvarn::Rect(0, 0, kWidth, kHeight), false},
        {12, 0.8f, {40, -5}, false, Olvarn::Rect(0, 0, kWidth, kHeight), false},
        {16, 1.2f, {40, 55}, false, Olvarn::Rect(0, 0, kWidth, kHeight), false},
        {16, 1.1f, {30, 30}, false, Olvarn::Rect(35, 0, 40, kHeight), false},
        {16, 1.1f, {30, 30}, true, Olvarn::Rect(0, 0, kWidth, kHeight), false},
    };
    for (const auto& format : {Olvarn::SurfaceFormat::Xrgb8888(), Olvarn::SurfaceFormat::Rgb565()}) {
        ddtest::FakeDevice device(format);
        ASSERT_EQ(device.Start(), Olvarn::DDInterface::RESULT_OK);
        const bool deep = format.mBitsPerPixel == 32;
        for (const FlakeCase& c : cases) {
            auto picture = FlakePicture(c.size);
            const int life = 20000;
            CSnowflake flake(CImage(picture.get(), 0, 0), c.at, {0, 0}, {0, 0}, c.scale, life);
            // The scale lengthens the life: a fading flake is put into its last second.
            flake.mAge = c.fading ? float(flake.mLifetime) - 600.0f : 0.0f;
            auto stretched = Screen(device), fromCel = Screen(device);
            {
                Olvarn::Graphics g(stretched.get());
                g.IntersectClip(c.clip.mX, c.clip.mY, c.clip.mWidth, c.clip.mHeight);
                flake.Draw(g);
            }
            CFlakeCels cels;
            {
                Olvarn::Graphics g(fromCel.get());
                g.IntersectClip(c.clip.mX, c.clip.mY, c.clip.mWidth, c.clip.mHeight);
                flake.Draw(g, &cels);
            }
            const std::vector<uint32_t> want = ddtest::RawPixels(*stretched->mSurface);
            EXPECT_NE(want, ddtest::RawPixels(*Screen(device)->mSurface)) << "the flake draws nothing";
            EXPECT_EQ(want, ddtest::RawPixels(*fromCel->mSurface))
                << format.mBitsPerPixel << " bits, picture " << c.size << " at scale " << c.scale << " at " << c.at.x
                << "," << c.at.y;
            EXPECT_EQ(cels.Size(), c.fromCel && deep ? 1u : 0u) << "picture " << c.size << " at scale " << c.scale;
        }
    }
}
