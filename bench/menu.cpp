// The main menu's frames in the real program, headless: the game started on a fast clock with its
// data, brought to the menu a new player meets, then 600 frames of the menu, each an update, a draw
// and a present of what was drawn, and 600 more with nothing changing (a draw and a present with no
// update between). Each frame's CPU time (this thread's) goes in the table, beside a whole redraw
// of the same frames, a third as many frames each drawn out of emptied caches (the game idles
// between two frames and comes back to memory other work may have pushed out), as many again with the
// game's five updates to three draws (its mean, times 60 draws a second, is what the idle menu costs
// the main thread), the same back to back (what it costs where the caches keep the frame's memory
// between draws), and the floor: one present of the area the frames changed, and a copy of its
// bytes, back to back, each after the game's pause and each after as long busy. Beside the median
// and the slow frames each row gives its mean, which is what a core pays.
// The draws go through the widget manager's update and draw, so the figures follow however the menu
// decides what to redraw; the pictures are checked against a whole redraw of the same state, and the
// unchanged frames against the picture they started from.
// Last it prints the floor no way of drawing the menu goes below: a frame's updates alone, and the
// pixels it changed written run by run, each after a pause as long as the game's between two draws.
//
// usage: bench_menu [frames (600)]; with BENCH_MENU_TRAFFIC set in the environment it counts instead
// the pixels the frames at the game's pace touch.
// Given Google Benchmark's --benchmark_min_time (as the test script does), it measures 60 frames.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../game/entry/GameRegistrations.h"
#include "RunTimes.h"
#include "core/Rect.h"
#include "data/CStringTable.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/files/Paths.h"
#include "screens/CMainMenu.h"
#include "shell/CGameApp.h"
#include "shell/GameEntry.h"
#include "widgets/WidgetManager.h"

namespace fs = std::filesystem;
using tilvan::CGameApp;

namespace
{

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
    double median = -1, p90 = -1, p99 = -1, slowest = -1, mean = -1;
};

Figures Of(std::vector<double> v)
{
    Figures f;
    if (v.empty())
        return f;
    double sum = 0;
    for (double x : v)
        sum += x;
    f.mean = sum / double(v.size());
    std::sort(v.begin(), v.end());
    f.median = v[(v.size() - 1) / 2];
    f.p90 = v[v.size() * 90 / 100];
    f.p99 = v[v.size() * 99 / 100];
    f.slowest = v.back();
    return f;
}

std::vector<uint32_t> Picture(CGameApp& app)
{
    auto* screen = dynamic_cast<Olvarn::MemoryImage*>(app.GetWidgetManager()->mScreenImage);
    if (!screen || !screen->GetBits())
        return {};
    const uint32_t* bits = screen->GetBits();
    return std::vector<uint32_t>(bits, bits + screen->PixelCount());
}

// The picture a whole redraw of the present state gives.
std::vector<uint32_t> WholePicture(CGameApp& app)
{
    app.GetWidgetManager()->InvalidateTree();
    app.GetWidgetManager()->DrawWidgets();
    return Picture(app);
}

// Pumps the program until the menu stands loaded, then `settle` updates more; false when it never does.
bool ReachMenu(CGameApp& app, int settle)
{
    app.LaunchLoader();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (!app.RunUntilUpdate())
            return false;
        // The loader works in real time on its own thread: updates spun meanwhile wait for it.
        if (!app.Loading().Loaded()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (dynamic_cast<tilvan::CMainMenu*>(app.ScreenHolder().Current()) && --settle <= 0)
            return true;
    }
    return false;
}

struct Frames {
    std::vector<double> ms;
    std::vector<Olvarn::Rect> areas; // what each frame drew
    // The area of the frame of median size: what one frame typically has to show.
    Olvarn::Rect TypicalArea() const
    {
        std::vector<Olvarn::Rect> sorted = areas;
        std::sort(sorted.begin(), sorted.end(), [](const Olvarn::Rect& a, const Olvarn::Rect& b) {
            return int64_t(a.mWidth) * a.mHeight < int64_t(b.mWidth) * b.mHeight;
        });
        return sorted.empty() ? Olvarn::Rect() : sorted[(sorted.size() - 1) / 2];
    }
};

