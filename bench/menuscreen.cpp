// The main menu a new player meets, left alone, in the real program as players run it: headless on
// SDL's dummy driver, and on each X server named (windowed, then full screen on the server's desktop,
// which the picture is scaled to when its size differs). Each case runs twice with a fresh profile:
// once plain, for the CPU the process takes (user and system time of all its threads over the idle
// stretch, from /proc), its wake-ups and, with a probe preloaded (libtamberlo_present_counter.so
// beside this benchmark) that only counts the presents, the CPU a present costs, which a busy machine
// that lets the program draw fewer frames changes less than the share of a core; and once with the
// probe counting, for each present, the window pixels sent and those of them that changed; the
// probe's own copying is why that run's CPU is not the one printed. Full screen is set the way a player's choice is
// kept, in the settings file. Pin the benchmark to a core (taskset -c N) to pin the game: it inherits the affinity.
// Beside each case stands what the sound's threads take (they mix and decode whatever is drawn) and, last,
// the floor a program pays on this machine only for waking as often as the menu's threads do, doing nothing.
//
// usage: bench_menuscreen [idle seconds (20)] [settle seconds (8)]
// X servers: TAMBERLO_BENCH_DISPLAYS=":17,:19" (a comma-separated list), else DISPLAY when set.
// Given Google Benchmark's --benchmark_min_time (as the test script does), it idles one second after
// one second's settling, headless only.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

struct Case {
    std::string display; // empty: headless
    bool fullScreen = false;
    std::string Name() const
    {
        return display.empty() ? std::string("headless") : display + (fullScreen ? " full screen" : " windowed");
    }
};

struct Figures {
    double cpuPercent = -1;
    double wakeups = -1;
    double framesPerSecond = -1;
    double sentPerFrame = -1;
    double changedPerFrame = -1;
    double cpuMsPerPresent = -1;
    double soundPercent = -1;
};

// The user and system seconds a process's or a thread's stat file counts.
double StatCpuSeconds(const fs::path& file)
{
    std::ifstream stat(file);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    return f.size() > 13 ? double(std::stoll(f[11]) + std::stoll(f[12])) / double(sysconf(_SC_CLK_TCK)) : 0;
}

// The CPU seconds of the threads named for the sound (SDL's mixer and the music feeder).
double SoundThreadsSeconds(pid_t pid)
{
    double seconds = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream commFile(task.path() / "comm");
        std::string comm;
        std::getline(commFile, comm);
        if (comm != "music" && comm.rfind("SDLAudio", 0) != 0)
            continue;
        seconds += StatCpuSeconds(task.path() / "stat");
    }
    return seconds;
}

// The program's CPU seconds (all threads) and context switches now.
void ReadProc(pid_t pid, double& cpuSeconds, long long& switches)
{
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    cpuSeconds = StatCpuSeconds(proc / "stat");
    switches = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::atoll(line.c_str() + line.find(':') + 1);
    }
}

// The probe's totals: frames, pixels named, pixels changed.
bool ReadCounter(const fs::path& file, long long (&totals)[3])
{
    std::ifstream in(file);
    return bool(in >> totals[0] >> totals[1] >> totals[2]);
}

Figures RunCase(const fs::path& game, const fs::path& counter, const Case& c, bool counted, int settle, int idle)
{
    const fs::path profile = benchsupport::TempPath(std::string("menuscreen-") + (counted ? "counted" : "plain"));
    const fs::path counts = profile / "counts";
    const fs::path settings = profile / "config" / "Quendril" / "Tamberlo";
    fs::create_directories(settings);
    fs::create_directories(profile / "runtime");
    chmod((profile / "runtime").c_str(), 0700);
    if (c.fullScreen)
        std::ofstream(settings / "settings") << "OlvarnSettings 1\ndword ScreenMode 1\n";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", profile.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (profile / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (profile / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (profile / "cache").c_str(), 1);
        // One copy runs per runtime folder: a game another user of this account left running must
        // not turn this one away.
        setenv("XDG_RUNTIME_DIR", (profile / "runtime").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LD_PRELOAD", counter.c_str(), 1);
        setenv("TAMBERLO_PRESENT_COUNTER", counts.c_str(), 1);
        setenv("TAMBERLO_PRESENT_COUNTER_PIXELS", counted ? "1" : "0", 1);
        if (c.display.empty()) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            unsetenv("DISPLAY");
        } else {
            unsetenv("SDL_VIDEODRIVER");
            setenv("DISPLAY", c.display.c_str(), 1);
        }
        if (chdir(game.parent_path().c_str()) != 0)
            _exit(127);
        if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
            dup2(fileno(quiet), 1);
            dup2(fileno(quiet), 2);
        }
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Figures f;
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    double cpu0 = 0, cpu1 = 0;
    long long sw0 = 0, sw1 = 0, t0[3] = {}, t1[3] = {};
    ReadProc(pid, cpu0, sw0);
    const double sound0 = SoundThreadsSeconds(pid);
    const bool counting = ReadCounter(counts, t0);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    ReadProc(pid, cpu1, sw1);
    const double sound1 = SoundThreadsSeconds(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool alive = waitpid(pid, nullptr, WNOHANG) == 0;
    if (alive && !counted) {
        f.cpuPercent = 100 * (cpu1 - cpu0) / seconds;
        f.wakeups = double(sw1 - sw0) / seconds;
        f.soundPercent = 100 * (sound1 - sound0) / seconds;
        if (counting && ReadCounter(counts, t1) && t1[0] > t0[0])
            f.cpuMsPerPresent = 1000 * (cpu1 - cpu0) / double(t1[0] - t0[0]);
    }
    if (alive && counted && counting && ReadCounter(counts, t1) && t1[0] > t0[0]) {
        const double frames = double(t1[0] - t0[0]);
        f.framesPerSecond = frames / seconds;
        f.sentPerFrame = double(t1[1] - t0[1]) / frames;
        f.changedPerFrame = double(t1[2] - t0[2]) / frames;
    }
    if (alive)
        StopChild(pid);
    std::error_code ignored;
    fs::remove_all(profile, ignored);
    return f;
}

