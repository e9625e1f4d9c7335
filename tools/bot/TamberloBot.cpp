// tamberlo-bot: plays campaign levels through the game's own input path (mouse and key messages into
// the application's queue) and prints one line per level; exit 0 only when every level was won.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "Bot.h"
#include "core/Random.h"
#include "entry/GameRegistrations.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/files/Paths.h"
#include "screens/CMapWindow.h"
#include "shell/CGameApp.h"
#include "shell/GameEntry.h"
#include "widgets/RedrawCheck.h"
#include "widgets/WidgetManager.h"

namespace
{

using tilvan::bot::Bot;
using tilvan::bot::Options;

// The game with the bot among its widgets, from start to quit; the process's exit code.
int PlayGame(tilvan::CGameApp& app, const Options& opt, tilvan::bot::AudioCapture* capture)
{
    static Olvarn::FastClock fast;
    // The application seeds its random generator from the tick count it starts at, so the start is
    // where the bot's seed goes.
    fast.Start(1000 + static_cast<int>(opt.seed % 1000000u));
    if (!opt.show)
        app.SetClock(&fast);
    // Bots may run beside a game and beside each other.
    app.Lifecycle().SetOnlyOneCopy(false);
    // The fast clock's time is the game's: a present that waited for the refresh in real time would
    // only slow the run, unless the pace of a player's run is what is measured.
    if (!opt.show && !opt.paced)
        app.Loop().SetRefreshWaits(false);
    app.SetRedrawCheck(opt.checkRedraw);
    app.InitApp();
    // Headless, many updates go to each drawn frame: a frame's present may wait for the display.
    if (!opt.show && !opt.bench)
        app.Loop().SetUpdateMultiplier(20);
    // The first map opens at the first level asked for, through the game's own way in, which a
    // recording keeps for its replay.
    tilvan::CMapWindow::AskStartLevel(opt.first);
    Bot bot(app, opt);
    bot.capture = capture;
    if (app.GetWidgetManager())
        app.GetWidgetManager()->AddWidget(&bot);
    // However the run ends, even by a throw, the widget manager is not left holding the bot.
    struct Unregister {
        tilvan::CGameApp& app;
        Bot& bot;
        ~Unregister()
        {
            if (app.GetWidgetManager())
                app.GetWidgetManager()->RemoveWidget(&bot);
        }
    } unregister{app, bot};
    app.RunApp();
    app.RemoveScreen();
    if (opt.bench)
        bot.meter.Print();
    if (opt.checkAreas)
        bot.areaCheck.Print();
    const Olvarn::RedrawCheck* redraw = app.GetRedrawCheck();
    // A frame that showed otherwise than a whole draw fails the run, won or not.
    const bool redrawn = !redraw || (redraw->FramesDiffering() == 0 && redraw->FramesChecked() > 0);
    if (capture && !capture->Write()) {
        std::fprintf(stderr, "tamberlo-bot: cannot write %s\n", opt.audio.c_str());
        return 1;
    }
    // The run asked for was the session's end at a level's end: reaching here is its success.
    if (opt.endSession)
        return bot.EndedSession() && redrawn ? 0 : 1;
    int wanted = opt.last - opt.first + 1;
    return bot.allWon && bot.LevelsFinished() == wanted && redrawn ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (int rc = tilvan::bot::ParseOptions(argc, argv, opt); rc >= 0)
        return rc;
    // The application reads its switches from the process arguments: only a recording passes any.
    std::string demoSwitch = "-demofile=" + opt.record;
    char recordSwitch[] = "-record";
    std::vector<char*> appArgs{argv[0]};
    if (!opt.record.empty()) {
        appArgs.push_back(recordSwitch);
        appArgs.push_back(demoSwitch.data());
    }
    Olvarn::Process::SetArguments(static_cast<int>(appArgs.size()), appArgs.data());
    // As the game does: a termination request ends the session through the game's own shutdown.
    Olvarn::Process::InstallTerminationHandler();
    tilvan::RegisterGameFolders();
    std::string path = Olvarn::Paths::ExecutablePath();
    size_t cut = path.find_last_of('/');
    if (cut != std::string::npos)
        Olvarn::Paths::ChangeDirectory(path.substr(0, cut));
    Olvarn::SeedRand(opt.seed);

    // A data file the game rejects ends the bot as it ends the game: the game's own text (which names
    // the file and row) and a non-zero exit code, instead of an exception out of main.
    tilvan::CGameApp* started = nullptr;
    std::unique_ptr<tilvan::bot::AudioCapture> capture;
    if (!opt.audio.empty())
        capture = std::make_unique<tilvan::bot::AudioCapture>(opt.audio);
    auto run = [&]() -> int {
        tilvan::CGameApp& app = tilvan::CGameApp::Instance();
        started = &app;
        return PlayGame(app, opt, capture.get());
    };
    auto report = [](const std::string& text) { std::fprintf(stderr, "tamberlo-bot: Error: %s\n", text.c_str()); };
    auto cleanUp = [&] {
        if (started) {
            started->Quit();
            started->RemoveScreen();
        }
    };
    return tilvan::RunGuarded(run, report, cleanUp);
}
