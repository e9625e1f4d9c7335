// The mixer and its sound buffers: gains in hundredths of a decibel, pan, rate conversion, looping,
// positions, duplicates, the limiter on loud sums and the output level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBuffer.h"

using namespace Olvarn;

namespace
{

// A buffer holding `frames` frames of one constant value per channel.
std::unique_ptr<SoundBuffer> Constant(Mixer& mixer, PcmFormat format, int frames, int left, int right = 0)
{
    // The size is frames times the block alignment, so 100 mono 16-bit frames take 200 bytes. Lock
    // gives the start of those bytes for filling.
    auto buffer = SoundBuffer::Create(mixer, format, static_cast<size_t>(frames) * format.BlockAlign());
    uint8_t* data = buffer->Lock();
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < format.mChannels; ++c) {
            int value = c == 0 ? left : right;
            // 8-bit samples are written as raw unsigned bytes. Wider ones are written as two-byte
            // values in host order.
            if (format.mBitsPerSample == 8) {
                *data++ = static_cast<uint8_t>(value);
            } else {
                int16_t s = static_cast<int16_t>(value);
                std::memcpy(data, &s, 2);
                data += 2;
            }
        }
    }
    return buffer;
}

// A 16-bit mono ramp 0, 1, 2, ... so positions can be read back from the output.
std::unique_ptr<SoundBuffer> Ramp(Mixer& mixer, int frames, int rate)
{
    // Sample i holds i*100, so an output value divided by 100 is the source frame it came from:
    // 900 is frame 9.
    auto buffer = SoundBuffer::Create(mixer, PcmFormat{1, 16, rate}, static_cast<size_t>(frames) * 2);
    auto* samples = reinterpret_cast<int16_t*>(buffer->Lock());
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(i * 100);
    return buffer;
}

// Render returns interleaved stereo, left then right, so frames are stepped in pairs. A frame
// counts if either channel is non-zero.
int CountNonZeroFrames(const std::vector<int16_t>& out)
{
    int n = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        n += (out[i] != 0 || out[i + 1] != 0);
    return n;
}

} // namespace

// A buffer that exists but was never played adds nothing: 64 frames give 128 samples, all zero.
TEST(Mixer, SilentWithoutPlayingVoices)
{
    Mixer mixer;
    auto buffer = Constant(mixer, PcmFormat{1, 16, 44100}, 100, 1000);
    std::vector<int16_t> out = mixer.Render(64);
    ASSERT_EQ(out.size(), 128u);
    EXPECT_EQ(CountNonZeroFrames(out), 0);
}

// Gain is 10^(volume/2000): -600 gives about 0.501, -2000 gives 0.1, and -10000 or below gives
// exact silence. A positive pan cuts the left side by the same rule and leaves the right whole,
// and a negative pan does the reverse. Pan adds to volume on the side it cuts, so -600 with pan
// -2000 gives the right side 10^(-2600/2000) = 10^-1.3.
TEST(Mixer, VolumeAndPanFollowDecibels)
{
    struct Case {
        int volume, pan;
        double left, right; // expected gains
    } cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
        {-2000, 0, 0.1, 0.1},
        {-10000, 0, 0.0, 0.0}, // exact silence
        {-20000, 0, 0.0, 0.0}, // clamped to silence
        {0, 10000, 0.0, 1.0},  // right only
        {0, -10000, 1.0, 0.0}, // left only
        {0, 600, std::pow(10.0, -0.3), 1.0},
        {-600, -2000, std::pow(10.0, -0.3), std::pow(10.0, -1.3)},
        {0, 50000, 0.0, 1.0}, // clamped pan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        Mixer mixer;
        auto buffer = Constant(mixer, PcmFormat{1, 16, 44100}, 1000, 20000);
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        buffer->Play(false);
        std::vector<int16_t> out = mixer.Render(10);
        // Frame 4 (samples 8 and 9) is checked, with 2 units of room for rounding the gain.
        EXPECT_NEAR(out[8], 20000 * c.left, 2);
        EXPECT_NEAR(out[9], 20000 * c.right, 2);
    }
}

// Mono is copied to both sides. 8-bit data is unsigned around 0x80 and scaled by 256 after
// centring: 0xFF gives 127*256, 0x00 gives -128*256 and 0xC0 gives 64*256.
TEST(Mixer, ReadsEveryPcmLayout)
{
    struct Case {
        PcmFormat format;
        int left, right;
        int outLeft, outRight;
    } cases[] = {
        {{1, 16, 44100}, -12345, 0, -12345, -12345},       {{2, 16, 44100}, 1000, -2000, 1000, -2000},
        {{1, 8, 44100}, 0xFF, 0, 127 * 256, 127 * 256},    {{1, 8, 44100}, 0x80, 0, 0, 0},
        {{2, 8, 44100}, 0x00, 0xC0, -128 * 256, 64 * 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.mChannels << " ch " << c.format.mBitsPerSample << " bits");
        Mixer mixer;
        auto buffer = Constant(mixer, c.format, 100, c.left, c.right);
        buffer->Play(false);
        std::vector<int16_t> out = mixer.Render(4);
        EXPECT_EQ(out[2], c.outLeft);
        EXPECT_EQ(out[3], c.outRight);
    }
}