// Writes a buffer larger than a processor's caches: what a frame reads after it comes from memory, as
// after the game's pause between two frames when other work ran meanwhile.
void EmptyCaches()
{
    static std::vector<unsigned char> buffer(size_t(64) << 20);
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
}

// The game updates 100 times a second and draws at most 60: five updates to three draws.
int UpdatesAtGamePace(int frame)
{
    return frame % 3 == 2 ? 1 : 2;
}

// `frames` frames: an update when `update` (at the game's pace when `paced`), a draw (whole when
// `whole`) and a present of what was drawn; with `cold`, each out of emptied caches.
Frames Run(CGameApp& app, int frames, bool update, bool whole, bool cold = false, bool paced = false)
{
    Frames out;
    Olvarn::WidgetManager& widgets = *app.GetWidgetManager();
    for (int i = 0; i < frames; ++i) {
        if (cold)
            EmptyCaches();
        const double start = ThreadCpuMs();
        for (int u = update ? (paced ? UpdatesAtGamePace(i) : 1) : 0; u > 0; --u)
            app.UpdateAppTick();
        if (whole)
            widgets.InvalidateTree();
        const bool drawn = widgets.DrawWidgets();
        const Olvarn::Rect area = drawn ? widgets.DrawnArea() : Olvarn::Rect();
        if (area.mWidth > 0 && area.mHeight > 0)
            app.RepaintWindow(&area, &widgets.DrawnPieces());
        out.ms.push_back(ThreadCpuMs() - start);
        out.areas.push_back(area);
    }
    return out;
}

double PresentMs(CGameApp& app, const Olvarn::Rect& area)
{
    std::vector<double> times;
    for (int i = 0; i < 101 && area.mWidth > 0; ++i) {
        const double start = ThreadCpuMs();
        app.RepaintWindow(&area);
        times.push_back(ThreadCpuMs() - start);
    }
    return Of(times).median;
}

// A core's share, in per cent, that ms a frame takes at the game's 60 draws a second.
double ShareAtGamePace(double msPerFrame)
{
    return msPerFrame * 60.0 / 10.0;
}

// The game's pause between two draws: the core idles, and other work may take the caches meanwhile.
void PauseAsTheGame()
{
    std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
}

// The same time as the game's pause, with the core kept busy: nothing else of this machine's need run
// on it meanwhile.
void SpinAsLongAsThePause()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(1000000 / 60);
    while (std::chrono::steady_clock::now() < end) {
    }
}

enum class Between { Nothing, Pause, Spin };

// A copy of the area's bytes, back to back, each after the game's pause, or each after as long kept
// busy: they tell what this machine loses of a frame's memory between two draws, and whether the
// core's own idling loses it.
double CopyMs(const Olvarn::Rect& area, Between between)
{
    const size_t bytes = size_t(std::max(area.mWidth, 0)) * size_t(std::max(area.mHeight, 0)) * 4;
    std::vector<unsigned char> from(bytes + 1, 1), to(bytes + 1, 0);
    std::vector<double> times;
    for (int i = 0; i < (between == Between::Nothing ? 101 : 61); ++i) {
        from[size_t(i) % from.size()] = static_cast<unsigned char>(i);
        if (between == Between::Pause)
            PauseAsTheGame();
        else if (between == Between::Spin)
            SpinAsLongAsThePause();
        const double start = ThreadCpuMs();
        std::memcpy(to.data(), from.data(), bytes);
        times.push_back(ThreadCpuMs() - start);
    }
    return std::memcmp(to.data(), from.data(), bytes) == 0 ? Of(times).median : -1;
}

// Pixels of the pieces (each counted once) that lie within the rectangles.
int64_t PixelsWithin(const std::vector<Olvarn::Rect>& pieces, const std::vector<Olvarn::Rect>& rects,
                     const Olvarn::Rect& screen)
{
    std::vector<unsigned char> in(size_t(screen.mWidth) * size_t(screen.mHeight), 0);
    auto mark = [&](const Olvarn::Rect& area, unsigned char bit) {
        const Olvarn::Rect r = area.Intersection(screen);
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x)
                in[size_t(y) * size_t(screen.mWidth) + size_t(x)] |= bit;
    };
    for (const Olvarn::Rect& r : rects)
        mark(r, 1);
    for (const Olvarn::Rect& r : pieces)
        mark(r, 2);
    return std::count(in.begin(), in.end(), 3);
}

