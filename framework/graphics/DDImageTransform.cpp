// Rotated and stretched blits of display images: the path choice, the hardware stretch, and the
// software stretch and bilinear rotation on the locked surface in 16.16 steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/DDRenderer.h"
#include "graphics/PixelKernels.h"

namespace Olvarn
{

namespace
{

constexpr int kNormal = Graphics::DRAWMODE_NORMAL;
constexpr int kAdditive = Graphics::DRAWMODE_ADDITIVE;

Rect Offset(const Rect& r, int dx, int dy)
{
    return Rect(r.mX + dx, r.mY + dy, r.mWidth, r.mHeight);
}

int ColorChannel(const Color& c, int i)
{
    return i == 0 ? c.mRed : (i == 1 ? c.mGreen : c.mBlue);
}

// A mirrored copy of the whole picture, so mirrored draws can use the plain memory paths.
void MirrorInto(MemoryImage& from, MemoryImage& to)
{
    to.Create(from.mWidth, from.mHeight);
    uint32_t* out = to.GetBits();
    const uint32_t* in = from.GetBits();
    if (!out || !in)
        return;
    for (int y = 0; y < from.mHeight; ++y)
        for (int x = 0; x < from.mWidth; ++x)
            out[size_t(y) * from.mWidth + x] = in[size_t(y) * from.mWidth + from.mWidth - 1 - x];
    to.BitsChanged();
}

struct StretchPixel {
    uint32_t mask[3];
    int shift[3];
    const int* sat[3];
    bool white;
    int alpha;
    uint32_t cm[3];
    bool additive;

    template <typename Pixel> void Apply(Pixel& d, uint32_t s) const
    {
        const uint32_t a = s >> 24;
        uint32_t out = 0;
        if (additive) {
            if (s == 0)
                return;
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = white ? ((s & mask[c]) + (d & mask[c])) >> shift[c]
                                     : ((((s & mask[c]) >> shift[c]) * cm[c]) >> 8) + ((d & mask[c]) >> shift[c]);
                out |= uint32_t(sat[c][sum]) << shift[c];
            }
        } else if (white) {
            if (a == 0)
                return;
            out = s;
            for (int c = 0; c < 3; ++c)
                out += (((d & mask[c]) * (256 - a)) >> 8) & mask[c];
        } else {
            const uint32_t a2 = a * uint32_t(alpha) / 255;
            if (a2 == 0)
                return;
            for (int c = 0; c < 3; ++c)
                out += ((((s & mask[c]) * cm[c]) + ((d & mask[c]) * (256 - a2))) >> 8) & mask[c];
        }
        d = Pixel(out);
    }
};

// The source column of each destination pixel of the shown part on the surface, left to right, and
// where the first lands: every row of a stretch repeats them. The steps are counted from the whole
// stretch's edge, so a part drawn again within a clip samples the source as the whole draw did.
int StretchColumns(const SurfaceLock& lock, const MemoryImage& src, const Rect& dest, const FRect& part,
                   const Rect& shown, bool mirrored, std::vector<int>& columns)
{
    const int32_t stepX = int32_t(part.mWidth * 65536 / dest.mWidth);
    const int32_t u0 = int32_t(part.mX * 65536);
    const int first = std::max(shown.mX, 0);
    const int end = std::min(shown.mX + shown.mWidth, lock.mWidth);
    columns.clear();
    columns.reserve(size_t(std::max(end - first, 0)));
    for (int x = first; x < end; ++x) {
        const int col = mirrored ? dest.mX + dest.mWidth - 1 - x : x - dest.mX;
        const int32_t u = int32_t(uint32_t(u0) + uint32_t(col) * uint32_t(stepX));
        columns.push_back(std::min(std::max(u >> 16, 0), src.mWidth - 1));
    }
    return first;
}

template <typename Pixel>
void StretchRows(const SurfaceLock& lock, const MemoryImage& src, const uint32_t* native, const Rect& dest,
                 const FRect& part, const Rect& shown, const StretchPixel& px, bool mirrored)
{
    const int32_t stepY = int32_t(part.mHeight * 65536 / dest.mHeight);
    const int skipped = shown.mY - dest.mY;
    int32_t v = int32_t(uint32_t(int32_t(part.mY * 65536)) + uint32_t(skipped) * uint32_t(stepY));
    const unsigned char* indices = src.mColorIndices.get();
    // Small pictures (a snowfall's flakes) are stretched by the hundred every frame: the buffers are
    // kept between stretches rather than made for each.
    thread_local std::vector<int> columns;
    thread_local std::vector<uint32_t> texels;
    const int first = StretchColumns(lock, src, dest, part, shown, mirrored, columns);
    const int count = int(columns.size());
    // The white blend on 8-bit channels is the premultiplied blend's own rule, a row at a time.
    const bool rowBlend = sizeof(Pixel) == 4 && px.white && !px.additive && px.mask[0] == 0xFF0000 &&
                          px.mask[1] == 0xFF00 && px.mask[2] == 0xFF;
    const kernels::Table& kernel = kernels::Active();
    texels.resize(static_cast<size_t>(count));
    for (int row = 0; row < shown.mHeight && count > 0; ++row, v += stepY) {
        const int srcRow = std::min(std::max(v >> 16, 0), src.mHeight - 1);
        const int y = shown.mY + row;
        if (y < 0 || y >= lock.mHeight)
            continue;
        const size_t rowStart = size_t(srcRow) * size_t(src.mWidth);
        const int* column = columns.data();
        uint32_t* texel = texels.data();
        if (indices) {
            const unsigned char* rowIndices = indices + rowStart;
            for (int k = 0; k < count; ++k)
                texel[k] = native[rowIndices[column[k]]];
        } else {
            const uint32_t* rowTexels = native + rowStart;
            for (int k = 0; k < count; ++k)
                texel[k] = rowTexels[column[k]];
        }
        Pixel* line = reinterpret_cast<Pixel*>(lock.mBits + ptrdiff_t(y) * lock.mPitch) + first;
        if constexpr (sizeof(Pixel) == 4) {
            if (rowBlend) {
                kernel.blendPremul32(reinterpret_cast<uint32_t*>(line), texels.data(), count);
                continue;
            }
        }
        for (int k = 0; k < count; ++k)
            px.Apply(line[k], texels[size_t(k)]);
    }
}

} // namespace

