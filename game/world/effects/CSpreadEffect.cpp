// The splinters: thrown up within 30 degrees of straight up, pulled down again, fading from the
// piece's colour to nothing over their life.
#include "world/effects/CSpreadEffect.h"

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "data/CConstantsRegistry.h"
#include "world/effects/EffectConstants.h"
#include "world/particles/CParticleAction.h"

namespace tilvan::level_effects
{

namespace
{

using Olvarn::Rand;

} // namespace

int CSpreadEffect::SplinterCount(int cells, float factor, int maxCount)
{
    // The count is truncated before the floor of 6 applies. Factor 0.5 with 3 cells gives int(4.5)
    // = 4, raised to 6. Factor 1 with 10 cells gives 30.
    int count = std::max(6, int(factor * 3 * cells));
    // The cap applies after the floor, so a maxCount below 6 still wins: maxCount 4 gives 4
    // splinters, and 0 gives none.
    if (maxCount != -1 && maxCount < count)
        count = maxCount;
    return count;
}

Olvarn::Color CSpreadEffect::ColorOf(int typeId)
{
    // ParseColorInto leaves the colour untouched when the text has fewer than four numbers, so a
    // malformed entry also gives opaque black.
    Olvarn::Color color(0, 0, 0, 255);
    // No handler is registered for "spread_effect"; its rows are read straight from the registry
    // each time a burst is made.
    const auto& groups = CConstantsRegistry::Instance().Groups();
    auto group = groups.find("spread_effect");
    if (group != groups.end()) {
        // Each row's key is the piece type id written in decimal.
        auto value = group->second.find(std::to_string(typeId));
        if (value != group->second.end())
            ParseColorInto(value->second, color);
    }
    return color;
}

CSpreadEffect::CSpreadEffect(const CElement& element, int lifeMs, float factor, int maxCount)
    : particles("", "", nullptr, true)
{
    const Olvarn::Color c = ColorOf(element.GetId());
    // Every splinter keeps its RGB and loses alpha over its life, from the piece colour to the
    // same colour at alpha 0.
    particles.AddAction(std::make_shared<CColorDecayParticleAction>(c, Olvarn::Color(c.mRed, c.mGreen, c.mBlue, 0), 0));
    const int count = SplinterCount(element.FilledCellCount(), factor, maxCount);
    CImage image(kImage);
    const FPoint at = element.GetPosition();
    for (int i = 0; i < count; ++i) {
        // Each splinter gets its own animation time, so the splinters do not all show the same
        // frame.
        image.RandomizeTime();
        // Each splinter starts at the piece's position with a random rotation in 0..2π and the
        // given life in ms.
        CParticle splinter(image, Olvarn::OlvarnVector2(at.x, at.y), (Rand() % 1000) / 1000.0f * 6.283f, lifeMs);
        // Upward speed is 750 to about 990, since the random fraction tops out at 0.999. Negative
        // y points up.
        const Olvarn::OlvarnVector2 up(0, -750 - (Rand() % 1000) / 1000.0f * 240);
        // The velocity is turned by a random angle in -π/6..+π/6 around straight up.
        splinter.vel = Olvarn::Rotated(up, (Rand() % 1000) / 1000.0f * 1.0471667f - 0.52358335f);
        splinter.color = c;
        // A constant +y acceleration pulls every splinter back down after its rise.
        splinter.acc = Olvarn::OlvarnVector2(0, 1800);
        particles.Emit(0, splinter);
    }
}

void CSpreadEffect::Update(float ms)
{
    // The early return stops updates once the last splinter is gone.
    if (finished)
        return;
    particles.Update(ms);
    if (particles.EnumAllParticles() == 0)
        finished = true;
}

void CSpreadEffect::Draw(Olvarn::Graphics& g)
{
    particles.Draw(g);
}

} // namespace tilvan::level_effects