// What the frames at the game's pace touch, in pixels a frame: drawn into the kept picture (all of
// it, and of each part of the scene), compared with the screen, found in differing rows' runs, copied
// whole from it, presented, and how many of the screen's pixels changed.
void CountTraffic(CGameApp& app, int frames)
{
    auto* menu = dynamic_cast<tilvan::CMainMenu*>(app.ScreenHolder().Current());
    Olvarn::WidgetManager& widgets = *app.GetWidgetManager();
    if (!menu)
        return;
    const Olvarn::Rect screen(0, 0, widgets.mScreenWidth, widgets.mScreenHeight);
    Olvarn::WidgetManager::KeptTraffic traffic;
    std::vector<std::pair<std::string, double>> parts;
    auto add = [&](const std::string& what, double pixels) {
        auto it = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == what; });
        if (it == parts.end())
            parts.push_back({what, pixels});
        else
            it->second += pixels;
    };
    std::vector<uint32_t> last = Picture(app);
    widgets.CountKeptTraffic(&traffic);
    for (int i = 0; i < frames; ++i) {
        for (int u = UpdatesAtGamePace(i); u > 0; --u)
            app.UpdateAppTick();
        traffic.mDrawn.clear();
        const bool drawn = widgets.DrawWidgets();
        std::vector<Olvarn::Rect> pieces = traffic.mDrawn;
        std::sort(pieces.begin(), pieces.end(), [](const Olvarn::Rect& a, const Olvarn::Rect& b) {
            return std::tie(a.mY, a.mX, a.mWidth, a.mHeight) < std::tie(b.mY, b.mX, b.mWidth, b.mHeight);
        });
        pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
        add("drawn into the kept picture", double(PixelsWithin(pieces, {screen}, screen)));
        for (const auto& [what, rects] : menu->Scene().PartExtents())
            add(std::string("  of it ") + what, double(PixelsWithin(pieces, rects, screen)));
        int64_t shown = 0;
        for (const Olvarn::Rect& r : drawn ? widgets.DrawnPieces() : std::vector<Olvarn::Rect>())
            shown += int64_t(r.mWidth) * r.mHeight;
        const std::vector<uint32_t> now = Picture(app);
        std::vector<Olvarn::Rect> changedAt;
        for (int y = 0; y < screen.mHeight; ++y)
            for (int x = 0; x < screen.mWidth; ++x) {
                const size_t p = size_t(y) * size_t(screen.mWidth) + size_t(x);
                if (p < last.size() && p < now.size() && now[p] != last[p])
                    changedAt.push_back(Olvarn::Rect(x, y, 1, 1));
            }
        if (std::getenv("BENCH_MENU_TRAFFIC_FRAMES") && i < 12) {
            std::printf("frame %d:", i);
            for (const Olvarn::Rect& r : pieces)
                std::printf(" %d,%d %dx%d", r.mX, r.mY, r.mWidth, r.mHeight);
            std::printf("\n");
        }
        for (const auto& [what, rects] : menu->Scene().PartExtents())
            add(std::string("  changed within ") + what, double(PixelsWithin(changedAt, rects, screen)));
        const int64_t changed = int64_t(changedAt.size());
        last = now;
        add("presented (the frame's shown pieces)", double(shown));
        add("changed on the screen", double(changed));
    }
    widgets.CountKeptTraffic(nullptr);
    add("compared with the screen", double(traffic.mCompared));
    add("in the compare's differing runs", double(traffic.mDiffering));
    add("copied whole from the kept picture", double(traffic.mCopied));
    std::printf("pixels a frame at the game's pace (mean of %d frames):\n", frames);
    for (const auto& [what, pixels] : parts)
        std::printf("  %-44s %9.0f\n", what.c_str(), pixels / double(frames));
}