bool DDImage::MapMirroredStretch(const Rect& srcRect, const Rect& clip, const Rect& destRect, FRect& srcPart,
                                 Rect& clippedDest)
{
    const double scaleX = double(srcRect.mWidth) / destRect.mWidth;
    const double scaleY = double(srcRect.mHeight) / destRect.mHeight;
    clippedDest = destRect.Intersection(clip);
    srcPart.mX = srcRect.mX + ((destRect.mX + destRect.mWidth) - (clippedDest.mX + clippedDest.mWidth)) * scaleX;
    srcPart.mY = srcRect.mY + (clippedDest.mY - destRect.mY) * scaleY;
    srcPart.mWidth = srcRect.mWidth + (clippedDest.mWidth - destRect.mWidth) * scaleX;
    srcPart.mHeight = srcRect.mHeight + (clippedDest.mHeight - destRect.mHeight) * scaleY;
    return srcPart.mWidth > 0 && srcPart.mHeight > 0;
}

// --- Path choice ---------------------------------------------------------------------------------

void DDImage::BlitImageRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                               DrawMode mode, double angle, float centerX, float centerY)
{
    if (mNoSoftwareDraw)
        return;
    CommitBits();
    if (OnDrawSurface3D()) {
        if (Renderer())
            Renderer()->BlitRotated(src, x, y, clip, color, mode, angle, centerX, centerY, srcRect);
        return;
    }
    if (mHasAlpha || mHasTrans || Is3DEnabled()) {
        MemoryImage::BlitImageRotated(src, x, y, srcRect, clip, color, mode, angle, centerX, centerY);
        return;
    }
    RotationGrid grid;
    if (!GetRotationGrid(srcRect, x, y, angle, centerX, centerY, clip, grid))
        return;
    auto* memory = dynamic_cast<MemoryImage*>(src);
    if (!memory || (mode != kNormal && mode != kAdditive))
        return;
    memory->CommitBits();
    if (!LockSurface())
        return;
    SoftwareRotate(memory, grid, x, y, srcRect, color, mode, angle, centerX, centerY);
    UnlockSurface();
    DiscardMemoryBits();
}

