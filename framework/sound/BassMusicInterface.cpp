// The BASS music back end over our music engine.
#include "sound/BassMusicInterface.h"

#include <algorithm>
#include <cctype>

#include "platform/audio/MusicEngine.h"
#include "platform/files/Paths.h"
#include "sound/BassLibrary.h"

namespace Olvarn
{

namespace
{
// Returns the text after the last dot, lowercased, so "Theme.OGG" gives "ogg"; a name with no dot
// gives an empty extension.
std::string LowerExtension(const std::string& fileName)
{
    size_t dot = fileName.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
} // namespace

// TakeUse may give null, and every operation then does nothing. The window is not used.
BassMusicInterface::BassMusicInterface(Window* window) : mLibrary(BassLibrary::TakeUse()) {}

BassMusicInterface::~BassMusicInterface()
{
    // The library may outlive us for other users, so our channels go now.
    if (mLibrary) {
        for (auto& entry : mMusicMap)
            FreeSong(entry.second);
        BassLibrary::GiveBackUse();
    }
}

// Returns null without a library, which turns every per-id call below into a no-op. FindSong does
// no such check.
MusicInfo* BassMusicInterface::Find(int id)
{
    if (!mLibrary)
        return nullptr;
    auto it = mMusicMap.find(id);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

const MusicInfo* BassMusicInterface::FindSong(int id) const
{
    auto it = mMusicMap.find(id);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

// A song holds either a module handle in mFirstHandle or a stream handle in mSecondHandle; this
// picks whichever is non-zero.
uint32_t BassMusicInterface::Channel(const MusicInfo& info)
{
    return info.mFirstHandle != 0 ? info.mFirstHandle : info.mSecondHandle;
}

void BassMusicInterface::ApplyVolume(const MusicInfo& info)
{
    mLibrary->Engine().SetVolume(Channel(info), VolumePercent(info.mVolume));
}

bool BassMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    if (!mLibrary)
        return false;
    MusicEngine& engine = mLibrary->Engine();
    std::string path = Paths::Resolve(fileName);
    std::string ext = LowerExtension(fileName);
    MusicInfo info;
    // Only these three extensions open as streams; any other name, including one without an
    // extension, is opened as a module and set to loop.
    if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        info.mSecondHandle = engine.OpenStream(path);
    } else {
        info.mFirstHandle = engine.OpenModule(path);
        engine.SetLooping(info.mFirstHandle, true);
    }
    // A handle of 0 means the engine could not open the file, so nothing is registered.
    if (Channel(info) == 0)
        return false;
    if (!mMusicMap.emplace(id, info).second)
        engine.Free(Channel(info)); // the id keeps its first song; this one would only leak
    return true;
}

void BassMusicInterface::StartChannel(MusicInfo& info, int offset, bool noLoop)
{
    MusicEngine& engine = mLibrary->Engine();
    uint32_t channel = Channel(info);
    // Looping is set afresh on every start from noLoop, overriding the looping a module was given
    // when loaded.
    engine.SetLooping(channel, !noLoop);
    // For a module, offset 0 restarts from its start, 3 restarts and then jumps to order 3, and -1
    // continues where it stopped.
    if (info.mFirstHandle != 0) {
        // A module starts at the order given, or continues where it was for -1.
        engine.Play(channel, offset >= 0);
        if (offset > 0)
            engine.SetOrder(channel, offset);
    } else {
        // Streams have no orders: any offset but -1 starts them from the beginning.
        engine.Play(channel, offset != -1);
    }
}

void BassMusicInterface::Play(int id, int offset, bool noLoop)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // Play cancels any fade and jumps straight to full volume. The channel is stopped before it
    // starts again.
    info->mVolume = info->mMaxVolume;
    info->mFadeStep = 0.0;
    info->mStopWhenSilent = noLoop;
    ApplyVolume(*info);
    mLibrary->Engine().Stop(Channel(*info));
    StartChannel(*info, offset, noLoop);
}

void BassMusicInterface::Stop(int id)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // The volume is recorded as 0 but not passed to the engine; the stopped channel makes the song
    // silent.
    info->mVolume = 0.0;
    mLibrary->Engine().Stop(Channel(*info));
}

void BassMusicInterface::StopAll()
{
    for (auto& entry : mMusicMap)
        Stop(entry.first);
}

void BassMusicInterface::Pause(int id)
{
    if (MusicInfo* info = Find(id))
        mLibrary->Engine().Pause(Channel(*info));
}

void BassMusicInterface::Resume(int id)
{
    if (MusicInfo* info = Find(id))
        mLibrary->Engine().Resume(Channel(*info));
}

