// Music channels over the mixer. Lock order: the decode mutex, then the mixer's mutex; sample
// channels are sound buffers, which take the mixer's mutex themselves.
#include "platform/audio/MusicEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Thread.h"
#include "platform/audio/MusicDecoder.h"
#include "platform/audio/SoundBuffer.h"

namespace Olvarn
{

namespace
{
// About 0.74 s of music decoded ahead. The feeder tops the ring up every 100 ms, so a late wake-up has
// over half a second before the music would run dry, and the thread wakes ten times a second rather
// than every few milliseconds. Volumes are applied as the ring is mixed and every jump (play, resume,
// a new order) empties or refills the ring and wakes the feeder, so none of them waits for the period.
constexpr int kRingFrames = 32768;
// Frames decoded per Read call, about 46 ms at 44100 Hz. FillLocked only decodes when a whole
// chunk fits, so the ring fills in steps of this size and never overflows.
constexpr int kDecodeChunk = 2048;
// What Play decodes on the caller's thread before the feeder takes over: the start needs no more.
constexpr int kStartFrames = 16384;
constexpr auto kFeederPeriod = std::chrono::milliseconds(100);
// With nothing to decode the feeder sleeps until a channel starts; this is only a safety net.
constexpr auto kIdleFeederPeriod = std::chrono::seconds(2);
} // namespace

// One playable item: either a decoder feeding the ring (streams and modules) or a sound buffer
// (samples). The Open and Create functions set exactly one, and every method below branches on
// which one it is.
struct MusicEngine::Channel {
    Group mGroup = Group::Stream;
    std::unique_ptr<MusicDecoder> mDecoder;
    std::unique_ptr<SoundBuffer> mSample;
    bool mLooping = false;
    int mVolume = 100;
    // Read only on the module path of MixInto, where gain is multiplied by mAmplify / 50: 50
    // leaves the level as it is and 100 doubles it.
    int mAmplify = 50;

    // Under the mixer's mutex: the frames decoded ahead and the play state.
    std::vector<int16_t> mRing = std::vector<int16_t>(static_cast<size_t>(kRingFrames) * 2);
    // Read position in frames; the mRingCount frames from here, wrapping at kRingFrames, are
    // waiting to be mixed.
    int mRingHead = 0;
    int mRingCount = 0;
    // Set once a Read came back short without a successful loop. FillLocked then stops decoding,
    // and MixInto stops the channel when the ring empties.
    bool mDecoderEnded = false;
    State mState = State::Stopped;

    // Called with the mixer's mutex held. It also clears mDecoderEnded, so a stream that ended can
    // decode again after a rewind or a seek.
    void ClearRing()
    {
        mRingHead = 0;
        mRingCount = 0;
        mDecoderEnded = false;
    }
    // Appends after the last waiting frame, wrapping at kRingFrames. Callers never pass more than
    // the free space, because FillLocked decodes a chunk only when it fits.
    void Push(const int16_t* frames, int count)
    {
        for (int i = 0; i < count; ++i) {
            int at = (mRingHead + mRingCount) % kRingFrames;
            mRing[2 * at] = frames[2 * i];
            mRing[2 * at + 1] = frames[2 * i + 1];
            ++mRingCount;
        }
    }
};

// Registering as a source lets MixInto run from the start. Without an open output no feeder
// starts, and the owner must call Pump.
MusicEngine::MusicEngine(std::shared_ptr<AudioDevice> device) : mDevice(std::move(device))
{
    mDevice->GetMixer().AddSource(this);
    if (mDevice->IsOutputOpen())
        mFeeder = std::thread([this] { FeederLoop(); });
}

MusicEngine::~MusicEngine()
{
    // The feeder goes first so no Pump runs while channels go away. Setting the flag under
    // mFeederMutex keeps the wait in FeederLoop from missing it.
    if (mFeeder.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mFeederMutex);
            mStopFeeder = true;
        }
        mFeederWake.notify_all();
        mFeeder.join();
    }
    // After this the mixer no longer calls MixInto. The channels are moved out under the decode
    // mutex and destroyed at the end of the destructor, outside the locks, as in Free.
    mDevice->GetMixer().RemoveSource(this);
    std::map<Handle, std::unique_ptr<Channel>> channels;
    {
        std::lock_guard<std::mutex> lock(mDecodeMutex);
        channels.swap(mChannels);
    }
}