void DDImage::BlitImageScaled(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                              const Color& color, DrawMode mode, bool fastScaling)
{
    CommitBits();
    if (OnDrawSurface3D()) {
        if (Renderer())
            Renderer()->BlitStretched(src, destRect, srcRect, clip, color, mode, fastScaling, false);
        return;
    }
    Rect dest;
    FRect part;
    if (!GetStretchMapping(srcRect, destRect, clip, dest, part))
        return;
    if (!fastScaling) {
        if (mHasAlpha || mHasTrans || Is3DEnabled()) {
            MemoryImage::BlitImageScaled(src, destRect, srcRect, clip, color, mode, false);
            return;
        }
        // Stretch smoothly into a scratch image the size of the visible part, then blit it once with
        // the colour: the same part of the source as the clipped mapping, placed at the origin.
        MemoryImage scratch(mApp);
        scratch.Create(dest.mWidth, dest.mHeight);
        scratch.BlitImageScaled(src, Offset(destRect, -dest.mX, -dest.mY), srcRect,
                                Rect(0, 0, dest.mWidth, dest.mHeight), Color::White, Graphics::DRAWMODE_NORMAL, false);
        BlitImage(&scratch, dest.mX, dest.mY, Rect(0, 0, dest.mWidth, dest.mHeight), color, mode);
        return;
    }
    auto* ddSrc = dynamic_cast<DDImage*>(src);
    if (ddSrc && color == Color::White && mode == kNormal && !ddSrc->mHasAlpha && ddSrc->GetSurface()) {
        const int sx = int(part.mX), sy = int(part.mY);
        Rect s(sx, sy, int(part.mX + part.mWidth) - sx, int(part.mY + part.mHeight) - sy);
        if (HardwareBlit(ddSrc, dest, s)) {
            DiscardMemoryBits();
            return;
        }
    }
    auto* memory = dynamic_cast<MemoryImage*>(src);
    if (!memory)
        return;
    // An image that cannot have a surface is stretched in memory rather than not at all.
    if (!GetSurface()) {
        MemoryImage::BlitImageScaled(src, destRect, srcRect, clip, color, mode, true);
        return;
    }
    memory->CommitBits();
    if (!LockSurface())
        return;
    SoftwareStretch(memory, destRect, srcRect, dest, color, mode, false);
    UnlockSurface();
    DiscardMemoryBits();
}

void DDImage::BlitImageScaledMirrored(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                      const Color& color, DrawMode mode, bool fastScaling)
{
    CommitBits();
    if (OnDrawSurface3D()) {
        if (Renderer())
            Renderer()->BlitStretched(src, destRect, srcRect, clip, color, mode, fastScaling, true);
        return;
    }
    Rect dest;
    FRect part;
    if (!MapMirroredStretch(srcRect, clip, destRect, part, dest))
        return;
    auto* memory = dynamic_cast<MemoryImage*>(src);
    if (!memory)
        return;
    if (!GetSurface()) {
        // Stretch the mirrored picture's matching part in memory.
        MemoryImage mirrored;
        MirrorInto(*memory, mirrored);
        Rect flipped(memory->mWidth - srcRect.mX - srcRect.mWidth, srcRect.mY, srcRect.mWidth, srcRect.mHeight);
        MemoryImage::BlitImageScaled(&mirrored, destRect, flipped, clip, color, mode, true);
        return;
    }
    memory->CommitBits();
    if (!LockSurface())
        return;
    SoftwareStretch(memory, destRect, srcRect, dest, color, mode, true);
    UnlockSurface();
    DiscardMemoryBits();
}

// --- Software stretch ----------------------------------------------------------------------------

void DDImage::SoftwareStretch(MemoryImage* src, const Rect& dest, const Rect& srcRect, const Rect& shown,
                              const Color& color, DrawMode mode, bool mirrored)
{
    if ((mode != kNormal && mode != kAdditive) || dest.mWidth <= 0 || dest.mHeight <= 0 || shown.mWidth <= 0 ||
        shown.mHeight <= 0 || src->mWidth <= 0 || src->mHeight <= 0)
        return;
    const FRect part(srcRect.mX, srcRect.mY, srcRect.mWidth, srcRect.mHeight);
    const uint32_t* native = src->BuildNativeAlpha(*mDDInterface);
    if (!native)
        return;
    const SurfaceLock& lock = mLockedDesc;
    StretchPixel px{{lock.mFormat.mRedMask, lock.mFormat.mGreenMask, lock.mFormat.mBlueMask},
                    {mDDInterface->mRedShift, mDDInterface->mGreenShift, mDDInterface->mBlueShift},
                    {mDDInterface->SaturationTable(0).data(), mDDInterface->SaturationTable(1).data(),
                     mDDInterface->SaturationTable(2).data()},
                    color == Color::White,
                    color.mAlpha,
                    {},
                    mode == kAdditive};
    for (int c = 0; c < 3; ++c)
        px.cm[c] = uint32_t(ColorChannel(color, c) * color.mAlpha / 255);
    if (lock.mFormat.mBitsPerPixel == 16)
        StretchRows<uint16_t>(lock, *src, native, dest, part, shown, px, mirrored);
    else if (lock.mFormat.mBitsPerPixel == 32)
        StretchRows<uint32_t>(lock, *src, native, dest, part, shown, px, mirrored);
}

