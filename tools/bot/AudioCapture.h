// What the bot's game sounds like: the process's mixer is run by hand, one update's worth of frames
// per update, so a game played on the fast clock is heard at the pace it is played. The frames go
// to a WAV file (16-bit stereo, 44.1 kHz) with a text file beside it marking, in seconds of the
// recording, where each level's play began and ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/MusicEngine.h"

namespace tilvan::bot
{

class AudioCapture
{
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    // Before the application starts: the sound goes to the hand-run mixer instead of a device.
    explicit AudioCapture(std::string path) : mPath(std::move(path))
    {
        Olvarn::AudioDevice::SetBackend(Olvarn::AudioDevice::Backend::Manual);
    }

    // One update of `stepMs` milliseconds went by; `playing` tells whether a level is in play. The
    // music engine, when there is one, decodes ahead first, as its feeder thread does for a device.
    void Step(float stepMs, bool playing, Olvarn::MusicEngine* music)
    {
        if (!mDevice)
            mDevice = Olvarn::AudioDevice::Acquire();
        if (!mDevice)
            return;
        mFraction += stepMs * kRate / 1000.0;
        const int frames = static_cast<int>(mFraction);
        mFraction -= frames;
        if (playing != mPlaying) {
            mPlaying = playing;
            mMarks.push_back(Seconds());
        }
        if (frames > 0) {
            if (music)
                music->Pump();
            std::vector<int16_t> out = mDevice->Render(frames);
            mSamples.insert(mSamples.end(), out.begin(), out.end());
        }
    }

    // Writes the recording and its marks ("<path>.marks": one "start end" line per level played).
    bool Write()
    {
        if (mPlaying)
            mMarks.push_back(Seconds());
        std::error_code ignored;
        const std::filesystem::path folder = std::filesystem::path(mPath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
        std::FILE* f = std::fopen(mPath.c_str(), "wb");
        if (!f)
            return false;
        const uint32_t dataBytes = static_cast<uint32_t>(mSamples.size() * sizeof(int16_t));
        auto u32 = [f](uint32_t v) {
            const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            std::fwrite(b, 1, 4, f);
        };
        auto u16 = [f](uint16_t v) {
            const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
            std::fwrite(b, 1, 2, f);
        };
        std::fwrite("RIFF", 1, 4, f);
        u32(36 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16);
        u16(1);
        u16(kChannels);
        u32(kRate);
        u32(kRate * kChannels * 2);
        u16(kChannels * 2);
        u16(16);
        std::fwrite("data", 1, 4, f);
        u32(dataBytes);
        for (int16_t s : mSamples)
            u16(static_cast<uint16_t>(s));
        bool ok = std::fclose(f) == 0;
        std::FILE* m = std::fopen((mPath + ".marks").c_str(), "w");
        if (!m)
            return false;
        for (size_t i = 0; i + 1 < mMarks.size(); i += 2)
            std::fprintf(m, "%.2f %.2f\n", mMarks[i], mMarks[i + 1]);
        return std::fclose(m) == 0 && ok;
    }

private:
    double Seconds() const { return double(mSamples.size() / kChannels) / kRate; }

    std::string mPath;
    std::shared_ptr<Olvarn::AudioDevice> mDevice;
    std::vector<int16_t> mSamples;
    std::vector<double> mMarks;
    double mFraction = 0;
    bool mPlaying = false;
};

} // namespace tilvan::bot
