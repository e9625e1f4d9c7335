// The SSE2 and AVX2 forms of the nearest-texel span onto X8R8G8B8 pixels with a colour, each channel
// in a 16-bit lane, by the formula of the scan converter's per-pixel loop (its reference, bit for bit):
// SSE2 reads the texels one by one as FetchNearestTexel reads them and shades four pixels at a time,
// AVX2 gathers eight at once and shades eight.
#include "swtri/TexelSpan32.h"

#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "platform/CpuFeatures.h"

namespace Olvarn::texelspan
{

// --- SSE2 -----------------------------------------------------------------------------------------

namespace sse2
{
namespace
{

// The factors of a span: the colour's alpha in 32-bit lanes, its channels in the 16-bit lanes of
// blue, green and red of two pixels (0 in the alpha lanes keeps a modulated source's top byte 0),
// and the alpha every texel is raised to (255 without blending).
struct Factors32 {
    explicit Factors32(const SpanShade& s)
        : alpha(_mm_set1_epi32(int(s.a))),
          channels(_mm_setr_epi16(short(s.b), short(s.g), short(s.r), 0, short(s.b), short(s.g), short(s.r), 0)),
          alphaFloor(_mm_set1_epi32(s.blend ? 0 : 255))
    {
    }
    __m128i alpha, channels, alphaFloor;
};

// Each 16-bit lane (lane * factor) >> 8; both are at most 255, so the product fits the lane.
inline __m128i ScaleLanes(__m128i lanes, __m128i factor)
{
    return _mm_srli_epi16(_mm_mullo_epi16(lanes, factor), 8);
}

// The weight of each of two pixels repeated over its four channel lanes.
inline __m128i WeightLanesLow(__m128i pairs)
{
    return _mm_unpacklo_epi32(pairs, pairs);
}

inline __m128i WeightLanesHigh(__m128i pairs)
{
    return _mm_unpackhi_epi32(pairs, pairs);
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Four texels onto four pixels; false, leaving them, when every texel is clear.
inline bool Shade(__m128i& pixels, __m128i texels, const Factors32& k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_or_si128(_mm_srli_epi32(texels, 24), k.alphaFloor);
    const __m128i live = _mm_cmpgt_epi32(alpha, _mm_set1_epi32(8));
    if (_mm_movemask_epi8(live) == 0)
        return false;
    // The high half of each 32-bit lane is 0 in both, so a 16-bit product is the whole one.
    const __m128i w = _mm_srli_epi32(_mm_mullo_epi16(alpha, k.alpha), 8);
    const __m128i opaque = _mm_cmpgt_epi32(w, _mm_set1_epi32(239));
    const __m128i sourceLow = ScaleLanes(_mm_unpacklo_epi8(texels, zero), k.channels);
    const __m128i sourceHigh = ScaleLanes(_mm_unpackhi_epi8(texels, zero), k.channels);
    const __m128i wPairs = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i keptPairs = _mm_sub_epi16(_mm_set1_epi16(255), wPairs);
    const __m128i d = pixels;
    // Both terms round down on their own, as ScaleChannels does, so a channel never passes 254.
    const __m128i blendLow = _mm_add_epi16(ScaleLanes(_mm_unpacklo_epi8(d, zero), WeightLanesLow(keptPairs)),
                                           ScaleLanes(sourceLow, WeightLanesLow(wPairs)));
    const __m128i blendHigh = _mm_add_epi16(ScaleLanes(_mm_unpackhi_epi8(d, zero), WeightLanesHigh(keptPairs)),
                                            ScaleLanes(sourceHigh, WeightLanesHigh(wPairs)));
    const __m128i blended = _mm_or_si128(_mm_packus_epi16(blendLow, blendHigh), _mm_set1_epi32(int(0xFF000000u)));
    const __m128i stored = _mm_packus_epi16(sourceLow, sourceHigh);
    pixels = Select(live, Select(opaque, stored, blended), d);
    return true;
}

// The texel addressing of FetchNearestTexel, four texels at a time.
class Walk
{
public:
    Walk(const TexelWalk& w, const RasterTexture& t)
        : mU(uint32_t(w.u)), mV(uint32_t(w.v)), mDu(uint32_t(w.du)), mDv(uint32_t(w.dv)), mTexture(t)
    {
    }

    // Built in registers: four stores read back as one load would stall on store forwarding.
    __m128i Next()
    {
        const uint32_t t0 = Fetch(), t1 = Fetch(), t2 = Fetch(), t3 = Fetch();
        return _mm_setr_epi32(int(t0), int(t1), int(t2), int(t3));
    }

private:
    uint32_t Fetch()
    {
        const uint32_t index = mTexture.width * (mV >> 16) + (mU >> 16);
        mU += mDu;
        mV += mDv;
        return index < mTexture.texelCount ? mTexture.bits[index] : 0;
    }

    uint32_t mU, mV;
    const uint32_t mDu, mDv;
    const RasterTexture& mTexture;
};

} // namespace

void SpanX8R8G8B8(uint32_t* dest, int count, const TexelWalk& walk, const RasterTexture& texture,
                  const SpanShade& shade)
{
    const Factors32 k(shade);
    Walk texels(walk, texture);
    // The texels of each group are fetched one group ahead: the test for a clear group then finds
    // them there, and a wrong guess about it does not throw the next fetch away.
    __m128i current = texels.Next();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i next = texels.Next();
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        if (Shade(pixels, current, k))
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), pixels);
        current = next;
    }
    if (i < count) {
        // The last pixels, neither read nor written past the span.
        const size_t bytes = size_t(count - i) * sizeof(uint32_t);
        alignas(16) uint32_t copy[4] = {};
        std::memcpy(copy, dest + i, bytes);
        __m128i pixels = _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
        if (Shade(pixels, current, k)) {
            _mm_store_si128(reinterpret_cast<__m128i*>(copy), pixels);
            std::memcpy(dest + i, copy, bytes);
        }
    }
}

} // namespace sse2

