// A self-contained field of falling snowflakes driven by a script of its own: the script's "init"
// emits the first flakes and its "update", called every step, emits more. A flake's scale slows it
// and lengthens its life; every flake fades out in its last second. Also the script class
// "snow_effect_class", registered only in the effect's own state.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Rect.h"
#include "core/Vector2.h"
#include "shell/CImage.h"
#include "shell/script/CScript.h"

struct lua_State;

namespace Olvarn
{
class Graphics;
class MemoryImage;
} // namespace Olvarn

namespace tilvan
{

// Each flake picture stretched, mirrored, to each size a flake is drawn at: the texel every pixel of
// the stretched draw takes, kept, so a plain blit of it blends what the stretch would, without the
// resampling in every frame.
class CFlakeCels
{
public:
    CFlakeCels();
    ~CFlakeCels();
    // Draws the image at x, y as its own mirrored stretch does; false (nothing drawn) where that
    // stretch takes another path than the plain blit of a cel: another screen kind or depth, a tint, a
    // cut by the clip, an animation blended between cels or a picture that cannot be read.
    bool Draw(Olvarn::Graphics& g, const CImage& image, int x, int y);
    size_t Size() const { return mCels.size(); }

    // While a field of flakes is drawn neither the screen's kind nor a picture's changes: inside the
    // scope each is asked once, not for every flake.
    class FrameScope
    {
    public:
        explicit FrameScope(CFlakeCels& cels) : mCels(cels) { mCels.mInFrame = true; }
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        CFlakeCels& mCels;
    };

private:
    Olvarn::MemoryImage* Get(Olvarn::MemoryImage& picture, const Olvarn::Rect& source, int w, int h);
    Olvarn::MemoryImage* PictureOf(Olvarn::Image* image);
    bool TakesCels(Olvarn::Image* dest);

    bool mInFrame = false;
    Olvarn::Image* mCheckedDest = nullptr;
    bool mDestTakesCels = false;
    std::vector<std::pair<Olvarn::Image*, Olvarn::MemoryImage*>> mPictures;

    // The picture's identity and its change count, the cel's place in it and the drawn size.
    using Key = std::tuple<uint64_t, int, int, int, int, int, int, int>;
    std::map<Key, std::unique_ptr<Olvarn::MemoryImage>> mCels;
};

class CSnowflake
{
public:
    // Velocity and acceleration are scaled by the scale, the lifetime divided by it; the picture is
    // mirrored and starts at a random point of its animation.
    CSnowflake(const CImage& image, const Olvarn::OlvarnVector2& pos, const Olvarn::OlvarnVector2& vel,
               const Olvarn::OlvarnVector2& acc, float scale, int lifetime);

    void Update(float ms);
    // Moves along its path at once, with the motion integrated exactly; it neither dies nor animates.
    void Advance(int ms);
    // With cels, a flake that is not fading is drawn from its stretched cel where that shows the same.
    void Draw(Olvarn::Graphics& g, CFlakeCels* cels = nullptr);
    // How opaque the flake is drawn: 255 until its fade, then less each millisecond.
    int Alpha() const;

    CImage image;
    float x = 0;
    float y = 0;
    Olvarn::OlvarnVector2 vel;
    Olvarn::OlvarnVector2 acc;
    int mLifetime = 0;
    float mAge = 0;
    bool mDead = false;
};

class CSnowEffect
{
public:
    using Flakes = std::list<CSnowflake>;

    // Runs the script and its "init", then spreads the flakes over a random part of their lives so
    // the field starts already falling. Script errors are logged; the effect is made all the same.
    static std::unique_ptr<CSnowEffect> Create(const std::string& scriptPath);
    ~CSnowEffect();
    CSnowEffect(const CSnowEffect&) = delete;
    CSnowEffect& operator=(const CSnowEffect&) = delete;

    // The flakes step and the dead ones go, then the script's "update" runs.
    void Update(float ms);
    // With chosen, only the flakes whose flag is set, counted across the groups in drawing order (any
    // past the flags are drawn).
    void Draw(Olvarn::Graphics& g, const std::vector<uint8_t>* chosen = nullptr);

    // Script members. A scale of 0 or below makes no flake (its speed and life would divide by it).
    void Emit(int group, const std::string& imageName, const Olvarn::OlvarnVector2& pos,
              const Olvarn::OlvarnVector2& vel, const Olvarn::OlvarnVector2& acc, float scale, int lifetime);
    // Flakes of the group, 0 when it does not exist; -1 counts every group.
    int EnumSnowflakes(int group) const;

    const std::map<int, Flakes>& Groups() const { return mGroups; }
    CScript& Script() { return *mScript; }

    static void RegisterLuaClass(lua_State* L);

private:
    // Script errors are printed as "-- message"; a failed call is remembered for the step.
    class CSnowScript : public CScript
    {
    public:
        explicit CSnowScript(std::string path) : CScript(std::move(path), "") {}
        // Calls the function with the effect; false when it is missing or failed.
        bool CallWithEffect(const char* name, CSnowEffect* effect);
        bool CallGarbageCollector();

    protected:
        void RegisterBindings(lua_State* state) override;
        void OnError(lua_State* state, const std::exception* detail) override;

    private:
        // The effect as the script sees it, made once: a new object every step would be garbage
        // that the full collection after each step has to sweep and finalize.
        luabind::object mEffectObject;
        CSnowEffect* mEffectObjectOf = nullptr;
    };

    explicit CSnowEffect(const std::string& scriptPath);
    void PreSpread();

    std::map<int, Flakes> mGroups;
    CFlakeCels mCels;
    std::unique_ptr<CSnowScript> mScript;
    bool mReportedScale = false;
};

} // namespace tilvan
