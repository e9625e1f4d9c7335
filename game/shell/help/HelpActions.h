// The timed changes the help script animates its pictures with (position, angle, alpha, scale), and
// the delayed calls of script functions that chain one animation to the next.
#pragma once

#include <string>

#include <luabind/object.hpp>

#include "core/Vector2.h"

namespace tilvan
{

class CEventImage;

namespace actions
{

// Runs for `duration` ms from the update after it was made; progress goes from 0 to 1.
class CAction
{
public:
    CAction(CEventImage& target, float duration) : mTarget(&target), mDuration(duration) {}
    virtual ~CAction() = default;
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    // The base timing: the first update already counts its own milliseconds.
    virtual void Update(float ms);

    CEventImage* mTarget;
    bool mFinished = false;
    float mDuration;
    float mElapsed = 0;
    float mProgress = 0;
};

// Calls a global function of the help script (window, picture, argument) once its delay is over.
class CTimedLuaCallAction : public CAction
{
public:
    // Without an argument the call passes nil, or 0 when `zeroWithoutArgument` is set (the chained
    // actions' calls pass 0, the delayed calls of the script nil).
    CTimedLuaCallAction(CEventImage& target, std::string functionName, float delay, luabind::object argument,
                        bool zeroWithoutArgument);
    void Update(float ms) override;

    std::string mFunctionName;
    luabind::object mArgument;
    bool mFired = false;
    bool mZeroWithoutArgument;
};

// An action that, once finished, appends a call of `functionName` after `delay` ms to its picture.
class CChainedAction : public CAction
{
public:
    CChainedAction(CEventImage& target, float duration, std::string functionName, int delay, luabind::object argument);
    void Update(float ms) override;

    bool mFired = false;
    int mDelay;
    luabind::object mArgument;
    std::string mFunctionName;

protected:
    // The share of the way to the end value: exactly 1 once the action is over.
    float Share() const { return (mProgress >= 1.0f || mFinished) ? 1.0f : mProgress; }
    // The base timing and the chain; false when the action had finished before this update.
    bool Advance(float ms);
};

class CMoveAction : public CChainedAction
{
public:
    CMoveAction(CEventImage& target, const Olvarn::OlvarnVector2& end, float duration, std::string functionName,
                int delay, luabind::object argument);
    void Update(float ms) override;

    float mStartX, mStartY;
    float mEndX, mEndY;
};

class CRotateAction : public CChainedAction
{
public:
    // The end angle in radians.
    CRotateAction(CEventImage& target, float endAngle, float duration, std::string functionName, int delay,
                  luabind::object argument);
    void Update(float ms) override;

    float mStartAngle;
    float mEndAngle;
};

class CAlphaAction : public CChainedAction
{
public:
    CAlphaAction(CEventImage& target, int endAlpha, float duration, std::string functionName, int delay,
                 luabind::object argument);
    void Update(float ms) override;

    int mStartAlpha;
    int mEndAlpha;
};

class CScaleAction : public CChainedAction
{
public:
    CScaleAction(CEventImage& target, float endScale, float duration, std::string functionName, int delay,
                 luabind::object argument);
    void Update(float ms) override;

    float mStartScale;
    float mEndScale;
};

// Degrees to radians as the help pages have always turned their pictures (pi taken as 3.1415).
inline float DegreesToRadians(float degrees)
{
    return degrees * 3.1415f / 180.0f;
}

} // namespace actions

} // namespace tilvan
