// Scalar formulas of the pixel loops and their SSE2 and AVX2 forms. The vector bodies live in
// PixelKernelsBody.inc, compiled twice: once for SSE2 and once under an AVX2 target, so the global
// compiler flags stay as they are and the program still starts on processors without AVX2.
#include "graphics/PixelKernels.h"

#include "core/VectorRegisters.h"
#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cstddef>

#include <immintrin.h>

namespace Olvarn
{
namespace kernels
{

// --- Scalar references ----------------------------------------------------------------------------

namespace scalar
{

namespace
{

// Shifts the pixel right and keeps the low eight bits, so it suits only the 8-bit channels of a
// 32-bit pixel: shift 16 gives red, 8 green and 0 blue.
inline uint32_t Ch(uint32_t p, int shift)
{
    return (p >> shift) & 0xFF;
}

} // namespace

// Paints the colour k over each destination pixel with k.a as coverage and writes the combined
// alpha back. For an opaque pixel (da 255) and k.a 128, outAlpha is 255, l is 128 and inv is 128,
// so red becomes (dr*128 + k.r*128) >> 8, the mean of the two.
void FillTranslucent(uint32_t* row, int count, const FillColor& k)
{
    // The weights depend only on the destination's alpha: cached for runs of equal alpha.
    int lastAlpha = -1, outAlpha = 0;
    // l is the colour's share of the result out of 256 and inv is the destination's share. kr and
    // kg hold the colour already multiplied by l and are added before the shift, while kb is
    // shifted here and added after blue's own shift.
    uint32_t inv = 0, kr = 0, kg = 0, kb = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t d = row[i];
        int da = int(d >> 24);
        if (da != lastAlpha) {
            lastAlpha = da;
            // The colour covers k.a/255 of whatever the destination's own alpha leaves uncovered.
            outAlpha = da + (255 - da) * k.a / 255;
            int l = k.a * 255 / outAlpha;
            inv = uint32_t(256 - l);
            kr = uint32_t(k.r * l);
            kg = uint32_t(k.g * l);
            kb = uint32_t(k.b * l) >> 8;
        }
        uint32_t r = (Ch(d, 16) * inv + kr) >> 8;
        uint32_t g = (Ch(d, 8) * inv + kg) >> 8;
        // Blue is shifted term by term, so its rounding can differ by one from that of red and
        // green.
        uint32_t b = ((Ch(d, 0) * inv) >> 8) + kb;
        row[i] = uint32_t(outAlpha) << 24 | r << 16 | g << 8 | b;
    }
}

// Mixes each source pixel over the destination by the source's alpha and always writes alpha 0xFF.
// Red and green stay in place during the multiply: 0xFF0000 times a plus 0xFF0000 times na is at
// most 0xFF0000 * 256, which still fits in 32 bits. The mask after the shift drops what spilled
// from lower bits.
void BlendOntoOpaque(uint32_t* dest, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = src[i];
        // na is 256 - a, so even an alpha of 255 leaves the destination a weight of 1 in 256.
        uint32_t a = p >> 24, na = 256 - a, q = dest[i];
        uint32_t r = ((p & 0xFF0000) * a + (q & 0xFF0000) * na) >> 8;
        uint32_t g = ((p & 0xFF00) * a + (q & 0xFF00) * na) >> 8;
        uint32_t b = ((Ch(p, 0) * a) >> 8) + ((Ch(q, 0) * na) >> 8);
        dest[i] = 0xFF000000u | (r & 0xFF0000) | (g & 0xFF00) | b;
    }
}

// Opaque source pixels are copied whole, and clear ones leave the destination untouched, alpha
// included. Only the rest go through BlendOntoOpaque, one pixel at a time.
void BlendRowOntoOpaque(uint32_t* dest, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t a = src[i] >> 24;
        if (a == 255)
            dest[i] = src[i];
        else if (a != 0)
            BlendOntoOpaque(dest + i, src + i, 1);
    }
}