// The output length scales by rate over frequency. 1000 frames at 44100 Hz fill 1000 output
// frames. At 22050 Hz, or set to 22050, they fill 2000. At 88200 they fill 500, and 11025 Hz
// raised to 44100 plays in 1000.
TEST(Mixer, FrequencySetsThePlaybackLength)
{
    struct Case {
        int rate;
        uint32_t frequency; // 0: the sound's own
        int expectedFrames;
    } cases[] = {
        {44100, 0, 1000}, {22050, 0, 2000}, {44100, 88200, 500}, {44100, 22050, 2000}, {11025, 44100, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.frequency);
        Mixer mixer;
        auto buffer = Constant(mixer, PcmFormat{1, 16, c.rate}, 1000, 5000);
        if (c.frequency)
            buffer->SetFrequency(c.frequency);
        buffer->Play(false);
        // 5000 frames outlast every case, so each one-shot voice has ended and reports that it is
        // not playing.
        std::vector<int16_t> out = mixer.Render(5000);
        EXPECT_NEAR(CountNonZeroFrames(out), c.expectedFrames, 1);
        EXPECT_FALSE(buffer->IsPlaying());
    }
}

// At half rate each source frame spans two output frames, and the frames in between are linear
// blends: output i is i*50.
TEST(Mixer, HalfRateInterpolatesBetweenSamples)
{
    Mixer mixer;
    auto buffer = Ramp(mixer, 100, 22050);
    buffer->Play(false);
    std::vector<int16_t> out = mixer.Render(8);
    // 0, 50, 100, 150 ...: every other output frame lies halfway between two samples.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[2 * i], i * 50) << i;
}

// A looping 10-frame ramp rendered for 25 frames: output 10 wraps back to source frame 0 and
// output 24 is frame 4. The next frame is 5, which GetCurrentPosition reports in bytes as 10 for
// 2-byte mono.
TEST(Mixer, LoopingWrapsAndStopKeepsThePosition)
{
    Mixer mixer;
    auto buffer = Ramp(mixer, 10, 44100);
    buffer->Play(true);
    std::vector<int16_t> out = mixer.Render(25);
    EXPECT_EQ(out[2 * 9], 900);
    EXPECT_EQ(out[2 * 10], 0);
    EXPECT_EQ(out[2 * 24], 400);
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_TRUE(buffer->IsLooping());
    EXPECT_EQ(buffer->GetCurrentPosition(), 5u * 2);

    // Stop keeps the position. SetCurrentPosition takes bytes, so 6 is frame 3. A one-shot play
    // from there gives frames 3 to 9, which is 7 non-zero frames, and then ends.
    buffer->Stop();
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(buffer->GetCurrentPosition(), 10u);
    buffer->SetCurrentPosition(6); // bytes: frame 3
    buffer->Play(false);
    out = mixer.Render(10);
    EXPECT_EQ(out[0], 300);
    EXPECT_EQ(CountNonZeroFrames(out), 7);
    EXPECT_FALSE(buffer->IsPlaying());
}

// Here the loop points are frame numbers with an exclusive end, unlike the byte positions above.
// The first pass plays 0 to 8, frame 9 is never reached, and 6, 7 and 8 then repeat.
TEST(Mixer, LoopPointsRepeatOnlyTheirRange)
{
    Mixer mixer;
    auto buffer = Ramp(mixer, 10, 44100);
    buffer->SetLoopPoints(6, 9);
    buffer->Play(true);
    std::vector<int16_t> out = mixer.Render(14);
    std::vector<int> expected = {0, 100, 200, 300, 400, 500, 600, 700, 800, 600, 700, 800, 600, 700};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << i;
}

// Duplicate copies volume, pan and frequency, starts stopped, and points at the same sample
// memory. After that, settings and play state change separately, and the copy keeps sounding once
// the source is destroyed.
TEST(Mixer, DuplicatesShareSamplesButNotState)
{
    Mixer mixer;
    auto source = Constant(mixer, PcmFormat{1, 16, 22050}, 100, 3000);
    source->SetVolume(-600);
    source->SetPan(300);
    auto copy = source->Duplicate();
    EXPECT_EQ(copy->GetVolume(), -600);
    EXPECT_EQ(copy->GetPan(), 300);
    EXPECT_EQ(copy->GetFrequency(), 22050u);
    EXPECT_FALSE(copy->IsPlaying());
    EXPECT_EQ(copy->Lock(), source->Lock());

    copy->SetVolume(0);
    copy->SetPan(0);
    copy->Play(false);
    EXPECT_FALSE(source->IsPlaying());
    std::vector<int16_t> out = mixer.Render(4);
    EXPECT_EQ(out[2], 3000);
    // The copy lives on when the source goes.
    source.reset();
    EXPECT_EQ(mixer.Render(4)[2], 3000);
}