void MusicEngine::FeederLoop()
{
    NameCurrentThread("music");
    std::unique_lock<std::mutex> lock(mFeederMutex);
    while (!mStopFeeder) {
        // Cleared before Pump, not after, so a kick that arrives while Pump runs is still seen by
        // the wait below and the loop goes round again at once.
        mFeederKicked = false;
        // Released while decoding so KickFeeder and the destructor never wait behind a Pump.
        lock.unlock();
        const bool busy = Pump();
        lock.lock();
        // A silent game wakes nobody: the feeder waits for Play or Resume unless a stream is decoding.
        mFeederWake.wait_for(lock, busy ? kFeederPeriod : kIdleFeederPeriod,
                             [this] { return mStopFeeder.load() || mFeederKicked; });
    }
}

MusicEngine::Channel* MusicEngine::Find(Handle handle)
{
    auto it = mChannels.find(handle);
    return it == mChannels.end() ? nullptr : it->second.get();
}

// Both locks are held while the map changes because MixInto walks mChannels without the decode
// mutex.
MusicEngine::Handle MusicEngine::Add(std::unique_ptr<Channel> channel)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
    Handle handle = mNextHandle++;
    // Handles wrap after the largest uint32_t; 0 is skipped so it stays the failure value of the
    // Open and Create functions.
    if (mNextHandle == 0)
        mNextHandle = 1;
    mChannels[handle] = std::move(channel);
    return handle;
}

MusicEngine::Handle MusicEngine::OpenStream(const std::string& path)
{
    // Each opener returns null for a file not of its kind, so the first that accepts the file
    // decodes it. A stream starts out not looping.
    std::unique_ptr<MusicDecoder> decoder = OpenOggMusic(path);
    if (!decoder)
        decoder = OpenWavMusic(path);
    if (!decoder)
        decoder = OpenMp3Music(path);
    if (!decoder)
        return 0;
    auto channel = std::make_unique<Channel>();
    channel->mDecoder = std::move(decoder);
    return Add(std::move(channel));
}

MusicEngine::Handle MusicEngine::OpenModule(const std::string& path)
{
    std::unique_ptr<MusicDecoder> decoder = OpenModuleMusic(path);
    if (!decoder)
        return 0;
    auto channel = std::make_unique<Channel>();
    channel->mGroup = Group::Module;
    channel->mDecoder = std::move(decoder);
    // Modules loop by default. Play passes the flag to the decoder, and FillLocked leaves the
    // looping to it.
    channel->mLooping = true;
    return Add(std::move(channel));
}

MusicEngine::Handle MusicEngine::CreateSample(const PcmFormat& format, size_t bytes)
{
    auto buffer = SoundBuffer::Create(mDevice->GetMixer(), format, bytes);
    if (!buffer)
        return 0;
    auto channel = std::make_unique<Channel>();
    channel->mGroup = Group::Sample;
    channel->mSample = std::move(buffer);
    // A sample plays through its own sound buffer, so the ring of 32768 stereo frames (128 KiB) is
    // released.
    channel->mRing.clear();
    return Add(std::move(channel));
}

uint8_t* MusicEngine::LockSample(Handle handle, size_t& bytes)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel || !channel->mSample) {
        bytes = 0;
        return nullptr;
    }
    bytes = channel->mSample->Size();
    // Writes go straight into the sound buffer's bytes.
    return channel->mSample->Lock();
}

bool MusicEngine::GetSampleFormat(Handle handle, PcmFormat& format, uint32_t& frames)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel || !channel->mSample)
        return false;
    format = channel->mSample->Format();
    // Frames are whole blocks: 88200 bytes of 16-bit stereo (BlockAlign 4) give 22050.
    frames = static_cast<uint32_t>(channel->mSample->Size() / format.BlockAlign());
    return true;
}

void MusicEngine::SetSampleLoopPoints(Handle handle, uint32_t startFrame, uint32_t endFrame)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    if (Channel* channel = Find(handle); channel && channel->mSample)
        channel->mSample->SetLoopPoints(startFrame, endFrame);
}

void MusicEngine::Free(Handle handle)
{
    std::unique_ptr<Channel> doomed;
    {
        std::lock_guard<std::mutex> decode(mDecodeMutex);
        std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
        auto it = mChannels.find(handle);
        if (it == mChannels.end())
            return;
        // Once out of the map, neither Pump nor MixInto can reach the channel; it is destroyed
        // when doomed leaves scope.
        doomed = std::move(it->second);
        mChannels.erase(it);
    }
    // A sound buffer unregisters from the mixer as it goes, so it dies outside the locks.
}

