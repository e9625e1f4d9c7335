// Float-positioned, rotated and stretched software blits of MemoryImage: a bilinear filter stepped in
// 16.16 fixed point for rotation, nearest-pixel or separable box-and-linear resampling for stretching.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/MemoryImage.h"
#include "graphics/PixelOps.h"

namespace Olvarn
{

using namespace pixel;

namespace
{

// Rotated corner coordinates are clamped to this distance from the origin, so GetRotationGrid's
// box always fits an int grid.
constexpr double kBoxLimit = 10000000.0;
// Row start positions in 16.16 beyond this cannot reach a source and would not fit 64 bits.
constexpr double kMaxFixed = 1e15;
// 16.16 source positions must fit an int; larger sources cannot be rotated.
constexpr int kMaxRotatedSourceSize = 32767;

// Keeps the caller's clip inside the destination's own pixels, so every write below lands in
// mBits.
Rect ClipWithImage(const Rect& clip, int width, int height)
{
    return clip.Intersection(Rect(0, 0, width, height));
}

FRect ToFRect(const Rect& r)
{
    return FRect(r.mX, r.mY, r.mWidth, r.mHeight);
}

// Applies a source pixel (already filtered or resampled) to a destination pixel the way a fixed-position
// blit would: used for the colours and modes the transformed paths have no formula of their own for.
struct BlitComposer {
    // Any mode other than 0 counts as additive. The additive tint is built once per draw from the
    // colour, the source's alpha flag and the saturation table.
    BlitComposer(const Color& color, int drawMode, const unsigned char* sat, bool hasAlpha)
        : white(IsWhite(color)), additive(drawMode != 0), k(color), add(color, hasAlpha, sat)
    {
    }

    void operator()(uint32_t p, uint32_t& d) const
    {
        if (!additive)
            ComposeOver(p, d, white, k);
        else if (A(p) != 0) // fully transparent pixels add nothing
            add(p, d);
    }

