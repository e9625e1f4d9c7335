// The sound-effect manager: ids, channels, volumes, and the file side of loading a sound.
#include "sound/DSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"
#include "sound/DSoundInstance.h"
#include "sound/FmodLibrary.h"
#include "sound/SoundFileReader.h"

namespace Olvarn
{

namespace
{

// Done instances are swept at most once per this many milliseconds, when a channel is looked for.
constexpr uint32_t kSweepIntervalMs = 1000;

bool IsValidId(int id)
{
    return id >= 0 && id < DSoundManager::kMaxSounds;
}

// Names that may have a cache file: relative, and never climbing out of the cache folder.
bool IsCacheable(const std::string& name)
{
    // Rejects names of two characters or fewer, names starting with a slash or backslash, and
    // drive-letter paths. It then wraps the native name in slashes so that a leading or trailing
    // ".." is caught too: "../x" becomes "/../x/".
    if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':')
        return false;
    std::string native = Paths::ToNative(name);
    return ("/" + native + "/").find("/../") == std::string::npos;
}

// A sound effect, decoded or not, is seconds long; anything larger is no sound of ours.
constexpr size_t kMaxSoundFileBytes = 64u << 20;

std::string CachePath(const std::string& name)
{
    // The name is converted to native separators under the product cache folder, inside "cached"
    // and with ".wav" added.
    return Paths::ProductCacheFolder() + "/" + Paths::ToNative("cached\\" + name + ".wav");
}

uint64_t DependencyWriteTime(const std::string& name)
{
    return AudioFileWriteTime(Paths::Resolve(name));
}

bool ReadWavFile(const std::string& nativePath, DecodedSound& sound)
{
    std::string bytes;
    if (!ReadWholeFile(nativePath, bytes, kMaxSoundFileBytes))
        return false;
    // DependencyWriteTime is handed to the WAV reader as its way to look up a source file's write
    // time.
    return ReadWavSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), DependencyWriteTime, sound);
}

} // namespace

DSoundManager::DSoundManager(Window* window, bool useFMOD) : mUseFMOD(useFMOD)
{
    // A device is acquired only when a window is given. Without one, loads succeed but store
    // nothing and instances are silent.
    if (window)
        mDevice = AudioDevice::Acquire();
    Setup();
}

DSoundManager::DSoundManager(std::shared_ptr<AudioDevice> device, bool useFMOD)
    : mDevice(std::move(device)), mUseFMOD(useFMOD)
{
    Setup();
}

void DSoundManager::Setup()
{
    if (!mDevice)
        return;
    // The mixer's output format is fixed, so there is no primary format to set.
    if (mUseFMOD) {
        // TakeUse may return null, in which case MP3 decoding is simply not tried.
        mFmod = FmodLibrary::TakeUse();
        if (mFmod)
            mFmod->SetInitialized(true);
    }
}

DSoundManager::~DSoundManager()
{
    // Instances are deleted before sounds because each instance keeps a pointer to its sound's
    // source buffer.
    ReleaseAllInstances();
    ReleaseAllSounds();
    if (mFmod) {
        mFmod->SetInitialized(false);
        FmodLibrary::GiveBackUse();
    }
}

bool DSoundManager::IsReady()
{
    return mDevice != nullptr;
}

int DSoundManager::LoadSoundAnyId(const std::string& fileName)
{
    // Searches from the highest id downward for the first empty slot; returns -1 when every slot
    // is used or the load fails.
    for (int id = kMaxSounds - 1; id >= 0; --id) {
        if (!mSounds[id])
            return LoadSoundAtId(id, fileName) ? id : -1;
    }
    return -1;
}

bool DSoundManager::LoadSoundAtId(int id, const std::string& fileName)
{
    if (!IsValidId(id))
        return false;
    // The old sound is released first, so a failed load leaves the id empty. With no device the
    // call returns true and nothing is loaded.
    ReleaseSound(id);
    if (!mDevice)
        return true;
    return LoadFromFiles(id, fileName);
}

bool DSoundManager::LoadFromFiles(int id, const std::string& fileName)
{
    DecodedSound sound;
    const bool cacheable = IsCacheable(fileName);
    const std::string cachePath = cacheable ? CachePath(fileName) : std::string();
    // Tried in order: the cached WAV, then a WAV beside the source, then decoding MP3, OGG or AU.
    // The cache folder is created only after a cache miss.
    if (cacheable) {
        if (ReadWavFile(cachePath, sound))
            return StoreSound(id, sound);
        Paths::MakeFolders(cachePath.substr(0, cachePath.find_last_of('/')));
    }
    if (ReadWavFile(Paths::Resolve(fileName + ".wav"), sound))
        return StoreSound(id, sound);

    std::string sourceName;
    if (!DecodeSource(fileName, sound, sourceName) || !StoreSound(id, sound))
        return false;
    if (cacheable) {
        std::string bytes = MakeCacheWav(sound, sourceName, DependencyWriteTime(sourceName));
        // A failed cache write is only logged; the sound has already been stored and the load
        // still succeeds.
        if (!WriteFileAtomically(cachePath, bytes))
            LogWrite(LogLevel::Warning, "sound: cannot write the cache file %s", cachePath.c_str());
    }
    return true;
}

bool DSoundManager::DecodeSource(const std::string& fileName, DecodedSound& sound, std::string& sourceName)
{
    std::string bytes;
    // MP3 is tried only when the FMOD library is in use. sourceName ends as the last name tried,
    // which is the one that decoded on success.
    if (mFmod) {
        sourceName = fileName + ".mp3";
        if (ReadWholeFile(Paths::Resolve(sourceName), bytes, kMaxSoundFileBytes) &&
            ReadMp3Sound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sound))
            return true;
    }
    sourceName = fileName + ".ogg";
    if (ReadWholeFile(Paths::Resolve(sourceName), bytes, kMaxSoundFileBytes) &&
        ReadOggSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sound))
        return true;
    sourceName = fileName + ".au";
    return ReadWholeFile(Paths::Resolve(sourceName), bytes, kMaxSoundFileBytes) &&
           ReadAuSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sound);
}