void BassMusicInterface::PauseAll()
{
    for (auto& entry : mMusicMap)
        Pause(entry.first);
}

void BassMusicInterface::ResumeAll()
{
    for (auto& entry : mMusicMap)
        Resume(entry.first);
}

void BassMusicInterface::FreeSong(MusicInfo& info)
{
    // Frees the engine handle but leaves the map entry; callers erase or clear it afterwards.
    mLibrary->Engine().Stop(Channel(info));
    mLibrary->Engine().Free(Channel(info));
}

void BassMusicInterface::Unload(int id)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // The entry is erased only after FreeSong, so info is never used once it is gone.
    Stop(id);
    FreeSong(*info);
    mMusicMap.erase(id);
}

void BassMusicInterface::UnloadAll()
{
    if (!mLibrary)
        return;
    StopAll();
    for (auto& entry : mMusicMap)
        FreeSong(entry.second);
    mMusicMap.clear();
}

void BassMusicInterface::SetFadeSpeed(int id, double step)
{
    if (MusicInfo* info = Find(id))
        info->mFadeStep = step;
}

void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // The fade starts from the song's current mVolume (0 after Stop), and Update moves it by speed
    // on each call.
    info->mFadeStep = speed;
    info->mStopWhenSilent = noLoop;
    mLibrary->Engine().Stop(Channel(*info));
    ApplyVolume(*info);
    StartChannel(*info, offset, noLoop);
}

void BassMusicInterface::FadeOut(int id, bool stopWhenSilent, double speed)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // A song already at volume 0 gets no fade step, but its stop-when-silent flag is still
    // recorded.
    if (info->mVolume != 0.0)
        info->mFadeStep = -speed;
    info->mStopWhenSilent = stopWhenSilent;
}

void BassMusicInterface::FadeOutAll(bool stopWhenSilent, double speed)
{
    for (auto& entry : mMusicMap) {
        // Unlike FadeOut, this sets a fade step even on songs already at volume 0.
        entry.second.mFadeStep = -speed;
        entry.second.mStopWhenSilent = stopWhenSilent;
    }
}

void BassMusicInterface::SetSongVolume(int id, double volume)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    info->mVolume = volume;
    ApplyVolume(*info);
}

void BassMusicInterface::SetSongMaxVolume(int id, double volume)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    info->mMaxVolume = volume;
    // Lowering the maximum pulls the current volume down with it; raising it never raises the
    // current volume.
    info->mVolume = std::min(info->mVolume, volume);
    ApplyVolume(*info);
}

bool BassMusicInterface::IsPlaying(int id)
{
    MusicInfo* info = Find(id);
    return info && mLibrary->Engine().GetState(Channel(*info)) == MusicEngine::State::Playing;
}

void BassMusicInterface::SetVolume(double volume)
{
    if (!mLibrary)
        return;
    double global = ClampMusicVolume(volume);
    MusicEngine& engine = mLibrary->Engine();
    // Form 2 takes percentages for module and stream groups. Other forms scale by
    // mGlobalVolumeScale and also set the sample group: a clamped volume of 0.5 gives level 20.
    if (mLibrary->Form() == 2) {
        engine.SetGroupVolume(MusicEngine::Group::Module, VolumePercent(global));
        engine.SetGroupVolume(MusicEngine::Group::Stream, VolumePercent(global));
    } else {
        int level = static_cast<int>(mGlobalVolumeScale * global);
        engine.SetGroupVolume(MusicEngine::Group::Module, level);
        engine.SetGroupVolume(MusicEngine::Group::Sample, level);
        engine.SetGroupVolume(MusicEngine::Group::Stream, level);
    }
}

void BassMusicInterface::SetAmplification(int id, double amplification)
{
    if (MusicInfo* info = Find(id))
        mLibrary->Engine().SetAmplify(Channel(*info), VolumePercent(amplification));
}

bool BassMusicInterface::Fading() const
{
    // True while any song has a non-zero fade step.
    for (const auto& entry : mMusicMap)
        if (entry.second.mFadeStep != 0.0)
            return true;
    return false;
}

void BassMusicInterface::Update()
{
    for (auto& entry : mMusicMap) {
        MusicInfo& info = entry.second;
        if (info.mFadeStep == 0.0)
            continue;
        // When StepFade reports true the channel is stopped. The resulting volume is passed to the
        // engine either way.
        if (StepFade(info))
            mLibrary->Engine().Stop(Channel(info));
        ApplyVolume(info);
    }
}

} // namespace Olvarn
