// The vector span of nearest texels with a colour onto X8R8G8B8 pixels against the scan converter's
// own per-pixel loop, pixel for pixel: single spans that end on every remainder of the vector width,
// walk in and out of the texture and hit every weight boundary, and whole rotated and scaled quads
// over angles, offsets and clip edges on both 32-bit formats, coloured and white.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "TexelSpanCases.h"
#include "support/Lcg.h"
#include "swtri/PixelFormat32.h"
#include "swtri/PixelShader.h"
#include "swtri/RasterizeStrip.h"
#include "swtri/TexelSpan16.h"

using namespace Olvarn;
using namespace swtritest;
using testsupport::Lcg;
using texelspan::Level;

namespace
{

constexpr unsigned kTextured = RasterFeature::Textured;
constexpr unsigned kBlend = RasterFeature::AlphaBlend;
constexpr unsigned kModulate = RasterFeature::Modulate;

// Spans of every length up to five vector widths, at every offset of a buffer whose pixels past the
// span must stay as they were.
template <unsigned Features> void CompareSpans32(texelspan::SpanFunction32 span, uint32_t seed)
{
    Lcg rng{seed};
    for (int trial = 0; trial < 3000; ++trial) {
        const uint32_t width = 1 + rng.Below(40), height = 1 + rng.Below(20);
        std::vector<uint32_t> texels = Texels(rng, size_t(width) * height);
        const RasterTexture texture{texels.data(), width, height, width * height};
        const RasterColor colour{Channel(rng), Channel(rng), Channel(rng), Channel(rng)};
        texelspan::TexelWalk walk{int32_t(rng.Below(width * 65536)), int32_t(rng.Below(height * 65536)),
                                  int32_t(rng.Below(0x30000)) - 0x18000, int32_t(rng.Below(0x30000)) - 0x18000};
        if (rng.Below(4) == 0) {
            walk.u = int32_t(rng.Next());
            walk.v = int32_t(rng.Next()) >> rng.Below(16);
        }
        const int count = trial % 42, offset = int(rng.Below(9));
        std::vector<uint32_t> expected(64), actual;
        for (uint32_t& p : expected)
            p = rng.Next();
        actual = expected;
        ReferenceSpan<FormatX8R8G8B8, Features>(expected.data() + offset, count, walk, texture, colour);
        span(actual.data() + offset, count, walk, texture,
             texelspan::SpanShade{colour.a, colour.r, colour.g, colour.b, (Features & kBlend) != 0});
        ASSERT_EQ(expected, actual) << "features " << Features << " trial " << trial << " count " << count << " offset "
                                    << offset;
    }
}

// A w x h texture drawn as a quad turned by angle and scaled around its middle at (x, y).
struct QuadCase {
    float angle, scale, x, y;
    Rect clip;
};

std::array<TriVertex, 4> TurnedQuad(const QuadCase& q, float w, float h)
{
    std::array<TriVertex, 4> quad = {TriVertex{-w / 2, -h / 2, 0, 0, 0}, TriVertex{w / 2, -h / 2, 1, 0, 0},
                                     TriVertex{-w / 2, h / 2, 0, 1, 0}, TriVertex{w / 2, h / 2, 1, 1, 0}};
    const float c = std::cos(q.angle) * q.scale, s = std::sin(q.angle) * q.scale;
    for (TriVertex& v : quad) {
        const float x = v.x * c - v.y * s, y = v.x * s + v.y * c;
        v.x = q.x + x - 0.5f;
        v.y = q.y + y - 0.5f;
    }
    return quad;
}

constexpr int kScreenWidth = 120, kScreenHeight = 90;

// Edges of the screen and of a clip cut the quad on every side, at angles that make spans of one
// pixel, spans that step backwards and spans exactly along a row.
const QuadCase kQuadCases[] = {
    {0.0f, 1.0f, 60, 45, {0, 0, kScreenWidth, kScreenHeight}},
    {0.3f, 1.08f, 60, 45, {0, 0, kScreenWidth, kScreenHeight}},
    {1.5707964f, 1.2f, 60, 45, {0, 0, kScreenWidth, kScreenHeight}},
    {3.1415927f, 0.5f, 60, 45, {0, 0, kScreenWidth, kScreenHeight}},
    {-2.4f, 2.7f, 60, 45, {0, 0, kScreenWidth, kScreenHeight}},
    {0.7853982f, 1.5f, 3, 4, {0, 0, kScreenWidth, kScreenHeight}},
    {-0.9f, 1.3f, 117, 88, {0, 0, kScreenWidth, kScreenHeight}},
    {5.0f, 1.0f, 60, 45, {31, 17, 1, 50}},
    {0.01f, 0.9f, 60, 45, {20, 20, 41, 3}},
    {2.2f, 1.9f, 40, 30, {37, 11, 29, 61}},
};

// Reference and vector level draw the same quad onto the same pixels; false when nothing was drawn.
bool DrawBothWays(Level level, const QuadCase& q, const StripTexture& texture, const Color& colour, uint32_t format,
                  uint32_t fill)
{
    const std::array<TriVertex, 4> quad = TurnedQuad(q, float(texture.mTexels.width), float(texture.mTexels.height));
    Target32 expected(kScreenWidth, kScreenHeight, 0), actual(kScreenWidth, kScreenHeight, 0);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            expected.At(x, y) = actual.At(x, y) = fill + uint32_t(x) * 0x010305u + uint32_t(y) * 0x07F011u;
    {
        LevelScope reference(Level::Reference);
        RasterizeStrip(quad.data(), 4, &texture, colour, q.clip, expected.Origin(), expected.PitchBytes(), format,
                       false);
    }
    {
        LevelScope vector(level);
        RasterizeStrip(quad.data(), 4, &texture, colour, q.clip, actual.Origin(), actual.PitchBytes(), format, false);
    }
    EXPECT_TRUE(actual.GuardIntact());
    bool changed = false;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            EXPECT_EQ(expected.At(x, y), actual.At(x, y)) << "pixel " << x << "," << y;
            if (expected.At(x, y) != actual.At(x, y))
                return false;
            changed = changed || expected.At(x, y) != fill + uint32_t(x) * 0x010305u + uint32_t(y) * 0x07F011u;
        }
    return changed;
}

