// The FMOD music back end over our music engine.
#include "sound/FModMusicInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Log.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/MusicEngine.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"
#include "sound/FmodLibrary.h"
#include "sound/SoundFileReader.h"

namespace Olvarn
{

namespace
{

// Rejects empty names, names starting with a slash or backslash, and names whose second character
// is ':'. Wrapping the converted name in slashes lets a ".." component at the start, middle or end
// match the same "/../" search. For example, "music/../x" becomes "/music/../x/" and is refused.
bool IsCacheableName(const std::string& name)
{
    if (name.empty() || name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':'))
        return false;
    return ("/" + Paths::ToNative(name) + "/").find("/../") == std::string::npos;
}

// Reads a whole file into `bytes` but refuses anything over the 256 MiB cap, so a damaged or huge
// file cannot force an unbounded read.
bool ReadBytes(const std::string& path, std::string& bytes)
{
    // A decoded song of ten minutes is some 100 MB; twice that leaves room without trusting any size.
    constexpr size_t kMaxMusicFileBytes = 256u << 20;
    return ReadWholeFile(path, bytes, kMaxMusicFileBytes);
}

} // namespace

// mLibrary stays null when no use of the library is granted. Find then answers null, so per-song
// calls do nothing and loads report failure.
FModMusicInterface::FModMusicInterface(Window* window) : mLibrary(FmodLibrary::TakeUse()) {}

// Stops and frees one handle per song, the sample handle when set and otherwise the module handle.
// The use taken in the constructor is given back only if one was taken.
FModMusicInterface::~FModMusicInterface()
{
    if (mLibrary) {
        MusicEngine& engine = mLibrary->Engine();
        for (auto& entry : mMusicMap) {
            engine.Stop(entry.second.mFirstHandle ? entry.second.mFirstHandle : entry.second.mSecondHandle);
            engine.Free(entry.second.mFirstHandle ? entry.second.mFirstHandle : entry.second.mSecondHandle);
        }
        FmodLibrary::GiveBackUse();
    }
}

// Answers null both without a library and for an unknown id, which is what lets every per-song
// method skip its engine calls with one check.
MusicInfo* FModMusicInterface::Find(int id)
{
    if (!mLibrary)
        return nullptr;
    auto it = mMusicMap.find(id);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

// Plain lookup for callers, without the library check that Find makes.
const MusicInfo* FModMusicInterface::FindSong(int id) const
{
    auto it = mMusicMap.find(id);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

// Splits at the last slash or backslash and prefixes only the file part. For example,
// "music/intro" maps to the cache folder plus "/" plus the native form of
// "music/cached_intro.wav". Uncacheable names give an empty path, which LoadSampleOfName treats as
// "no cache".
std::string FModMusicInterface::SampleCachePath(const std::string& name)
{
    if (!IsCacheableName(name))
        return std::string();
    size_t cut = name.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    return Paths::ProductCacheFolder() + "/" + Paths::ToNative(dir + "cached_" + file + ".wav");
}

uint32_t FModMusicInterface::LoadSampleOfName(const std::string& name)
{
    DecodedSound sound;
    std::string bytes;
    const std::string cachePath = SampleCachePath(name);
    // Cache files written below carry no "dep " chunk, so they are read back with no dependency
    // callback.
    bool cached = !cachePath.empty() && ReadBytes(cachePath, bytes) &&
                  ReadWavSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, sound);
    if (!cached) {
        // On a cache miss the sound is decoded from the resolved name plus ".ogg". A 0 return
        // means no sample, and every caller tests for it.
        if (!ReadBytes(Paths::Resolve(name + ".ogg"), bytes) ||
            !ReadOggSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sound))
            return 0;
        if (!cachePath.empty()) {
            // The folder is the cache path up to its last '/'. A failed cache write only logs; the
            // decoded sample is still used.
            Paths::MakeFolders(cachePath.substr(0, cachePath.find_last_of('/')));
            if (!WriteFileAtomically(cachePath, MakeCacheWav(sound, std::string(), 0)))
                LogWrite(LogLevel::Warning, "sound: cannot write the cache file %s", cachePath.c_str());
        }
    }
    MusicEngine& engine = mLibrary->Engine();
    uint32_t sample = engine.CreateSample(sound.mFormat, sound.mData.size());
    size_t size = 0;
    if (uint8_t* data = engine.LockSample(sample, size))
        std::memcpy(data, sound.mData.data(), std::min(size, sound.mData.size()));
    return sample;
}

