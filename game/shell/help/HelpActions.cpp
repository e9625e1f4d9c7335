// The help pictures' actions.
#include "shell/help/HelpActions.h"

#include <algorithm>
#include <memory>

#include "shell/CEventImage.h"
#include "shell/help/CHelpWindow.h"

namespace tilvan::actions
{

// Progress is elapsed time over duration, clamped to 0..1; a zero duration skips the division and
// jumps straight to 1. With a duration of 500 and updates of 200 ms, progress goes 0.4, 0.8, then
// 600/500 clamps to 1 and the action finishes. Later updates return at once, so elapsed time stops
// growing.
void CAction::Update(float ms)
{
    if (mFinished)
        return;
    mElapsed += ms;
    mProgress = mDuration == 0 ? 1.0f : std::clamp(mElapsed / mDuration, 0.0f, 1.0f);
    if (mElapsed >= mDuration)
        mFinished = true;
}

CTimedLuaCallAction::CTimedLuaCallAction(CEventImage& target_, std::string functionName_, float delay,
                                         luabind::object argument_, bool zeroWithoutArgument_)
    : CAction(target_, delay), mFunctionName(std::move(functionName_)), mArgument(std::move(argument_)),
      mZeroWithoutArgument(zeroWithoutArgument_)
{
}

// The action's duration serves as the delay: the call fires on the update that finishes it. With
// no open help window the call is dropped but still counts as fired; an empty function name never
// fires.
void CTimedLuaCallAction::Update(float ms)
{
    CAction::Update(ms);
    if (!mFinished || mFired || mFunctionName.empty())
        return;
    // The base update leaves mFinished true on every later update, so this flag is what limits the
    // call to one.
    mFired = true;
    if (CHelpWindow* window = CHelpWindow::Current())
        window->CallActionFunction(mFunctionName, *mTarget, mArgument, mZeroWithoutArgument);
}

CChainedAction::CChainedAction(CEventImage& target_, float duration_, std::string functionName_, int delay_,
                               luabind::object argument_)
    : CAction(target_, duration_), mDelay(delay_), mArgument(std::move(argument_)),
      mFunctionName(std::move(functionName_))
{
}

// Returns true on the update that finishes the action, so subclasses still write their end value
// then; only later updates get false. The follow-up is a separate delayed action on the same
// picture, passing 0 when there is no argument.
bool CChainedAction::Advance(float ms)
{
    if (mFinished)
        return false;
    CAction::Update(ms);
    if (mFinished && !mFired && !mFunctionName.empty()) {
        mFired = true;
        mTarget->AddAction(
            std::make_shared<CTimedLuaCallAction>(*mTarget, mFunctionName, float(mDelay), mArgument, true));
    }
    return true;
}

void CChainedAction::Update(float ms)
{
    Advance(ms);
}

CMoveAction::CMoveAction(CEventImage& target_, const Olvarn::OlvarnVector2& end, float duration_,
                         std::string functionName_, int delay_, luabind::object argument_)
    : CChainedAction(target_, duration_, std::move(functionName_), delay_, std::move(argument_)), mStartX(target_.x),
      mStartY(target_.y), mEndX(end.x), mEndY(end.y)
{
}

// Start values are captured when the action is made, not when it first updates. With start x 100,
// end x 300 and progress 0.25, x becomes 150; at the end the exact end point is written instead of
// the interpolation.
void CMoveAction::Update(float ms)
{
    if (!Advance(ms))
        return;
    if (Share() >= 1.0f) {
        mTarget->x = mEndX;
        mTarget->y = mEndY;
        return;
    }
    mTarget->x = mStartX + mProgress * (mEndX - mStartX);
    mTarget->y = mStartY + mProgress * (mEndY - mStartY);
}

CRotateAction::CRotateAction(CEventImage& target_, float endAngle_, float duration_, std::string functionName_,
                             int delay_, luabind::object argument_)
    : CChainedAction(target_, duration_, std::move(functionName_), delay_, std::move(argument_)),
      mStartAngle(target_.angle), mEndAngle(endAngle_)
{
}

void CRotateAction::Update(float ms)
{
    if (!Advance(ms))
        return;
    mTarget->angle = Share() >= 1.0f ? mEndAngle : mStartAngle + mProgress * (mEndAngle - mStartAngle);
}

CAlphaAction::CAlphaAction(CEventImage& target_, int endAlpha_, float duration_, std::string functionName_, int delay_,
                           luabind::object argument_)
    : CChainedAction(target_, duration_, std::move(functionName_), delay_, std::move(argument_)),
      mStartAlpha(target_.GetAlphaValue()), mEndAlpha(endAlpha_)
{
}

void CAlphaAction::Update(float ms)
{
    if (!Advance(ms))
        return;
    // The interpolated alpha is truncated to int: from 0 to 255 at progress 0.5 gives 127.5,
    // written as 127.
    if (Share() >= 1.0f)
        mTarget->SetAlphaValue(mEndAlpha);
    else
        mTarget->SetAlphaValue(int(mProgress * float(mEndAlpha - mStartAlpha) + float(mStartAlpha)));
}

CScaleAction::CScaleAction(CEventImage& target_, float endScale_, float duration_, std::string functionName_,
                           int delay_, luabind::object argument_)
    : CChainedAction(target_, duration_, std::move(functionName_), delay_, std::move(argument_)),
      mStartScale(target_.GetScale()), mEndScale(endScale_)
{
}

void CScaleAction::Update(float ms)
{
    if (!Advance(ms))
        return;
    mTarget->SetScale(Share() >= 1.0f ? mEndScale : mStartScale + mProgress * (mEndScale - mStartScale));
}

} // namespace tilvan::actions