// Adds the source's colour to the destination's, clamping each channel at 255 and keeping the
// destination's alpha. With white the source colour is used as it is; otherwise it is scaled by
// m.vr, m.vg and m.vb out of 256. hasAlpha also scales it by the source alpha: for white with
// alpha, a channel of 200 at alpha 128 adds 200*128/256 = 100.
void AddArgb(uint32_t* dest, const uint32_t* src, int count, const AddMode& m)
{
    auto sat = [](uint32_t v) { return v < 255 ? v : 255; };
    for (int i = 0; i < count; ++i) {
        uint32_t p = src[i];
        uint32_t sa = p >> 24, q = dest[i], ar, ag, ab;
        // With skipClear, a pixel of alpha zero is left untouched whatever its colour.
        if (m.skipClear && sa == 0)
            continue;
        if (m.white && m.hasAlpha) {
            ar = Ch(p, 16) * sa / 256, ag = Ch(p, 8) * sa / 256, ab = Ch(p, 0) * sa / 256;
        } else if (m.white) {
            ar = Ch(p, 16), ag = Ch(p, 8), ab = Ch(p, 0);
        } else if (!m.hasAlpha) {
            ar = Ch(p, 16) * m.vr / 256, ag = Ch(p, 8) * m.vg / 256, ab = Ch(p, 0) * m.vb / 256;
        } else {
            ar = Ch(p, 16) * m.vr * sa / 65536, ag = Ch(p, 8) * m.vg * sa / 65536, ab = Ch(p, 0) * m.vb * sa / 65536;
        }
        dest[i] = (q & 0xFF000000u) | sat(Ch(q, 16) + ar) << 16 | sat(Ch(q, 8) + ag) << 8 | sat(Ch(q, 0) + ab);
    }
}

void ComposeOver(uint32_t* dest, const uint32_t* src, int count, bool white, const FillColor& k)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = src[i], q = dest[i];
        int a = white ? int(p >> 24) : int(p >> 24) * k.a / 255;
        // Besides saving work, this keeps outA above zero: with a of at least one, outA is at
        // least a even over a clear destination.
        if (a == 0)
            continue;
        int da = int(q >> 24);
        int outA = da + (255 - da) * a / 255;
        // w is the source's share of the result out of 256. Over a clear destination outA equals
        // a, so w is 255 and nw is 1, and the source colour is taken almost whole.
        uint32_t w = uint32_t(a * 255 / outA), nw = 256 - w, r, g, b;
        if (white) {
            r = (Ch(p, 16) * w + Ch(q, 16) * nw) >> 8;
            g = (Ch(p, 8) * w + Ch(q, 8) * nw) >> 8;
            b = ((Ch(p, 0) * w) >> 8) + ((Ch(q, 0) * nw) >> 8);
        } else {
            // The tint brings a second factor of 256, so the destination term is scaled by 256 too
            // and the sum is shifted by 16. 255*255*255 plus 255*256*256 still fits in 32 bits.
            r = (Ch(p, 16) * w * uint32_t(k.r) + Ch(q, 16) * nw * 256) >> 16;
            g = (Ch(p, 8) * w * uint32_t(k.g) + Ch(q, 8) * nw * 256) >> 16;
            b = ((Ch(p, 0) * w * uint32_t(k.b)) >> 16) + ((Ch(q, 0) * nw) >> 8);
        }
        dest[i] = uint32_t(outA) << 24 | r << 16 | g << 8 | b;
    }
}

// Source pixels are premultiplied. Each destination colour channel is scaled by 256 minus the
// source alpha and the source is added whole, so the result's alpha byte is the source's.
void BlendPremul32(uint32_t* dest, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t v = src[i], d = dest[i], keep = 256 - (v >> 24);
        // keep of 256 means a source alpha of zero, and the destination is left as it is.
        if (keep == 256)
            continue;
        dest[i] = v + (((((d & 0xFF0000) * keep) >> 8) & 0xFF0000) + ((((d & 0xFF00) * keep) >> 8) & 0xFF00) +
                       ((((d & 0xFF) * keep) >> 8) & 0xFF));
    }
}

