// A level played at full speed headless: the bot (bin/tamberlo-bot --bench) plays it on its fast clock
// with every update drawn in software at 1024 x 768 on SDL's dummy driver, and no present waits for
// the screen's refresh. It notes the process's CPU time of each update-to-update interval in play,
// split by whether a frame was drawn in it: the CPU per drawn frame is the figure, since the wall
// clock of a shared machine counts other programs' work. One more run of the first seed goes at a
// player's pace (each present waits for the refresh) and must reach the same level state at the
// same updates of play: the pace changes the time, never the game. That run also gives the share
// of a core the level takes at normal speed. Beside the figures, the floor: a copy of one whole
// 32-bit frame, and one present of it on the same driver.
// Run it on one core (taskset -c 7 bench_level) for the one-core figure. Each run is a fresh process
// with a fresh profile; different seeds give different games.
//
// usage: bench_level [level (30)] [runs (5)] [updates per run (3000; 0: the whole level)]
// Given Google Benchmark's --benchmark_min_time (as the test script does), it makes one short run.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProgramArgs.h"
#include "RunTimes.h"

namespace fs = std::filesystem;

namespace
{

constexpr int kWidth = 1024, kHeight = 768;
// One update of the game is 10 ms of its time.
constexpr double kUpdateSeconds = 0.01;

// The level's state at one point of play, as the bot prints it.
struct State {
    int update = 0, score = 0;
    std::string hash;
};

struct Run {
    int updates = 0, draws = 0, drawn = 0, alone = 0, playUpdates = 0;
    double seconds = 0, cpuSeconds = 0;
    double cpuMedianMs = -1, cpuP90Ms = -1, cpuP99Ms = -1, cpuSlowestMs = -1, aloneMedianMs = -1;
    std::vector<State> states;
    // The share of one core the level took, over its time of play at normal speed.
    double CoreShare() const { return playUpdates > 0 ? cpuSeconds / (playUpdates * kUpdateSeconds) : -1; }
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[(v.size() - 1) / 2];
}

template <typename F> double MedianOfRuns(const std::vector<Run>& runs, F get)
{
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(get(r));
    return Median(v);
}

// The median time of many copies of a whole 32-bit frame: no frame can be shown faster.
double FrameCopyMs()
{
    const size_t bytes = size_t(kWidth) * size_t(kHeight) * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 0);
    std::vector<double> times;
    for (int i = 0; i < 101; ++i) {
        from[size_t(i) % bytes] = static_cast<unsigned char>(i);
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (std::memcmp(to.data(), from.data(), bytes) != 0)
        std::printf("the copy went wrong\n");
    return Median(times);
}

// The median time of one present of a whole frame on SDL's dummy driver, as the game presents in
// software: the frame put on the window's surface, then the surface shown. -1 when SDL cannot.
double FramePresentMs()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return -1;
    double ms = -1;
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, kWidth, kHeight, 0);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    if (frame && target) {
        std::vector<double> times;
        for (int i = 0; i < 101; ++i) {
            static_cast<uint32_t*>(frame->pixels)[i] = uint32_t(i);
            const auto start = std::chrono::steady_clock::now();
            SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
            if (SDL_BlitSurface(frame, nullptr, target, nullptr) != 0 || SDL_UpdateWindowSurface(window) != 0)
                break;
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        if (times.size() == 101)
            ms = Median(times);
    }
    if (frame)
        SDL_FreeSurface(frame);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return ms;
}

void ReadLine(const char* line, Run& run)
{
    double ups = 0, fps = 0, median = 0, p99 = 0, slowest = 0;
    int update = 0, score = 0, level = 0;
    char hash[32] = {};
    if (std::sscanf(line,
                    "bench: %d updates, %d draws in %lf s of play: %lf updates/s, %lf frames/s, median frame %lf "
                    "ms, 99th percentile %lf ms, slowest %lf ms",
                    &run.updates, &run.draws, &run.seconds, &ups, &fps, &median, &p99, &slowest) == 8)
        return;
    if (std::sscanf(line,
                    "bench cpu: drawn frames: %d, median %lf ms, 90th percentile %lf ms, 99th percentile %lf ms, "
                    "slowest %lf ms",
                    &run.drawn, &run.cpuMedianMs, &run.cpuP90Ms, &run.cpuP99Ms, &run.cpuSlowestMs) == 5)
        return;
    if (std::sscanf(line, "bench cpu: updates alone: %d, median %lf ms", &run.alone, &run.aloneMedianMs) == 2)
        return;
    if (std::sscanf(line, "bench cpu: total %lf s over %d updates of play", &run.cpuSeconds, &run.playUpdates) == 2)
        return;
    if (std::sscanf(line, "bench state: level %d, update %d of play: score %d, state %31s", &level, &update, &score,
                    hash) == 4)
        run.states.push_back({update, score, hash});
}

// One run of the bot in a fresh profile; false when it reported no frames.
bool PlayOnce(const fs::path& bot, int level, int seed, int updates, bool paced, Run& run)
{
    const fs::path home = benchsupport::TempPath("home-" + std::to_string(seed) + (paced ? "-paced" : ""));
    fs::create_directories(home);
    const std::string command =
        "cd '" + bot.parent_path().string() + "' && HOME='" + home.string() + "' XDG_DATA_HOME='" +
        (home / "data").string() + "' XDG_CONFIG_HOME='" + (home / "config").string() +
        "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy './" + bot.filename().string() + "' --bench" +
        (paced ? " --paced" : "") + " --levels " + std::to_string(level) + " --seed " + std::to_string(seed) +
        (updates > 0 ? " --stop-after " + std::to_string(updates) : std::string()) + " 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out)
        return false;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        ReadLine(line, run);
    pclose(out);
    std::error_code ec;
    fs::remove_all(home, ec);
    return run.drawn > 0;
}

