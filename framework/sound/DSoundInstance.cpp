// A sound instance: volume, pan and pitch applied to its own duplicate of the sound's buffer.
#include "sound/DSoundInstance.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/SoundBuffer.h"
#include "sound/DSoundManager.h"

namespace Olvarn
{

double ClampVolume(double volume)
{
    // NaN fails the >= test and becomes 0; results lie in 0 to 1.
    if (!(volume >= 0.0))
        return 0.0;
    return std::min(volume, 1.0);
}

// Takes long long so that the sum of two int pans cannot overflow before it is clamped to
// -10000..10000.
int ClampPan(long long pan)
{
    return static_cast<int>(std::clamp<long long>(pan, -10000, 10000));
}

DSoundInstance::DSoundInstance(DSoundManager* manager, SoundBuffer* sourceBuffer,
                               std::unique_ptr<SoundBuffer> ownBuffer)
    : mManager(manager), mSourceBuffer(sourceBuffer), mOwnBuffer(std::move(ownBuffer))
{
    // An instance without its own buffer (no audio device) gets no base frequency, and every
    // buffer call below is skipped.
    if (mOwnBuffer)
        mBaseFrequency = mOwnBuffer->GetFrequency();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

void DSoundInstance::SetDefaultVolume(double volume)
{
    mBaseVolume = ClampVolume(volume);
    ApplyVolume();
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = ClampVolume(volume);
    ApplyVolume();
}

double DSoundInstance::GetVolume()
{
    return mVolume;
}

void DSoundInstance::ApplyVolume()
{
    if (!mOwnBuffer)
        return;
    // The buffer hears the product of the master, instance and default volumes: 0.5 × 0.8 × 1.0
    // gives 0.4 before conversion to decibels.
    double v = mManager->GetMasterVolume() * mVolume * mBaseVolume;
    mOwnBuffer->SetVolume(DSoundManager::VolumeToDecibels(v));
}

void DSoundInstance::SetDefaultPan(int pan)
{
    mBasePan = ClampPan(pan);
    // The buffer gets the default and instance pans added and clamped again: 8000 + 5000 gives
    // 10000.
    if (mOwnBuffer)
        mOwnBuffer->SetPan(ClampPan(static_cast<long long>(mBasePan) + mPan));
}

void DSoundInstance::SetPan(int pan)
{
    mPan = ClampPan(pan);
    if (mOwnBuffer)
        mOwnBuffer->SetPan(ClampPan(static_cast<long long>(mPan) + mBasePan));
}

void DSoundInstance::ShiftPitch(double semitones)
{
    if (!mOwnBuffer || !std::isfinite(semitones))
        return;
    // Each semitone multiplies by the twelfth root of two, so 12 semitones doubles 44100 Hz to
    // 88200 Hz; the result is held to 100..100000 Hz.
    double frequency = std::pow(1.0594630943592953, semitones) * mBaseFrequency;
    frequency = std::clamp(frequency, 100.0, 100000.0);
    mOwnBuffer->SetFrequency(static_cast<uint32_t>(frequency));
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    Stop();
    // mPlayed is set even without a buffer, so a bufferless auto-release instance still counts as
    // done and is collected.
    mPlayed = true;
    mAutoRelease = autoRelease;
    if (!mOwnBuffer)
        return false;
    return mOwnBuffer->Play(looping);
}

void DSoundInstance::Stop()
{
    if (!mOwnBuffer)
        return;
    mOwnBuffer->Stop();
    // Stop also rewinds, so the next Play starts from the beginning.
    mOwnBuffer->SetCurrentPosition(0);
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying()
{
    return mPlayed && mOwnBuffer && mOwnBuffer->IsPlaying();
}

bool DSoundInstance::IsDone()
{
    // An auto-release instance releases itself once it has played and finished. The manager
    // deletes any instance for which this returns true.
    if (!mReleased && mAutoRelease && mPlayed && !IsPlaying())
        Release();
    return mReleased;
}

} // namespace Olvarn