void Row(const char* what, const Figures& f)
{
    std::printf("  %-44s %9.3f %9.3f %9.3f %9.3f %9.3f\n", what, f.median, f.p90, f.p99, f.slowest, f.mean);
}

// The runs of pixels one frame changed: where each starts on the screen, how long it is, and the
// pixels it now shows, one after another.
struct ChangedRuns {
    std::vector<std::pair<size_t, size_t>> runs;
    std::vector<uint32_t> pixels;
};

ChangedRuns RunsBetween(const std::vector<uint32_t>& last, const std::vector<uint32_t>& now)
{
    ChangedRuns out;
    for (size_t p = 0; p < now.size() && p < last.size();) {
        if (now[p] == last[p]) {
            ++p;
            continue;
        }
        const size_t start = p;
        while (p < now.size() && now[p] != last[p])
            ++p;
        out.runs.push_back({start, p - start});
        out.pixels.insert(out.pixels.end(), now.begin() + long(start), now.begin() + long(p));
    }
    return out;
}

// What no way of drawing the menu can go below, a frame at the game's pace, each after the game's
// pause: its updates (their number, their scripts and the snow's full collection each step are the rules'),
// and writing the pixels the frame changed, run by run, from memory that already holds them. The
// threads' wake-ups and the sound come on top; bench_menuscreen measures those.
void PrintFloor(CGameApp& app, int frames)
{
    Olvarn::WidgetManager& widgets = *app.GetWidgetManager();
    std::vector<ChangedRuns> changed;
    std::vector<uint32_t> last = Picture(app);
    for (int i = 0; i < frames; ++i) {
        for (int u = UpdatesAtGamePace(i); u > 0; --u)
            app.UpdateAppTick();
        if (widgets.DrawWidgets()) {
            const Olvarn::Rect area = widgets.DrawnArea();
            app.RepaintWindow(&area, &widgets.DrawnPieces());
        }
        std::vector<uint32_t> now = Picture(app);
        changed.push_back(RunsBetween(last, now));
        last = std::move(now);
    }
    std::vector<uint32_t> screen(last.size(), 0);
    std::vector<double> writes;
    double pixels = 0;
    for (const ChangedRuns& frame : changed) {
        PauseAsTheGame();
        const double start = ThreadCpuMs();
        const uint32_t* from = frame.pixels.data();
        for (const auto& [at, count] : frame.runs) {
            std::memcpy(screen.data() + at, from, count * sizeof(uint32_t));
            from += count;
        }
        writes.push_back(ThreadCpuMs() - start);
        pixels += double(frame.pixels.size());
    }
    const bool same = !changed.empty() && screen.size() == last.size() &&
                      std::equal(screen.begin(), screen.end(), last.begin(),
                                 [&](uint32_t s, uint32_t l) { return s == l || s == 0; });
    // The updates alone, as many as the game runs between its draws; nothing is drawn meanwhile.
    std::vector<double> updates;
    for (int i = 0; i < frames; ++i) {
        PauseAsTheGame();
        const double start = ThreadCpuMs();
        for (int u = UpdatesAtGamePace(i); u > 0; --u)
            app.UpdateAppTick();
        updates.push_back(ThreadCpuMs() - start);
    }
    const Figures u = Of(updates), w = Of(writes);
    std::printf("floor of a frame at the game's pace, each after a pause of a 60th of a second (mean ms; %% of a "
                "core at 60 frames):\n");
    std::printf("  %-44s %9.3f %8.2f%%\n", "the updates alone, 5 to 3 draws", u.mean, ShareAtGamePace(u.mean));
    std::printf("  %-44s %9.3f %8.2f%%%s\n", "writing the changed pixels, run by run", w.mean, ShareAtGamePace(w.mean),
                same ? "" : " (WRONG PICTURE)");
    std::printf("  %-44s %9.0f px in %.0f runs a frame\n", "", pixels / double(changed.size()), [&] {
        double runs = 0;
        for (const ChangedRuns& f : changed)
            runs += double(f.runs.size());
        return runs / double(changed.size());
    }());
    std::printf("  %-44s %9.3f %8.2f%%\n", "the two together", u.mean + w.mean, ShareAtGamePace(u.mean + w.mean));
}