// --- AVX2 -----------------------------------------------------------------------------------------

OLVARN_AVX2_BEGIN

namespace avx2
{
namespace
{

// As the SSE2 form's, over eight pixels. Texel and pixel channels are unpacked into the high bytes of
// their lanes, so one high product with a factor is (channel * factor) >> 8.
struct Factors32 {
    explicit Factors32(const SpanShade& s)
        : alpha(_mm256_set1_epi32(int(s.a))),
          channels(_mm256_setr_epi16(short(s.b), short(s.g), short(s.r), 0, short(s.b), short(s.g), short(s.r), 0,
                                     short(s.b), short(s.g), short(s.r), 0, short(s.b), short(s.g), short(s.r), 0)),
          alphaFloor(_mm256_set1_epi32(s.blend ? 0 : 255))
    {
    }
    __m256i alpha, channels, alphaFloor;
};

// Each 16-bit lane (lane * factor) >> 16: (channel * factor) >> 8 when one of the two is held times 256.
inline __m256i ScaleHigh(__m256i lanes, __m256i factor)
{
    return _mm256_mulhi_epu16(lanes, factor);
}

// Eight texels onto eight pixels; false, leaving them, when every texel is clear. The byte unpacks and
// the pack work within each 128-bit half, so their pixel orders cancel and no lane crosses halves.
inline bool Shade(__m256i& pixels, __m256i texels, const Factors32& k)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_or_si256(_mm256_srli_epi32(texels, 24), k.alphaFloor);
    const __m256i live = _mm256_cmpgt_epi32(alpha, _mm256_set1_epi32(8));
    if (_mm256_testz_si256(live, live))
        return false;
    // The high half of each 32-bit lane is 0 in both, so a 16-bit product is the whole one.
    const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi16(alpha, k.alpha), 8);
    const __m256i opaque = _mm256_cmpgt_epi32(w, _mm256_set1_epi32(239));
    const __m256i sourceLow = ScaleHigh(_mm256_unpacklo_epi8(zero, texels), k.channels);
    const __m256i sourceHigh = ScaleHigh(_mm256_unpackhi_epi8(zero, texels), k.channels);
    // 255 - w in both 16-bit lanes of a pixel for the unpacked pixel, w * 256 for the source.
    const __m256i pairs = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const __m256i keptPairs = _mm256_sub_epi16(_mm256_set1_epi16(255), pairs);
    const __m256i wPairs = _mm256_slli_epi16(pairs, 8);
    const __m256i d = pixels;
    // Both terms round down on their own, as ScaleChannels does, so a channel never passes 254.
    const __m256i blendLow =
        _mm256_add_epi16(ScaleHigh(_mm256_unpacklo_epi8(zero, d), _mm256_unpacklo_epi32(keptPairs, keptPairs)),
                         ScaleHigh(sourceLow, _mm256_unpacklo_epi32(wPairs, wPairs)));
    const __m256i blendHigh =
        _mm256_add_epi16(ScaleHigh(_mm256_unpackhi_epi8(zero, d), _mm256_unpackhi_epi32(keptPairs, keptPairs)),
                         ScaleHigh(sourceHigh, _mm256_unpackhi_epi32(wPairs, wPairs)));
    const __m256i blended =
        _mm256_or_si256(_mm256_packus_epi16(blendLow, blendHigh), _mm256_set1_epi32(int(0xFF000000u)));
    const __m256i stored = _mm256_packus_epi16(sourceLow, sourceHigh);
    pixels = _mm256_blendv_epi8(d, _mm256_blendv_epi8(blended, stored, opaque), live);
    return true;
}

