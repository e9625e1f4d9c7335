// Measures a recording of the bot's game (tamberlo-bot --audio): the loudness of every second, as RMS
// in dBFS, and the samples at full scale. Fails when a second inside a level's play is silent (no
// music) or when anything clips. Usage: level_audio_check FILE.wav [quietest-dBFS]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Reads four bytes little-endian starting at at; the caller keeps at + 3 inside the buffer. For
// example, bytes 0x44 0xAC 0x00 0x00 give 44100.
uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The caller's int16_t cast turns the unsigned pair into a signed sample, so bytes 0xFF 0xFF
// become -1.
uint16_t U16(const std::vector<unsigned char>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// 16-bit PCM frames of a WAV file, channels interleaved; empty when the file is not one.
std::vector<int16_t> ReadWav(const std::string& path, int& rate, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty buffer, which then fails the size check and
    // returns no samples.
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return samples;
    int bits = 0;
    // Chunks follow the 12-byte RIFF header, each as a four-byte id, a four-byte length and a
    // body.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        const size_t size = U32(b, at + 4);
        const size_t body = at + 8;
        // A chunk whose length runs past the end of the file stops the walk, and the samples
        // gathered so far are returned.
        if (body + size > b.size())
            break;
        // bits starts at 0, so samples are taken from a data chunk only after a fmt chunk that
        // declared 16 bits.
        if (id == "fmt " && size >= 16) {
            channels = U16(b, body + 2);
            rate = int(U32(b, body + 4));
            bits = U16(b, body + 14);
        } else if (id == "data" && bits == 16) {
            // An odd final byte in the data chunk is not turned into a sample.
            for (size_t i = body; i + 1 < body + size; i += 2)
                samples.push_back(int16_t(U16(b, i)));
        }
        // Chunk bodies are padded to an even length, so an odd size skips one extra byte.
        at = body + size + (size & 1);
    }
    return samples;
}

double Db(double rms)
{
    // The level is relative to a full scale of 32768. An RMS of 3277 gives about -20 dBFS, and
    // zero, whose logarithm is undefined, is reported as -200.
    return rms > 0 ? 20 * std::log10(rms / 32768.0) : -200;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: level_audio_check FILE.wav [quietest-dBFS]\n");
        return 2;
    }
    const std::string path = argv[1];
    // With no second argument the threshold is -45 dBFS; text that atof cannot read gives 0.
    const double quietest = argc > 2 ? std::atof(argv[2]) : -45.0;
    int rate = 0, channels = 0;
    const std::vector<int16_t> samples = ReadWav(path, rate, channels);
    if (samples.empty() || rate <= 0 || channels <= 0) {
        std::fprintf(stderr, "%s: no 16-bit sound in it\n", path.c_str());
        return 1;
    }
    std::vector<std::pair<double, double>> levels; // play spans, seconds
    // The marks file sits beside the recording and holds start and end seconds in pairs; reading
    // stops at the first pair that does not parse.
    if (std::FILE* m = std::fopen((path + ".marks").c_str(), "r")) {
        double a = 0, b = 0;
        while (std::fscanf(m, "%lf %lf", &a, &b) == 2)
            levels.emplace_back(a, b);
        std::fclose(m);
    }
    if (levels.empty()) {
        std::fprintf(stderr, "%s.marks: no level was played\n", path.c_str());
        return 1;
    }
    // Samples are interleaved, so one second covers rate times channels values: 44100 × 2 = 88200
    // for stereo.
    const size_t perSecond = size_t(rate) * size_t(channels);
    // A final partial second is left out of the table.
    const size_t seconds = samples.size() / perSecond;
    int failures = 0;
    long clipped = 0;
    for (int16_t s : samples)
        clipped += s >= 32767 || s <= -32768;
    std::printf("second   RMS dBFS  peak dBFS  in play\n");
    for (size_t sec = 0; sec < seconds; ++sec) {
        double sum = 0;
        int peak = 0;
        for (size_t i = sec * perSecond; i < (sec + 1) * perSecond; ++i) {
            sum += double(samples[i]) * samples[i];
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        // All channels of the second are pooled into one RMS.
        const double rms = std::sqrt(sum / double(perSecond));
        bool inPlay = false;
        // A second is in play only when it lies wholly inside a span: for a span from 2.5 s to 5.0
        // s, seconds 3 and 4 are in play, but second 2 is not.
        for (const auto& [from, to] : levels)
            inPlay = inPlay || (double(sec) >= from && double(sec + 1) <= to);
        const bool silent = inPlay && Db(rms) < quietest;
        failures += silent;
        std::printf("%6zu   %8.1f  %9.1f  %s%s\n", sec, Db(rms), Db(peak), inPlay ? "yes" : "",
                    silent ? "  SILENT" : "");
    }
    for (const auto& [from, to] : levels)
        std::printf("level in play from %.2f s to %.2f s\n", from, to);
    std::printf("%ld samples at full scale\n", clipped);
    // Clipping adds a single failure however many samples clip.
    if (clipped > 0) {
        std::fprintf(stderr, "%s: %ld samples clip\n", path.c_str(), clipped);
        ++failures;
    }
    if (failures > 0)
        std::fprintf(stderr, "%s: %d seconds of play quieter than %.0f dBFS, or clipping\n", path.c_str(), failures,
                     quietest);
    // Failures exit with 1, while bad usage exits with 2.
    return failures > 0 ? 1 : 0;
}
