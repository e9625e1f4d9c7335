// Brings one row of pixels in line with another in a single pass, copying what differs while both rows
// are still in cache and telling where that was: the kept picture's compare with the screen, and the
// scaled present's with the window.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Olvarn
{

// Where two rows of bytes differed: [first, end), empty (first == end) when nowhere.
struct ByteSpan {
    size_t first = 0, end = 0;
};

// Writes from's bytes over to's where they differ, and gives the span from the first differing byte
// to the last. Only blocks holding a difference are written: a row that is the same stays untouched,
// so its cache lines are not made dirty for nothing.
ByteSpan CopyDifferingBytes(uint8_t* to, const uint8_t* from, size_t bytes);

// Its two forms, which the tests hold to each other: SSE2 (every x86-64 processor) and AVX2 (only
// where CpuHasAvx2).
namespace differing
{
ByteSpan CopySse2(uint8_t* to, const uint8_t* from, size_t bytes);
ByteSpan CopyAvx2(uint8_t* to, const uint8_t* from, size_t bytes);
} // namespace differing

} // namespace Olvarn
