// Start of the real program as a new player meets it: from the start of the process to the first
// frame on its main window (the loading screen), headless on SDL's dummy driver and, where DISPLAY
// names an X server, on that server; every run a fresh process with a fresh profile. Then the program
// left alone on the first screen a new player meets once loading is done (the animated main menu with
// its new-player box), and on the level map the bot (tamberlo-bot --show --idle-on-map) drives the
// game to on the real clock: CPU, wake-ups (context switches of all its threads, and of each),
// threads and resident memory over a stretch, read from /proc. The first present is noted by a probe
// preloaded into the program (libtamberlo_present_probe.so beside this benchmark), so the program is
// the one players run, unchanged.
//
// usage: bench_gamestart [runs (9)] [idle seconds (30; 0: none)] [settle seconds before idling (10)]
// Given Google Benchmark's --benchmark_min_time (as the test script does), it makes one run and idles
// one second after one second's settling.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramArgs.h"
#include "RunTimes.h"
#include "StopChild.h"

namespace fs = std::filesystem;

namespace
{

int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[(v.size() - 1) / 2];
}

// The goals of the speed work for each mode: the first frame (the loading screen) and the menu left
// alone; under X the memory too, with 3D off, under 100 MB.
struct Mode {
    const char* name;
    bool headless;
    double firstFrameGoalMs;
    double menuCpuGoalPercent;
};

