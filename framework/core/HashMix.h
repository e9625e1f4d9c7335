// Folding values into a 64-bit hash: enough to tell two draws or two looks of one part apart, not a
// checksum that anything stored relies on.
#pragma once

#include <cstdint>
#include <cstring>

namespace Olvarn
{

// A multiply-xor step.
inline uint64_t HashMix(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash * 0xff51afd7ed558ccdull;
}

// A float's bits, so that equal values hash alike and any change of the value shows.
inline uint64_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace Olvarn
