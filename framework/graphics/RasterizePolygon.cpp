// Reads the texture's pixels and alpha flags from a memory image and hands the strip on.
#include "graphics/RasterizePolygon.h"

#include <algorithm>
#include <cmath>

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

// The texels a quad (a strip of two triangles, as the image operations hand one over) reads inside the
// clip: the clip's corners taken back through the quad's map to the texture, a texel wider on each side
// for the rounding. A turned picture that reaches past the screen reads only part of its cell.
Rect TexelsUnderClip(const TriVertex* v, const Rect& clip, int width, int height, const Rect& whole)
{
    // Both are brought inside the texture first: their far edges then fit an int.
    const Rect cell = whole.Intersection(Rect(0, 0, width, height));
    const float ax = v[1].x - v[0].x, ay = v[1].y - v[0].y;
    const float bx = v[2].x - v[0].x, by = v[2].y - v[0].y;
    const float det = ax * by - ay * bx;
    if (!(std::fabs(det) > 1e-3f))
        return cell;
    float left = 0, top = 0, right = 0, bottom = 0;
    const float xs[2] = {float(clip.mX), float(clip.mX) + float(clip.mWidth)};
    const float ys[2] = {float(clip.mY), float(clip.mY) + float(clip.mHeight)};
    for (int i = 0; i < 4; ++i) {
        const float dx = xs[i & 1] - v[0].x, dy = ys[i >> 1] - v[0].y;
        const float a = (dx * by - dy * bx) / det, b = (ax * dy - ay * dx) / det;
        const float tx = (v[0].u + a * (v[1].u - v[0].u) + b * (v[2].u - v[0].u)) * float(width);
        const float ty = (v[0].v + a * (v[1].v - v[0].v) + b * (v[2].v - v[0].v)) * float(height);
        left = i == 0 ? tx : std::min(left, tx);
        right = i == 0 ? tx : std::max(right, tx);
        top = i == 0 ? ty : std::min(top, ty);
        bottom = i == 0 ? ty : std::max(bottom, ty);
    }
    if (!std::isfinite(left + right + top + bottom))
        return cell;
    // Held inside the cell before turning into ints, so a far clip cannot overflow them.
    auto hold = [](float f, int low, int high) { return int(std::clamp(double(f), double(low), double(high))); };
    const int x0 = hold(std::floor(left) - 1, cell.mX, cell.mX + cell.mWidth);
    const int x1 = hold(std::ceil(right) + 1, cell.mX, cell.mX + cell.mWidth);
    const int y0 = hold(std::floor(top) - 1, cell.mY, cell.mY + cell.mHeight);
    const int y1 = hold(std::ceil(bottom) + 1, cell.mY, cell.mY + cell.mHeight);
    return Rect(x0, y0, x1 - x0, y1 - y0);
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
        FetchCellAhead(*texture,
                       count == 4 ? TexelsUnderClip(vertices, clip, texture->mWidth, texture->mHeight, *cell) : *cell);
    RasterizeStrip(vertices, count, &t, colour, clip, destBits, pitchBytes, formatCode, bilinear);
}

} // namespace Olvarn
