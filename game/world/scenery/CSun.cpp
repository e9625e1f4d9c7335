// The sun's waves, drawing and configuration row.
#include "world/scenery/CSun.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace tilvan
{

namespace
{

constexpr float kDegreesToRadians = 0.017452778f;
constexpr const char* kAttributes[] = {"intensity",    "acc",          "back_acc",          "scaling",
                                       "back_scaling", "scaling_time", "back_scaling_time", "alpha",
                                       "back_alpha",   "alpha_time",   "back_alpha_time"};

} // namespace

// A triangle wave over one cycle. Example: mA 1, mB 2 and cycle 1000 give 1.5 at t 250, 2 at t 500
// and 1.5 at t 750. A cycle of 0 or less holds mA.
float CSunWave::ValueAt(float t) const
{
    if (mCycle <= 0)
        return mA;
    const float h = float(mCycle) / 2.0f;
    if (t >= float(mCycle / 2))
        return mB + (t - h) * (mA - mB) / h;
    return mA + t * (mB - mA) / h;
}

float CSunWave::Wrap(float t) const
{
    // The integer remainder drops the fraction: cycle 1000 and t 1016.5 give 16.
    if (mCycle > 0 && t > float(mCycle))
        return float(int(t) % mCycle);
    return t;
}

CSunConfig& CSun::Config()
{
    // One config is shared by every sun; LoadConfig writes into it.
    static CSunConfig config;
    return config;
}

// The light's alpha comes from the intensity at construction: 0.5 gives 127. A sun made before
// LoadConfig gets the default intensity 0.
CSun::CSun(float x_, float y_)
    : CLight(x_, y_, Olvarn::Color(255, 255, 255, int(Config().mIntensity * 255.0f))), mSunImage("IMAGE_SUN"),
      mHaloImage("IMAGE_SUN_BACK")
{
    mSunImage.AddFlags(CImage::CENTER_POS);
    mHaloImage.AddFlags(CImage::CENTER_POS);
}

void CSun::Update(float ms)
{
    const CSunConfig& c = Config();
    // Each wave has its own timer, so the four run on their own cycles.
    mScalingTimer = c.mScaling.Wrap(mScalingTimer + ms);
    mHaloScalingTimer = c.back_scaling.Wrap(mHaloScalingTimer + ms);
    mAlphaTimer = c.alpha.Wrap(mAlphaTimer + ms);
    mHaloAlphaTimer = c.back_alpha.Wrap(mHaloAlphaTimer + ms);
    mSunImage.SetScale(c.mScaling.ValueAt(mScalingTimer));
    mHaloImage.SetScale(c.back_scaling.ValueAt(mHaloScalingTimer));
    mSunImage.SetAlpha(int(c.alpha.ValueAt(mAlphaTimer)));
    mHaloImage.SetAlpha(int(c.back_alpha.ValueAt(mHaloAlphaTimer)));
    mSunImage.Update(ms);
    mHaloImage.Update(ms);
    // acc and back_acc are radians per second after LoadConfig's conversion; 90 degrees per second
    // turns the sun about 0.785 rad in 500 ms.
    angle += ms * c.acc / 1000.0f;
    mHaloAngle += ms * c.back_acc / 1000.0f;
}

void CSun::Draw(Olvarn::Graphics& g)
{
    // The halo is drawn first, so the sun is drawn over it, both at the light's position.
    mHaloImage.DrawRotated(g, int(x), int(y), mHaloAngle, -1, -1);
    mSunImage.DrawRotated(g, int(x), int(y), angle, -1, -1);
}

void CSun::DeclareConfig(CXmlDataReader& reader)
{
    // The attribute order gives the column indexes LoadConfig reads.
    reader.DeclareRow("sun", kAttributes);
}

void CSun::LoadConfig(CXmlDataReader& reader)
{
    const std::vector<std::string>* row = reader.FindRow("sun", 0);
    // Only the first sun row is read; without one the config keeps its values.
    if (!row)
        return;
    CSunConfig& c = Config();
    // A shorter row keeps the values it does not reach.
    const size_t n = row->size();
    auto text = [&](size_t i) { return (*row)[i].c_str(); };
    if (n > 0)
        c.mIntensity = ParseFloat(text(0));
    if (n > 1)
        c.acc = ParseFloat(text(1)) * kDegreesToRadians;
    if (n > 2)
        c.back_acc = ParseFloat(text(2)) * kDegreesToRadians;
    if (n > 3)
        ParseFloatPair(text(3), c.mScaling.mA, c.mScaling.mB);
    if (n > 4)
        ParseFloatPair(text(4), c.back_scaling.mA, c.back_scaling.mB);
    if (n > 5)
        c.mScaling.mCycle = ParseInt(text(5));
    if (n > 6)
        c.back_scaling.mCycle = ParseInt(text(6));
    if (n > 7)
        ParseFloatPair(text(7), c.alpha.mA, c.alpha.mB);
    if (n > 8)
        ParseFloatPair(text(8), c.back_alpha.mA, c.back_alpha.mB);
    if (n > 9)
        c.alpha.mCycle = ParseInt(text(9));
    if (n > 10)
        c.back_alpha.mCycle = ParseInt(text(10));
}

} // namespace tilvan
