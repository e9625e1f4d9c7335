// The vector forms of the nearest-texel span onto X8R8G8B8 pixels with a colour (the sun and every
// other rotated, scaled and faded sprite on a 32-bit screen); the table of TexelSpan16.h hands them out.
#pragma once

#include <cstdint>

#include "swtri/TexelSpan16.h"

namespace Olvarn::texelspan
{

namespace sse2
{
void SpanX8R8G8B8(uint32_t* dest, int count, const TexelWalk& walk, const RasterTexture& texture,
                  const SpanShade& shade);
} // namespace sse2

// Gathers its texels with signed indices: only for textures of fewer than 2^31 texels.
namespace avx2
{
void SpanX8R8G8B8(uint32_t* dest, int count, const TexelWalk& walk, const RasterTexture& texture,
                  const SpanShade& shade);
} // namespace avx2

} // namespace Olvarn::texelspan
