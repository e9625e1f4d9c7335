// The one-pass compare and copy of two rows, walked a cache line at a time: in AVX2 blocks of 32 bytes
// where the processor has them, else in SSE2 blocks of 16.
#include "platform/display/DifferingBytes.h"

#include <immintrin.h>

#include "platform/CpuFeatures.h"

namespace Olvarn
{

namespace
{

// Widens the span to the differing bytes of the block at `at` (bit i of differing for byte i).
inline void Widen(ByteSpan& span, size_t at, uint32_t differing)
{
    if (span.first == span.end)
        span.first = at + size_t(__builtin_ctz(differing));
    span.end = at + size_t(32 - __builtin_clz(differing));
}

// The bytes past the last whole block, one by one.
void MendTail(uint8_t* to, const uint8_t* from, size_t at, size_t bytes, ByteSpan& span)
{
    for (; at < bytes; ++at) {
        if (to[at] == from[at])
            continue;
        to[at] = from[at];
        if (span.first == span.end)
            span.first = at;
        span.end = at + 1;
    }
}

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Copies a 16-byte block where it differs (equal: its bytewise equality with to's).
inline void Mend16(uint8_t* to, __m128i from, __m128i equal, size_t at, ByteSpan& span)
{
    const uint32_t differing = ~uint32_t(_mm_movemask_epi8(equal)) & 0xFFFFu;
    if (!differing)
        return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), from);
    Widen(span, at, differing);
}

} // namespace

ByteSpan differing::CopySse2(uint8_t* to, const uint8_t* from, size_t bytes)
{
    ByteSpan span;
    size_t at = 0;
    // A cache line's blocks are told the same with one test: most of a row usually is.
    for (; at + 64 <= bytes; at += 64) {
        const __m128i f0 = Load16(from + at), f1 = Load16(from + at + 16), f2 = Load16(from + at + 32),
                      f3 = Load16(from + at + 48);
        const __m128i e0 = _mm_cmpeq_epi8(f0, Load16(to + at)), e1 = _mm_cmpeq_epi8(f1, Load16(to + at + 16)),
                      e2 = _mm_cmpeq_epi8(f2, Load16(to + at + 32)), e3 = _mm_cmpeq_epi8(f3, Load16(to + at + 48));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xFFFF)
            continue;
        Mend16(to, f0, e0, at, span);
        Mend16(to, f1, e1, at + 16, span);
        Mend16(to, f2, e2, at + 32, span);
        Mend16(to, f3, e3, at + 48, span);
    }
    for (; at + 16 <= bytes; at += 16) {
        const __m128i f = Load16(from + at);
        Mend16(to, f, _mm_cmpeq_epi8(f, Load16(to + at)), at, span);
    }
    MendTail(to, from, at, bytes, span);
    return span;
}

OLVARN_AVX2_BEGIN

namespace
{

inline __m256i Load32(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void Mend32(uint8_t* to, __m256i from, __m256i equal, size_t at, ByteSpan& span)
{
    const uint32_t differing = ~uint32_t(_mm256_movemask_epi8(equal));
    if (!differing)
        return;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), from);
    Widen(span, at, differing);
}

} // namespace

ByteSpan differing::CopyAvx2(uint8_t* to, const uint8_t* from, size_t bytes)
{
    ByteSpan span;
    size_t at = 0;
    // One block unaligned, then on the written row's 32-byte boundaries (both rows lie alike in
    // pictures of one pitch): a load across two cache lines costs two.
    if (const size_t head = (32 - (reinterpret_cast<uintptr_t>(to) & 31)) & 31; head && bytes >= 32 + head) {
        const __m256i f = Load32(from);
        Mend32(to, f, _mm256_cmpeq_epi8(f, Load32(to)), 0, span);
        at = head;
    }
    for (; at + 64 <= bytes; at += 64) {
        const __m256i f0 = Load32(from + at), f1 = Load32(from + at + 32);
        const __m256i e0 = _mm256_cmpeq_epi8(f0, Load32(to + at)), e1 = _mm256_cmpeq_epi8(f1, Load32(to + at + 32));
        if (uint32_t(_mm256_movemask_epi8(_mm256_and_si256(e0, e1))) == 0xFFFFFFFFu)
            continue;
        Mend32(to, f0, e0, at, span);
        Mend32(to, f1, e1, at + 32, span);
    }
    for (; at + 32 <= bytes; at += 32) {
        const __m256i f = Load32(from + at);
        Mend32(to, f, _mm256_cmpeq_epi8(f, Load32(to + at)), at, span);
    }
    if (at + 16 <= bytes) {
        const __m128i f = Load16(from + at);
        Mend16(to, f, _mm_cmpeq_epi8(f, Load16(to + at)), at, span);
        at += 16;
    }
    MendTail(to, from, at, bytes, span);
    return span;
}

OLVARN_AVX2_END

ByteSpan CopyDifferingBytes(uint8_t* to, const uint8_t* from, size_t bytes)
{
    static const bool avx2 = CpuHasAvx2();
    return avx2 ? differing::CopyAvx2(to, from, bytes) : differing::CopySse2(to, from, bytes);
}

} // namespace Olvarn
