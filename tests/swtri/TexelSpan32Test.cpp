// The vector span of nearest texels with a colour onto X8R8G8B8 pixels against the scan converter's
// own per-pixel loop, pixel for pixel: single spans that end on every remainder of the vector width,
// walk in and out of the texture, wrap their 16.16 sums and hit every weight boundary, textures too
// large for signed indices, and whole rotated and scaled quads over angles, offsets and clip edges on
// both 32-bit formats, coloured and white.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "TexelSpanCases.h"
#include "support/Lcg.h"
#include "swtri/PixelFormat16.h"
#include "swtri/PixelFormat32.h"
#include "swtri/PixelShader.h"
#include "swtri/RasterizeStrip.h"
#include "swtri/TexelSpan16.h"

using namespace Olvarn;
using namespace swtritest;
using testsupport::Lcg;
using texelspan::Level;
using texelspan::TexelWalk;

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

// Walks whose sums or index products pass 2^32, where a vector form that steps its lanes apart or
// widens its arithmetic lands on other texels than the shader's wrapping 32-bit sums.
struct WrapCase {
    const char* name;
    uint32_t width, height;
    TexelWalk walk;
};

const WrapCase kWrapCases[] = {
    {"u runs forward past 2^32", 16, 4, {int32_t(0xFFFA0000u), 0x18000, 0x8000, 0}},
    {"u runs backward below 0", 16, 4, {0x38000, 0x28000, -0x9000, 0x1000}},
    {"v runs backward below 0", 16, 4, {0x40000, 0x18000, 0x2000, -0x11000}},
    {"both step by about half of 2^32", 65537, 1, {0x10000, 0, int32_t(0x7FFF8000u), int32_t(0x80000000u)}},
    {"eight steps pass 2^32", 65537, 1, {0, 0, 0x20010000, 0}},
    // 65535 rows of 65537 texels are 2^32 - 1 texels: the wrapped product puts row 65535 one texel
    // before row 0.
    {"row times width wraps", 65537, 1, {0x50000, int32_t(0xFFFF0000u), 0x1000, 0}},
};

// The texels of 2^31 + 16 (8 GiB of address space, only the pages near 2^31 touched): texel
// indices at and past 2^31 are negative as signed 32-bit numbers.
class HugeTexture
{
public:
    static constexpr uint32_t kTexels = 0x80000010u;
    static constexpr size_t kBytes = size_t(kTexels) * sizeof(uint32_t);

    HugeTexture()
        : mBits(mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~HugeTexture()
    {
        if (mBits != MAP_FAILED)
            munmap(mBits, kBytes);
    }
    HugeTexture(const HugeTexture&) = delete;
    HugeTexture& operator=(const HugeTexture&) = delete;
    uint32_t* Bits() const { return mBits == MAP_FAILED ? nullptr : static_cast<uint32_t*>(mBits); }

private:
    void* mBits;
};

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

TEST_P(TexelSpan32Levels, WalksThatWrapGiveTheShadersPixels)
{
    const texelspan::SpanFunction32 span = texelspan::ForLevel(GetParam())->x8r8g8b8;
    Lcg rng{71};
    for (const WrapCase& c : kWrapCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> texels = Texels(rng, size_t(c.width) * c.height);
        const RasterTexture texture{texels.data(), c.width, c.height, c.width * c.height};
        for (uint32_t alpha : {0u, 128u, 255u})
            for (bool blend : {false, true})
                for (int count = 0; count <= 40; ++count) {
                    const RasterColor colour{alpha, Channel(rng), Channel(rng), Channel(rng)};
                    std::vector<uint32_t> expected(48), actual;
                    for (uint32_t& p : expected)
                        p = rng.Next();
                    actual = expected;
                    if (blend)
                        ReferenceSpan<FormatX8R8G8B8, kTextured | kBlend | kModulate>(expected.data() + 1, count,
                                                                                      c.walk, texture, colour);
                    else
                        ReferenceSpan<FormatX8R8G8B8, kTextured | kModulate>(expected.data() + 1, count, c.walk,
                                                                             texture, colour);
                    span(actual.data() + 1, count, c.walk, texture,
                         texelspan::SpanShade{colour.a, colour.r, colour.g, colour.b, blend});
                    ASSERT_EQ(expected, actual) << "alpha " << alpha << " blend " << blend << " count " << count;
                }
    }
}

// One row of 2^31 - 8 texels, the walk along the second from its start: the spans must read the
// texels past 2^31 where they are and none beyond the texel count. The 16-bit forms gather too.
TEST_P(TexelSpan32Levels, TexturesOfTwoToTheThirtyOneTexelsAreReadWhereTheyAre)
{
    const HugeTexture huge;
    if (!huge.Bits())
        GTEST_SKIP() << "no 8 GiB of address space for the texture";
    Lcg rng{81};
    for (uint32_t i = HugeTexture::kTexels - 32; i < HugeTexture::kTexels; ++i)
        huge.Bits()[i] = 0xFF000000u | rng.Next();
    const RasterTexture texture{huge.Bits(), 0x7FFFFFF8u, 2, HugeTexture::kTexels};
    const TexelWalk walk{0, 0x10000, 0x10000, 0};
    const texelspan::Table& table = *texelspan::ForLevel(GetParam());
    constexpr int kCount = 40;

    std::vector<uint32_t> expected(kCount, 0x12345678u), actual = expected;
    ReferenceSpan<FormatX8R8G8B8, kTextured | kBlend | kModulate>(expected.data(), kCount, walk, texture,
                                                                  RasterColor{255, 255, 255, 255});
    table.x8r8g8b8(actual.data(), kCount, walk, texture, texelspan::SpanShade{255, 255, 255, 255, true});
    EXPECT_EQ(expected, actual);

    const texelspan::SpanShade keep{256, 256, 256, 256, false};
    std::vector<uint16_t> expected16(kCount, 0x1234), actual16 = expected16;
    ReferenceSpan<FormatR5G6B5, kTextured>(expected16.data(), kCount, walk, texture, RasterColor{});
    table.r5g6b5(actual16.data(), kCount, walk, texture, keep);
    EXPECT_EQ(expected16, actual16) << "R5G6B5";
    expected16.assign(kCount, 0x1234);
    actual16 = expected16;
    ReferenceSpan<FormatX1R5G5B5, kTextured>(expected16.data(), kCount, walk, texture, RasterColor{});
    table.x1r5g5b5(actual16.data(), kCount, walk, texture, keep);
    EXPECT_EQ(expected16, actual16) << "X1R5G5B5";
}

INSTANTIATE_TEST_SUITE_P(Vector, TexelSpan32Levels, ::testing::Values(Level::Sse2, Level::Avx2), LevelName);

TEST(TexelSpan32, TheReferenceLevelRunsTheShaderLoop)
{
    const texelspan::Table* reference = texelspan::ForLevel(Level::Reference);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->x8r8g8b8, nullptr);
}