// --- Software rotation ---------------------------------------------------------------------------

namespace
{

// The part of a row whose four filter taps all lie inside the source; false when none does.
bool RowSpan(int32_t u, int32_t du, int size, int& first, int& last, bool vAxis)
{
    const int64_t full = int64_t(size) * 65536;
    if (du > 0) {
        if ((u >> 16) >= size - 1)
            return false;
        first = std::max<int64_t>(first, (65536 - int64_t(u)) / du);
        last = std::min<int64_t>(last, (full - u - 0x17FFF) / du);
    } else if (du < 0) {
        if ((u >> 16) < 0)
            return false;
        first = std::max<int64_t>(first, (full - u - 0x27FFF) / du);
        last = std::min<int64_t>(last, vAxis ? -(int64_t(u) / du) : (0x7FFF - int64_t(u)) / du);
    } else if (u < 0 || int64_t(u) >= full - 65536) {
        return false;
    }
    return true;
}

// Floor and ceiling of a / b for b != 0, whatever the signs.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

// Narrows [first, last] to the steps i at which the source cell (s + i * ds) >> 16 lies in [lo, hi];
// false when none does. Exact: it keeps every step the row's own stepping would reach in there.
bool KeepCells(int32_t s, int32_t ds, int lo, int hi, int& first, int& last)
{
    const int64_t low = int64_t(lo) * 65536 - s, high = int64_t(hi) * 65536 + 65535 - s;
    if (ds == 0)
        return low <= 0 && high >= 0;
    if (ds > 0) {
        first = int(std::max<int64_t>(first, CeilDiv(low, ds)));
        last = int(std::min<int64_t>(last, FloorDiv(high, ds)));
    } else {
        first = int(std::max<int64_t>(first, CeilDiv(high, ds)));
        last = int(std::min<int64_t>(last, FloorDiv(low, ds)));
    }
    return first <= last;
}

// The part of row `yRow` of the rotation's box to draw, and the source position at its first pixel.
// Only pixels whose four filter taps may touch a texel that is not clear are kept: every draw below
// leaves a pixel alone when all four are clear, and a light's picture is mostly clear.
struct RotateSpan {
    int first = 0, last = 0;
    int32_t u = 0, v = 0;
};

bool SpanOfRow(const MemoryImage::RotationGrid& grid, int yRow, float x, float y, double cosA, double sinA,
               float centerX, float centerY, const Rect& srcRect, const Rect& opaque, int surfaceWidth,
               RotateSpan& span)
{
    const int x0 = grid.originX;
    const int32_t du = int32_t(cosA * 65536), dv = int32_t(sinA * 65536);
    const double dx0 = x0 - double(centerX) - double(x), dy = yRow - double(centerY) - double(y);
    int32_t u = int32_t((cosA * dx0 - sinA * dy + centerX) * 65536);
    int32_t v = int32_t((sinA * dx0 + cosA * dy + centerY) * 65536);
    int first = 0, last = grid.columns - 1;
    if (!RowSpan(u, du, srcRect.mWidth, first, last, false) || !RowSpan(v, dv, srcRect.mHeight, first, last, true))
        return false;
    const int left = opaque.mX - srcRect.mX, top = opaque.mY - srcRect.mY;
    if (!KeepCells(u, du, left - 1, left + opaque.mWidth - 1, first, last) ||
        !KeepCells(v, dv, top - 1, top + opaque.mHeight - 1, first, last))
        return false;
    first = std::max({first, -x0, grid.kept.mX - x0});
    last = std::min({last, surfaceWidth - 1 - x0, grid.kept.mX + grid.kept.mWidth - 1 - x0});
    if (first > last)
        return false;
    span = {first, last, u + first * du, v + first * dv};
    return true;
}

struct RotateTaps {
    uint32_t p[4];
    uint32_t cov[4];
    uint32_t keep;
};

// What every pixel of an additive or palette rotation reads of the surface and the device, taken once.
struct RotateConsts {
    uint32_t mask[3];
    int shift[3];
    int bits[3];
    const int* sat[3];
    const Color* color;
    bool white;
    bool additive;
    uint32_t cm[3];
};

template <typename Pixel> void RotatePixel(Pixel& d, const RotateTaps& t, const RotateConsts& k)
{
    uint32_t sum[3] = {0, 0, 0}; // red at bits 16-23, green 8-15, blue 0-7, times coverage
    for (int i = 0; i < 4; ++i) {
        sum[0] += (t.p[i] & 0xFF0000) * t.cov[i];
        sum[1] += (t.p[i] & 0xFF00) * t.cov[i];
        sum[2] += (t.p[i] & 0xFF) * t.cov[i];
    }
    constexpr int kTop[3] = {32, 24, 16};
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        if (k.additive) {
            uint32_t value = c == 0 ? ((sum[0] >> (32 - k.bits[0])) * k.cm[0]) >> 8
                                    : (sum[c] * k.cm[c]) >> (kTop[c] - k.bits[c] + 8);
            out |= uint32_t(k.sat[c][value + ((d & k.mask[c]) >> k.shift[c])]) << k.shift[c];
            continue;
        }
        uint32_t s = sum[c];
        if (!k.white)
            s = (s >> 8) * uint32_t(ColorChannel(*k.color, c) + 1);
        uint32_t srcPart = (s >> (kTop[c] - k.bits[c])) << k.shift[c];
        uint32_t destPart = (((d & k.mask[c]) * t.keep) >> 8) & k.mask[c];
        out |= (srcPart + destPart) & k.mask[c];
    }
    d = Pixel(out);
}