// destPitch counts bytes, while srcPitch counts pixels, since it is added to the uint32_t pointer
// directly.
void BlendPremulRect32(uint32_t* dest, std::ptrdiff_t destPitch, const uint32_t* src, std::ptrdiff_t srcPitch,
                       int width, int height)
{
    for (int row = 0; row < height; ++row) {
        BlendPremul32(dest, src, width);
        dest = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + destPitch);
        src += srcPitch;
    }
}

// Source values already carry colour in the 16-bit layout of f, with alpha in bits 24 to 31. That
// alpha sets the destination's weight, and the cast to 16 bits drops it from the result.
void BlendPremul16(uint16_t* dest, const uint32_t* src, int count, const Format16& f)
{
    for (int i = 0; i < count; ++i) {
        uint32_t v = src[i], d = dest[i], keep = 256 - (v >> 24), out = v;
        if (keep == 256)
            continue;
        for (uint32_t m : f.mask)
            out += (((d & m) * keep) >> 8) & m;
        dest[i] = uint16_t(out);
    }
}

// Keeps the low 16 bits of each source value; nothing is rescaled.
void Narrow16(uint16_t* dest, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = uint16_t(src[i]);
}

// Saturating add of the three 8-bit colour channels, with cm[0] for red. Unless white, each source
// channel is first scaled by cm[c] out of 256. The result's alpha byte is always zero.
void Add32(uint32_t* dest, const uint32_t* src, int count, bool white, const uint32_t* cm)
{
    for (int i = 0; i < count; ++i) {
        uint32_t s = src[i], d = dest[i], out = 0;
        for (int c = 0; c < 3; ++c) {
            int shift = 16 - 8 * c;
            uint32_t sv = Ch(s, shift);
            if (!white)
                sv = (sv * cm[c]) >> 8;
            uint32_t sum = sv + Ch(d, shift);
            out |= (sum < 255 ? sum : 255) << shift;
        }
        dest[i] = out;
    }
}

// Works like Add32 in the layout of f. Each channel is moved down by its mask's lowest set bit and
// clamped at its all-ones value. For a red mask of 0xF800, shift is 11 and max is 31, so a source
// of 20 plus a destination of 15 gives 31.
void Add16(uint16_t* dest, const uint32_t* src, int count, bool white, const uint32_t* cm, const Format16& f)
{
    for (int i = 0; i < count; ++i) {
        uint32_t s = src[i], d = dest[i], out = 0;
        for (int c = 0; c < 3; ++c) {
            uint32_t m = f.mask[c];
            // __builtin_ctz of zero is undefined, so an empty mask takes shift 0, which then gives
            // max 0.
            int shift = m ? __builtin_ctz(m) : 0;
            uint32_t max = m >> shift;
            uint32_t sv = (s & m) >> shift;
            if (!white)
                sv = (sv * cm[c]) >> 8;
            uint32_t sum = sv + ((d & m) >> shift);
            out |= (sum < max ? sum : max) << shift;
        }
        dest[i] = uint16_t(out);
    }
}

// Fixed 5-6-5 form of Add16Rows with no tint: both sides are 16-bit, and the channels clamp at 31,
// 63 and 31. destPitch counts bytes and srcPitch counts uint16_t elements.
void Add565Rows16(uint16_t* dest, std::ptrdiff_t destPitch, const uint16_t* src, std::ptrdiff_t srcPitch, int width,
                  int height)
{
    for (int row = 0; row < height; ++row) {
        for (int i = 0; i < width; ++i) {
            const uint32_t s = src[i], d = dest[i];
            const uint32_t r = std::min<uint32_t>((s >> 11) + (d >> 11), 31);
            const uint32_t g = std::min<uint32_t>(((s >> 5) & 63) + ((d >> 5) & 63), 63);
            const uint32_t b = std::min<uint32_t>((s & 31) + (d & 31), 31);
            dest[i] = uint16_t(r << 11 | g << 5 | b);
        }
        dest = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dest) + destPitch);
        src += srcPitch;
    }
}

