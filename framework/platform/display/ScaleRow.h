// Draws one row of the window pixels of a picture scaled by nearest samples: each window pixel takes
// the picture pixel its sample names, made opaque. The plain form is the reference the AVX2 form
// matches pixel for pixel; the best one this processor runs is chosen once.
#pragma once

#include <cstdint>

namespace Olvarn
{
namespace scalerow
{

enum class Level { Scalar, Sse2, Avx2 };

// out[i] = in[samples[i] - first] | opaque for i < count; every sample lies in [first, first + inCount).
using RowFn = void (*)(uint32_t* out, const uint32_t* in, int first, int inCount, const int* samples, int count);

struct Kernels {
    RowFn row;
};

// The kernels of one level; null when the processor cannot run it.
const Kernels* ForLevel(Level level);

// The row with the best kernel.
void Row(uint32_t* out, const uint32_t* in, int first, int inCount, const int* samples, int count);

} // namespace scalerow
} // namespace Olvarn
