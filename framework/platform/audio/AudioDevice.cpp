// Opens SDL audio with our mixer in its callback; one device per process, shared by its users.
#include "platform/audio/AudioDevice.h"
#include "platform/Log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace Olvarn
{

namespace
{

// Read on each Acquire that opens a device; a device already shared keeps the backend it was
// opened with.
std::atomic<AudioDevice::Backend> gBackend{AudioDevice::Backend::Sdl};
std::mutex gSharedMutex;
// Holds the device without owning it: it closes when its last holder lets go, and the next Acquire
// opens a fresh one.
std::weak_ptr<AudioDevice> gShared;

// Runs on SDL's audio thread. len counts bytes, and a frame is two 16-bit channels, so 4096 bytes
// are 1024 frames.
void MixCallback(void* userdata, Uint8* stream, int len)
{
    auto* mixer = static_cast<Mixer*>(userdata);
    mixer->Render(reinterpret_cast<int16_t*>(stream), len / 4);
}

} // namespace

void AudioDevice::SetBackend(Backend backend)
{
    gBackend.store(backend);
}

AudioDevice::Backend AudioDevice::GetBackend()
{
    return gBackend.load();
}

std::shared_ptr<AudioDevice> AudioDevice::Acquire()
{
    // The lock keeps two threads from opening two devices at once.
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (auto device = gShared.lock())
        return device;
    Backend backend = gBackend.load();
    if (backend == Backend::Unavailable) {
        LogWrite(LogLevel::Warning, "audio: no sound device");
        return nullptr;
    }
    std::shared_ptr<AudioDevice> device(new AudioDevice());
    // A Manual device skips this and keeps mDeviceId at 0. A failed open drops the device, whose
    // destructor then does nothing, since OpenSdl has already quit the subsystem.
    if (backend == Backend::Sdl && !device->OpenSdl())
        return nullptr;
    gShared = device;
    return device;
}

bool AudioDevice::OpenSdl()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWrite(LogLevel::Warning, "audio: cannot start SDL audio: %s", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioOutputChannels;
    want.samples = 1024;
    want.callback = MixCallback;
    want.userdata = &mMixer;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts our fixed format to whatever the hardware wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        LogWrite(LogLevel::Warning, "audio: cannot open a sound device: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mDeviceId = id;
    // Unpausing starts the callback pulling from mMixer.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

AudioDevice::~AudioDevice()
{
    if (mDeviceId != 0) {
        // Closing the device stops the callback before mMixer, which it points at, is destroyed.
        SDL_CloseAudioDevice(mDeviceId);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::SetOutputVolume(double volume)
{
    // The negated test also sends NaN to 0.
    if (!(volume >= 0.0))
        volume = 0.0;
    volume = std::min(volume, 1.0);
    // 0.5 gives 32767.5, truncated to 32767, which reads back as about 0.499992.
    Mixer::SetOutputLevel(static_cast<uint16_t>(volume * 65535.0));
}

double AudioDevice::GetOutputVolume()
{
    return Mixer::GetOutputLevel() / 65535.0;
}

} // namespace Olvarn