// Whether the paced run reached the same state as the unpaced one at every point of play both saw.
bool SamePlay(const Run& fast, const Run& paced)
{
    int same = 0;
    const State* last = nullptr;
    for (const State& a : fast.states)
        for (const State& b : paced.states) {
            if (a.update != b.update)
                continue;
            if (a.score != b.score || a.hash != b.hash) {
                std::printf("NOT the same game: at update %d of play the unpaced run has score %d, state %s, the "
                            "paced one score %d, state %s\n",
                            a.update, a.score, a.hash.c_str(), b.score, b.hash.c_str());
                return false;
            }
            ++same;
            last = &a;
        }
    if (!last) {
        std::printf("NOT checked: the unpaced and paced runs share no point of play\n");
        return false;
    }
    std::printf("same game at any pace: the unpaced and paced runs of seed 1 agree at all %d points of play both "
                "reached (every %d updates, up to update %d: score %d, state %s)\n",
                same, fast.states.size() > 1 ? fast.states[1].update - fast.states[0].update : last->update,
                last->update, last->score, last->hash.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const ProgramArgs args = ParseProgramArgs(argc, argv);
    const std::vector<int>& numbers = args.numbers;
    const bool brief = args.brief;
    const int level = numbers.size() > 0 ? std::max(1, numbers[0]) : 30;
    const int runs = numbers.size() > 1 ? std::max(1, numbers[1]) : brief ? 1 : 5;
    const int updates = numbers.size() > 2 ? std::max(0, numbers[2]) : brief ? 1000 : 3000;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path bot = self.parent_path().parent_path() / "bin" / "tamberlo-bot";
    if (!fs::exists(bot)) {
        std::printf("needs %s (build the tamberlo-bot and tamberlo_data targets)\n", bot.c_str());
        return 1;
    }
    // Briefly run, the paced run goes beside the measured one: its figures are then not read.
    Run paced;
    bool pacedOk = false;
    std::thread pacedRun;
    if (brief)
        pacedRun = std::thread([&] { pacedOk = PlayOnce(bot, level, 1, updates, true, paced); });
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!PlayOnce(bot, level, i + 1, updates, false, run)) {
            std::printf("run %d (seed %d): the bot reported no frames\n", i + 1, i + 1);
            if (pacedRun.joinable())
                pacedRun.join();
            return 1;
        }
        std::printf("run %d (seed %d): %d updates of play in %.3f s, %d drawn; CPU per drawn frame: median %.3f ms, "
                    "90th percentile %.3f ms, 99th %.3f ms, slowest %.3f ms; an update alone %.3f ms; %.1f%% of a "
                    "core at normal speed\n",
                    i + 1, i + 1, run.updates, run.seconds, run.drawn, run.cpuMedianMs, run.cpuP90Ms, run.cpuP99Ms,
                    run.cpuSlowestMs, run.aloneMedianMs, 100 * run.CoreShare());
        all.push_back(run);
    }
    if (pacedRun.joinable())
        pacedRun.join();
    else
        pacedOk = PlayOnce(bot, level, 1, updates, true, paced);
    if (!pacedOk) {
        std::printf("the paced run reported no frames\n");
        return 1;
    }
    std::printf("paced run (seed 1, presents wait for the refresh): %d updates of play in %.3f s wall, %.1f%% of a "
                "core at normal speed; CPU per drawn frame: median %.3f ms, 99th percentile %.3f ms\n",
                paced.updates, paced.seconds, 100 * paced.CoreShare(), paced.cpuMedianMs, paced.cpuP99Ms);
    const bool same = SamePlay(all.front(), paced);

    std::printf("\nlevel %d, unpaced, medians of %d runs:\n", level, runs);
    std::printf("  %-34s %10s %10s %10s %10s\n", "CPU per drawn frame (ms)", "median", "90th", "99th", "slowest");
    std::printf("  %-34s %10.3f %10.3f %10.3f %10.3f   goal: 99th under 2 ms\n", "  drawn frame",
                MedianOfRuns(all, [](const Run& r) { return r.cpuMedianMs; }),
                MedianOfRuns(all, [](const Run& r) { return r.cpuP90Ms; }),
                MedianOfRuns(all, [](const Run& r) { return r.cpuP99Ms; }),
                MedianOfRuns(all, [](const Run& r) { return r.cpuSlowestMs; }));
    std::printf("  %-34s %10.3f\n", "  an update alone, median",
                MedianOfRuns(all, [](const Run& r) { return r.aloneMedianMs; }));
    std::printf("  %-34s %9.1f%%   goal: under 5%% (paced run: %.1f%%)\n", "share of a core at normal speed",
                100 * MedianOfRuns(all, [](const Run& r) { return r.CoreShare(); }), 100 * paced.CoreShare());
    std::printf("  floor: a copy of one whole %d x %d 32-bit frame %.3f ms; one present of it (SDL dummy driver) "
                "%.3f ms\n",
                kWidth, kHeight, FrameCopyMs(), FramePresentMs());
    return same ? 0 : 1;
}