bool DSoundManager::StoreSound(int id, const DecodedSound& sound)
{
    auto buffer = SoundBuffer::Create(mDevice->GetMixer(), sound.mFormat, sound.mData.size());
    if (!buffer)
        return false;
    // The buffer's own size sets how many bytes are copied and is what GetDataSize later reports.
    std::copy(sound.mData.begin(), sound.mData.begin() + static_cast<long>(buffer->Size()), buffer->Lock());
    mDataSizes[id] = static_cast<int>(buffer->Size());
    mSounds[id] = std::move(buffer);
    return true;
}

void DSoundManager::ReleaseSound(int id)
{
    if (!IsValidId(id))
        return;
    mSounds[id].reset();
    mDataSizes[id] = 0;
}

void DSoundManager::SetMasterVolume(double volume)
{
    mMasterVolume = ClampVolume(volume);
    // Live instances fold the master volume into their buffer volume, so each one is recalculated.
    for (DSoundInstance* instance : mChannels)
        if (instance && instance->GetBuffer())
            instance->ApplyVolume();
}

bool DSoundManager::SetSoundVolume(int id, double volume)
{
    if (!IsValidId(id))
        return false;
    // Default volumes and pans are only applied when a new instance is made; existing instances
    // keep theirs.
    mBaseVolumes[id] = ClampVolume(volume);
    return true;
}

bool DSoundManager::SetSoundPan(int id, int pan)
{
    if (!IsValidId(id))
        return false;
    mBasePans[id] = ClampPan(pan);
    return true;
}

void DSoundManager::SweepDoneInstances()
{
    for (DSoundInstance*& instance : mChannels) {
        if (instance && instance->IsDone()) {
            delete instance;
            instance = nullptr;
        }
    }
}

int DSoundManager::FindFreeChannel()
{
    uint32_t now = SystemClock::Instance().TickCount();
    // Unsigned subtraction survives the tick counter wrapping: last 0xFFFFFF00 and now 0x100 give
    // 0x200, which is 512 ms.
    if (now - mLastSweep > kSweepIntervalMs) {
        SweepDoneInstances();
        mLastSweep = now;
    }
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!mChannels[i])
            return i;
        // A finished instance's channel is reused at once, without waiting for the next sweep.
        if (mChannels[i]->IsDone()) {
            delete mChannels[i];
            mChannels[i] = nullptr;
            return i;
        }
    }
    return -1;
}

SoundInstance* DSoundManager::NewInstance(int id)
{
    if (!IsValidId(id))
        return nullptr;
    int channel = FindFreeChannel();
    if (channel < 0)
        return nullptr;
    DSoundInstance* instance;
    // With a device, each instance gets its own duplicate of the loaded buffer and fails if the id
    // has no sound. Without a device, a bufferless instance is made so callers still get something
    // to call.
    if (mDevice) {
        if (!mSounds[id])
            return nullptr;
        std::unique_ptr<SoundBuffer> copy = mSounds[id]->Duplicate();
        if (!copy) {
            LogWrite(LogLevel::Warning, "sound: cannot duplicate the buffer of sound %d", id);
            return nullptr;
        }
        instance = new DSoundInstance(this, mSounds[id].get(), std::move(copy));
    } else {
        instance = new DSoundInstance(this, nullptr, nullptr);
    }
    mChannels[channel] = instance;
    // The id's default pan and volume are copied into the new instance, which applies them to its
    // buffer.
    instance->SetDefaultPan(mBasePans[id]);
    instance->SetDefaultVolume(mBaseVolumes[id]);
    return instance;
}

void DSoundManager::ReleaseAllSounds()
{
    for (int id = 0; id < kMaxSounds; ++id)
        ReleaseSound(id);
}

void DSoundManager::ReleaseAllInstances()
{
    for (DSoundInstance*& instance : mChannels) {
        delete instance;
        instance = nullptr;
    }
}

void DSoundManager::StopAll()
{
    for (DSoundInstance* instance : mChannels) {
        if (!instance)
            continue;
        // Stopping clears auto-release; keep it so stopped one-shot sounds are still collected.
        bool autoRelease = instance->mAutoRelease;
        instance->Stop();
        instance->mAutoRelease = autoRelease;
    }
}

double DSoundManager::GetMixerVolume()
{
    return AudioDevice::GetOutputVolume();
}

void DSoundManager::SetMixerVolume(double volume)
{
    AudioDevice::SetOutputVolume(volume);
}

void DSoundManager::SetWindow(Window* window, bool windowed)
{
    // SDL audio is not tied to a window: sound keeps playing whichever window has the focus.
}

SoundBuffer* DSoundManager::GetSoundBuffer(int id) const
{
    return IsValidId(id) ? mSounds[id].get() : nullptr;
}

int DSoundManager::GetDataSize(int id) const
{
    return IsValidId(id) ? mDataSizes[id] : 0;
}

int DSoundManager::VolumeToDecibels(double volume)
{
    double v = ClampVolume(volume);
    // A log curve: 1.0 gives 0. 0.5 gives (log10(5.5) − 1) × 2333, truncated to -605. 0 gives
    // -2333, which falls below -2000 and becomes -10000.
    int decibels = static_cast<int>((std::log10(9.0 * v + 1.0) - 1.0) * 2333.0);
    return decibels < -2000 ? -10000 : decibels;
}

} // namespace Olvarn
