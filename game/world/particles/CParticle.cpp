// The particle's step, its exact advance, its drawing and its script class.
#include "world/particles/CParticle.h"

#include <cmath>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "core/Random.h"
#include "graphics/Graphics.h"
#include "world/SafeMath.h"

namespace tilvan
{

namespace
{

constexpr float kTwoPi = 6.283f;

} // namespace

CParticle::CParticle(const std::string& imageName, const Olvarn::OlvarnVector2& pos, float angle_, int lifetime_)
    : image(imageName), x(pos.x), y(pos.y), angle(angle_), mLifetime(lifetime_)
{
    // Half the particles, by parity of the random draw, are mirrored.
    if (Olvarn::Rand() % 2 != 0)
        image.AddFlags(CImage::MIRRORED);
    image.RandomizeTime();
}

CParticle::CParticle(const CImage& image_, const Olvarn::OlvarnVector2& pos, float angle_, int lifetime_)
    : image(image_), x(pos.x), y(pos.y), angle(angle_), mLifetime(lifetime_)
{
}

float CParticle::LifeProgress() const
{
    // With no lifetime the progress is 1, so a scaled particle jumps straight to scale_to.
    return mLifetime > 0 ? mAge / float(mLifetime) : 1.0f;
}

void CParticle::AfterMotion()
{
    if (scale_from != scale_to) {
        // Linear between the two scales by life share: from 1 to 3 at age 250 of 1000 gives 1.5.
        scale = scale_from + LifeProgress() * (scale_to - scale_from);
        image.SetScale(scale);
    }
    if (tremble_period != 0)
        tremble_offset =
            std::sin(float(SafeMod(int(mAge), tremble_period)) / float(tremble_period) * kTwoPi) * tremble_amplitude;
}

void CParticle::Update(float ms)
{
    mAge += ms;
    // Only particles with a lifetime can die, and age is clamped to the lifetime so LifeProgress
    // never passes 1.
    if (mLifetime != 0 && int(mAge) >= mLifetime) {
        mDead = true;
        mAge = float(mLifetime);
    }
    image.Update(ms);
    const float t = ms / 1000.0f;
    // Velocity is updated before position, so a step already moves with the new speed. With acc.x
    // 100, vel.x 0 and 100 ms, vel.x becomes 10 and x moves by 1.
    vel.x += t * acc.x;
    vel.y += t * acc.y;
    angular_vel += t * angular_acc;
    x += t * vel.x;
    y += t * vel.y;
    angle += t * angular_vel;
    AfterMotion();
}

void CParticle::MoveInTime(int ms)
{
    mAge += float(ms);
    // Unlike a step, an advance at once has no lifetime guard: a particle without a lifetime is
    // spent by it.
    if (int(mAge) >= mLifetime) {
        mDead = true;
        mAge = float(mLifetime);
    }
    image.Update(float(ms));
    const float t = float(ms) / 1000.0f;
    // Position uses the start velocity plus half the acceleration term. With acc.x 100, vel.x 0
    // and 100 ms, x moves by 0.5 and vel.x ends at 10.
    x += t * vel.x + t * t * acc.x / 2;
    y += t * vel.y + t * t * acc.y / 2;
    angle += t * angular_vel + t * t * angular_acc / 2;
    vel.x += t * acc.x;
    vel.y += t * acc.y;
    angular_vel += t * angular_acc;
    AfterMotion();
}

void CParticle::Draw(Olvarn::Graphics& g)
{
    // A fully transparent particle is skipped before any drawing work is done.
    if (color.mAlpha == 0)
        return;
    // Untinted particles are the many: they draw without saving the graphics state.
    if (color == Olvarn::Color::White) {
        DrawImage(g);
        return;
    }
    Olvarn::GraphicsStateSaver saver(g);
    // The tint is applied by modulating the image with the particle's color, inside the saver's
    // scope.
    g.SetModulateImages(true);
    g.SetColor(color);
    DrawImage(g);
}

void CParticle::DrawImage(Olvarn::Graphics& g)
{
    // Trembling shifts only the horizontal position, and both coordinates are cut to whole pixels.
    const int drawX = int(x + tremble_offset);
    const int drawY = int(y);
    if (angle == 0)
        image.DrawAt(g, drawX, drawY);
    else
        image.DrawRotated(g, drawX, drawY, angle, -1, -1);
}

void CParticle::SetImage(const std::string& imageName)
{
    image.SetImage(imageName);
}

void CParticle::SetScaling(float from, float to)
{
    // The scale is reset to the start value at once, so it does not wait for the next step.
    // AfterMotion takes over from there.
    scale = from;
    image.SetScale(from);
    scale_from = from;
    scale_to = to;
}

void CParticle::SetTremble(int period, float amplitude)
{
    tremble_period = period;
    tremble_amplitude = amplitude;
    // The offset is cleared so that a new period starts from rest.
    tremble_offset = 0;
}

void CParticle::SetScale(float value)
{
    scale = value;
    image.SetScale(value);
}

void CParticle::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // The two constructors let a script build a particle from a resource name or from an existing
    // image. Position, age and death are not exposed.
    module(L)[class_<CParticle>("particle_class")
                  .def(constructor<const std::string&, const Olvarn::OlvarnVector2&, float, int>())
                  .def(constructor<const CImage&, const Olvarn::OlvarnVector2&, float, int>())
                  .def("set_image", &CParticle::SetImage)
                  .def("get_lifetime", &CParticle::GetLifetime)
                  .def("move_in_time", &CParticle::MoveInTime)
                  .def("set_scaling", &CParticle::SetScaling)
                  .def("set_tremble", &CParticle::SetTremble)
                  .property("scale", &CParticle::GetScale, &CParticle::SetScale)
                  .def_readwrite("color", &CParticle::color)
                  .def_readwrite("vel", &CParticle::vel)
                  .def_readwrite("acc", &CParticle::acc)
                  .def_readwrite("angular_vel", &CParticle::angular_vel)
                  .def_readwrite("angular_acc", &CParticle::angular_acc)];
}

} // namespace tilvan