// The caller holds the decode mutex. Each chunk is decoded without the mixer's mutex, so a Read
// never holds up the audio callback; that mutex is taken only to check for room and to push. With
// upTo 16384 and an empty ring, it stops after eight chunks (16384 - 16384 < 2048). With the
// default, it stops once fewer than 2048 of the 32768 frames are free.
void MusicEngine::FillLocked(Channel& channel, int upTo)
{
    if (!channel.mDecoder)
        return;
    Mixer& mixer = mDevice->GetMixer();
    int16_t chunk[kDecodeChunk * 2];
    for (;;) {
        {
            std::lock_guard<std::mutex> mix(mixer.Mutex());
            if (channel.mDecoderEnded || std::min(upTo, kRingFrames) - channel.mRingCount < kDecodeChunk)
                return;
        }
        int got = channel.mDecoder->Read(chunk, kDecodeChunk);
        bool ended = false;
        if (got < kDecodeChunk) {
            // A stream that loops starts over; a module follows its own loop inside the decoder.
            if (channel.mLooping && !channel.mDecoder->LoopsItself() && channel.mDecoder->Rewind())
                got += channel.mDecoder->Read(chunk + 2 * got, kDecodeChunk - got);
            else
                ended = true;
            // When nothing came even after a rewind, the stream counts as ended, so an empty file
            // that loops cannot keep this loop spinning.
            if (got == 0)
                ended = true;
        }
        std::lock_guard<std::mutex> mix(mixer.Mutex());
        // At most kDecodeChunk frames, which the check at the top left room for.
        channel.Push(chunk, got);
        channel.mDecoderEnded = ended;
    }
}

// Paused channels are filled too, so Resume finds frames ready. Stopped ones are left alone and
// keep their ring for a later Play without restart.
bool MusicEngine::Pump()
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    bool busy = false;
    for (auto& entry : mChannels) {
        Channel& channel = *entry.second;
        State state;
        {
            std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
            // Copied under the mixer's mutex because MixInto can switch a channel to Stopped at
            // any moment.
            state = channel.mState;
        }
        if (state != State::Stopped)
            FillLocked(channel);
        if (state == State::Playing && channel.mDecoder) {
            std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
            // Busy while a playing stream still has frames to decode or to mix. Samples never
            // count, so a game playing only samples lets the feeder idle.
            busy = busy || !channel.mDecoderEnded || channel.mRingCount > 0;
        }
    }
    return busy;
}

void MusicEngine::KickFeeder()
{
    {
        std::lock_guard<std::mutex> lock(mFeederMutex);
        mFeederKicked = true;
    }
    mFeederWake.notify_all();
}

// Add and Free change the map only while also holding the mixer's mutex. A short ring is mixed as
// far as it goes, and the rest of accum is left untouched.
void MusicEngine::MixInto(int32_t* accum, int frames)
{
    for (auto& entry : mChannels) {
        Channel& channel = *entry.second;
        // Samples are mixer voices; their state belongs to the decode side.
        if (!channel.mDecoder || channel.mState != State::Playing)
            continue;
        // Example: volume 50 and group 80 give 4000, scaled to 26214, so a sample of 10000 adds
        // 3999. 100 and 100 give 65536, which is unity, and a module at amplify 100 doubles that.
        int64_t gain = static_cast<int64_t>(channel.mVolume) * mGroupVolume[static_cast<int>(channel.mGroup)];
        if (channel.mGroup == Group::Module)
            gain = gain * channel.mAmplify / 50;
        // gain is in 1/10000; scale to 16.16 fixed point.
        gain = gain * 65536 / 10000;
        int n = std::min(frames, channel.mRingCount);
        for (int i = 0; i < n; ++i) {
            int at = (channel.mRingHead + i) % kRingFrames;
            accum[2 * i] += static_cast<int32_t>((channel.mRing[2 * at] * gain) >> 16);
            accum[2 * i + 1] += static_cast<int32_t>((channel.mRing[2 * at + 1] * gain) >> 16);
        }
        channel.mRingHead = (channel.mRingHead + n) % kRingFrames;
        channel.mRingCount -= n;
        // A stream that ran out is stopped here, on the audio side, only once its last decoded
        // frame has been mixed.
        if (channel.mRingCount == 0 && channel.mDecoderEnded)
            channel.mState = State::Stopped;
    }
}

void MusicEngine::Play(Handle handle, bool restart)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    if (channel->mSample) {
        if (restart)
            channel->mSample->SetCurrentPosition(0);
        channel->mSample->Play(channel->mLooping);
        ApplySampleVolume(*channel);
        // Sample state is touched only under the decode mutex, and MixInto skips channels without
        // a decoder, so no mixer lock is needed.
        channel->mState = State::Playing;
        return;
    }
    // The rewind comes before the clear so the refill starts at frame 0. Without restart, the
    // frames still in the ring play first.
    if (restart) {
        channel->mDecoder->Rewind();
        std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
        channel->ClearRing();
    }
    channel->mDecoder->SetLooping(channel->mLooping);
    // About 0.37 s (16384 frames) is decoded on this thread so the channel has sound before the
    // feeder's next pass; the kick below brings that pass forward.
    FillLocked(*channel, kStartFrames);
    {
        std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
        channel->mState = State::Playing;
    }
    KickFeeder();
}