// Runs Add16 over each row; destPitch counts bytes and srcPitch counts source pixels.
void Add16Rows(uint16_t* dest, std::ptrdiff_t destPitch, const uint32_t* src, std::ptrdiff_t srcPitch, int width,
               int height, bool white, const uint32_t* cm, const Format16& f)
{
    for (int row = 0; row < height; ++row) {
        Add16(dest, src, width, white, cm, f);
        dest = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dest) + destPitch);
        src += srcPitch;
    }
}

// Each pixel becomes src plus every destination channel scaled by keep out of 256. A nonzero
// roundDiv adds m / roundDiv before the shift as a rounding bias: for the mask 0xFF and roundDiv
// 2, 127 is added, close to half a step.
template <typename Pixel>
void FillBlend(Pixel* row, int count, uint32_t src, uint32_t keep, const Format16& f, uint32_t roundDiv)
{
    for (int i = 0; i < count; ++i) {
        uint32_t d = row[i], out = src;
        // The mask after the shift drops what a channel's product spilled into the channel below
        // it.
        for (uint32_t m : f.mask)
            out += (((d & m) * keep + (roundDiv ? m / roundDiv : 0)) >> 8) & m;
        row[i] = Pixel(out);
    }
}

void Fill32(uint32_t* row, int count, uint32_t src, uint32_t keep, const Format16& f, uint32_t roundDiv)
{
    FillBlend(row, count, src, keep, f, roundDiv);
}

void Fill16(uint16_t* row, int count, uint32_t src, uint32_t keep, const Format16& f, uint32_t roundDiv)
{
    FillBlend(row, count, src, keep, f, roundDiv);
}

// With tintOnly, the destination is ignored and each source channel is scaled by cm[c] out of 256.
// Otherwise the destination keeps 256 minus the source alpha times alpha/255, and the tinted
// source is added; a source alpha of 255 with alpha 255 leaves keep at 1. The output alpha byte is
// zero in both cases.
void Tint32(uint32_t* dest, const uint32_t* src, int count, int alpha, const uint32_t* cm, bool tintOnly)
{
    static const uint32_t kMask[3] = {0xFF0000, 0xFF00, 0xFF};
    for (int i = 0; i < count; ++i) {
        uint32_t s = src[i], d = dest[i], out = 0;
        if (tintOnly) {
            for (int c = 0; c < 3; ++c)
                out += (((s & kMask[c]) * cm[c]) >> 8) & kMask[c];
        } else {
            const uint32_t keep = 256 - (s >> 24) * uint32_t(alpha) / 255;
            for (int c = 0; c < 3; ++c)
                out += ((((d & kMask[c]) * keep) + ((s & kMask[c]) * cm[c])) >> 8) & kMask[c];
        }
        dest[i] = out;
    }
}

// Same as Tint32, but with the channel masks of f applied in place, without shifting channels
// down.
void Tint16(uint16_t* dest, const uint32_t* src, int count, int alpha, const uint32_t* cm, bool tintOnly,
            const Format16& f)
{
    for (int i = 0; i < count; ++i) {
        uint32_t s = src[i], d = dest[i], out = 0;
        if (tintOnly) {
            for (int c = 0; c < 3; ++c)
                out += (((s & f.mask[c]) * cm[c]) >> 8) & f.mask[c];
        } else {
            const uint32_t keep = 256 - (s >> 24) * uint32_t(alpha) / 255;
            for (int c = 0; c < 3; ++c)
                out += ((((d & f.mask[c]) * keep) + ((s & f.mask[c]) * cm[c])) >> 8) & f.mask[c];
        }
        dest[i] = uint16_t(out);
    }
}