// The row of pixels from first to last (surface columns x0 + first on) through the generic formula.
template <typename Pixel, typename Tap>
void RotateRowScalar(Pixel* row, int first, int last, int32_t u, int32_t v, int32_t du, int32_t dv, const Tap& tap,
                     const RotateConsts& k)
{
    for (int i = first; i <= last; ++i, u += du, v += dv) {
        const int col = u >> 16, rowIdx = v >> 16;
        RotateTaps t{{tap(col, rowIdx), tap(col + 1, rowIdx), tap(col, rowIdx + 1), tap(col + 1, rowIdx + 1)}, {}, 256};
        // Four clear taps leave the pixel as it is (adding nothing saturates nothing).
        if ((t.p[0] | t.p[1] | t.p[2] | t.p[3]) < 0x01000000u)
            continue;
        const uint32_t fx = (uint32_t(u) & 0xFFFE) + 1, fy = (uint32_t(v) & 0xFFFE) + 1;
        const uint32_t weight[4] = {((65536 - fx) * (65536 - fy)) >> 16, (fx * (65536 - fy)) >> 16,
                                    ((65536 - fx) * fy) >> 16, (fx * fy) >> 16};
        for (int n = 0; n < 4; ++n) {
            t.cov[n] = (weight[n] * (t.p[n] >> 24)) >> 16;
            if (!k.white && !k.additive)
                t.cov[n] = (t.cov[n] * uint32_t(k.color->mAlpha)) >> 8;
            t.keep -= t.cov[n];
        }
        RotatePixel(row[i], t, k);
    }
}

// The filtered sums of one pixel of an additive rotation onto X8R8G8B8: red's top 8 bits and green's
// 24 in `redGreen` (green above), blue's 16 bits, or kClearTaps when all four taps are clear and the
// pixel stays as it is. They do not depend on the colour, which multiplies them as they are added.
struct AdditiveSum {
    uint32_t redGreen = 0;
    uint16_t blue = 0;
};
constexpr uint16_t kClearTaps = 0xFFFF; // more than 255 times a full coverage of 255

// RotateRowScalar's filter for the additive rotation of a picture onto an X8R8G8B8 surface, with the
// format's masks and shifts as constants: the light rings of the pieces (palette pictures) are drawn
// this way every frame. `texel(i)`: the ARGB texel at offset i from the source rectangle's first,
// `stride` texels a row.
template <typename Texel> AdditiveSum FilterTaps(const Texel& texel, size_t stride, int32_t u, int32_t v)
{
    const size_t t = size_t(v >> 16) * stride + size_t(u >> 16);
    const uint32_t p[4] = {texel(t), texel(t + 1), texel(t + stride), texel(t + stride + 1)};
    if ((p[0] | p[1] | p[2] | p[3]) < 0x01000000u)
        return {0, kClearTaps};
    const uint32_t fx = (uint32_t(u) & 0xFFFE) + 1, fy = (uint32_t(v) & 0xFFFE) + 1;
    const uint32_t weight[4] = {((65536 - fx) * (65536 - fy)) >> 16, (fx * (65536 - fy)) >> 16,
                                ((65536 - fx) * fy) >> 16, (fx * fy) >> 16};
    uint32_t red = 0, green = 0, blue = 0;
    for (int n = 0; n < 4; ++n) {
        const uint32_t cov = (weight[n] * (p[n] >> 24)) >> 16;
        red += (p[n] & 0xFF0000) * cov;
        green += (p[n] & 0xFF00) * cov;
        blue += (p[n] & 0xFF) * cov;
    }
    return {(red >> 24) | (green << 8), uint16_t(blue)};
}

