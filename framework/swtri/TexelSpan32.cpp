// The SSE2 form of the nearest-texel span onto X8R8G8B8 pixels with a colour: the texels are read
// one by one as FetchNearestTexel reads them and shaded four pixels at a time, each channel in a
// 16-bit lane, by the formula of the scan converter's per-pixel loop (its reference, bit for bit).
#include "swtri/TexelSpan32.h"

#include <cstddef>
#include <cstring>

#include <emmintrin.h>

namespace Olvarn::texelspan::sse2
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

} // namespace Olvarn::texelspan::sse2
