// The pearl's flight: a straight line to the counter over the group's time, fading in its last
// quarter second; the effect lasts as long as its particles.
#include "world/effects/CPearlEffect.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "shell/GameServices.h"
#include "world/SafeMath.h"
#include "world/effects/EffectConstants.h"

namespace tilvan::level_effects
{

namespace
{

// Runs the script and hands its "init" the particle system.
void StartScript(CParticleScript& script, CParticleSystem& particles)
{
    // The script is run before its init is called, so init and every later update call use the
    // same script instance.
    script.Run();
    script.CallFunction("init", &particles);
}

template <typename T> std::shared_ptr<CWidgetAdapter<T>> ShowAdapter(T* effect)
{
    // The effect keeps the adapter in a shared_ptr; the manager is handed only the raw pointer by
    // Show.
    auto adapter = std::make_shared<CWidgetAdapter<T>>(effect);
    adapter->Show(services::WidgetManager());
    return adapter;
}

} // namespace

CPearlEffect::CPearlEffect(FPoint at)
    : particles("", "", nullptr, true), script(kScript, ""), position(at), start(at),
      remaining(float(PearlEffectConstants().time)), image(PearlEffectConstants().image)
{
    // The image is drawn centred on the pearl's position, with its animation stopped.
    image.AddFlags(CImage::CENTER_POS | CImage::STOP_ANIMATION);
    image.SetScale(PearlEffectConstants().scale);
    StartScript(script, particles);
    adapter = ShowAdapter(this);
}

CPearlEffect::~CPearlEffect()
{
    // Hide clears the adapter's effect pointer, so a draw the manager makes after this never
    // reaches the destroyed effect.
    adapter->Hide();
}

void CPearlEffect::Update(float ms)
{
    const CPearlEffectConstants& c = PearlEffectConstants();
    remaining -= ms;
    if (remaining > 0) {
        // k runs from 1 down to 0 as time passes. With time 1000 and remaining 250, k is 0.25 and
        // the pearl is three quarters of the way to the target. The pearl group is read with no
        // check on time, hence SafeDiv.
        const float k = SafeDiv(remaining, float(c.time));
        position =
            FPoint(c.target_pos.x + (start.x - c.target_pos.x) * k, c.target_pos.y + (start.y - c.target_pos.y) * k);
        script.CallFunction("update", &particles, ms, Olvarn::OlvarnVector2(position));
        if (remaining < kFadeTime)
            image.SetAlpha(std::clamp(int(std::floor(remaining * 255 / kFadeTime)), 0, 255));
    } else {
        // Once the flight is over, the pearl sits on the target, invisible, and the script's
        // update is no longer called. The particles already made go on updating below.
        position = FPoint(c.target_pos.x, c.target_pos.y);
        image.SetAlpha(0);
    }
    particles.Update(ms);
    image.Update(ms);
    // Only the particle count ends the effect. A frame with no particles ends it even while the
    // pearl is still flying.
    if (particles.EnumAllParticles() == 0)
        finished = true;
}

void CPearlEffect::DrawOnTop(Olvarn::Graphics& g)
{
    // An image at alpha 0 is skipped, so the particles alone are drawn after the flight.
    if (image.GetAlpha() > 0)
        image.DrawAt(g, int(position.x), int(position.y));
    particles.Draw(g);
}

CScorePearlEffect::CScorePearlEffect() : particles("", "", nullptr, true), script(kScript, "")
{
    StartScript(script, particles);
    adapter = ShowAdapter(this);
}

CScorePearlEffect::~CScorePearlEffect()
{
    adapter->Hide();
}

void CScorePearlEffect::Update(float ms)
{
    // The score pearl's script update is given no position, since there is no flight to follow.
    script.CallFunction("update", &particles, ms);
    particles.Update(ms);
    if (particles.EnumAllParticles() == 0)
        finished = true;
}

void CScorePearlEffect::DrawOnTop(Olvarn::Graphics& g)
{
    particles.Draw(g);
}

} // namespace tilvan::level_effects