// One run of the program: started with a fresh profile, ended by the caller through Stop.
class GameRun
{
public:
    // `args`: the program's arguments; what it writes to its standard output goes to a file.
    GameRun(const fs::path& game, const fs::path& probe, const Mode& mode, const std::vector<std::string>& args = {})
        : mProfile(benchsupport::TempPath("profile")), mProbeFile(benchsupport::TempPath("present")),
          mOutFile(benchsupport::TempPath("out"))
    {
        fs::create_directories(mProfile);
        mStartNs = NowNs();
        mPid = fork();
        if (mPid != 0)
            return;
        setenv("HOME", mProfile.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mProfile / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mProfile / "data").c_str(), 1);
        setenv("LD_PRELOAD", probe.c_str(), 1);
        setenv("TAMBERLO_PRESENT_PROBE", mProbeFile.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (mode.headless) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            unsetenv("DISPLAY");
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        if (chdir(game.parent_path().c_str()) != 0)
            _exit(127);
        if (std::FILE* quiet = std::fopen("/dev/null", "w"))
            dup2(fileno(quiet), 2);
        if (std::FILE* out = std::fopen(mOutFile.c_str(), "w"))
            dup2(fileno(out), 1);
        std::vector<char*> argv{const_cast<char*>(game.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(game.c_str(), argv.data());
        _exit(127);
    }
    ~GameRun()
    {
        Stop();
        std::error_code ignored;
        fs::remove_all(mProfile, ignored);
        fs::remove(mProbeFile, ignored);
        fs::remove(mOutFile, ignored);
    }

    // Whether the program wrote a line holding `text` within the limit.
    bool WaitForOutput(const std::string& text, double limitMs)
    {
        const int64_t start = NowNs();
        while (double(NowNs() - start) / 1e6 < limitMs) {
            std::ifstream file(mOutFile);
            std::string line;
            while (std::getline(file, line))
                if (line.find(text) != std::string::npos)
                    return true;
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Milliseconds from the start to the first present; -1 when none came within the limit.
    double WaitForFirstPresent(double limitMs)
    {
        while (double(NowNs() - mStartNs) / 1e6 < limitMs) {
            std::ifstream file(mProbeFile);
            long long ns = 0;
            if (file >> ns)
                return double(ns - mStartNs) / 1e6;
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

    pid_t Pid() const { return mPid; }

    void Stop()
    {
        if (mPid <= 0)
            return;
        StopChild(mPid);
        mPid = -1;
    }

private:
    fs::path mProfile;
    fs::path mProbeFile;
    fs::path mOutFile;
    int64_t mStartNs = 0;
    pid_t mPid = -1;
};

// What /proc tells of a process at one moment.
struct Sample {
    double cpuSeconds = 0; // user and system, all threads
    long long switches = 0;
    int threads = 0;
    long rssKb = 0;
    // Each thread's switches by its id, with its name ("main" for the main thread): which thread
    // wakes how often.
    std::map<std::string, std::pair<std::string, long long>> byThread;
};

Sample Read(pid_t pid)
{
    Sample s;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    std::ifstream stat(proc / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command (which may hold spaces) start at the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    if (f.size() > 13)
        s.cpuSeconds = double(std::stoll(f[11]) + std::stoll(f[12])) / double(sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        ++s.threads;
        const std::string id = task.path().filename().string();
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        auto& thread = s.byThread[id];
        thread.first = id == std::to_string(pid) ? "main" : name;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                const long long n = std::atoll(line.c_str() + line.find(':') + 1);
                s.switches += n;
                thread.second += n;
            }
    }
    std::ifstream status(proc / "status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            s.rssKb = std::atol(line.c_str() + 6);
    return s;
}

// The program left alone for `idleSeconds` after `settleSeconds`: its CPU, wake-ups, threads and memory.
void LeftAlone(GameRun& run, const Mode& mode, const char* where, double cpuGoalPercent, int settleSeconds,
               int idleSeconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const Sample before = Read(run.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const Sample after = Read(run.Pid());
    std::printf("%s: left alone on %s for %d s (after %d s): CPU %.2f%% of a core (goal under %.0f%%), %.0f "
                "wake-ups/s, %d threads, %.1f MB resident%s\n",
                mode.name, where, idleSeconds, settleSeconds,
                100 * (after.cpuSeconds - before.cpuSeconds) / idleSeconds, cpuGoalPercent,
                double(after.switches - before.switches) / idleSeconds, after.threads, after.rssKb / 1024.0,
                mode.headless ? "" : " (goal under 100 MB with 3D off)");
    // Threads that lived through the stretch, busiest first.
    std::vector<std::pair<double, std::string>> threads;
    for (const auto& [id, thread] : after.byThread) {
        const auto was = before.byThread.find(id);
        if (was != before.byThread.end())
            threads.emplace_back(double(thread.second - was->second.second) / idleSeconds, thread.first);
    }
    std::sort(threads.rbegin(), threads.rend());
    std::printf("  wake-ups/s by thread:");
    for (const auto& [rate, name] : threads)
        std::printf(" %s %.0f", name.c_str(), rate);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const ProgramArgs args = ParseProgramArgs(argc, argv);
    const std::vector<int>& numbers = args.numbers;
    const bool brief = args.brief;
    const int runs = numbers.size() > 0 ? std::max(1, numbers[0]) : brief ? 1 : 9;
    const int idleSeconds = numbers.size() > 1 ? std::max(0, numbers[1]) : brief ? 1 : 30;
    const int settleSeconds = numbers.size() > 2 ? std::max(0, numbers[2]) : brief ? 1 : 10;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path game = self.parent_path().parent_path() / "bin" / "tamberlo";
    const fs::path probe = self.parent_path() / "libtamberlo_present_probe.so";
    const fs::path bot = game.parent_path() / "tamberlo-bot";
    if (!fs::exists(game) || !fs::exists(probe) || !fs::exists(bot)) {
        std::printf("needs %s, %s and %s (build the tamberlo, tamberlo-bot and tamberlo_present_probe targets)\n",
                    game.c_str(), bot.c_str(), probe.c_str());
        return 1;
    }
    std::vector<Mode> modes = {{"headless (SDL dummy video)", true, 100, 4}};
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        modes.push_back({"X server", false, 250, 5});
    for (const Mode& mode : modes) {
        std::vector<double> first;
        for (int i = 0; i < runs; ++i) {
            GameRun run(game, probe, mode);
            const double ms = run.WaitForFirstPresent(30000);
            if (ms < 0) {
                std::printf("%s: run %d showed no frame\n", mode.name, i + 1);
                return 1;
            }
            first.push_back(ms);
        }
        std::sort(first.begin(), first.end());
        std::printf("%s: first frame on the main window, ms from the process start: median %.1f of %d runs "
                    "(fastest %.1f, slowest %.1f; goal under %.0f%s)\n",
                    mode.name, Median(first), runs, first.front(), first.back(), mode.firstFrameGoalMs,
                    mode.headless ? "" : "; the loading screen, the first picture a player sees, under 300");
        if (idleSeconds == 0)
            continue;
        GameRun run(game, probe, mode);
        if (run.WaitForFirstPresent(30000) < 0) {
            std::printf("%s: the idle run showed no frame\n", mode.name);
            return 1;
        }
        LeftAlone(run, mode, "the main menu", mode.menuCpuGoalPercent, settleSeconds, idleSeconds);
        // The level map: the bot drives the game there on the real clock, then lets it be.
        GameRun map(bot, probe, mode, {"--show", "--levels", "1", "--idle-on-map"});
        if (!map.WaitForOutput("on the level map", 60000)) {
            std::printf("%s: the bot never reached the level map\n", mode.name);
            return 1;
        }
        LeftAlone(map, mode, "the level map", 1, settleSeconds, idleSeconds);
    }
    return 0;
}