void FModMusicInterface::Register(int id, const MusicInfo& info)
{
    auto it = mMusicMap.find(id);
    if (it != mMusicMap.end()) {
        // A sample registered again replaces the old one, which would otherwise never be freed.
        StopChannel(it->second);
        mLibrary->Engine().Free(it->second.mFirstHandle ? it->second.mFirstHandle : it->second.mSecondHandle);
        mMusicMap.erase(it);
    }
    // emplace does not overwrite an existing key, which is why any old entry is erased first.
    mMusicMap.emplace(id, info);
}

bool FModMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    if (!mLibrary)
        return false;
    uint32_t module = mLibrary->Engine().OpenModule(Paths::Resolve(fileName));
    if (module == 0)
        return false;
    MusicInfo info;
    // A nonzero mSecondHandle marks a module song and a nonzero mFirstHandle marks a sample song.
    // ApplyVolume, StopChannel, Pause and Resume pick the handle by this.
    info.mSecondHandle = module;
    // If the id is already registered, the new module is freed, the old entry stays, and the call
    // still reports success.
    if (!mMusicMap.emplace(id, info).second)
        mLibrary->Engine().Free(module);
    return true;
}

bool FModMusicInterface::LoadSample(int id, const std::string& name, bool loop)
{
    if (!mLibrary)
        return false;
    uint32_t sample = LoadSampleOfName(name);
    if (sample == 0)
        return false;
    MusicInfo info;
    info.mFirstHandle = sample;
    info.mLoop = loop;
    Register(id, info);
    return true;
}

bool FModMusicInterface::JoinSounds(int id, const std::string& firstName, const std::string& secondName, bool loop)
{
    if (!mLibrary)
        return false;
    MusicEngine& engine = mLibrary->Engine();
    uint32_t first = LoadSampleOfName(firstName);
    uint32_t second = LoadSampleOfName(secondName);
    PcmFormat firstFormat, secondFormat;
    uint32_t firstFrames = 0, secondFrames = 0;
    // Joining raw bytes is only meaningful when rate, channel count and sample width all match;
    // otherwise `ok` is false and nothing is created.
    bool ok = first && second && engine.GetSampleFormat(first, firstFormat, firstFrames) &&
              engine.GetSampleFormat(second, secondFormat, secondFrames) &&
              firstFormat.mSamplesPerSec == secondFormat.mSamplesPerSec &&
              firstFormat.mChannels == secondFormat.mChannels &&
              firstFormat.mBitsPerSample == secondFormat.mBitsPerSample;
    uint32_t joined = 0;
    if (ok) {
        size_t firstBytes = 0, secondBytes = 0, joinedBytes = 0;
        const uint8_t* a = engine.LockSample(first, firstBytes);
        const uint8_t* b = engine.LockSample(second, secondBytes);
        joined = engine.CreateSample(firstFormat, firstBytes + secondBytes);
        if (uint8_t* out = engine.LockSample(joined, joinedBytes)) {
            std::memcpy(out, a, firstBytes);
            std::memcpy(out + firstBytes, b, secondBytes);
            // The second sound is the part that repeats.
            engine.SetSampleLoopPoints(joined, firstFrames, firstFrames + secondFrames);
        }
    }
    // The two separate samples are freed whether or not the join succeeded; only the joined copy
    // is kept.
    engine.Free(first);
    engine.Free(second);
    if (joined == 0)
        return false;
    MusicInfo info;
    info.mFirstHandle = joined;
    info.mLoop = loop;
    Register(id, info);
    return true;
}

void FModMusicInterface::ApplyVolume(const MusicInfo& info)
{
    // The level is scale times global volume times song volume. With the default scale of 100, a
    // global volume of 0.5 and a song volume of 0.8, the level is 40.
    int scale = info.mSecondHandle ? mModuleVolumeScale : mSampleVolumeScale;
    // Song volumes are not limited; a huge or NaN one must not overflow the conversion to int.
    double product = scale * mGlobalVolume * info.mVolume;
    int level = std::isfinite(product) ? static_cast<int>(std::clamp(product, -1e6, 1e6)) : 0;
    mLibrary->Engine().SetVolume(info.mSecondHandle ? info.mSecondHandle : info.mFirstHandle, level);
}

void FModMusicInterface::StartModule(const MusicInfo& info, bool noLoop)
{
    // The engine's looping flag is the inverse of noLoop.
    mLibrary->Engine().SetLooping(info.mSecondHandle, !noLoop);
    mLibrary->Engine().Play(info.mSecondHandle, true);
}

