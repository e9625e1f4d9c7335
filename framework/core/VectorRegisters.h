// The SSE2 and AVX2 registers as the pixel loops use them, under one set of names for both widths:
// the operations the graphics kernels and the rasteriser's spans share, and the loads and stores of
// the first n pixels of a row that neither read nor write past them. A kernel's own register wrapper
// derives from Sse2Words or Avx2Words and adds what only it needs.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "platform/CpuFeatures.h"

namespace Olvarn::simd
{

// The first n (0 to 4) pixels of a 128-bit register, in moves of four, two and one pixels: masked
// moves would also not touch the pixels past them, but some processors take many cycles for each.
inline __m128i LoadUpTo4(const uint32_t* p, int n)
{
    switch (n) {
    case 4:
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    case 3:
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si32(p + 2));
    case 2:
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    case 1:
        return _mm_loadu_si32(p);
    default:
        return _mm_setzero_si128();
    }
}

inline void StoreUpTo4(uint32_t* p, __m128i v, int n)
{
    switch (n) {
    case 4:
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        break;
    case 3:
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        _mm_storeu_si32(p + 2, _mm_unpackhi_epi64(v, v));
        break;
    case 2:
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        break;
    case 1:
        _mm_storeu_si32(p, v);
        break;
    default:
        break;
    }
}

// The first n (0 to 8) 16-bit pixels of a 128-bit register, one word at a time.
inline __m128i LoadHalf16(const uint16_t* p, int n)
{
    if (n >= 8)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i v = _mm_setzero_si128();
    switch (n) {
    case 7:
        v = _mm_insert_epi16(v, p[6], 6);
        [[fallthrough]];
    case 6:
        v = _mm_insert_epi16(v, p[5], 5);
        [[fallthrough]];
    case 5:
        v = _mm_insert_epi16(v, p[4], 4);
        [[fallthrough]];
    case 4:
        v = _mm_insert_epi16(v, p[3], 3);
        [[fallthrough]];
    case 3:
        v = _mm_insert_epi16(v, p[2], 2);
        [[fallthrough]];
    case 2:
        v = _mm_insert_epi16(v, p[1], 1);
        [[fallthrough]];
    case 1:
        v = _mm_insert_epi16(v, p[0], 0);
        [[fallthrough]];
    default:
        break;
    }
    return v;
}

inline void StoreHalf16(uint16_t* p, __m128i v, int n)
{
    if (n >= 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    switch (n) {
    case 7:
        p[6] = uint16_t(_mm_extract_epi16(v, 6));
        [[fallthrough]];
    case 6:
        p[5] = uint16_t(_mm_extract_epi16(v, 5));
        [[fallthrough]];
    case 5:
        p[4] = uint16_t(_mm_extract_epi16(v, 4));
        [[fallthrough]];
    case 4:
        p[3] = uint16_t(_mm_extract_epi16(v, 3));
        [[fallthrough]];
    case 3:
        p[2] = uint16_t(_mm_extract_epi16(v, 2));
        [[fallthrough]];
    case 2:
        p[1] = uint16_t(_mm_extract_epi16(v, 1));
        [[fallthrough]];
    case 1:
        p[0] = uint16_t(_mm_extract_epi16(v, 0));
        [[fallthrough]];
    default:
        break;
    }
}

struct Sse2Words {
    using R = __m128i;
    static R Load(const void* p) { return _mm_loadu_si128(static_cast<const R*>(p)); }
    static void Store(void* p, R v) { _mm_storeu_si128(static_cast<R*>(p), v); }
    static R Set16(uint16_t v) { return _mm_set1_epi16(short(v)); }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); } // ~a & b
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Mul16(R a, R b) { return _mm_mullo_epi16(a, b); }
    // The high half of the unsigned products.
    static R MulHi16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    template <int N> static R Shr16(R a) { return _mm_srli_epi16(a, N); }
    template <int N> static R Shl16(R a) { return _mm_slli_epi16(a, N); }
    // The first n (0 to 3) 32-bit pixels, or (0 to 7) 16-bit pixels, without touching memory past them.
    static R LoadN(const uint32_t* p, int n) { return LoadUpTo4(p, n); }
    static void StoreN(uint32_t* p, R v, int n) { StoreUpTo4(p, v, n); }
    static R LoadN16(const uint16_t* p, int n) { return LoadHalf16(p, n); }
    static void StoreN16(uint16_t* p, R v, int n) { StoreHalf16(p, v, n); }
};

OLVARN_AVX2_BEGIN

struct Avx2Words {
    using R = __m256i;
    static R Load(const void* p) { return _mm256_loadu_si256(static_cast<const R*>(p)); }
    static void Store(void* p, R v) { _mm256_storeu_si256(static_cast<R*>(p), v); }
    static R Set16(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R Mul16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R MulHi16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    template <int N> static R Shr16(R a) { return _mm256_srli_epi16(a, N); }
    template <int N> static R Shl16(R a) { return _mm256_slli_epi16(a, N); }
    // The first n (0 to 7) pixels only, neither reading nor writing past them.
    static R LoadN(const uint32_t* p, int n)
    {
        const __m128i lo = LoadUpTo4(p, n < 4 ? n : 4);
        return n > 4 ? _mm256_inserti128_si256(_mm256_castsi128_si256(lo), LoadUpTo4(p + 4, n - 4), 1)
                     : _mm256_zextsi128_si256(lo);
    }
    static void StoreN(uint32_t* p, R v, int n)
    {
        StoreUpTo4(p, _mm256_castsi256_si128(v), n < 4 ? n : 4);
        if (n > 4)
            StoreUpTo4(p + 4, _mm256_extracti128_si256(v, 1), n - 4);
    }
    // The first n (0 to 15) 16-bit pixels: the pairs as 32-bit lanes, an odd last one on its own.
    static R LoadN16(const uint16_t* p, int n)
    {
        R v = LoadN(reinterpret_cast<const uint32_t*>(p), n / 2);
        if (n & 1) {
            const R last = _mm256_cmpeq_epi16(_mm256_set1_epi16(short(n - 1)),
                                              _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
            v = _mm256_blendv_epi8(v, _mm256_set1_epi16(short(p[n - 1])), last);
        }
        return v;
    }
    static void StoreN16(uint16_t* p, R v, int n)
    {
        StoreN(reinterpret_cast<uint32_t*>(p), v, n / 2);
        if (n & 1) {
            alignas(32) uint16_t words[16];
            _mm256_store_si256(reinterpret_cast<R*>(words), v);
            p[n - 1] = words[n - 1];
        }
    }
};

OLVARN_AVX2_END

} // namespace Olvarn::simd
