// What each text action does to its text.
#include "world/particles/CTextAction.h"

#include <cmath>

#include "shell/GameServices.h"
#include "world/SafeMath.h"
#include "world/particles/CText.h"

namespace tilvan
{

namespace
{

constexpr float kTwoPi = 6.283f;

} // namespace

CTextAccelerateAction::CTextAccelerateAction(float targetY, float startSpeed, float totalTime)
    : target_y(targetY), remaining(totalTime), start_speed(startSpeed), total_time(totalTime)
{
}

void CTextAccelerateAction::Apply(float ms, CText& text)
{
    // Start and acceleration are fixed on the first apply, so a drop queued behind a delay starts
    // from wherever the text then is.
    if (!started) {
        start_y = text.y;
        started = true;
        // Solves target = start + speed·T + a·T²/2 in seconds. Example: start 0, target 100, speed
        // 0 and 1000 ms give T = 1 and a = 200, so after 500 ms y is 25.
        const float T = total_time / 1000.0f;
        // No time to move in: the text is put on the target at once below.
        mAcceleration = SafeDiv(2.0f * ((target_y - start_y) - T * start_speed), T * T);
    }
    remaining -= ms;
    // It never marks itself finished, so it keeps holding the target on every later apply until
    // another action ends it.
    if (remaining <= 0) {
        text.y = target_y;
        return;
    }
    const float t = (total_time - remaining) / 1000.0f;
    text.y = start_y + start_speed * t + mAcceleration * t * t / 2;
}

CTextHoverAction::CTextHoverAction(float baseY, float period_, int amplitude_)
    : base_y(baseY), mPeriod(period_), amplitude(amplitude_)
{
}

void CTextHoverAction::Apply(float ms, CText& text)
{
    if (!sound_played) {
        sound_played = true;
        services::PlaySound("SOUND_BUTTON_DROP");
    }
    // Example: period 2000 and elapsed 2500 give phase 0.25, so y is the base plus the full
    // amplitude.
    elapsed += ms;
    // A hover without a period stays on its base line.
    const float phase = SafeDiv(float(SafeMod(int(elapsed), int(mPeriod))), mPeriod);
    text.y = base_y + float(amplitude) * std::sin(phase * kTwoPi);
}

CTextDelayedAction::CTextDelayedAction(float delay_, TextActionPtr inner_)
    : delay(delay_), remaining(delay_), mInner(std::move(inner_))
{
}

bool CTextDelayedAction::CountDown(float ms)
{
    if (finished)
        return false;
    remaining -= ms;
    if (remaining > 0)
        return false;
    finished = true;
    return true;
}

void CTextDelayedAction::Apply(float ms, CText& text)
{
    if (CountDown(ms) && mInner)
        text.AddAction(mInner);
}

void CTextDelayedClearAction::Apply(float ms, CText& text)
{
    if (!CountDown(ms))
        return;
    // Marking before appending leaves the inner action unmarked, so it survives this update's
    // removal; actions still waiting behind their own delay are cancelled too.
    for (const TextActionPtr& action : text.actions)
        action->finished = true;
    if (mInner)
        text.AddAction(mInner);
}

} // namespace tilvan