void FModMusicInterface::StartSample(const MusicInfo& info)
{
    mLibrary->Engine().SetLooping(info.mFirstHandle, info.mLoop);
    mLibrary->Engine().Play(info.mFirstHandle, true);
}

void FModMusicInterface::StopChannel(const MusicInfo& info)
{
    mLibrary->Engine().Stop(info.mSecondHandle ? info.mSecondHandle : info.mFirstHandle);
}

void FModMusicInterface::Play(int id, int offset, bool noLoop)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // Play always starts at full song volume and cancels any fade in progress.
    info->mVolume = info->mMaxVolume;
    info->mFadeStep = 0.0;
    if (info->mSecondHandle) {
        // For modules the volume is set before playing and the order is sought afterwards, with
        // `offset` passed through even when it is -1. For samples the volume is applied after
        // starting.
        ApplyVolume(*info);
        StartModule(*info, noLoop);
        mLibrary->Engine().SetOrder(info->mSecondHandle, offset);
    } else {
        StartSample(*info);
        ApplyVolume(*info);
    }
}

void FModMusicInterface::Stop(int id)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // Zeroing the volume keeps later ApplyVolume calls, such as from SetVolume, at level 0 for a
    // stopped song.
    info->mVolume = 0.0;
    StopChannel(*info);
}

void FModMusicInterface::StopAll()
{
    // Going through Stop zeroes every song's volume as well as stopping its channel.
    for (auto& entry : mMusicMap)
        Stop(entry.first);
}

void FModMusicInterface::Pause(int id)
{
    if (MusicInfo* info = Find(id))
        mLibrary->Engine().Pause(info->mSecondHandle ? info->mSecondHandle : info->mFirstHandle);
}

void FModMusicInterface::Resume(int id)
{
    if (MusicInfo* info = Find(id))
        mLibrary->Engine().Resume(info->mSecondHandle ? info->mSecondHandle : info->mFirstHandle);
}

void FModMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    // Unlike Play, the current song volume is kept, and Update raises it by this step.
    info->mFadeStep = speed;
    MusicEngine& engine = mLibrary->Engine();
    if (info->mSecondHandle) {
        ApplyVolume(*info);
        engine.SetLooping(info->mSecondHandle, !noLoop);
        // A song that is already playing is not restarted, and an offset of -1 leaves a module at
        // its current order.
        if (engine.GetState(info->mSecondHandle) != MusicEngine::State::Playing)
            engine.Play(info->mSecondHandle, true);
        if (offset != -1)
            engine.SetOrder(info->mSecondHandle, offset);
    } else {
        if (engine.GetState(info->mFirstHandle) != MusicEngine::State::Playing)
            StartSample(*info);
        ApplyVolume(*info);
    }
}

void FModMusicInterface::FadeOut(int id, bool stopWhenSilent, double speed)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    info->mStopWhenSilent = stopWhenSilent;
    // Stored as a negative step; Update applies it, and mStopWhenSilent is read when the fade
    // finishes.
    info->mFadeStep = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopWhenSilent, double speed)
{
    for (auto& entry : mMusicMap)
        FadeOut(entry.first, stopWhenSilent, speed);
}

void FModMusicInterface::SetSongVolume(int id, double volume)
{
    MusicInfo* info = Find(id);
    if (!info)
        return;
    info->mVolume = volume;
    ApplyVolume(*info);
}

bool FModMusicInterface::IsPlaying(int id)
{
    MusicInfo* info = Find(id);
    if (!info)
        return false;
    // Sample songs answer for their own channel too, not only modules.
    uint32_t channel = info->mSecondHandle ? info->mSecondHandle : info->mFirstHandle;
    return mLibrary->Engine().GetState(channel) == MusicEngine::State::Playing;
}

void FModMusicInterface::SetVolume(double volume)
{
    // The clamped value is stored even without a library; it is then applied to every song.
    mGlobalVolume = ClampMusicVolume(volume);
    if (!mLibrary)
        return;
    for (auto& entry : mMusicMap)
        ApplyVolume(entry.second);
}

bool FModMusicInterface::Fading() const
{
    for (const auto& entry : mMusicMap)
        if (entry.second.mFadeStep != 0.0)
            return true;
    return false;
}

void FModMusicInterface::Update()
{
    for (auto& entry : mMusicMap) {
        MusicInfo& info = entry.second;
        if (info.mFadeStep == 0.0)
            continue;
        // When StepFade answers true, the channel is stopped. The volume is reapplied after every
        // step either way.
        if (StepFade(info))
            StopChannel(info);
        ApplyVolume(info);
    }
}

} // namespace Olvarn
