// The sun: a listed light with a turning, pulsing disc and halo whose waves come from the "sun" row.
#pragma once

#include "shell/CImage.h"
#include "world/scenery/CLight.h"

namespace Olvarn
{
class Graphics;
}

namespace tilvan
{

class CXmlDataReader;

// One cycle of a triangle wave: from (a) at the start to (b) at the middle and back.
struct CSunWave {
    float mA = 0;
    float mB = 0;
    int mCycle = 0;
    float ValueAt(float t) const;
    // A timer past the cycle starts over; a cycle of 0 or less never wraps.
    float Wrap(float t) const;
};

struct CSunConfig {
    float mIntensity = 0;
    float acc = 0;
    float back_acc = 0;
    CSunWave mScaling, back_scaling, alpha, back_alpha;
};

class CSun : public CLight
{
public:
    CSun(float x, float y);
    ~CSun() override = default;

    void Update(float ms);
    void Draw(Olvarn::Graphics& g);

    float SunScale() const { return mSunImage.GetScale(); }
    int SunAlpha() const { return mSunImage.GetAlpha(); }
    float HaloScale() const { return mHaloImage.GetScale(); }
    int HaloAlpha() const { return mHaloImage.GetAlpha(); }
    float Angle() const { return angle; }
    float ScalingTimer() const { return mScalingTimer; }
    const CImage& SunImage() const { return mSunImage; }
    const CImage& HaloImage() const { return mHaloImage; }

    static void DeclareConfig(CXmlDataReader& reader);
    static void LoadConfig(CXmlDataReader& reader);
    static CSunConfig& Config();

private:
    CImage mSunImage;
    CImage mHaloImage;
    float angle = 0;
    float mHaloAngle = 0;
    float mScalingTimer = 0;
    float mHaloScalingTimer = 0;
    float mAlphaTimer = 0;
    float mHaloAlphaTimer = 0;
};

} // namespace tilvan
