// Scalar and AVX2 forms of the scaled present's row. Enlarged (the usual full screen: 5:4, 25:16),
// eight window pixels in a row take their samples from at most eight neighbouring picture pixels, so
// one load and one in-register permutation replace eight separate loads; where the samples of eight
// spread wider (a picture shrunk) or the load would reach past the row, the plain form takes them.
#include "platform/display/ScaleRow.h"
#include "platform/CpuFeatures.h"

#include <immintrin.h>

namespace Olvarn
{
namespace scalerow
{

namespace
{

constexpr uint32_t kOpaque = 0xFF000000u;

void ScalarRow(uint32_t* out, const uint32_t* in, int first, int /*inCount*/, const int* samples, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = in[samples[i] - first] | kOpaque;
}

OLVARN_AVX2_BEGIN

void Avx2Row(uint32_t* out, const uint32_t* in, int first, int inCount, const int* samples, int count)
{
    const __m256i opaque = _mm256_set1_epi32(int(kOpaque));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const int from = samples[i] - first;
        if (samples[i + 7] - samples[i] > 7 || from + 8 > inCount) {
            ScalarRow(out + i, in, first, inCount, samples + i, 8);
            continue;
        }
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
        const __m256i order = _mm256_sub_epi32(at, _mm256_set1_epi32(samples[i]));
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(_mm256_permutevar8x32_epi32(pixels, order), opaque));
    }
    ScalarRow(out + i, in, first, inCount, samples + i, count - i);
}

OLVARN_AVX2_END

const Kernels kScalar = {ScalarRow};
const Kernels kAvx2 = {Avx2Row};

} // namespace

const Kernels* ForLevel(Level level)
{
    // SSE2 has no permutation by a register's lanes: its form is the plain one.
    return TableForLevel(level, kScalar, kScalar, kAvx2);
}

void Row(uint32_t* out, const uint32_t* in, int first, int inCount, const int* samples, int count)
{
    static const RowFn best = CpuHasAvx2() ? kAvx2.row : kScalar.row;
    best(out, in, first, inCount, samples, count);
}

} // namespace scalerow
} // namespace Olvarn
