// The snowflakes, the snow effect's script state and its step.
#include "world/particles/CSnowEffect.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "core/Random.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "shell/GameLog.h"
#include "shell/script/ScriptApi.h"
#include "world/SafeMath.h"

namespace tilvan
{

namespace
{

// The last second of a flake's life is its fade.
constexpr float kFadeMs = 1000.0f;
// Two pictures at a few dozen sizes make the cels of a snowfall; more means sizes keep changing.
constexpr size_t kMaxFlakeCels = 512;

// Whether a stretch onto the image blends a row of gathered texels as a plain blit blends a cel's row:
// a 32-bit display surface drawn in software.
bool StretchesAsBlits(Olvarn::Image* dest)
{
    // Only a software-drawn display surface qualifies. A 3D surface, a surface without bits or any
    // other image type returns false.
    auto* screen = dynamic_cast<Olvarn::DDImage*>(dest);
    if (!screen || !screen->HasSurface() || screen->Is3DDrawSurface() || screen->mNoSoftwareDraw)
        return false;
    const Olvarn::DDInterface* format = screen->mDDInterface;
    // The depth must be 32 bits, with red, green and blue each in one byte in that order, the
    // layout the cel's copied texels are stored in.
    return format && format->mRGBBits == 32 && format->mRedMask == 0xFF0000 && format->mGreenMask == 0xFF00 &&
           format->mBlueMask == 0xFF;
}

} // namespace

CFlakeCels::CFlakeCels() = default;
CFlakeCels::~CFlakeCels() = default;

// The change count is part of the key, so a picture whose bits changed gets fresh cels. Older
// entries stay until the cap clears them.
Olvarn::MemoryImage* CFlakeCels::Get(Olvarn::MemoryImage& picture, const Olvarn::Rect& source, int w, int h)
{
    const Key key{
        picture.mIdentity, picture.mBitsChangedCount, source.mX, source.mY, source.mWidth, source.mHeight, w, h};
    const auto found = mCels.find(key);
    if (found != mCels.end())
        return found->second.get();
    const uint32_t* bits = picture.GetBits();
    const int pw = picture.GetWidth(), ph = picture.GetHeight();
    if (!bits || pw <= 0 || ph <= 0)
        return nullptr;
    // At the cap every cel is freed at once, so a pointer from an earlier Get is valid only until
    // a later Get that clears.
    if (mCels.size() >= kMaxFlakeCels)
        mCels.clear();
    // The stretch's own stepping in 16.16: each row and column of the mirrored draw takes the texel
    // its position falls in, the columns counted from the right.
    const int32_t stepX = int32_t(double(source.mWidth) * 65536 / w);
    const int32_t stepY = int32_t(double(source.mHeight) * 65536 / h);
    auto cel = std::make_unique<Olvarn::MemoryImage>();
    cel->Create(w, h);
    uint32_t* out = cel->GetBits();
    // v starts at the source's top in 16.16. Each row's texel row is clamped into the picture.
    int32_t v = int32_t(source.mY * 65536);
    for (int row = 0; row < h; ++row, v += stepY) {
        const int srcRow = std::clamp(v >> 16, 0, ph - 1);
        for (int x = 0; x < w; ++x) {
            // The sum and product are taken unsigned, so a large value wraps instead of
            // overflowing a signed int. The clamp then keeps the column inside the picture.
            const int32_t u = int32_t(uint32_t(source.mX * 65536) + uint32_t(w - 1 - x) * uint32_t(stepX));
            out[size_t(row) * size_t(w) + size_t(x)] =
                bits[size_t(srcRow) * size_t(pw) + size_t(std::clamp(u >> 16, 0, pw - 1))];
        }
    }
    cel->BitsChanged();
    // The map owns the cel; the returned pointer lives until the entry is cleared.
    return mCels.emplace(key, std::move(cel)).first->second.get();
}

// Leaving the frame forgets the checked screen and the looked-up pictures, so the next frame asks
// again. Outside a frame every call asks afresh.
CFlakeCels::FrameScope::~FrameScope()
{
    mCels.mInFrame = false;
    mCels.mCheckedDest = nullptr;
    mCels.mPictures.clear();
}

// A failed cast is remembered as null too, so an image that is not a memory image is cast only
// once per frame.
Olvarn::MemoryImage* CFlakeCels::PictureOf(Olvarn::Image* image)
{
    if (!mInFrame)
        return dynamic_cast<Olvarn::MemoryImage*>(image);
    for (const auto& known : mPictures)
        if (known.first == image)
            return known.second;
    auto* picture = dynamic_cast<Olvarn::MemoryImage*>(image);
    mPictures.emplace_back(image, picture);
    return picture;
}

// The screen is checked again only when the destination changes or is null.
bool CFlakeCels::TakesCels(Olvarn::Image* dest)
{
    if (!mInFrame)
        return StretchesAsBlits(dest);
    if (dest != mCheckedDest || !dest) {
        mCheckedDest = dest;
        mDestTakesCels = StretchesAsBlits(dest);
    }
    return mDestTakesCels;
}

// Cels hold the mirrored stretch, so only mirrored images are taken. Any tint, alpha, modulation,
// draw mode, translation, size override or blended animation returns false, and the caller draws
// the image itself.
bool CFlakeCels::Draw(Olvarn::Graphics& g, const CImage& image, int x, int y)
{
    Olvarn::MemoryImage* picture = PictureOf(image.GetImage());
    const int flags = image.GetFlags();
    if (!picture || !(flags & CImage::MIRRORED) || (flags & CImage::BOX_IMAGE) || image.GetAlpha() != 255 ||
        (picture->mAnimation && (flags & CImage::SMOOTH_ANIMATION)) || image.SizeOverride().x != 0 ||
        image.SizeOverride().y != 0 || g.GetModulateImages() || g.GetDrawMode() != Olvarn::Graphics::DRAWMODE_NORMAL ||
        g.GetTranslateX() != 0 || g.GetTranslateY() != 0 || !TakesCels(g.GetDestImage()))
        return false;
    const Olvarn::Rect source = picture->GetCellRect(image.CurrentCell());
    int w = source.mWidth, h = source.mHeight;
    // Sizes are floored: a 15 by 15 cel at scale 0.5 draws 7 by 7.
    if (image.GetScale() != 1.0f) {
        w = int(std::floor(float(w) * image.GetScale()));
        h = int(std::floor(float(h) * image.GetScale()));
    }
    // With a width of 7, x moves left by 3.
    if (flags & CImage::CENTER_POS) {
        x -= w / 2;
        y -= h / 2;
    }
    const Olvarn::Rect dest(x, y, w, h);
    // A stretch cut by the clip steps from the cut edge: only a whole one takes the cel's texels.
    if (w <= 0 || h <= 0 || !g.GetClipRect().Contains(dest))
        return false;
    Olvarn::MemoryImage* cel = Get(*picture, source, w, h);
    if (!cel)
        return false;
    g.DrawPictureRegion(cel, x, y, Olvarn::Rect(0, 0, w, h));
    return true;
}

// The lifetime is clamped into int range before the cast, because converting an out-of-range
// double to int is undefined. Example: scale 0.5 halves the velocity and acceleration and turns a
// lifetime of 4000 into 8000.
CSnowflake::CSnowflake(const CImage& image_, const Olvarn::OlvarnVector2& pos, const Olvarn::OlvarnVector2& vel_,
                       const Olvarn::OlvarnVector2& acc_, float scale, int lifetime_)
    : image(image_), x(pos.x), y(pos.y), vel(vel_.x * scale, vel_.y * scale), acc(acc_.x * scale, acc_.y * scale),
      mLifetime(int(std::clamp(double(lifetime_) / double(scale), double(INT_MIN), double(INT_MAX))))
{
    image.AddFlags(CImage::MIRRORED);
    image.RandomizeTime();
    image.SetScale(scale);
}

// A flake dies once its whole-millisecond age reaches its lifetime. It still moves this step and
// is removed by the caller.
void CSnowflake::Update(float ms)
{
    mAge += ms;
    if (int(mAge) >= mLifetime)
        mDead = true;
    image.Update(ms);
    // Velocity is stepped before position, so the position uses the new velocity.
    const float t = ms / 1000.0f;
    vel.x += t * acc.x;
    vel.y += t * acc.y;
    x += t * vel.x;
    y += t * vel.y;
}

// The position uses the old velocity plus t squared times the acceleration over 2, then the
// velocity is updated. Example: t = 2, vel 10, acc 5 gives x plus 30 and vel 20. mDead is left to
// the next Update.
void CSnowflake::Advance(int ms)
{
    const float t = float(ms) / 1000.0f;
    mAge += float(ms);
    x += t * vel.x + t * t * acc.x / 2;
    y += t * vel.y + t * t * acc.y / 2;
    vel.x += t * acc.x;
    vel.y += t * acc.y;
}

int CSnowflake::Alpha() const
{
    // Negating the test also returns 255 when the age is NaN.
    if (!(float(mLifetime) - kFadeMs < mAge))
        return 255;
    // Example: lifetime 5000 and age 4500 give 500 * 255 / 1000 = 127.5, which becomes 127.
    return std::clamp(int((float(mLifetime) - mAge) * 255.0f / kFadeMs), 0, 255);
}

void CSnowflake::Draw(Olvarn::Graphics& g, CFlakeCels* cels)
{
    // A fading flake draws with modulation, which the cel path declines, so it goes straight to
    // DrawAt. The saver restores the colour and modulation afterwards.
    if (float(mLifetime) - kFadeMs < mAge) {
        Olvarn::GraphicsStateSaver saver(g);
        g.SetColor(Olvarn::Color(255, 255, 255, Alpha()));
        g.SetModulateImages(true);
        image.DrawAt(g, int(x), int(y));
        return;
    }
    if (!cels || !cels->Draw(g, image, int(x), int(y)))
        image.DrawAt(g, int(x), int(y));
}

// This state gets only the value types and the snow class, not the particle classes.
void CSnowEffect::CSnowScript::RegisterBindings(lua_State* state)
{
    RegisterRectAndVector2(state);
    CSnowEffect::RegisterLuaClass(state);
}

void CSnowEffect::CSnowScript::OnError(lua_State* state, const std::exception* detail)
{
    // The error message is expected on the top of the stack and is popped after it is logged.
    const char* text = lua_tostring(state, -1);
    LogText("-- " + std::string(text ? text : (detail ? detail->what() : "unknown script error")) + "\n");
    lua_pop(state, 1);
}

bool CSnowEffect::CSnowScript::CallWithEffect(const char* name, CSnowEffect* effect)
{
    // The script object is rebuilt only when it is invalid or was made for another effect.
    if (!mEffectObject.is_valid() || mEffectObjectOf != effect) {
        try {
            mEffectObject = luabind::object(L, effect);
            mEffectObjectOf = effect;
        } catch (const std::exception& e) {
            // The message is pushed so that OnError reads it and pops it the same way as a script
            // error.
            lua_pushstring(L, e.what());
            OnError(L, &e);
            return false;
        }
    }
    return CallFunction(name, mEffectObject);
}

bool CSnowEffect::CSnowScript::CallGarbageCollector()
{
    // This calls Lua's collectgarbage with no arguments, which runs a full collection.
    return CallFunction("collectgarbage");
}

std::unique_ptr<CSnowEffect> CSnowEffect::Create(const std::string& scriptPath)
{
    // The chunk runs first so that "init" is defined. The collection runs only after a successful
    // "init", and the spread runs in any case.
    std::unique_ptr<CSnowEffect> effect(new CSnowEffect(scriptPath));
    effect->mScript->Run();
    if (effect->mScript->CallWithEffect("init", effect.get()))
        effect->mScript->CallGarbageCollector();
    effect->PreSpread();
    return effect;
}

CSnowEffect::CSnowEffect(const std::string& scriptPath) : mScript(std::make_unique<CSnowScript>(scriptPath)) {}

CSnowEffect::~CSnowEffect()
{
    mGroups.clear();
    mScript.reset();
}

void CSnowEffect::PreSpread()
{
    // Advance ages the flake but does not mark it dead; the first Update does that for any flake
    // whose age has reached its lifetime.
    for (auto& entry : mGroups)
        for (CSnowflake& flake : entry.second)
            // A flake with no life left to spread over stays where it was made (and dies next step).
            flake.Advance(SafeMod(Olvarn::Rand(), flake.mLifetime));
}

void CSnowEffect::Update(float ms)
{
    for (auto& entry : mGroups) {
        for (CSnowflake& flake : entry.second)
            flake.Update(ms);
        // The dead are removed before "update", so a count the script takes there sees only living
        // flakes.
        entry.second.remove_if([](const CSnowflake& f) { return f.mDead; });
    }
    if (mScript->CallWithEffect("update", this))
        mScript->CallGarbageCollector();
}

void CSnowEffect::Draw(Olvarn::Graphics& g, const std::vector<uint8_t>* chosen)
{
    // The scope covers the whole loop, so the screen check and the picture casts are shared by
    // every flake.
    CFlakeCels::FrameScope frame(mCels);
    size_t i = 0;
    for (auto& entry : mGroups)
        for (CSnowflake& flake : entry.second) {
            if (!chosen || i >= chosen->size() || (*chosen)[i])
                flake.Draw(g, &mCels);
            // The index advances even for a skipped flake, so the flags stay aligned with the
            // drawing order.
            ++i;
        }
}

void CSnowEffect::Emit(int group, const std::string& imageName, const Olvarn::OlvarnVector2& pos,
                       const Olvarn::OlvarnVector2& vel, const Olvarn::OlvarnVector2& acc, float scale, int lifetime)
{
    // The negated test also rejects a NaN scale. Only the first rejection per effect is logged.
    if (!(scale > 0)) {
        if (!mReportedScale)
            LogText("-- snow: a flake of scale " + std::to_string(scale) + " is not made; scales must be above 0\n");
        mReportedScale = true;
        return;
    }
    // The image is made from its name for each flake.
    mGroups[group].emplace_back(CImage(imageName), pos, vel, acc, scale, lifetime);
}

int CSnowEffect::EnumSnowflakes(int group) const
{
    if (group == -1) {
        size_t count = 0;
        for (const auto& entry : mGroups)
            count += entry.second.size();
        return int(count);
    }
    auto it = mGroups.find(group);
    return it == mGroups.end() ? 0 : int(it->second.size());
}

void CSnowEffect::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // Only "emit" and "enum_snowflakes" are visible to the script.
    module(L)[class_<CSnowEffect>("snow_effect_class")
                  .def("emit", &CSnowEffect::Emit)
                  .def("enum_snowflakes", &CSnowEffect::EnumSnowflakes)];
}

} // namespace tilvan
