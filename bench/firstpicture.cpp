// When the player first sees the loading screen: the real program is started with a fresh profile on the
// X server named by DISPLAY while the root window is read every 20 ms, and the time from the process
// start to the first sample that looks like the loading screen is taken. What the program presents
// counts only once the X server shows it, so a picture lost before the window was mapped is not counted.
//
// usage: bench_firstpicture reference FILE [at ms (1500)]   keep what the screen shows at that time
//        bench_firstpicture measure FILE [runs (5)] [limit ms (3000)]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include <string>
#include <thread>
#include <vector>

#include "StopChild.h"

namespace fs = std::filesystem;

namespace
{

constexpr int kStep = 8;
constexpr int kSampleMs = 20;
// Mean difference per channel below which a sample is the reference picture; the progress bar and
// the animated fish move between samples, a different screen (black, the menu) is far above it.
constexpr double kSameLook = 10.0;

int64_t NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Every kStep-th pixel of the root window, as RGB bytes.
struct Thumb {
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mRgb;
};

Thumb Grab(Display* display)
{
    Thumb t;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return t;
    t.mWidth = attributes.width / kStep;
    t.mHeight = attributes.height / kStep;
    t.mRgb.reserve(size_t(t.mWidth) * t.mHeight * 3);
    for (int y = 0; y < t.mHeight; ++y)
        for (int x = 0; x < t.mWidth; ++x) {
            const unsigned long p = XGetPixel(image, x * kStep, y * kStep);
            t.mRgb.push_back(uint8_t(p >> 16));
            t.mRgb.push_back(uint8_t(p >> 8));
            t.mRgb.push_back(uint8_t(p));
        }
    XDestroyImage(image);
    return t;
}

double Difference(const Thumb& a, const Thumb& b)
{
    if (a.mRgb.size() != b.mRgb.size() || a.mRgb.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.mRgb.size(); ++i)
        sum += std::abs(int(a.mRgb[i]) - int(b.mRgb[i]));
    return sum / double(a.mRgb.size());
}

bool Save(const Thumb& t, const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << t.mWidth << " " << t.mHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(t.mRgb.data()), std::streamsize(t.mRgb.size()));
    return bool(out);
}

bool Load(Thumb& t, const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> t.mWidth >> t.mHeight >> maxValue) || magic != "P6" || maxValue != 255 || t.mWidth <= 0 ||
        t.mHeight <= 0 || t.mWidth > 4096 || t.mHeight > 4096)
        return false;
    in.get();
    t.mRgb.resize(size_t(t.mWidth) * t.mHeight * 3);
    return bool(in.read(reinterpret_cast<char*>(t.mRgb.data()), std::streamsize(t.mRgb.size())));
}

// The program started as a new player meets it; stopped and its profile removed when this goes.
class GameRun
{
public:
    explicit GameRun(const fs::path& game)
    {
        char pattern[] = "/tmp/firstpicture.XXXXXX";
        if (mkdtemp(pattern))
            mProfile = pattern;
        mStartNs = NowNs();
        mPid = fork();
        if (mPid != 0)
            return;
        for (const char* dir : {"config", "data", "cache", "runtime"})
            fs::create_directories(mProfile / dir);
        fs::permissions(mProfile / "runtime", fs::perms::owner_all);
        setenv("HOME", mProfile.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mProfile / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mProfile / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (mProfile / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (mProfile / "runtime").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_VIDEODRIVER");
        if (chdir(game.parent_path().c_str()) != 0)
            _exit(127);
        if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
            dup2(fileno(quiet), 1);
            dup2(fileno(quiet), 2);
        }
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ~GameRun()
    {
        StopChild(mPid);
        std::error_code ignored;
        fs::remove_all(mProfile, ignored);
    }
    double SinceStartMs() const { return double(NowNs() - mStartNs) / 1e6; }

private:
    fs::path mProfile;
    int64_t mStartNs = 0;
    pid_t mPid = -1;
};

void SleepUntilNextSample(int64_t sampleStartNs)
{
    const int64_t next = sampleStartNs + int64_t(kSampleMs) * 1000000;
    const int64_t now = NowNs();
    if (next > now)
        std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
}

// Milliseconds from the start to the first sample that looks like the reference; -1 when none did.
double FirstLook(Display* display, const fs::path& game, const Thumb& reference, double limitMs)
{
    GameRun run(game);
    while (run.SinceStartMs() < limitMs) {
        const int64_t sampleStart = NowNs();
        const double at = run.SinceStartMs();
        if (Difference(Grab(display), reference) < kSameLook)
            return at;
        SleepUntilNextSample(sampleStart);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path game = self.parent_path().parent_path() / "bin" / "tamberlo";
    Display* display = XOpenDisplay(nullptr);
    if (argc < 3 || !display || !fs::exists(game)) {
        std::printf("usage: %s reference|measure FILE [...]; needs DISPLAY and %s\n", argv[0], game.c_str());
        return 1;
    }
    const std::string mode = argv[1];
    const fs::path file = argv[2];
    if (mode == "reference") {
        const int atMs = argc > 3 ? std::atoi(argv[3]) : 1500;
        GameRun run(game);
        std::this_thread::sleep_for(std::chrono::milliseconds(atMs));
        return Save(Grab(display), file) ? 0 : 1;
    }
    Thumb reference;
    if (!Load(reference, file)) {
        std::printf("%s: no reference picture\n", file.c_str());
        return 1;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const double limitMs = argc > 4 ? std::atof(argv[4]) : 3000;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = FirstLook(display, game, reference, limitMs);
        std::printf("run %d: %s%.0f ms\n", i + 1, ms < 0 ? "not seen within " : "", ms < 0 ? limitMs : ms);
        std::fflush(stdout);
        times.push_back(ms < 0 ? limitMs : ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("loading screen first seen, ms from the process start: median %.0f of %d runs (%.0f to %.0f; "
                "goal under 300)\n",
                times[(times.size() - 1) / 2], runs, times.front(), times.back());
    XCloseDisplay(display);
    return 0;
}