// What a process doing no work takes of a core when its threads wake as often as the menu's: the
// drawing thread once a frame, the mixer once a buffer (1024 samples at 44.1 kHz), the music feeder
// ten times a second, and one more thread for whatever else the case woke for (the X connection).
double WakeFloorPercent(double wakeupsPerSecond, int idle)
{
    const pid_t pid = fork();
    if (pid == 0) {
        auto wake = [](double perSecond) {
            const auto period = std::chrono::duration<double>(1.0 / perSecond);
            for (;;)
                std::this_thread::sleep_for(period);
        };
        const double rest = wakeupsPerSecond - 60 - 43 - 10;
        if (rest >= 1)
            std::thread(wake, rest).detach();
        std::thread(wake, 43.0).detach();
        std::thread(wake, 10.0).detach();
        wake(60.0);
    }
    if (pid < 0)
        return -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu0 = 0, cpu1 = 0;
    long long sw0 = 0, sw1 = 0;
    ReadProc(pid, cpu0, sw0);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    ReadProc(pid, cpu1, sw1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 100 * (cpu1 - cpu0) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const ProgramArgs args = ParseProgramArgs(argc, argv);
    const int idle = args.numbers.size() > 0 ? std::max(1, args.numbers[0]) : args.brief ? 1 : 20;
    const int settle = args.numbers.size() > 1 ? std::max(0, args.numbers[1]) : args.brief ? 1 : 8;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path game = self.parent_path().parent_path() / "bin" / "tamberlo";
    const fs::path counter = self.parent_path() / "libtamberlo_present_counter.so";
    if (!fs::exists(game) || !fs::exists(counter)) {
        std::printf("needs %s and %s (build the tamberlo, tamberlo_data and tamberlo_present_counter targets)\n",
                    game.c_str(), counter.c_str());
        return 1;
    }
    std::vector<std::string> displays;
    if (!args.brief) {
        const char* list = std::getenv("TAMBERLO_BENCH_DISPLAYS");
        if (!list || !*list)
            list = std::getenv("DISPLAY");
        std::stringstream names(list ? list : "");
        for (std::string name; std::getline(names, name, ',');)
            if (!name.empty())
                displays.push_back(name);
    }
    std::vector<Case> cases{{"", false}};
    for (const std::string& d : displays) {
        cases.push_back({d, false});
        cases.push_back({d, true});
    }
    std::printf("the main menu left alone for %d s after %d s; CPU of all the program's threads; pixels are the "
                "window's\n",
                idle, settle);
    double windowedCpu = -1, windowedMs = -1;
    std::vector<double> wakeRates;
    for (const Case& c : cases) {
        const Figures plain = RunCase(game, counter, c, false, settle, idle);
        const Figures counted = RunCase(game, counter, c, true, settle, idle);
        if (plain.cpuPercent < 0) {
            std::printf("%s: the program ended before the idle stretch did\n", c.Name().c_str());
            return 1;
        }
        std::printf("%-22s CPU %5.2f%% of a core (sound %4.2f%%), %5.2f ms a present, %4.0f wake-ups/s",
                    c.Name().c_str(), plain.cpuPercent, plain.soundPercent, plain.cpuMsPerPresent, plain.wakeups);
        if (!c.fullScreen && std::none_of(wakeRates.begin(), wakeRates.end(),
                                          [&](double r) { return std::abs(r - plain.wakeups) < 10; }))
            wakeRates.push_back(plain.wakeups);
        if (counted.framesPerSecond >= 0)
            std::printf("; %4.1f presents/s, sent %7.0f px a present for %6.0f changed (%.1fx)",
                        counted.framesPerSecond, counted.sentPerFrame, counted.changedPerFrame,
                        counted.changedPerFrame > 0 ? counted.sentPerFrame / counted.changedPerFrame : 0.0);
        if (c.display.empty())
            std::printf(" (goal under 4%%)");
        else if (!c.fullScreen) {
            windowedCpu = plain.cpuPercent;
            windowedMs = plain.cpuMsPerPresent;
            std::printf(" (goal under 5%%)");
        } else if (windowedCpu > 0)
            std::printf(" (%.2f x windowed, %.2f x a present's; goal at most 1.3)", plain.cpuPercent / windowedCpu,
                        windowedMs > 0 ? plain.cpuMsPerPresent / windowedMs : 0.0);
        std::printf("\n");
        std::fflush(stdout);
    }
    for (const double wakeups : wakeRates)
        std::printf("floor: a process that does nothing but wake %4.0f times a second takes %5.2f%% of a core\n",
                    wakeups, WakeFloorPercent(wakeups, idle));
    return 0;
}