class TexelSpan32Levels : public TexelSpanLevelTest
{
};

} // namespace

TEST_P(TexelSpan32Levels, SpansGiveTheShadersPixels)
{
    const texelspan::SpanFunction32 span = texelspan::ForLevel(GetParam())->x8r8g8b8;
    ASSERT_NE(span, nullptr);
    CompareSpans32<kTextured | kBlend | kModulate>(span, 51);
    CompareSpans32<kTextured | kModulate>(span, 61);
}

TEST_P(TexelSpan32Levels, TurnedQuadsMatchTheReferenceOnBothFormats)
{
    Lcg rng{0x32000000u + uint32_t(GetParam())};
    int drawn = 0, draws = 0;
    for (const QuadCase& q : kQuadCases)
        for (uint32_t format : {RasterFormat::X8R8G8B8, RasterFormat::A8R8G8B8})
            for (int alpha : {255, 200, 9}) {
                const uint32_t width = 5 + rng.Below(60), height = 5 + rng.Below(60);
                std::vector<uint32_t> texels = Texels(rng, size_t(width) * height);
                const StripTexture texture{RasterTexture{texels.data(), width, height, width * height},
                                           rng.Below(4) != 0};
                for (const Color& colour : {Color(255, 255, 255, alpha),
                                            Color(int(Channel(rng)), int(Channel(rng)), int(Channel(rng)), alpha)}) {
                    SCOPED_TRACE("angle " + std::to_string(q.angle) + " scale " + std::to_string(q.scale) + " at " +
                                 std::to_string(q.x) + "," + std::to_string(q.y) + " format " + std::to_string(format) +
                                 " colour " + std::to_string(colour.ToInt()));
                    drawn += DrawBothWays(GetParam(), q, texture, colour, format, rng.Next());
                    ++draws;
                    ASSERT_FALSE(HasFailure());
                }
            }
    // Most draws must reach the screen, or the comparison says little.
    EXPECT_GT(drawn, draws * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Vector, TexelSpan32Levels, ::testing::Values(Level::Sse2, Level::Avx2), LevelName);

TEST(TexelSpan32, TheReferenceLevelRunsTheShaderLoop)
{
    const texelspan::Table* reference = texelspan::ForLevel(Level::Reference);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->x8r8g8b8, nullptr);
}
