// The feedback script's globals and music wrapper.
#include "world/environment/CGlobals.h"

#include <luabind/luabind.hpp>

#include "board/CLevelView.h"
#include "board/CPipeline.h"
#include "board/CPlayerInfo.h"
#include "sound/MusicInterface.h"
#include "world/creatures/CBirdController.h"

namespace tilvan
{

namespace
{

// One set of values is shared by every globals object the scripts create. Each Set overwrites it,
// so the environment constructed last is the one the scripts see.
struct Values {
    CLevelView* mLevel = nullptr;
    CPipeline* mPipeline = nullptr;
    CBirdController* mBirds = nullptr;
    // The wrapper lives inside the shared values, so get_music hands the script a pointer that
    // stays valid for the whole program.
    CGlobals::CLuaMusicInterface mMusic;
    double mFadeTime = 0;
    // This stays null until the level's owner calls SetLevelObject, and get_level returns nil
    // until then.
    CGlobals::LevelObjectMaker mLevelObject = nullptr;
};

Values& Current()
{
    static Values values;
    return values;
}

// The player did something the feedback script answers; a new game clears the flag.
void FeedbackOccur(CPlayerInfo& player)
{
    // It is bound as the method feedback_occur of player_class, with luabind passing the player
    // object as the first argument.
    player.statistic.feedback = true;
}

} // namespace

// The script's fade_in only sets the fade speed of the track. Like every method below, it does
// nothing while no music interface is set.
void CGlobals::CLuaMusicInterface::fade_in(int track, double speed)
{
    if (mMusic)
        mMusic->SetFadeSpeed(track, speed);
}

void CGlobals::CLuaMusicInterface::fade_out(int track, bool stopWhenSilent, double speed)
{
    if (mMusic)
        mMusic->FadeOut(track, stopWhenSilent, speed);
}

void CGlobals::CLuaMusicInterface::set_song_volume(int track, double volume)
{
    if (mMusic)
        mMusic->SetSongVolume(track, volume);
}

void CGlobals::CLuaMusicInterface::set_song_max_volume(int track, double volume)
{
    if (mMusic)
        mMusic->SetSongMaxVolume(track, volume);
}

void CGlobals::CLuaMusicInterface::play(int track, int offset, bool noLoop)
{
    if (mMusic)
        mMusic->Play(track, offset, noLoop);
}

void CGlobals::CLuaMusicInterface::stop(int track)
{
    if (mMusic)
        mMusic->Stop(track);
}

bool CGlobals::CLuaMusicInterface::is_playing(int track)
{
    // With no music interface, every track reads as not playing.
    return mMusic && mMusic->IsPlaying(track);
}

CPipeline* CGlobals::get_pipeline() const
{
    return Current().mPipeline;
}

CBirdController* CGlobals::get_bird_controller() const
{
    return Current().mBirds;
}

CGlobals::CLuaMusicInterface* CGlobals::get_music() const
{
    return &Current().mMusic;
}

double CGlobals::get_fade_time() const
{
    return Current().mFadeTime;
}

int CGlobals::get_water_line() const
{
    const CLevelView* level = Current().mLevel;
    // When no level is set, the water line is 0.
    return level ? level->GetWaterLine() : 0;
}

luabind::object CGlobals::get_level(lua_State* L) const
{
    const Values& v = Current();
    if (!v.mLevel || !v.mLevelObject)
        return luabind::object();
    // The maker decides how the level becomes a script object, and it gets the same state the
    // script runs in.
    return v.mLevelObject(L, v.mLevel);
}

CPlayerInfo* CGlobals::get_player() const
{
    // The player is always the single CPlayerInfo instance, whatever level is set.
    return &CPlayerInfo::Instance();
}

void CGlobals::SetLevelObject(LevelObjectMaker maker)
{
    Current().mLevelObject = maker;
}

void CGlobals::Set(CLevelView* level, CPipeline* pipeline, CBirdController* birds, Olvarn::MusicInterface* music,
                   double fadeTime)
{
    Values& v = Current();
    v.mLevel = level;
    v.mPipeline = pipeline;
    v.mBirds = birds;
    // A null interface is accepted, and it makes every music call a no-op.
    v.mMusic.mMusic = music;
    v.mFadeTime = fadeTime;
}

CLevelView* CGlobals::Level()
{
    return Current().mLevel;
}

void CGlobals::RegisterLuaClasses(lua_State* L)
{
    using namespace luabind;
    // Only the default constructor is bound, so a script can create as many globals objects as it
    // likes. They all read the shared values.
    module(L)[class_<CLuaMusicInterface>("music_interface")
                  .def("fade_in", &CLuaMusicInterface::fade_in)
                  .def("fade_out", &CLuaMusicInterface::fade_out)
                  .def("set_song_volume", &CLuaMusicInterface::set_song_volume)
                  .def("set_song_max_volume", &CLuaMusicInterface::set_song_max_volume)
                  .def("play", &CLuaMusicInterface::play)
                  .def("stop", &CLuaMusicInterface::stop)
                  .def("is_playing", &CLuaMusicInterface::is_playing),
              class_<CPlayerInfo>("player_class").def("feedback_occur", &FeedbackOccur),
              class_<CGlobals>("globals_class")
                  .def(constructor<>())
                  .property("pipeline", &CGlobals::get_pipeline)
                  .property("bird_controller", &CGlobals::get_bird_controller)
                  .property("music", &CGlobals::get_music)
                  .property("fade_time", &CGlobals::get_fade_time)
                  .property("water_line", &CGlobals::get_water_line)
                  .property("level", &CGlobals::get_level)
                  .property("player", &CGlobals::get_player)];
}

} // namespace tilvan