// The four taps around a 16.16 source position (left, right, below left, below right) and the
// position's fractions, odd so that neither weight of an axis is ever 65536.
struct RotateTaps {
    uint32_t p[4];
    uint32_t fx, fy;
};

// False when all four taps are clear: the pixel stays as it is.
inline bool GatherTaps(const RotateRow& row, int32_t u, int32_t v, RotateTaps& t)
{
    // row.pitch counts pixels here. The next pixel to the right and the row below are read as
    // well, so one more column and row past the integer position must be readable.
    const uint32_t* p = row.src + std::ptrdiff_t(v >> 16) * row.pitch + (u >> 16);
    t.p[0] = p[0];
    t.p[1] = p[1];
    t.p[2] = p[row.pitch];
    t.p[3] = p[row.pitch + 1];
    // Clearing bit 0 and adding one gives an odd value from 1 to 65535; a whole-pixel position
    // gets 1.
    t.fx = (uint32_t(u) & 0xFFFE) + 1;
    t.fy = (uint32_t(v) & 0xFFFE) + 1;
    // The OR is at least 0x01000000 only when some tap has a nonzero alpha byte.
    return (t.p[0] | t.p[1] | t.p[2] | t.p[3]) >= 0x01000000u;
}

uint32_t RotatePixel(uint32_t d, const RotateTaps& t, const RotateBlend& b)
{
    const uint32_t fx = t.fx, fy = t.fy;
    // Each tap's weight is the product of its two axis weights, kept in 16-bit fixed point.
    const uint32_t weight[4] = {((65536 - fx) * (65536 - fy)) >> 16, (fx * (65536 - fy)) >> 16,
                                ((65536 - fx) * fy) >> 16, (fx * fy) >> 16};
    uint32_t keep = 256;
    uint32_t sum[3] = {0, 0, 0}; // red at bits 16-23, green 8-15, blue 0-7, times coverage
    for (int k = 0; k < 4; ++k) {
        // A tap's coverage is its weight times its alpha, shifted down by 16. Without white, it is
        // scaled further by b.alpha out of 256.
        uint32_t cov = (weight[k] * (t.p[k] >> 24)) >> 16;
        if (!b.white)
            cov = (cov * b.alpha) >> 8;
        // keep ends as what the four coverages leave of 256 for the destination.
        keep -= cov;
        sum[0] += (t.p[k] & 0xFF0000) * cov;
        sum[1] += (t.p[k] & 0xFF00) * cov;
        sum[2] += (t.p[k] & 0xFF) * cov;
    }
    // After multiplying by a coverage of up to 256, red reaches bit 31, green bit 23 and blue bit
    // 15, so kTop is one past each channel's top. Shifting by kTop minus b.bits keeps the
    // channel's highest b.bits bits: for 5-bit red at shift 11, s >> 27 is moved up to bits 11 to
    // 15.
    constexpr int kTop[3] = {32, 24, 16};
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t mask = ((1u << b.bits[c]) - 1) << b.shift[c];
        uint32_t s = sum[c];
        // The +1 makes a colour of 255 a factor of 256, so a full colour leaves the sum at the
        // same scale.
        if (!b.white)
            s = (s >> 8) * (b.color[c] + 1);
        uint32_t srcPart = (s >> (kTop[c] - b.bits[c])) << b.shift[c];
        // The destination channel is scaled by keep in place, and the mask clears the spill from
        // the channel below.
        uint32_t destPart = (((d & mask) * keep) >> 8) & mask;
        out |= (srcPart + destPart) & mask;
    }
    return out;
}

