// What the span tests of every pixel format share: texels and colour channels that sit on the
// thresholds of the shading formula, the scan converter's own per-pixel loop as the reference, and
// running a test at one vector level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Lcg.h"
#include "swtri/PixelShader.h"
#include "swtri/TexelSpan16.h"

namespace swtritest
{

// Texel alphas around every threshold of the formula (8 and 9 for skipping; 240 and the alphas that a
// colour alpha takes to a weight of 239 or 240), in runs as pictures have them, plus random ones.
inline uint32_t TexelAlpha(testsupport::Lcg& rng)
{
    static const uint32_t kEdges[] = {0, 0, 0, 1, 8, 9, 10, 128, 239, 240, 241, 250, 254, 255, 255, 255};
    return rng.Below(4) == 0 ? rng.Below(256) : kEdges[rng.Below(16)];
}

inline std::vector<uint32_t> Texels(testsupport::Lcg& rng, size_t count)
{
    std::vector<uint32_t> texels(count);
    for (size_t i = 0; i < count;) {
        const uint32_t a = TexelAlpha(rng);
        for (size_t run = 1 + rng.Below(12); run > 0 && i < count; --run)
            texels[i++] = a << 24 | (rng.Next() & 0xFFFFFF);
    }
    return texels;
}

// Colour channels at the ends of the range and in between.
inline uint32_t Channel(testsupport::Lcg& rng)
{
    static const uint32_t kChannels[] = {0, 1, 128, 200, 254, 255, 255};
    return rng.Below(3) == 0 ? rng.Below(256) : kChannels[rng.Below(7)];
}

// The scan converter's loop for one span: the per-pixel shader, attributes stepped by wrapping adds.
template <class Format, unsigned Features, class Pixel>
void ReferenceSpan(Pixel* dest, int count, Olvarn::texelspan::TexelWalk walk, const Olvarn::RasterTexture& texture,
                   const Olvarn::RasterColor& colour)
{
    int32_t at[2] = {walk.u, walk.v};
    for (int i = 0; i < count; ++i) {
        Olvarn::PixelShader<Format, Features>::Shade(dest + i, at, texture, colour);
        at[0] = int32_t(uint32_t(at[0]) + uint32_t(walk.du));
        at[1] = int32_t(uint32_t(at[1]) + uint32_t(walk.dv));
    }
}

// Runs the test at one vector level and puts the best one back afterwards.
class LevelScope
{
public:
    explicit LevelScope(Olvarn::texelspan::Level level)
        : mBest(Olvarn::texelspan::Active().level), mUsable(Olvarn::texelspan::UseLevel(level))
    {
    }
    ~LevelScope() { Olvarn::texelspan::UseLevel(mBest); }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;
    bool Usable() const { return mUsable; }

private:
    Olvarn::texelspan::Level mBest;
    bool mUsable;
};

// A test run once at every vector level this processor has.
class TexelSpanLevelTest : public ::testing::TestWithParam<Olvarn::texelspan::Level>
{
protected:
    void SetUp() override
    {
        if (!Olvarn::texelspan::ForLevel(GetParam()))
            GTEST_SKIP() << "this processor cannot run the level";
    }
};

// The test-name suffix of a vector level.
inline std::string LevelName(const ::testing::TestParamInfo<Olvarn::texelspan::Level>& info)
{
    return info.param == Olvarn::texelspan::Level::Sse2 ? "Sse2" : "Avx2";
}

} // namespace swtritest
