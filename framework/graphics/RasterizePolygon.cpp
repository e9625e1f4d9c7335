// Reads the texture's pixels and alpha flags from a memory image and hands the strip on.
#include "graphics/RasterizePolygon.h"

#include "graphics/MemoryImage.h"
#include "swtri/RasterizeStrip.h"

namespace Olvarn
{

namespace
{

StripTexture TextureOf(MemoryImage& image)
{
    StripTexture t;
    // The flags are brought up to date first, as blending depends on them.
    image.CommitBits();
    t.mHasAlphaOrTrans = image.mHasAlpha || image.mHasTrans;
    const uint32_t* bits = image.GetBits();
    if (bits && image.mWidth > 0 && image.mHeight > 0) {
        t.mTexels.bits = bits;
        t.mTexels.width = static_cast<uint32_t>(image.mWidth);
        t.mTexels.height = static_cast<uint32_t>(image.mHeight);
        t.mTexels.texelCount = t.mTexels.width * t.mTexels.height;
    }
    return t;
}

// A turned picture is read along slanted lines, a row of texels every pixel or so apart: out of the
// caches (as after the pause between two frames) each read waits for memory in turn. Asked for ahead,
// the cell's rows come in together. A cell larger than a processor's second-level cache would push
// its own first rows out again.
void FetchCellAhead(MemoryImage& image, const Rect& cell)
{
    constexpr size_t kMostBytes = 256 * 1024;
    const Rect inside = cell.Intersection(Rect(0, 0, image.mWidth, image.mHeight));
    const uint32_t* bits = image.GetBits();
    if (!bits || inside.mWidth <= 0 || inside.mHeight <= 0 ||
        size_t(inside.mWidth) * size_t(inside.mHeight) * 4 > kMostBytes)
        return;
    for (int y = inside.mY; y < inside.mY + inside.mHeight; ++y) {
        const char* row = reinterpret_cast<const char*>(bits + size_t(y) * size_t(image.mWidth) + size_t(inside.mX));
        for (size_t at = 0; at < size_t(inside.mWidth) * 4; at += 64)
            __builtin_prefetch(row + at);
    }
}

} // namespace

void RasterizePolygon(const TriVertex* vertices, int count, MemoryImage* texture, const Color& colour, int drawMode,
                      const Rect& clip, void* destBits, uint32_t pitchBytes, uint32_t formatCode, bool bilinear,
                      const Rect* cell)
{
    if (!texture) {
        RasterizeStrip(vertices, count, nullptr, colour, clip, destBits, pitchBytes, formatCode, bilinear);
        return;
    }
    StripTexture t = TextureOf(*texture);
    if (cell)
        FetchCellAhead(*texture, *cell);
    RasterizeStrip(vertices, count, &t, colour, clip, destBits, pitchBytes, formatCode, bilinear);
}

} // namespace Olvarn