    bool white, additive;
    Channels k;
    AdditiveTint add;
};

// The span of a row, in destination pixels, whose four filter taps all lie inside the source rectangle.
// Works in 64 bits so that far-away rows cannot overflow; within the span every value fits 16.16.
bool NarrowSpan(long long u, long long du, long long size, long long& first, long long& last)
{
    // u is the 16.16 source x at column 0 of the row and du its step per column. For example, u
    // -32768 (-0.5), du 65536 and size 10 give first 1 (u 0.5) and last (655360+32768-98303)/65536
    // = 9 (u 8.5, taps 8 and 9). Column 10 would reach tap 10.
    const long long one = 65536;
    if (du > 0) {
        // The row starts at or past the last usable column and only moves further right, so no
        // column has both taps inside.
        if ((u >> 16) >= size - 1)
            return false;
        first = std::max(first, (one - u) / du);
        last = std::min(last, (size * one - u - 0x17FFF) / du);
    } else if (du < 0) {
        // The row starts left of the source and moves further left.
        if ((u >> 16) < 0)
            return false;
        // Dividing by a negative step flips the bounds: the far edge gives the first column and
        // the near edge the last.
        first = std::max(first, (size * one - u - 0x27FFF) / du);
        last = std::min(last, (0x7FFF - u) / du);
    } else if (u < 0 || u >= (size - 1) * one) {
        return false;
    }
    return true;
}

// The v axis ends its negative steps without the u axis's margin.
bool NarrowSpanV(long long v, long long dv, long long size, long long& first, long long& last)
{
    // For example, v = 5.0 (327680) and dv = -65536 give last = 5, where v reaches exactly 0.
    if (dv < 0) {
        if ((v >> 16) < 0)
            return false;
        first = std::max(first, (size * 65536 - v - 0x27FFF) / dv);
        last = std::min(last, -(v / dv));
        return true;
    }
    return NarrowSpan(v, dv, size, first, last);
}

struct RotationSetup {
    double cosA, sinA;
    int du, dv;
};

} // namespace

bool MemoryImage::GetRotationBox(const Rect& s, float x, float y, double angle, float centerX, float centerY,
                                 const Rect& clip, FRect& box)
{
    // A NaN or infinite angle or position yields no box, so nothing is drawn.
    if (!std::isfinite(angle) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(centerX) ||
        !std::isfinite(centerY))
        return false;
    // Each corner is turned about (centerX, centerY) of the source rectangle and moved so that
    // this point lands at (x + centerX, y + centerY).
    double c = std::cos(angle), sn = std::sin(angle);
    const double corners[4][2] = {
        {0, 0}, {double(s.mWidth), 0}, {double(s.mWidth), double(s.mHeight)}, {0, double(s.mHeight)}};
    // Starting min at +limit and max at -limit lets the first corner replace both.
    double minX = kBoxLimit, minY = kBoxLimit, maxX = -kBoxLimit, maxY = -kBoxLimit;
    for (const auto& p : corners) {
        double px = p[0] - centerX, py = p[1] - centerY;
        double X = std::clamp(x + centerX + px * c + py * sn, -kBoxLimit, kBoxLimit);
        double Y = std::clamp(y + centerY - px * sn + py * c, -kBoxLimit, kBoxLimit);
        minX = std::min(minX, X), maxX = std::max(maxX, X);
        minY = std::min(minY, Y), maxY = std::max(maxY, Y);
    }
    // If the box lies wholly outside the clip, the width or height is not positive and false is
    // returned.
    box = FRect(minX, minY, maxX - minX, maxY - minY).Intersection(ToFRect(clip));
    return box.mWidth > 0 && box.mHeight > 0;
}

bool MemoryImage::GetRotationGrid(const Rect& s, float x, float y, double angle, float centerX, float centerY,
                                  const Rect& clip, RotationGrid& grid)
{
    // The box is kept within kBoxLimit of the origin, so its grid fits an int.
    constexpr int kEverywhere = 1 << 26;
    // The box is measured against a clip of ±2^26, larger than kBoxLimit, so it is never cut.
    FRect whole;
    if (!GetRotationBox(s, x, y, angle, centerX, centerY,
                        Rect(-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere), whole))
        return false;
    // Columns truncate and rows round up. A width of 10.3 gives int(9.3)+1 = 10 columns and a
    // height of 10.3 gives 11 rows. A width of 0.5 gives int(-0.5)+1 = 1 column.
    grid.originX = int(std::floor(whole.mX));
    grid.originY = int(std::floor(whole.mY));
    grid.columns = int(whole.mWidth - 1.0) + 1;
    grid.rows = int(std::ceil(whole.mHeight));
    // The clip has already been cut to the destination by the caller, so the kept part is inside
    // the image.
    grid.kept = Rect(grid.originX, grid.originY, grid.columns, grid.rows).Intersection(clip);
    return grid.kept.mWidth > 0 && grid.kept.mHeight > 0;
}

void MemoryImage::BlitImageAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                   const Color& color, DrawMode mode)
{
    // A float-positioned blit is a rotation by 0 about the rectangle's corner, so both take the
    // same filtered path.
    BlitImageRotated(src, x, y, srcRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BlitImageRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                   const Color& color, DrawMode mode, double angle, float centerX, float centerY)
{
    auto* source = dynamic_cast<MemoryImage*>(src);
    if (!source)
        return;
    // The filter reads the whole rectangle; one that leaves the source has nothing defined to read.
    if (srcRect.mX < 0 || srcRect.mY < 0 || srcRect.mWidth <= 0 || srcRect.mHeight <= 0 ||
        srcRect.mWidth > kMaxRotatedSourceSize || srcRect.mHeight > kMaxRotatedSourceSize ||
        srcRect.mX + srcRect.mWidth > source->mWidth || srcRect.mY + srcRect.mHeight > source->mHeight)
        return;
    // The caller's clip affects only grid.kept; the origin and the column count come from the
    // whole box.
    RotationGrid grid;
    if (!GetRotationGrid(srcRect, x, y, angle, centerX, centerY, ClipWithImage(clip, mWidth, mHeight), grid))
        return;
    // BlitRotatedRows writes through mBits directly, so it must exist. The source's alpha flags
    // are also refreshed before its pixels are read.
    GetBits();
    source->CommitBits();
    BlitRotatedRows(source, grid, x, y, srcRect, color, mode, angle, centerX, centerY);
    BitsChanged();
}

namespace
{

// One destination pixel of the rotated draw from its four taps.
template <typename Pixels> struct RotatedPixel {
    // The accessor is the one WithSourcePixels passes, and stride is the source image's width.
    Pixels pixels;
    int stride;
    bool white;
    bool additive;
    Channels k;
    const unsigned char* sat;
    // The tint's channels scaled by its alpha, used only by the additive path.
    uint32_t vr, vg, vb;

    void operator()(int base, uint32_t u, uint32_t v, uint32_t& d) const
    {
        // The taps are base, its right neighbour, the pixel below and the pixel below-right.
        // NarrowSpan and NarrowSpanV keep all four inside the source rectangle.
        uint32_t taps[4] = {pixels[base], pixels[base + 1], pixels[base + stride], pixels[base + stride + 1]};
        // Wholly transparent neighbourhoods cover nothing; a sprite's surroundings are mostly that.
        if (((taps[0] | taps[1] | taps[2] | taps[3]) >> 24) == 0)
            return;
        // Fractions are forced odd, from 1 to 65535, so neither weight is ever 65536 and a product
        // such as ifx * ify stays below 2^32.
        uint32_t fx = (u & 0xFFFE) + 1, fy = (v & 0xFFFE) + 1;
        uint32_t ifx = 65536 - fx, ify = 65536 - fy;
        // These are bilinear weights in 16 bits that sum to just under 65536. For example, fx = fy
        // = 32769 gives about 16383 each.
        uint32_t areas[4] = {(ifx * ify) >> 16, (fx * ify) >> 16, (ifx * fy) >> 16, (fx * fy) >> 16};
        uint32_t total = 0, sr = 0, sg = 0, sb = 0;
        for (int i = 0; i < 4; ++i) {
            // Coverage is the area times the tap's alpha over 65536, so four opaque taps total
            // slightly under 256.
            uint32_t cov = (areas[i] * A(taps[i])) >> 16;
            // A tint weighs the coverage by its alpha, as the surface path does.
            if (!white && !additive)
                cov = (cov * k.a) >> 8;
            // sr, sg and sb accumulate channel × coverage, so sr >> 8 is the red already weighted
            // by coverage.
            total += cov;
            sr += R(taps[i]) * cov;
            sg += G(taps[i]) * cov;
            sb += B(taps[i]) * cov;
        }
        if (total == 0)
            return;
        if (additive)
            Add(sr, sg, sb, d);
        else if (white)
            Blend(total, sr, sg, sb, d);
        else
            Blend(total, (sr >> 8) * (k.r + 1), (sg >> 8) * (k.g + 1), (sb >> 8) * (k.b + 1), d);
    }

    void Blend(uint32_t total, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t& d) const
    {
        // Coverage above 250 is treated as full: the pixel is written opaque and the destination
        // is ignored.
        if (total > 250) {
            d = Pack(255, std::min(sr >> 8, 255u), std::min(sg >> 8, 255u), std::min(sb >> 8, 255u));
            return;
        }
        // Source over destination with destination alpha. For da 0 and total 128, outA is 128 and
        // the stored alpha is 127. For da 255, outA is 256 and the stored alpha is 255.
        uint32_t da = A(d);
        uint32_t inv = 256 - total;
        uint32_t outA = 256 - (((256 - da) * inv) >> 8);
        auto mix = [&](uint32_t dc, uint32_t sum) {
            // The destination colour, weighted by its alpha and the uncovered share, is added to
            // the source sum and divided by the new alpha, then capped at 255.
            return std::min((((dc * da) >> 8) * inv + (sum >> 8) * 256) / outA, 255u);
        };
        d = Pack(outA - 1, mix(R(d), sr), mix(G(d), sg), mix(B(d), sb));
    }

    void Add(uint32_t sr, uint32_t sg, uint32_t sb, uint32_t& d) const
    {
        // The destination alpha is kept. Sums of up to 510 index the saturation table, which caps
        // each channel at 255.
        uint32_t ar = sr >> 8, ag = sg >> 8, ab = sb >> 8;
        if (!white) {
            ar = (ar * vr) >> 8;
            ag = (ag * vg) >> 8;
            ab = (ab * vb) >> 8;
        }
        ar = std::min(ar, 255u), ag = std::min(ag, 255u), ab = std::min(ab, 255u);
        d = (d & 0xFF000000u) | (uint32_t(sat[R(d) + ar]) << 16) | (uint32_t(sat[G(d) + ag]) << 8) | sat[B(d) + ab];
    }
};

} // namespace

void MemoryImage::BlitRotatedRows(MemoryImage* src, const RotationGrid& grid, float x, float y, const Rect& s,
                                  const Color& color, DrawMode mode, double angle, float cx, float cy)
{
    // du and dv are the 16.16 source steps per destination column. An angle of 0 gives du 65536
    // and dv 0.
    double cosA = std::cos(angle), sinA = std::sin(angle);
    long long du = static_cast<long long>(cosA * 65536), dv = static_cast<long long>(sinA * 65536);
    const int x0 = grid.originX;
    // e is the last column of the whole box; keptFirst and keptLast are the kept columns as
    // offsets from originX.
    const long long e = grid.columns - 1;
    const long long keptFirst = grid.kept.mX - x0, keptLast = keptFirst + grid.kept.mWidth - 1;
    const unsigned char* sat = SaturationTable();
    Channels k(color);
    bool white = IsWhite(color);
    uint32_t* dest = mBits.get();

    // The per-pixel functor is built for whatever pixel accessor WithSourcePixels hands over.
    WithSourcePixels(src, [&](auto pixels) {
        RotatedPixel<decltype(pixels)> draw{pixels,
                                            src->mWidth,
                                            white,
                                            mode != Graphics::DRAWMODE_NORMAL,
                                            k,
                                            sat,
                                            uint32_t(k.r * k.a / 255),
                                            uint32_t(k.g * k.a / 255),
                                            uint32_t(k.b * k.a / 255)};
        for (int row = grid.kept.mY; row < grid.kept.mY + grid.kept.mHeight; ++row) {
            // Rotates the row's first box column back into source-rectangle coordinates. The
            // rectangle's own offset is added only when the index is formed.
            double dx0 = double(x0) - double(cx) - double(x), dy = double(row) - double(cy) - double(y);
            double uStart = (dx0 * cosA - dy * sinA + cx) * 65536, vStart = (dx0 * sinA + dy * cosA + cy) * 65536;
            // A centre or position beyond any picture puts the row nowhere near the source.
            if (!(std::fabs(uStart) < kMaxFixed && std::fabs(vStart) < kMaxFixed))
                continue;
            // The conversion truncates toward zero; the span checks work on these truncated
            // values.
            long long u = static_cast<long long>(uStart), v = static_cast<long long>(vStart);
            long long first = 0, last = e;
            // Both axes narrow the same first and last, so a column is drawn only where the u taps
            // and the v taps are both inside.
            if (!NarrowSpan(u, du, s.mWidth, first, last) || !NarrowSpanV(v, dv, s.mHeight, first, last))
                continue;
            // The span is cut to the kept columns only after narrowing, so u and v at a column
            // match those of an unclipped draw.
            first = std::max(first, keptFirst);
            last = std::min(last, keptLast);
            if (first > last)
                continue;
            // Jumps to the first drawn column; from there u and v advance by one step per column.
            u += first * du;
            v += first * dv;
            uint32_t* d = dest + static_cast<size_t>(row) * mWidth;
            for (long long col = first; col <= last; ++col, u += du, v += dv) {
                // By the span checks, u >> 16 is at most mWidth - 2 and v >> 16 at most mHeight -
                // 2 of the rectangle, so the +1 and +stride taps stay inside.
                int base = (s.mY + static_cast<int>(v >> 16)) * src->mWidth + s.mX + static_cast<int>(u >> 16);
                // x0 + col is the absolute destination column, which the kept range keeps inside
                // the image.
                draw(base, static_cast<uint32_t>(u), static_cast<uint32_t>(v), d[x0 + col]);
            }
        }
    });
}

bool MemoryImage::GetStretchMapping(const Rect& s, const Rect& d, const Rect& clip, Rect& clipped, FRect& part)
{
    // An empty or negative destination maps nothing and would otherwise divide by zero below.
    if (d.mWidth <= 0 || d.mHeight <= 0)
        return false;
    clipped = d.Intersection(clip);
    if (clipped.mWidth <= 0 || clipped.mHeight <= 0)
        return false;
    // Maps the clipped destination back to the source. Source width 100 drawn 200 wide at 0,
    // clipped to x 50..149, gives fx 0.5, part x s.mX + 25 and width 100 + (100-200) × 0.5 = 50.
    double fx = double(s.mWidth) / d.mWidth, fy = double(s.mHeight) / d.mHeight;
    part = FRect(s.mX + (double(clipped.mX) - d.mX) * fx, s.mY + (double(clipped.mY) - d.mY) * fy,
                 s.mWidth + (clipped.mWidth - d.mWidth) * fx, s.mHeight + (clipped.mHeight - d.mHeight) * fy);
    return part.mWidth > 0 && part.mHeight > 0;
}

void MemoryImage::BlitImageScaled(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                  const Color& color, DrawMode mode, bool fastScaling)
{
    auto* source = dynamic_cast<MemoryImage*>(src);
    // An empty source has no pixel for the clamped sampling to fall back on.
    if (!source || source->PixelCount() == 0)
        return;
    Rect dest;
    FRect part;
    if (!GetStretchMapping(srcRect, destRect, ClipWithImage(clip, mWidth, mHeight), dest, part))
        return;
    // Both resamplers write through mBits directly, so it must exist first.
    GetBits();
    source->CommitBits();
    if (fastScaling)
        BlitScaledFast(source, dest, part, color, mode);
    else
        BlitScaledSmooth(source, dest, part, color, mode);
    BitsChanged();
}

void MemoryImage::BlitScaledFast(MemoryImage* src, const Rect& dest, const FRect& part, const Color& color,
                                 DrawMode mode)
{
    // Nearest-pixel sampling copies source alphas exactly, so only the source's partial-alpha flag
    // is passed.
    BlitComposer compose(color, mode, SaturationTable(), src->mHasAlpha);
    // Source positions advance by repeated addition of these steps, one per destination pixel.
    double stepY = part.mHeight / dest.mHeight, stepX = part.mWidth / dest.mWidth;
    int maxX = src->mWidth - 1, maxY = src->mHeight - 1;
    WithSourcePixels(src, [&](auto pixels) {
        double sy = part.mY;
        for (int row = 0; row < dest.mHeight; ++row, sy += stepY) {
            // Sampling stays on the source even when the rectangle asked for runs off it.
            int srcRow = static_cast<int>(std::clamp(sy, 0.0, double(maxY))) * src->mWidth;
            uint32_t* d = mBits.get() + static_cast<size_t>(dest.mY + row) * mWidth + dest.mX;
            double sx = part.mX;
            for (int col = 0; col < dest.mWidth; ++col, sx += stepX)
                compose(pixels[srcRow + static_cast<int>(std::clamp(sx, 0.0, double(maxX)))], d[col]);
        }
    });
}

namespace
{

// Four channel accumulators per buffer cell: blue, green, red, alpha.
struct Accum {
    // Sums weight × channel. With a horizontal unit of 257 and a vertical unit of 256, a full
    // weight is 65792, which >> 16 undoes at output.
    int c[4] = {0, 0, 0, 0};
    void Add(int weight, uint32_t p)
    {
        c[0] += weight * static_cast<int>(B(p));
        c[1] += weight * static_cast<int>(G(p));
        c[2] += weight * static_cast<int>(R(p));
        c[3] += weight * static_cast<int>(A(p));
    }
    void Add(int weight, const Accum& o)
    {
        for (int i = 0; i < 4; ++i)
            c[i] += weight * o.c[i];
    }
};

// Weights of one resampling direction: which input cells feed each output cell and how strongly.
// Output index -1 and count are the spare cells that take the shares falling off either end.
struct Tap {
    // out ranges from -1 to the output count; both ends are the spare cells.
    int out;
    int in;
    int weight;
};

std::vector<Tap> ShrinkTaps(int outCount, double start, double size, int inCount, int areaStart, int unit)
{
    std::vector<Tap> taps;
    // g is output cells per input, at most 1 here, and t is where input i begins in output units.
    // With g 0.4 and t 0.8, the input splits 0.2 × unit to cell 0 and 0.2 × unit to cell 1.
    double g = outCount / size;
    for (int i = 0; i < inCount; ++i) {
        double t = g * (areaStart - start) + g * i;
        double ft = std::floor(t), ftg = std::floor(t + g);
        // Shares falling before the first or after the last output cell go to a spare, which is
        // never read back.
        int lo = std::clamp(static_cast<int>(ft), -1, outCount);
        if (ft == ftg) {
            taps.push_back({lo, i, static_cast<int>(g * unit)});
        } else {
            int hi = std::clamp(static_cast<int>(ftg), -1, outCount);
            taps.push_back({lo, i, static_cast<int>((ftg - t) * unit)});
            taps.push_back({hi, i, static_cast<int>((t + g - ftg) * unit)});
        }
    }
    return taps;
}

// Enlarging: output j samples position q between two inputs; both taps stay inside the area.
std::vector<Tap> EnlargeTaps(int outCount, double start, double size, int inCount, int unit)
{
    std::vector<Tap> taps;
    // Enlarging maps the first output to start and the last to start + size - 1. For example, 5
    // outputs over size 3 step by 0.5.
    double step = outCount > 1 ? (size - 1) / (outCount - 1) : 0.0;
    for (int j = 0; j < outCount; ++j) {
        double q = start + j * step;
        double fq = std::floor(q);
        // The lower input gets the share of the unit that is left by the fraction; the upper input
        // takes the rest, so each output's weights sum to exactly the unit.
        int w = static_cast<int>((1 - (q - fq)) * unit);
        // The clamp keeps the taps inside the area read when the mapping reaches its edge.
        int a = std::clamp(static_cast<int>(fq), 0, inCount - 1);
        int b = std::clamp(static_cast<int>(fq) + 1, 0, inCount - 1);
        taps.push_back({j, a, w});
        taps.push_back({j, b, unit - w});
    }
    return taps;
}

} // namespace

void MemoryImage::BlitScaledSmooth(MemoryImage* src, const Rect& dest, const FRect& part, const Color& color,
                                   DrawMode mode)
{
    double sx = part.mX, sy = part.mY, sw = part.mWidth, sh = part.mHeight;
    if (!Representable(sx) || !Representable(sy) || !Representable(sw) || !Representable(sh))
        return;
    // 1. The source area read.
    int ix = std::max(0, static_cast<int>(std::floor(sx)));
    int iy = std::max(0, static_cast<int>(std::floor(sy)));
    // The area runs from floor(sx) to ceil(sx + sw) and is cut by the source width. sx 2.5 and sw
    // 4 give ix 2 and n 5, which are columns 2 to 6.
    int n = std::min(static_cast<int>(std::ceil(sx - ix + sw)), src->mWidth - ix);
    int r = std::min(static_cast<int>(std::ceil(sy - iy + sh)), src->mHeight - iy);
    if (n < 1 || r < 1)
        return;
    int tw = dest.mWidth, th = dest.mHeight;

    // 2. Horizontal pass: each area row into tw columns plus a spare at each end.
    std::vector<Tap> hTaps = tw <= sw ? ShrinkTaps(tw, sx, sw, n, ix, 257) : EnlargeTaps(tw, sx - ix, sw, n, 257);
    // Each area row has tw columns with a spare on either side, at index 0 and tw + 1.
    std::vector<Accum> horiz(static_cast<size_t>(r) * (tw + 2));
    WithSourcePixels(src, [&](auto pixels) {
        for (int row = 0; row < r; ++row) {
            int base = (iy + row) * src->mWidth + ix;
            // The pointer starts one cell in, so a tap with out -1 lands in the left spare.
            Accum* out = &horiz[static_cast<size_t>(row) * (tw + 2) + 1];
            for (const Tap& t : hTaps)
                out[t.out].Add(t.weight, pixels[base + t.in]);
        }
    });

    // 3. Vertical pass into th rows plus spares.
    std::vector<Tap> vTaps = th <= sh ? ShrinkTaps(th, sy, sh, r, iy, 256) : EnlargeTaps(th, sy - iy, sh, r, 256);
    // Rows 0 and th + 1 are the spares; row j of the output is stored at j + 1.
    std::vector<Accum> vert(static_cast<size_t>(th + 2) * tw);
    for (const Tap& t : vTaps) {
        // Adds the whole horizontally resampled row t.in into output row t.out with this tap's
        // weight.
        Accum* out = &vert[static_cast<size_t>(t.out + 1) * tw];
        const Accum* in = &horiz[static_cast<size_t>(t.in) * (tw + 2) + 1];
        for (int col = 0; col < tw; ++col)
            out[col].Add(t.weight, in[col]);
    }

    // 4 and 5. Resampled pixels composed over the destination.
    bool plain = IsWhite(color) && mode == Graphics::DRAWMODE_NORMAL;
    // Resampling gives partial alpha wherever the source had transparent pixels.
    BlitComposer compose(color, mode, SaturationTable(), src->mHasAlpha || src->mHasTrans);
    for (int row = 0; row < th; ++row) {
        const Accum* in = &vert[static_cast<size_t>(row + 1) * tw];
        uint32_t* d = mBits.get() + static_cast<size_t>(dest.mY + row) * mWidth + dest.mX;
        for (int col = 0; col < tw; ++col) {
            // The >> 16 removes both units. Truncated weights and shares lost to the spares can
            // push a sum out of range, so it is clamped to 0..255.
            auto channel = [&](int i) { return std::clamp(in[col].c[i] >> 16, 0, 255); };
            uint32_t a = channel(3);
            // Cells that resampled to no alpha leave the destination untouched.
            if (a == 0)
                continue;
            uint32_t p = Pack(a, channel(2), channel(1), channel(0));
            if (!plain) {
                // Tints and additive modes go through the same composer as the nearest-pixel path.
                compose(p, d[col]);
                continue;
            }
            uint32_t q = d[col], da = A(q);
            // outA is at least a, which is nonzero here, so the division is defined. With da 0, w
            // is 255; with da 255, outA is 255 and w equals a.
            uint32_t outA = da + (255 - da) * a / 255;
            uint32_t w = a * 255 / outA, nw = 256 - w;
            // The weights w and nw sum to 256, so each channel stays within 0..255.
            d[col] = Pack(outA, ((R(q) * nw) >> 8) + ((R(p) * w) >> 8), ((G(q) * nw) >> 8) + ((G(p) * w) >> 8),
                          ((B(q) * nw) >> 8) + ((B(p) * w) >> 8));
        }
    }
}

} // namespace Olvarn
