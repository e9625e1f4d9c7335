// Pictures for tests that compare pixels: a pattern of colours, and alpha that fades towards the edges
// unless the picture is opaque, so every blend and every cut edge shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/DDImage.h"

namespace screenstest
{

inline void Paint(Olvarn::DDImage* image, uint32_t seed, bool opaque)
{
    const int w = image->mWidth, h = image->mHeight;
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t edge = uint32_t(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)));
            const uint32_t alpha = opaque ? 255u : std::min(255u, 40u + edge * 60u);
            const uint32_t red = (uint32_t(x) * 7u + seed * 31u) % 256u;
            const uint32_t green = (uint32_t(y) * 5u + seed) % 256u;
            const uint32_t blue = (uint32_t(x + y) * 3u + seed * 11u) % 256u;
            bits[size_t(y) * size_t(w) + size_t(x)] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    image->SetBits(bits.data(), w, h);
}

// How many pixels differ, and where the first one is.
struct PixelDiff {
    size_t count = 0;
    int x = -1, y = -1;
};

inline PixelDiff ComparePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width)
{
    PixelDiff diff;
    for (size_t p = 0; p < a.size() && p < b.size(); ++p)
        if (a[p] != b[p] && diff.count++ == 0) {
            diff.x = int(p % size_t(width));
            diff.y = int(p / size_t(width));
        }
    return diff;
}

} // namespace screenstest