// Steps the 16.16 source position by du and dv for each destination pixel, leaving pixels whose
// four taps are all clear unchanged.
template <typename Pixel> void RotateRowOf(Pixel* dest, int count, const RotateRow& row, const RotateBlend& b)
{
    int32_t u = row.u, v = row.v;
    RotateTaps t;
    for (int i = 0; i < count; ++i, u += row.du, v += row.dv)
        if (GatherTaps(row, u, v, t))
            dest[i] = Pixel(RotatePixel(dest[i], t, b));
}

void Rotate32(uint32_t* dest, int count, const RotateRow& row, const RotateBlend& b)
{
    RotateRowOf(dest, count, row, b);
}

void Rotate16(uint16_t* dest, int count, const RotateRow& row, const RotateBlend& b)
{
    RotateRowOf(dest, count, row, b);
}

// The vector forms split 16-bit pixels into channels; they need each mask to be one run of at most
// eight bits.
bool Splittable(const Format16& f)
{
    for (uint32_t m : f.mask) {
        // A mask of zero or one above 16 bits cannot be split.
        if (m == 0 || m > 0xFFFF)
            return false;
        uint32_t run = m >> __builtin_ctz(m);
        // run plus one is a power of two only when the mask's set bits are contiguous. 0x1F passes
        // because 0x1F & 0x20 is 0, while 0x1B gives 0x18 and fails.
        if ((run & (run + 1)) != 0 || run > 0xFF)
            return false;
    }
    return true;
}

} // namespace scalar

namespace
{

// Positional, so the functions must follow the order of Table's fields; kSse2 and kAvx2 list
// theirs in the same order.
const Table kScalar = {
    Level::Scalar,        scalar::FillTranslucent, scalar::BlendOntoOpaque, scalar::BlendRowOntoOpaque,
    scalar::AddArgb,      scalar::ComposeOver,     scalar::BlendPremul32,   scalar::BlendPremul16,
    scalar::Narrow16,     scalar::Add32,           scalar::Add16,           scalar::Add16Rows,
    scalar::Add565Rows16, scalar::Fill32,          scalar::Fill16,          scalar::Tint32,
    scalar::Tint16,       scalar::Rotate32,        scalar::Rotate16,        scalar::BlendPremulRect32};

} // namespace

// --- SSE2 ---------------------------------------------------------------------------------------

