// A point or offset in floats; the game's positions and the scripts' "vector2".
#pragma once

#include <cmath>

namespace Olvarn
{

class OlvarnVector2
{
public:
    constexpr OlvarnVector2() = default;
    constexpr OlvarnVector2(float x, float y) : x(x), y(y) {}

    float x = 0;
    float y = 0;
};

// v turned by angle radians. Replays compare state bit for bit, so every turn in the game goes
// through this one expression.
inline OlvarnVector2 Rotated(const OlvarnVector2& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return OlvarnVector2(c * v.x - s * v.y, c * v.y + s * v.x);
}

} // namespace Olvarn