// 30000 alone passes. Two at 30000 would sum to 60000 and are held at 32767 from the first shared
// frame; two at -30000 are held at -32768. Once one voice stops, the lowered gain still shows at
// first, so the lone -30000 is quieter, and it is back to -30000 by the end of 44100 frames.
TEST(Mixer, LoudSumsAreHeldUnderFullScaleAndTheGainComesBackAfter)
{
    Mixer mixer;
    auto a = Constant(mixer, PcmFormat{1, 16, 44100}, 8820, 30000);
    auto b = Constant(mixer, PcmFormat{1, 16, 44100}, 8820, 30000);
    auto c = Constant(mixer, PcmFormat{1, 16, 44100}, 8820, -30000);
    auto d = Constant(mixer, PcmFormat{1, 16, 44100}, 8820, -30000);
    // What stays under the ceiling passes unchanged.
    a->Play(true);
    std::vector<int16_t> quiet = mixer.Render(4);
    EXPECT_EQ(quiet[0], 30000);
    // Two loud sounds at once: brought down to full scale from their first frame on, not cut off
    // there; the same held on the other side.
    b->Play(true);
    for (int16_t s : mixer.Render(100))
        ASSERT_EQ(s, 32767);
    a->Stop();
    b->Stop();
    c->Play(true);
    d->Play(true);
    for (int16_t s : mixer.Render(100))
        ASSERT_EQ(s, -32768);
    // Once the loud part ends the mix comes back to its own level within a second.
    c->Stop();
    d->Play(true);
    std::vector<int16_t> after = mixer.Render(44100);
    EXPECT_LT(-after[0], 30000);
    EXPECT_EQ(after[after.size() - 2], -30000);
}

// The exact edges: a sum of 32767, or -32768, passes with the limiter untouched. One unit past
// either is clamped to the edge and disturbs the gain.
TEST(Mixer, ASumAtFullScalePassesAndOnePastIsHeldThere)
{
    struct Case {
        int16_t a, b, out;
        bool atRest; // the limiter untouched: a quiet block after passes exactly
    } cases[] = {{16384, 16383, 32767, true},
                 {16384, 16384, 32767, false},
                 {-16384, -16384, -32768, true},
                 {-16384, -16385, -32768, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + c.b);
        Mixer mixer;
        auto a = Constant(mixer, PcmFormat{1, 16, 44100}, 8820, c.a);
        auto b = Constant(mixer, PcmFormat{1, 16, 44100}, 8820, c.b);
        a->Play(true);
        b->Play(true);
        for (int16_t s : mixer.Render(100))
            ASSERT_EQ(s, c.out);
        b->Stop();
        if (c.atRest) {
            // Only an untouched limiter lets the next block through exactly. After a clamp the
            // gain is still recovering, so that case is not checked.
            EXPECT_EQ(mixer.Render(4)[0], c.a);
        }
    }
}

// The level is set on the class rather than on one mixer. 32767 roughly halves the mix (20000 to
// 10000), and 65535 leaves it unscaled, which is where the test leaves it.
TEST(Mixer, OutputLevelScalesTheWholeMix)
{
    Mixer mixer;
    auto buffer = Constant(mixer, PcmFormat{1, 16, 44100}, 100, 20000);
    buffer->Play(true);
    Mixer::SetOutputLevel(32767);
    EXPECT_NEAR(mixer.Render(2)[0], 10000, 1);
    Mixer::SetOutputLevel(65535);
    EXPECT_EQ(mixer.Render(2)[0], 20000);
}

// Create refuses more than two channels, any width but 8 or 16 bits, rate 0, and less than one
// frame. Otherwise it rounds down to whole frames: 10 bytes of 4-byte stereo frames keep 8. Volume
// is held in [-10000, 0] and frequency in [100, 200000], and frequency 0 restores the format's
// rate. Each buffer is one voice of the mixer until it is destroyed.
TEST(SoundBuffer, RejectsUnplayableFormatsAndClampsSettings)
{
    Mixer mixer;
    EXPECT_EQ(SoundBuffer::Create(mixer, PcmFormat{3, 16, 44100}, 60), nullptr);
    EXPECT_EQ(SoundBuffer::Create(mixer, PcmFormat{1, 24, 44100}, 60), nullptr);
    EXPECT_EQ(SoundBuffer::Create(mixer, PcmFormat{1, 16, 0}, 60), nullptr);
    EXPECT_EQ(SoundBuffer::Create(mixer, PcmFormat{2, 16, 44100}, 3), nullptr); // less than a frame
    auto buffer = SoundBuffer::Create(mixer, PcmFormat{2, 16, 44100}, 10);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Size(), 8u);

    buffer->SetVolume(500);
    EXPECT_EQ(buffer->GetVolume(), 0);
    buffer->SetVolume(-12000);
    EXPECT_EQ(buffer->GetVolume(), -10000);
    buffer->SetFrequency(10);
    EXPECT_EQ(buffer->GetFrequency(), 100u);
    buffer->SetFrequency(1000000);
    EXPECT_EQ(buffer->GetFrequency(), 200000u);
    buffer->SetFrequency(0);
    EXPECT_EQ(buffer->GetFrequency(), 44100u);
    EXPECT_EQ(mixer.VoiceCount(), 1);
    buffer.reset();
    EXPECT_EQ(mixer.VoiceCount(), 0);
}
