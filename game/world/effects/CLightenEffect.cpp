// The coloured glow: eight lights 400 pixels out, their alpha a rise and fall over the life.
#include "world/effects/CLightenEffect.h"

#include <algorithm>

#include "world/SafeMath.h"
#include "world/effects/ElementLights.h"

namespace tilvan::element_effects
{

CLightenEffect::CLightenEffect(CElement&, int red, int green, int blue, int alpha, int ms)
    : total(float(ms)), remaining(float(ms)), red(red), green(green), blue(blue), alpha(alpha)
{
}

void CLightenEffect::Update(float ms, CElement&)
{
    remaining -= ms;
    // The effect finishes on the step that takes remaining to 0 or below, and DrawAbove draws
    // nothing from then on.
    if (remaining <= 0)
        Finish();
}

int CLightenEffect::CurrentAlpha() const
{
    const float half = total / 2;
    // With a life of 1000 and an alpha of 45: 750 left gives k=0.5 and an alpha of 22, 500 left
    // gives the peak of 45, and 250 left gives 22 again.
    const float k = remaining > half ? SafeDiv(total - remaining, half) : SafeDiv(remaining, half);
    return std::clamp(int(alpha * k), 0, 255);
}

void CLightenEffect::DrawAbove(Olvarn::Graphics& g, CElement& element)
{
    if (IsFinished())
        return;
    // Eight lights sit 400 out, starting at angle 0, all in one colour.
    DrawLightRing(g, element, 8, 400, 0, Olvarn::Color(red, green, blue, CurrentAlpha()));
}

} // namespace tilvan::element_effects
