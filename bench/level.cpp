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
// The headline is the paced run's share of a core, the table the frame times of levels 1, 16, 30 and 32.
//
// usage: bench_level [level (0: 1, 16, 30 and 32)] [runs (5)] [updates per run (3000; 0: the whole level)]
// Given Google Benchmark's --benchmark_min_time (as the test script does), it makes one short run a level.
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

// One run of the bot in a fresh profile, with a runtime folder of its own so that a game the user
// has open does not turn it away as a second instance; false when it reported no frames.
bool PlayOnce(const fs::path& bot, int level, int seed, int updates, bool paced, Run& run)
{
    const fs::path home = benchsupport::TempPath("home-" + std::to_string(seed) + (paced ? "-paced" : ""));
    fs::create_directories(home);
    const std::string command =
        "cd '" + bot.parent_path().string() + "' && HOME='" + home.string() + "' XDG_RUNTIME_DIR='" + home.string() +
        "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" + (home / "config").string() +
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

// One level's runs: the unpaced ones and the paced one, with the check that they played the same game.
struct LevelResult {
    int level = 0;
    std::vector<Run> runs;
    Run paced;
    bool same = false;
};

bool MeasureLevel(const fs::path& bot, int level, int runs, int updates, bool brief, LevelResult& out)
{
    out.level = level;
    // Briefly run, the paced run goes beside the measured ones: the paced share stays a CPU figure of
    // its own process, but the wall time is shared.
    bool pacedOk = false;
    std::thread pacedRun;
    if (brief)
        pacedRun = std::thread([&] { pacedOk = PlayOnce(bot, level, 1, updates, true, out.paced); });
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!PlayOnce(bot, level, i + 1, updates, false, run)) {
            std::printf("level %d, run %d (seed %d): the bot reported no frames\n", level, i + 1, i + 1);
            if (pacedRun.joinable())
                pacedRun.join();
            return false;
        }
        std::printf("level %d, run %d (seed %d): %d updates of play in %.3f s, %d drawn; CPU per drawn frame: median "
                    "%.3f ms, 90th percentile %.3f ms, 99th %.3f ms, slowest %.3f ms; an update alone %.3f ms; %.1f%% "
                    "of a core unpaced\n",
                    level, i + 1, i + 1, run.updates, run.seconds, run.drawn, run.cpuMedianMs, run.cpuP90Ms,
                    run.cpuP99Ms, run.cpuSlowestMs, run.aloneMedianMs, 100 * run.CoreShare());
        out.runs.push_back(run);
    }
    if (pacedRun.joinable())
        pacedRun.join();
    else
        pacedOk = PlayOnce(bot, level, 1, updates, true, out.paced);
    if (!pacedOk) {
        std::printf("level %d: the paced run reported no frames\n", level);
        return false;
    }
    std::printf("level %d, paced run (seed 1, presents wait for the refresh): %d updates of play in %.3f s wall, "
                "%.1f%% of a core; CPU per drawn frame: median %.3f ms, 99th percentile %.3f ms\n",
                level, out.paced.updates, out.paced.seconds, 100 * out.paced.CoreShare(), out.paced.cpuMedianMs,
                out.paced.cpuP99Ms);
    out.same = SamePlay(out.runs.front(), out.paced);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const ProgramArgs args = ParseProgramArgs(argc, argv);
    const std::vector<int>& numbers = args.numbers;
    const bool brief = args.brief;
    // Without a level (or with 0) the levels whose frames were the slowest and the first one.
    std::vector<int> levels = {1, 16, 30, 32};
    if (!numbers.empty() && numbers[0] > 0)
        levels = {numbers[0]};
    const int runs = numbers.size() > 1 ? std::max(1, numbers[1]) : brief ? 1 : 5;
    const int updates = numbers.size() > 2 ? std::max(0, numbers[2]) : brief ? 500 : 3000;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path bot = self.parent_path().parent_path() / "bin" / "tamberlo-bot";
    if (!fs::exists(bot)) {
        std::printf("needs %s (build the tamberlo-bot and tamberlo_data targets)\n", bot.c_str());
        return 1;
    }
    std::vector<LevelResult> results;
    bool same = true;
    for (int level : levels) {
        LevelResult result;
        if (!MeasureLevel(bot, level, runs, updates, brief, result))
            return 1;
        same = same && result.same;
        results.push_back(std::move(result));
    }

    // The headline is what a player's machine does: the paced run's share of a core. The unpaced
    // runs draw every update as fast as they can, so their share counts frames a player never sees
    // drawn and is given beside it only for comparison.
    const LevelResult* worst = &results.front();
    for (const LevelResult& r : results)
        if (r.paced.CoreShare() > worst->paced.CoreShare())
            worst = &r;
    std::printf("\nshare of a core at a player's pace (paced run, seed 1): %.1f%% at level %d, the most of the "
                "levels measured   goal: under 5%%\n",
                100 * worst->paced.CoreShare(), worst->level);
    std::printf("\nmedians of %d unpaced run%s of %d updates each; CPU per drawn frame in ms (goal: 99th under 2 ms)\n",
                runs, runs == 1 ? "" : "s", updates);
    std::printf("  %-6s %10s %10s %10s %10s %12s %12s %12s\n", "level", "median", "90th", "99th", "slowest",
                "update alone", "paced share", "unpaced");
    for (const LevelResult& r : results)
        std::printf("  %-6d %10.3f %10.3f %10.3f %10.3f %12.3f %11.1f%% %11.1f%%\n", r.level,
                    MedianOfRuns(r.runs, [](const Run& x) { return x.cpuMedianMs; }),
                    MedianOfRuns(r.runs, [](const Run& x) { return x.cpuP90Ms; }),
                    MedianOfRuns(r.runs, [](const Run& x) { return x.cpuP99Ms; }),
                    MedianOfRuns(r.runs, [](const Run& x) { return x.cpuSlowestMs; }),
                    MedianOfRuns(r.runs, [](const Run& x) { return x.aloneMedianMs; }), 100 * r.paced.CoreShare(),
                    100 * MedianOfRuns(r.runs, [](const Run& x) { return x.CoreShare(); }));
    std::printf("  floor: a copy of one whole %d x %d 32-bit frame %.3f ms; one present of it (SDL dummy driver) "
                "%.3f ms\n",
                kWidth, kHeight, FrameCopyMs(), FramePresentMs());
    return same ? 0 : 1;
}