// The texel positions of eight pixels side by side; the index is formed as FetchNearestTexel forms it,
// in wrapping 32-bit lanes, and the gather reads only the lanes whose index lies below the texel count.
class Walk
{
public:
    Walk(const TexelWalk& w, const RasterTexture& t)
        : mBits(reinterpret_cast<const int*>(t.bits)), mWidth(_mm256_set1_epi32(int(t.width))),
          mCountBiased(_mm256_set1_epi32(int(t.texelCount ^ 0x80000000u)))
    {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i du = _mm256_set1_epi32(w.du), dv = _mm256_set1_epi32(w.dv);
        mU = _mm256_add_epi32(_mm256_set1_epi32(w.u), _mm256_mullo_epi32(lanes, du));
        mV = _mm256_add_epi32(_mm256_set1_epi32(w.v), _mm256_mullo_epi32(lanes, dv));
        mDu = _mm256_slli_epi32(du, 3);
        mDv = _mm256_slli_epi32(dv, 3);
    }

    __m256i Next()
    {
        const __m256i index =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(mV, 16), mWidth), _mm256_srli_epi32(mU, 16));
        const __m256i inside =
            _mm256_cmpgt_epi32(mCountBiased, _mm256_xor_si256(index, _mm256_set1_epi32(int(0x80000000u))));
        mU = _mm256_add_epi32(mU, mDu);
        mV = _mm256_add_epi32(mV, mDv);
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), mBits, index, inside, 4);
    }

private:
    const int* mBits;
    __m256i mWidth, mCountBiased;
    __m256i mU, mV, mDu, mDv;
};

} // namespace

void SpanX8R8G8B8(uint32_t* dest, int count, const TexelWalk& walk, const RasterTexture& texture,
                  const SpanShade& shade)
{
    const Factors32 k(shade);
    Walk texels(walk, texture);
    // Fetched one group ahead, as in the SSE2 form.
    __m256i current = texels.Next();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i next = texels.Next();
        __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        if (Shade(pixels, current, k))
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), pixels);
        current = next;
    }
    if (i < count) {
        // The last pixels through masked moves, neither read nor written past the span.
        const __m256i tail =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* at = reinterpret_cast<int*>(dest + i);
        __m256i pixels = _mm256_maskload_epi32(at, tail);
        if (Shade(pixels, current, k))
            _mm256_maskstore_epi32(at, tail, pixels);
    }
}

} // namespace avx2

OLVARN_AVX2_END

} // namespace Olvarn::texelspan
