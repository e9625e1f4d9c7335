// The insert glow: eight white lights 500 pixels out, rising over 200 ms and falling over the last 200.
#include "world/effects/COnInsertEffect.h"

#include <algorithm>

#include "board/CElement.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "world/effects/ElementLights.h"

namespace tilvan::element_effects
{

// The ring's start angle is the piece's angle when the glow is made and does not follow later
// turns. The direction is +1 or -1 by the parity of one Rand() draw.
COnInsertEffect::COnInsertEffect(CElement& element)
    : angle(element.GetAngle()), mDirection(Olvarn::Rand() % 2 == 0 ? 1 : -1)
{
}

void COnInsertEffect::Update(float ms, CElement&)
{
    SpendLife(remaining, ms);
}

int COnInsertEffect::Strength() const
{
    float a = 255;
    // Rise while more than 200 ms have passed since the start: at remaining 350, a = (400 - 350) *
    // 255 / 200 = 63. Fall in the last 200 ms: at remaining 100, a = 127. At exactly 200 neither
    // test holds and a stays 255.
    if (kLife - 200 < remaining)
        a = (kLife - remaining) * 255 / 200;
    if (remaining < 200)
        a = remaining * 255 / 200;
    // The clamp keeps the value in 0..255 once remaining has run below zero.
    return std::clamp(int(a), 0, 255);
}

void COnInsertEffect::DrawAbove(Olvarn::Graphics& g, CElement& element)
{
    if (IsFinished())
        return;
    // The saver restores the graphics state that the lights change once the lights are drawn.
    Olvarn::GraphicsStateSaver saver(g);
    // Light alpha is Strength scaled to 0..60: Strength 127 gives int(29.88) = 29.
    DrawLightRing(g, element, 8, 500, angle, Olvarn::Color(255, 255, 255, int(Strength() / 255.0f * 60)));
}

} // namespace tilvan::element_effects
