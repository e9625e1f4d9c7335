// The blink: one light 500 pixels out, going once around over the blink's life.
#include "world/effects/CBlinkEffect.h"

#include <algorithm>

#include "board/CElement.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "world/SafeMath.h"
#include "world/effects/ElementLights.h"

namespace tilvan::element_effects
{

CBlinkEffect::CBlinkEffect(CElement& element, int ms)
    : total(float(ms)), remaining(float(ms)), angle(element.GetAngle()), turns(Olvarn::Rand() % 2 == 0 ? 1 : -1)
{
}

void CBlinkEffect::Update(float ms, CElement&)
{
    SpendLife(remaining, ms);
}

int CBlinkEffect::Strength() const
{
    // With a life of 1000 and 925 left, 75 ms have passed, giving 75*255/150 = 127. The last-150
    // branch is set after this one, so on a life under 300 ms the fall overrides the rise.
    float a = float(int(remaining)) > total - 150 ? (total - remaining) * 255 / 150 : 255;
    if (remaining < 150)
        a = remaining * 255 / 150;
    return std::clamp(int(a), 0, 255);
}

float CBlinkEffect::LightAngle() const
{
    // The light sweeps one full turn, from angle + 6.283*turns at the start to the start angle at
    // the end.
    return SafeDiv(remaining, total) * turns * 6.283f + angle;
}

void CBlinkEffect::DrawAbove(Olvarn::Graphics& g, CElement& element)
{
    if (IsFinished())
        return;
    Olvarn::GraphicsStateSaver saver(g);
    // The light's alpha is the strength scaled to at most 128.
    DrawLightAt(g, element, 500, LightAngle(), Olvarn::Color(255, 255, 255, int(Strength() / 255.0f * 128)));
}

} // namespace tilvan::element_effects