int Measure(CGameApp& app, int frames)
{
    if (!ReachMenu(app, 100)) {
        std::printf("the menu never stood loaded\n");
        return 1;
    }
    if (std::getenv("BENCH_MENU_TRAFFIC")) {
        CountTraffic(app, frames);
        return 0;
    }
    const Frames changing = Run(app, frames, true, false);
    const std::vector<uint32_t> drawn = Picture(app);
    const bool changingSame = !drawn.empty() && drawn == WholePicture(app);
    const Frames still = Run(app, frames, false, false);
    const bool stillSame = Picture(app) == drawn;
    const Frames whole = Run(app, frames, true, true);
    const Frames cold = Run(app, std::max(frames / 3, 1), true, false, true);
    const Frames paced = Run(app, std::max(frames / 3, 1), true, false, true, true);
    const Frames pacedWarm = Run(app, std::max(frames / 3, 1), true, false, false, true);
    const Olvarn::Rect a = changing.TypicalArea();
    std::printf("main menu (a new player's, with the name box), %d frames each, CPU ms per frame of the main "
                "thread:\n  %-44s %9s %9s %9s %9s %9s\n",
                frames, "", "median", "90th", "99th", "slowest", "mean");
    Row("update, draw, present of the drawn area", Of(changing.ms));
    Row("nothing changing: draw, present", Of(still.ms));
    Row("update, whole redraw, present", Of(whole.ms));
    Row("update, draw, present out of emptied caches", Of(cold.ms));
    const Figures pace = Of(paced.ms);
    Row("the same, 5 updates to 3 draws as in the game", pace);
    std::printf("  at the game's pace of 60 draws a second that is %.2f%% of a core for the main thread\n",
                ShareAtGamePace(pace.mean));
    const Figures warm = Of(pacedWarm.ms);
    Row("the same, back to back: caches kept", warm);
    std::printf("  where a core keeps the frame's memory between draws, %.2f%% of a core for the main thread\n",
                ShareAtGamePace(warm.mean));
    std::printf("  floor: one present of the area a frame changes (median %d x %d at %d,%d) %.3f ms; a copy of "
                "its bytes %.3f ms back to back, %.3f ms after the game's pause, %.3f ms after as long busy\n",
                a.mWidth, a.mHeight, a.mX, a.mY, PresentMs(app, a), CopyMs(a, Between::Nothing),
                CopyMs(a, Between::Pause), CopyMs(a, Between::Spin));
    std::printf("  pictures: the menu's last frame %s a whole redraw of its state; nothing changing %s it\n",
                changingSame ? "equals" : "DIFFERS FROM", stillSame ? "keeps" : "CHANGES");
    PrintFloor(app, std::max(frames / 3, 1));
    return changingSame && stillSame ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0)
            frames = 60;
        else if (std::strncmp(argv[i], "--", 2) != 0)
            frames = std::max(1, std::atoi(argv[i]));
    }
    const fs::path home = benchsupport::TempPath("menu-home");
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    tilvan::RegisterGameFolders();
    // What the game reads before it finds its data folder it reads from the current one, or beside
    // the program: here both are the build's bin/.
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    Olvarn::Paths::ChangeDirectory(bin.string());
    tilvan::SetStringTableFolder(bin.string());
    CGameApp* started = nullptr;
    static Olvarn::FastClock fast;
    auto body = [&]() -> int {
        CGameApp& app = CGameApp::Instance();
        started = &app;
        app.SetClock(&fast);
        app.Lifecycle().SetOnlyOneCopy(false);
        app.Loop().SetRefreshWaits(false);
        app.InitApp();
        const int result = Measure(app, frames);
        app.Quit();
        app.RemoveScreen();
        return result;
    };
    auto report = [](const std::string& text) { std::printf("bench_menu: Error: %s\n", text.c_str()); };
    auto cleanUp = [&] {
        if (started) {
            started->Quit();
            started->RemoveScreen();
        }
    };
    const int result = tilvan::RunGuarded(body, report, cleanUp);
    std::error_code ec;
    fs::remove_all(home, ec);
    return result;
}