// RotatePixel's additive sum with saturation (min with 255); it writes the same values as the generic
// formula.
inline uint32_t AddSum(uint32_t d, AdditiveSum s, const uint32_t (&cm)[3])
{
    const uint32_t r = std::min<uint32_t>((((s.redGreen & 0xFF) * cm[0]) >> 8) + ((d >> 16) & 0xFF), 255);
    const uint32_t g = std::min<uint32_t>((((s.redGreen >> 8) * cm[1]) >> 24) + ((d >> 8) & 0xFF), 255);
    const uint32_t b = std::min<uint32_t>(((uint32_t(s.blue) * cm[2]) >> 16) + (d & 0xFF), 255);
    return (r << 16) | (g << 8) | b;
}

// The row of pixels from first to last (surface columns x0 + first on); each pixel's sums go to `keep`
// as well when it is given.
template <typename Texel>
void RotateRowAdditive32(uint32_t* row, int first, int last, int32_t u, int32_t v, int32_t du, int32_t dv,
                         const Texel& texel, size_t stride, const uint32_t (&cm)[3], std::vector<AdditiveSum>* keep)
{
    // The row's room is made once: the sums are written in place, not appended pixel by pixel.
    AdditiveSum* kept = nullptr;
    if (keep) {
        keep->resize(keep->size() + size_t(last - first + 1));
        kept = keep->data() + keep->size() - size_t(last - first + 1);
    }
    for (int i = first; i <= last; ++i, u += du, v += dv) {
        const AdditiveSum s = FilterTaps(texel, stride, u, v);
        if (kept)
            *kept++ = s;
        if (s.blue != kClearTaps)
            row[i] = AddSum(row[i], s, cm);
    }
}

// Every input that decides which texels each pixel of a rotation filters and how.
struct RotationKey {
    uint64_t picture = 0;
    int changes = 0;
    Rect srcRect;
    float x = 0, y = 0;
    double angle = 0;
    float centerX = 0, centerY = 0;
    MemoryImage::RotationGrid grid;
    int surfaceWidth = 0, surfaceHeight = 0;

    bool operator==(const RotationKey& o) const
    {
        return picture == o.picture && changes == o.changes && srcRect == o.srcRect && x == o.x && y == o.y &&
               angle == o.angle && centerX == o.centerX && centerY == o.centerY && grid == o.grid &&
               surfaceWidth == o.surfaceWidth && surfaceHeight == o.surfaceHeight;
    }
};

// The sums of an additive rotation drawn before, row by row: a piece at rest glows with the same light
// cells at the same place frame after frame, and adding kept sums costs a fraction of filtering again.
struct KeptRotation {
    struct Row {
        int y, x, count;
    };
    RotationKey key;
    bool kept = false;
    uint64_t lastUse = 0;
    std::vector<Row> rows;
    std::vector<AdditiveSum> sums;
};

// The sums of the last rotations drawn, kept as they are drawn: the two lights of a ring that share a
// cell draw it twice in one frame. The least recently drawn go first past a few megabytes or a few
// dozen, so pieces that move every frame push out only each other. The room of the one pushed out
// takes the new sums: a moving piece draws new rotations every frame, and fresh buffers for them
// would cost allocations and new pages in every one. One list a drawing thread.
class KeptRotations
{
public:
    // The rotation drawn with `key`: its sums when they are kept, or else an empty entry to keep them in.
    KeptRotation* Find(const RotationKey& key)
    {
        ++mUses;
        for (KeptRotation& r : mList)
            if (r.key == key) {
                r.lastUse = mUses;
                return &r;
            }
        KeptRotation* entry = Room();
        entry->key = key;
        entry->kept = false;
        entry->lastUse = mUses;
        entry->rows.clear();
        entry->sums.clear();
        return entry;
    }

private:
    static constexpr size_t kBudget = 4 << 20;
    static constexpr size_t kMaxKept = 64;