namespace sse2
{
namespace
{

// The operations the included body is written against, here on 128-bit registers of four pixels.
struct V : simd::Sse2Words {
    using simd::Sse2Words::Shl16;
    using simd::Sse2Words::Shr16;
    static constexpr int kPixels = 4; // 32-bit pixels per register
    static R Set32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static R Set4x16(uint16_t b, uint16_t g, uint16_t r, uint16_t a)
    {
        // One pixel's four 16-bit words in memory order, blue first, repeated for each of the
        // register's two unpacked pixels.
        return _mm_set_epi16(short(a), short(r), short(g), short(b), short(a), short(r), short(g), short(b));
    }
    static R Zero() { return _mm_setzero_si128(); }
    static R Lo8(R a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
    static R Hi8(R a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
    static R PackU16(R a, R b) { return _mm_packus_epi16(a, b); }
    // Low 16 bits of each 32-bit lane of a then b, in order.
    static R Narrow32(R a, R b)
    {
        // Shifting left and then back arithmetically sign-extends the low 16 bits, so the signed
        // saturating pack keeps them as they are. A lane holding 0xABCD becomes 0xFFFFABCD and
        // packs back to 0xABCD.
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        return _mm_packs_epi32(a, b);
    }
    static R Lo16(R a, R b) { return _mm_unpacklo_epi16(a, b); }
    static R Lo32(R a, R b) { return _mm_unpacklo_epi32(a, b); }
    static R Hi32(R a, R b) { return _mm_unpackhi_epi32(a, b); }
    template <int N> static R Shl32(R a) { return _mm_slli_epi32(a, N); }
    // 32-bit lanes that hold values below 32768, as 16-bit lanes of a then b, in order.
    static R PackSmall32(R a, R b) { return _mm_packs_epi32(a, b); }
    static R Sub32(R a, R b) { return _mm_sub_epi32(a, b); }
    // Truncated a / b of non-negative ints below 2^24: single precision divides them exactly enough.
    static R Div32(R a, R b) { return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(a), _mm_cvtepi32_ps(b))); }
    static R Hi16(R a, R b) { return _mm_unpackhi_epi16(a, b); }
    static R MulAdd16(R a, R b) { return _mm_madd_epi16(a, b); }
    static R PackS32(R a, R b) { return _mm_packs_epi32(a, b); }
    static R Add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R Min16(R a, R b) { return _mm_min_epi16(a, b); }
    template <int N> static R Shr32(R a) { return _mm_srli_epi32(a, N); }
    // The shift count is only known at run time, so it is passed in a register.
    static R Shr16(R a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }
    static R Shr32(R a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }
    static R Shl16(R a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static R AddSat8(R a, R b) { return _mm_adds_epu8(a, b); }
    static R AddSatU16(R a, R b) { return _mm_adds_epu16(a, b); }
    static R Eq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    static R Eq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    // True only when all 16 bytes of the compare result are set.
    static bool All(R mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    // Each pixel's alpha word copied to its four words (pixels unpacked to 16 bits).
    static R Alpha16(R a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    // The last pixels of rows of one width, fewer than a register.
    struct Tail32 {
        explicit Tail32(int count) : n(count) {}
        R Load(const uint32_t* p) const { return simd::Sse2Words::LoadN(p, n); }
        void Store(uint32_t* p, R v) const { simd::Sse2Words::StoreN(p, v, n); }
        int n;
    };
};

#include "graphics/PixelKernelsBody.inc"

} // namespace
} // namespace sse2

// --- AVX2 ---------------------------------------------------------------------------------------

OLVARN_AVX2_BEGIN

namespace avx2
{
namespace
{

// The same operations on 256-bit registers of eight pixels, compiled under the AVX2 target.
struct V : simd::Avx2Words {
    using simd::Avx2Words::Shl16;
    using simd::Avx2Words::Shr16;
    static constexpr int kPixels = 8;
    static R Set32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static R Set4x16(uint16_t b, uint16_t g, uint16_t r, uint16_t a)
    {
        // The four words repeated in every 64-bit part, one copy per unpacked pixel.
        return _mm256_set1_epi64x(int64_t(uint64_t(a) << 48 | uint64_t(r) << 32 | uint64_t(g) << 16 | b));
    }
    static R Zero() { return _mm256_setzero_si256(); }
    // Unpacking and packing stay within 128-bit halves; used in pairs they give the pixels back in order.
    static R Lo8(R a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
    static R Hi8(R a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
    static R PackU16(R a, R b) { return _mm256_packus_epi16(a, b); }
    static R Narrow32(R a, R b)
    {
        a = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
        b = _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16);
        // The pack works within each 128-bit half, leaving the 64-bit quarters as a-low, b-low,
        // a-high, b-high. 0xD8 selects quarters 0, 2, 1 and 3 to put them in order.
        return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    }
    static R Lo16(R a, R b) { return _mm256_unpacklo_epi16(a, b); }
    static R Lo32(R a, R b) { return _mm256_unpacklo_epi32(a, b); }
    static R Hi32(R a, R b) { return _mm256_unpackhi_epi32(a, b); }
    template <int N> static R Shl32(R a) { return _mm256_slli_epi32(a, N); }
    static R PackSmall32(R a, R b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
    static R Sub32(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R Div32(R a, R b)
    {
        return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(b)));
    }
    static R Hi16(R a, R b) { return _mm256_unpackhi_epi16(a, b); }
    static R MulAdd16(R a, R b) { return _mm256_madd_epi16(a, b); }
    // Unlike PackSmall32, this has no reorder, so its result keeps the order within each half.
    static R PackS32(R a, R b) { return _mm256_packs_epi32(a, b); }
    static R Add32(R a, R b) { return _mm256_add_epi32(a, b); }
    static R Min16(R a, R b) { return _mm256_min_epi16(a, b); }
    template <int N> static R Shr32(R a) { return _mm256_srli_epi32(a, N); }
    static R Shr16(R a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
    static R Shr32(R a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }
    static R Shl16(R a, int n) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static R AddSat8(R a, R b) { return _mm256_adds_epu8(a, b); }
    static R AddSatU16(R a, R b) { return _mm256_adds_epu16(a, b); }
    static R Eq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    static R Eq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    // movemask returns all 32 bits set, which is -1 as an int, only when every byte is set.
    static bool All(R mask) { return _mm256_movemask_epi8(mask) == -1; }
    static R Alpha16(R a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
    // The last pixels of rows of one width, fewer than a register: the lanes past them are neither read
    // nor written, and their mask is made once for all the rows.
    struct Tail32 {
        // Lane i is enabled when count is greater than i, so a count of 3 enables lanes 0, 1 and
        // 2.
        explicit Tail32(int count)
            : mask(_mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)))
        {
        }
        // Masked-off lanes read as zero and do not touch memory, so a row may end at the edge of
        // readable memory.
        R Load(const uint32_t* p) const { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask); }
        void Store(uint32_t* p, R v) const { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v); }
        R mask;
    };
};

#include "graphics/PixelKernelsBody.inc"

} // namespace
} // namespace avx2

OLVARN_AVX2_END

// --- Choice -------------------------------------------------------------------------------------

namespace
{

const Table kSse2 = {Level::Sse2,        sse2::FillTranslucent, sse2::BlendOntoOpaque, sse2::BlendRowOntoOpaque,
                     sse2::AddArgb,      sse2::ComposeOver,     sse2::BlendPremul32,   sse2::BlendPremul16,
                     sse2::Narrow16,     sse2::Add32,           sse2::Add16,           sse2::Add16Rows,
                     sse2::Add565Rows16, sse2::Fill32,          sse2::Fill16,          sse2::Tint32,
                     sse2::Tint16,       sse2::Rotate32,        sse2::Rotate16,        sse2::BlendPremulRect32};
const Table kAvx2 = {Level::Avx2,        avx2::FillTranslucent, avx2::BlendOntoOpaque, avx2::BlendRowOntoOpaque,
                     avx2::AddArgb,      avx2::ComposeOver,     avx2::BlendPremul32,   avx2::BlendPremul16,
                     avx2::Narrow16,     avx2::Add32,           avx2::Add16,           avx2::Add16Rows,
                     avx2::Add565Rows16, avx2::Fill32,          avx2::Fill16,          avx2::Tint32,
                     avx2::Tint16,       avx2::Rotate32,        avx2::Rotate16,        avx2::BlendPremulRect32};

ChosenKernels<Table>& Chosen()
{
    // A function-local static, built on the first call and then shared by every caller.
    static ChosenKernels<Table> chosen(kSse2, kAvx2);
    return chosen;
}

} // namespace

// Writes src into dest in reverse order. Each step loads four pixels from the end and reverses
// their lanes with shuffle 0x1B. For count 6, the loop stores src[5] to src[2] into dest[0] to
// dest[3], and the tail adds src[1] and src[0].
void ReverseCopy(uint32_t* dest, const uint32_t* src, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + count - 4 - i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_shuffle_epi32(v, 0x1B));
    }
    for (; i < count; ++i)
        dest[i] = src[count - 1 - i];
}

// The table currently held by Chosen().
const Table& Active()
{
    return Chosen().Active();
}

const Table* ForLevel(Level level)
{
    return TableForLevel(level, kScalar, kSse2, kAvx2);
}

// Returns the result of Chosen().Use on the table that ForLevel gives for this level.
bool UseLevel(Level level)
{
    return Chosen().Use(ForLevel(level));
}

} // namespace kernels
} // namespace Olvarn
