// The bonus clock: its values come from the "bonus_clock" constants each time one is made; the
// shadow moves on whole seconds only.
#include "world/effects/CBonusClockEffect.h"

#include <cmath>

#include "data/CConstantsRegistry.h"
#include "graphics/Graphics.h"
#include "shell/GameServices.h"
#include "world/SafeMath.h"
#include "world/effects/EffectConstants.h"

namespace tilvan::level_effects
{

namespace
{

Olvarn::OlvarnVector2 ClockPosition()
{
    Olvarn::OlvarnVector2 pos;
    // The position is parsed again from the constants on every call.
    ParsePointInto(CConstantsRegistry::Instance().Get("bonus_clock", "pos"), pos);
    return pos;
}

} // namespace

CBonusClockEffect::CBonusClockEffect(CLevelView& view, int totalMs)
    : level(view.GetLink()), clock("IMAGE_EFFECTS_CLOCK"), glow("IMAGE_EFFECTS_CLOCK_GLOW"),
      shadow(services::FindImage("IMAGE_EFFECTS_CLOCK_SHADOW"), ClockPosition()), totalTime(float(totalMs))
{
    auto& constants = CConstantsRegistry::Instance();
    redZone = constants.GetFloat("bonus_clock", "red_zone");
    constants.GetInt("bonus_clock", "shadow_alpha", shadowAlpha);
    const Olvarn::OlvarnVector2 pos = ClockPosition();
    // The clock and the glow are centred on the same point.
    for (CImage* image : {&clock, &glow}) {
        image->AddFlags(CImage::CENTER_POS);
        image->SetPosition(int(pos.x), int(pos.y));
    }
    // The shadow is set for the time left now, rather than keeping the field's starting 0 until
    // the first tick.
    mShadowEnd = ShadowAngle();
    shadow.SetAngles(0, mShadowEnd);
}

float CBonusClockEffect::TimeShare() const
{
    const CLevelView* view = *level;
    // Without a level the share is 0, the same as when the time has run out.
    return view ? SafeDiv(view->GetRemainingTime(), totalTime) : 0.0f;
}

int CBonusClockEffect::ShadowAngle() const
{
    // With a quarter of the time left, the shadow covers (1-0.25)*360 = 270 degrees.
    return int((1 - TimeShare()) * 360);
}

int CBonusClockEffect::GlowPulse() const
{
    const CLevelView* view = *level;
    const int remaining = view ? int(view->GetRemainingTime()) : 0;
    // The phase follows the level's remaining time, so the pulse repeats every 1000 ms of it; sin
    // in -1..1 gives 200±54.
    return int(std::sin((remaining % 1000) / 1000.0f * 6.283f) * 54 + 200);
}

void CBonusClockEffect::Update(float ms)
{
    const CLevelView* view = *level;
    // A level that is gone ends the clock at once, before the timer or the images are touched.
    if (!view) {
        finished = true;
        return;
    }
    const int state = view->GetLevelState();
    // These states mark the clock finished, but the rest of this update still runs.
    if (state == CLevelView::kWin || state == CLevelView::kLose || state == CLevelView::kEnding)
        finished = true;
    secondTimer += ms;
    if (int(secondTimer) >= 1000) {
        // Only the part past the whole second is kept: 1030 leaves 30. A step of 2500 still ticks
        // only once and leaves 500.
        secondTimer = float(int(secondTimer) % 1000);
        mShadowEnd = ShadowAngle();
        shadow.SetAngles(0, mShadowEnd);
        // The danger sound plays on each tick spent in the red zone.
        if (InRedZone())
            services::PlaySound(services::FindSound("SOUND_DANGER"));
    }
    clock.Update(ms);
    glow.Update(ms);
}

void CBonusClockEffect::Draw(Olvarn::Graphics& g)
{
    {
        // The tint lives in its own saved state, so the clock drawn next is untouched by it.
        Olvarn::GraphicsStateSaver saver(g);
        if (InRedZone()) {
            const int p = GlowPulse();
            // Equal green and blue below 255 pull the glow toward red.
            g.SetColor(Olvarn::Color(255, p, p, 255));
            g.SetModulateImages(true);
        }
        glow.Draw(g);
    }
    clock.Draw(g);
    Olvarn::GraphicsStateSaver saver(g);
    // The shadow is drawn last, over the dial, at the constant's alpha.
    g.SetColor(Olvarn::Color(255, 255, 255, shadowAlpha));
    g.SetModulateImages(true);
    shadow.Draw(g);
}

} // namespace tilvan::level_effects