    static size_t Bytes(const KeptRotation& r)
    {
        return sizeof(r) + r.rows.capacity() * sizeof(KeptRotation::Row) + r.sums.capacity() * sizeof(AdditiveSum);
    }
    std::vector<KeptRotation>::iterator Oldest()
    {
        return std::min_element(mList.begin(), mList.end(),
                                [](const KeptRotation& a, const KeptRotation& b) { return a.lastUse < b.lastUse; });
    }
    // An entry for new sums: a new one while there is room, else the least recently drawn, with the
    // buffers it has. Past the budget the oldest go with theirs.
    KeptRotation* Room()
    {
        size_t bytes = 0;
        for (const KeptRotation& r : mList)
            bytes += Bytes(r);
        while (mList.size() > 1 && bytes > kBudget) {
            auto oldest = Oldest();
            bytes -= Bytes(*oldest);
            mList.erase(oldest);
        }
        if (mList.size() < kMaxKept && bytes <= kBudget) {
            mList.emplace_back();
            return &mList.back();
        }
        KeptRotation& oldest = *Oldest();
        // One rotation alone past the budget leaves nothing of its size behind.
        if (bytes > kBudget)
            oldest = KeptRotation{};
        return &oldest;
    }

    std::vector<KeptRotation> mList;
    uint64_t mUses = 0;
};

KeptRotation* FindKeptRotation(const RotationKey& key)
{
    thread_local KeptRotations rotations;
    return rotations.Find(key);
}

void AddKeptSums(const SurfaceLock& lock, const KeptRotation& kept, const uint32_t (&cm)[3])
{
    const AdditiveSum* s = kept.sums.data();
    for (const KeptRotation::Row& r : kept.rows) {
        uint32_t* dest = reinterpret_cast<uint32_t*>(lock.mBits + ptrdiff_t(r.y) * lock.mPitch) + r.x;
        for (int i = 0; i < r.count; ++i, ++s)
            if (s->blue != kClearTaps)
                dest[i] = AddSum(dest[i], *s, cm);
    }
}

RotateConsts MakeRotateConsts(const DDInterface& dd, const SurfaceFormat& format, const Color& color, bool additive)
{
    return RotateConsts{{format.mRedMask, format.mGreenMask, format.mBlueMask},
                        {dd.mRedShift, dd.mGreenShift, dd.mBlueShift},
                        {dd.mRedBits, dd.mGreenBits, dd.mBlueBits},
                        {dd.SaturationTable(0).data(), dd.SaturationTable(1).data(), dd.SaturationTable(2).data()},
                        &color,
                        color == Color::White,
                        additive,
                        {uint32_t(color.mRed * color.mAlpha / 255), uint32_t(color.mGreen * color.mAlpha / 255),
                         uint32_t(color.mBlue * color.mAlpha / 255)}};
}

kernels::RotateBlend MakeRotateBlend(const RotateConsts& k, const Color& color)
{
    return {{k.shift[0], k.shift[1], k.shift[2]},
            {k.bits[0], k.bits[1], k.bits[2]},
            k.white,
            uint32_t(color.mAlpha),
            {uint32_t(color.mRed), uint32_t(color.mGreen), uint32_t(color.mBlue)}};
}

bool IsXrgb8888(const RotateConsts& k)
{
    return k.mask[0] == 0xFF0000 && k.mask[1] == 0xFF00 && k.mask[2] == 0xFF && k.shift[0] == 16 && k.shift[1] == 8 &&
           k.shift[2] == 0 && k.bits[0] == 8 && k.bits[1] == 8 && k.bits[2] == 8;
}

// How many pixels the rows of a rotation's box visit.
size_t SpannedPixels(const MemoryImage::RotationGrid& grid, const SurfaceLock& lock, float x, float y, double cosA,
                     double sinA, float centerX, float centerY, const Rect& srcRect, const Rect& opaque)
{
    size_t count = 0;
    for (int yRow = grid.kept.mY; yRow < grid.kept.mY + grid.kept.mHeight; ++yRow) {
        RotateSpan part;
        if (yRow >= 0 && yRow < lock.mHeight &&
            SpanOfRow(grid, yRow, x, y, cosA, sinA, centerX, centerY, srcRect, opaque, lock.mWidth, part))
            count += size_t(part.last - part.first + 1);
    }
    return count;
}

} // namespace