void MusicEngine::SetLooping(Handle handle, bool looping)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    // The flag is kept for the next Play and for FillLocked. A playing sample gets the new flag at
    // once through Play.
    channel->mLooping = looping;
    if (channel->mDecoder)
        channel->mDecoder->SetLooping(looping);
    if (channel->mSample && channel->mSample->IsPlaying())
        channel->mSample->Play(looping);
}

bool MusicEngine::SetOrder(Handle handle, int order)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    // SeekOrder returns false except for module decoders, so streams and samples report failure
    // and keep their ring.
    if (!channel || !channel->mDecoder || !channel->mDecoder->SeekOrder(order))
        return false;
    // Frames decoded before the jump would delay it by the ring's length.
    {
        std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
        channel->ClearRing();
    }
    // The emptied ring is refilled at once rather than at the feeder's next period.
    KickFeeder();
    return true;
}

void MusicEngine::Stop(Handle handle)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    if (channel->mSample) {
        channel->mSample->Stop();
        channel->mState = State::Stopped;
        return;
    }
    // The ring is kept, so Play without restart continues from the frames already decoded.
    std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
    channel->mState = State::Stopped;
}

void MusicEngine::Pause(Handle handle)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    if (channel->mSample) {
        // A buffer that already ran to its end is not marked paused; GetState later marks it
        // stopped.
        if (channel->mState == State::Playing && channel->mSample->IsPlaying()) {
            channel->mSample->Stop();
            channel->mState = State::Paused;
        }
        return;
    }
    std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
    if (channel->mState == State::Playing)
        channel->mState = State::Paused;
}

void MusicEngine::Resume(Handle handle)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    if (channel->mSample) {
        if (channel->mState == State::Paused) {
            channel->mSample->Play(channel->mLooping);
            channel->mState = State::Playing;
        }
        return;
    }
    {
        std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
        // Only a paused channel resumes; a stopped one needs Play.
        if (channel->mState == State::Paused)
            channel->mState = State::Playing;
    }
    KickFeeder();
}

MusicEngine::State MusicEngine::GetState(Handle handle)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return State::Stopped;
    if (channel->mSample) {
        // A sample that ran to its end stopped by itself.
        if (channel->mState == State::Playing && !channel->mSample->IsPlaying())
            channel->mState = State::Stopped;
        return channel->mState;
    }
    std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
    // Read under the mixer's mutex since MixInto may have just stopped the stream.
    return channel->mState;
}

void MusicEngine::ApplySampleVolume(Channel& channel)
{
    double gain = channel.mVolume / 100.0 * mGroupVolume[static_cast<int>(Group::Sample)] / 100.0;
    // Example: volume 50 and group 100 give 0.5, and 2000 × log10(0.5) ≈ -602, which is -6.02 dB;
    // full volume gives 0. Zero has no logarithm, so it maps to kAudioVolumeSilent.
    int hundredthsDb = gain <= 0.0 ? kAudioVolumeSilent : static_cast<int>(std::lround(2000.0 * std::log10(gain)));
    channel.mSample->SetVolume(hundredthsDb);
}

void MusicEngine::SetVolume(Handle handle, int percent)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    // Values over 100 become 100, and values below 0 become 0.
    percent = std::clamp(percent, 0, 100);
    if (channel->mSample) {
        channel->mVolume = percent;
        ApplySampleVolume(*channel);
        return;
    }
    // MixInto reads stream volumes, hence the mixer's mutex. Sample volumes go to the sound buffer
    // instead.
    std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
    channel->mVolume = percent;
}

void MusicEngine::SetAmplify(Handle handle, int percent)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    Channel* channel = Find(handle);
    if (!channel)
        return;
    std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
    // Clamped to 0..100, so a module is at most doubled.
    channel->mAmplify = std::clamp(percent, 0, 100);
}

void MusicEngine::SetGroupVolume(Group group, int percent)
{
    std::lock_guard<std::mutex> decode(mDecodeMutex);
    {
        std::lock_guard<std::mutex> mix(mDevice->GetMixer().Mutex());
        // Stream and module group volumes take effect at the next MixInto. Sample buffers hold
        // their own volume, so each one is set again below.
        mGroupVolume[static_cast<int>(group)] = std::clamp(percent, 0, 100);
    }
    if (group == Group::Sample)
        for (auto& entry : mChannels)
            if (entry.second->mSample)
                ApplySampleVolume(*entry.second);
}

} // namespace Olvarn
