// The passing lights of the piece glows.
#include "world/effects/ElementLights.h"

#include <cmath>

namespace tilvan::element_effects
{

void DrawLightAt(Olvarn::Graphics& g, CElement& element, float radius, float angle, Olvarn::Color color)
{
    // A fresh light for each call, used only for this one drawing of the piece.
    CBoardLight light;
    const FPoint at = element.GetPosition();
    // Angle 0 places the light to the right of the piece's position. Growing angles turn toward
    // +y.
    light.mPos = FPoint(at.x + std::cos(angle) * radius, at.y + std::sin(angle) * radius);
    light.mR = color.mRed;
    light.mG = color.mGreen;
    light.mB = color.mBlue;
    light.mA = color.mAlpha;
    // The piece draws itself again lit by just this light.
    element.DrawLight(g, light);
}

void DrawLightRing(Olvarn::Graphics& g, CElement& element, int count, float radius, float startAngle,
                   Olvarn::Color color)
{
    // Lights are spaced evenly: 8 lights fall about 0.785 radians apart. A count of 0 draws
    // nothing.
    for (int i = 0; i < count; ++i)
        DrawLightAt(g, element, radius, i * 6.283f / count + startAngle, color);
}

} // namespace tilvan::element_effects