void DDImage::SoftwareRotate(MemoryImage* src, const RotationGrid& grid, float x, float y, const Rect& srcRect,
                             const Color& color, DrawMode mode, double angle, float centerX, float centerY)
{
    const uint32_t* palette = src->IsPalettized() ? src->mPalette.get() : nullptr;
    const unsigned char* indices = palette ? src->mColorIndices.get() : nullptr;
    const uint32_t* bits = palette ? nullptr : src->GetBits();
    if (!palette && !bits)
        return;
    const int W = srcRect.mWidth, H = srcRect.mHeight;
    if (W < 2 || H < 2 || srcRect.mX < 0 || srcRect.mY < 0 || srcRect.mX + W > src->mWidth ||
        srcRect.mY + H > src->mHeight)
        return;
    const SurfaceLock& lock = mLockedDesc;
    const bool sixteen = lock.mFormat.mBitsPerPixel == 16;
    if (!sixteen && lock.mFormat.mBitsPerPixel != 32)
        return;
    const RotateConsts k = MakeRotateConsts(*mDDInterface, lock.mFormat, color, mode == kAdditive);
    // The plain blend of an ARGB picture runs through the pixel kernels.
    bool kernel = !k.additive && bits;
    const bool additive32 = k.additive && !sixteen && IsXrgb8888(k);
    for (int c = 0; c < 3; ++c)
        kernel = kernel && k.bits[c] > 0 && k.bits[c] <= 8;
    const kernels::RotateBlend blend = MakeRotateBlend(k, color);
    const kernels::Table& table = kernels::Active();
    const uint32_t* origin = bits ? bits + size_t(srcRect.mY) * size_t(src->mWidth) + size_t(srcRect.mX) : nullptr;
    const unsigned char* firstIndex =
        indices ? indices + size_t(srcRect.mY) * size_t(src->mWidth) + size_t(srcRect.mX) : nullptr;
    auto paletteTexel = [&](size_t i) { return palette[firstIndex[i]]; };
    auto argbTexel = [&](size_t i) { return origin[i]; };
    auto tap = [&](int col, int row) {
        size_t i = size_t(srcRect.mY + row) * size_t(src->mWidth) + size_t(srcRect.mX + col);
        return palette ? palette[indices[i]] : bits[i];
    };

    const Rect opaque = src->AlphaBounds(srcRect);
    if (opaque.mWidth <= 0)
        return;
    KeptRotation* kept = additive32 ? FindKeptRotation({src->mIdentity, src->mBitsChangedCount, srcRect, x, y, angle,
                                                        centerX, centerY, grid, lock.mWidth, lock.mHeight})
                                    : nullptr;
    if (kept && kept->kept)
        return AddKeptSums(lock, *kept, k.cm);
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    const int32_t du = int32_t(cosA * 65536), dv = int32_t(sinA * 65536);
    const int x0 = grid.originX;
    // The room for the sums is made once: grown row by row, they would be copied over and over.
    if (kept)
        kept->sums.reserve(SpannedPixels(grid, lock, x, y, cosA, sinA, centerX, centerY, srcRect, opaque));
    for (int yRow = grid.kept.mY; yRow < grid.kept.mY + grid.kept.mHeight; ++yRow) {
        RotateSpan part;
        // Stay inside the surface whatever the box says.
        if (yRow < 0 || yRow >= lock.mHeight ||
            !SpanOfRow(grid, yRow, x, y, cosA, sinA, centerX, centerY, srcRect, opaque, lock.mWidth, part))
            continue;
        const int first = part.first, last = part.last;
        const int32_t u = part.u, v = part.v;
        uint8_t* row = lock.mBits + ptrdiff_t(yRow) * lock.mPitch;
        if (kernel) {
            const kernels::RotateRow span{origin, src->mWidth, u, v, du, dv};
            if (sixteen)
                table.rotate16(reinterpret_cast<uint16_t*>(row) + (x0 + first), last - first + 1, span, blend);
            else
                table.rotate32(reinterpret_cast<uint32_t*>(row) + (x0 + first), last - first + 1, span, blend);
        } else if (additive32) {
            uint32_t* const dest = reinterpret_cast<uint32_t*>(row) + x0;
            std::vector<AdditiveSum>* keep = kept ? &kept->sums : nullptr;
            if (kept)
                kept->rows.push_back({yRow, x0 + first, last - first + 1});
            if (palette)
                RotateRowAdditive32(dest, first, last, u, v, du, dv, paletteTexel, size_t(src->mWidth), k.cm, keep);
            else
                RotateRowAdditive32(dest, first, last, u, v, du, dv, argbTexel, size_t(src->mWidth), k.cm, keep);
        } else if (sixteen) {
            RotateRowScalar(reinterpret_cast<uint16_t*>(row) + x0, first, last, u, v, du, dv, tap, k);
        } else {
            RotateRowScalar(reinterpret_cast<uint32_t*>(row) + x0, first, last, u, v, du, dv, tap, k);
        }
    }
    if (kept)
        kept->kept = true;
}

} // namespace Olvarn
