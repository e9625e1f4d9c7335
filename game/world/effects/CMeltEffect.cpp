// The melt of a burnt piece: its copy fades while haze puffs rise from where it was.
#include "world/effects/CMeltEffect.h"

#include <algorithm>
#include <cmath>

#include "core/Color.h"
#include "core/Random.h"
#include "world/particles/CParticleAction.h"

namespace tilvan
{

namespace
{

float Unit()
{
    // The value runs from 0 to 0.999 in steps of 0.001.
    return static_cast<float>(Olvarn::Rand() % 1000) / 1000.0f;
}

Olvarn::OlvarnVector2 Turned(float x, float y, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    // Turns (x, y) about the origin by the angle.
    return Olvarn::OlvarnVector2(x * c - y * s, x * s + y * c);
}

} // namespace

int CMeltEffect::ParticleCount(const CElement& element)
{
    int filled = 0;
    // A piece without a type counts no cells.
    if (element.GetType())
        for (bool cell : element.GetShapes()[0])
            filled += cell ? 1 : 0;
    const int count = static_cast<int>(static_cast<float>(filled) * 2.5f);
    // Fewer than 10 gives 8, even for 0 cells: 4 cells give 10, 6 give 15, and 12 give 30, which
    // is capped at 25.
    if (count < 10)
        return 8;
    return count > 25 ? 25 : count;
}

CMeltEffect::CMeltEffect(const CElement& burnt) : mElement(burnt)
{
    // Every puff's colour decays from white at an alpha of 180 to transparent.
    mParticles.AddAction(std::make_shared<CColorDecayParticleAction>(Olvarn::Color(255, 255, 255, 180),
                                                                     Olvarn::Color(255, 255, 255, 0), 0));
    mElement.FadeOut(kFadeMs);
    // The haze is emitted once, when the melt is made.
    Emit();
}

void CMeltEffect::Emit()
{
    const int count = ParticleCount(mElement);
    // A piece without a type has no width; its haze still starts around its point.
    const int reach = std::max(1, 40 * mElement.GetWidth() / 7);
    const FPoint at = mElement.GetPosition();
    for (int i = 0; i < count; ++i) {
        const int lifetime = 2000 + Olvarn::Rand() % 1000;
        const float angle = Unit() * 6.283f;
        // Each puff moves at a speed of 30 to 50 along -y, turned up to 0.785 radians either way.
        const float speed = -30.0f - 20.0f * Unit();
        const Olvarn::OlvarnVector2 vel = Turned(0, speed, Unit() * 1.57075f - 0.785375f);
        // Rand() % reach needs reach above 0, which the max on the width keeps.
        const float distance = static_cast<float>(Olvarn::Rand() % reach);
        const Olvarn::OlvarnVector2 offset = Turned(distance, 0, Unit() * 6.283f);
        CParticle p("IMAGE_EFFECTS_HAZE", Olvarn::OlvarnVector2(at.x + offset.x, at.y + offset.y), angle, lifetime);
        p.image.AddFlags(CImage::CENTER_POS);
        p.vel = vel;
        // The first scale is drawn between 0.6 and 0.798.
        p.SetScaling(0.6f + 0.2f * static_cast<float>(Olvarn::Rand() % 100) / 100.0f, 1.0f);
        // The spin is drawn within ±0.5236.
        p.angular_vel = Unit() * 1.04717f - 0.523583f;
        mParticles.Emit(0, p);
    }
}

void CMeltEffect::Update(float ms)
{
    mElement.Update(ms, ms);
    mParticles.Update(ms);
    // The effect ends with its last puff, not with the copy's fade.
    if (mParticles.EnumAllParticles() == 0)
        finished = true;
}

void CMeltEffect::Draw(Olvarn::Graphics& g)
{
    // The fading piece is drawn first, under the haze.
    mElement.Draw(g);
    mParticles.Draw(g);
}

} // namespace tilvan
