// tamberlo-bot: plays campaign levels through the game's own input path (mouse and key messages into
// the application's queue) and prints one line per level; exit 0 only when every level was won.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../GameRegistrations.h"
#include "AudioCapture.h"
#include "BenchMeter.h"
#include "BotInput.h"
#include "BotOptions.h"
#include "Placement.h"
#include "app/OlvarnAppBase.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "core/Random.h"
#include "data/CStringTable.h"
#include "graphics/Image.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "play/CPlay.h"
#include "records/CBonusStatisticsWindow.h"
#include "records/CCreateProfileDialog.h"
#include "records/CRecordsWindow.h"
#include "records/CStatisticsWindow.h"
#include "screens/CGameScreen.h"
#include "screens/CInfoPanel.h"
#include "screens/CMainMenu.h"
#include "screens/CMapWindow.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameApp.h"
#include "shell/CGameButton.h"
#include "shell/CHelpWindow.h"
#include "shell/GameEntry.h"
#include "shell/GameTiming.h"
#include "sound/BassLibrary.h"
#include "sound/BassMusicInterface.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace
{

using namespace tilvan;
using namespace tilvan::bot;

// Time that passes as fast as the program asks for it: every wait is over at once.
class FastClock : public Olvarn::Clock
{
public:
    // The application seeds its random generator from the tick count it starts at, so the start is
    // where the bot's seed goes.
    void Start(unsigned seed) { now = 1000 + static_cast<int>(seed % 1000000u); }
    int NowMs() override { return now += 1; }
    uint32_t TickCount() override { return static_cast<uint32_t>(now); }
    void SleepMs(int ms) override { now += ms; }

private:
    int now = 1000;
};

class Bot : public Olvarn::Widget
{
public:
    Bot(CGameApp& app, Options options) : app(app), opt(options) { Resize(0, 0, 1, 1); }

    void Update() override;

    bool allWon = true;
    int played = 0;
    // Set when the game's sound is written to a file.
    bot::AudioCapture* capture = nullptr;
    // Levels played to their end: won, or lost with no try left.
    int LevelsFinished() const { return finished; }
    // The level in play measured (bench runs only).
    bot::BenchMeter meter;

private:
    void Post(Olvarn::AppMessageKind kind, int x, int y, int64_t buttons = 0)
    {
        bot::PostMouse(app, kind, x, y, buttons);
    }
    void Click(int x, int y, bool right = false)
    {
        Post(Olvarn::AppMessageKind::MouseMove, x, y);
        Post(right ? Olvarn::AppMessageKind::RButtonDown : Olvarn::AppMessageKind::LButtonDown, x, y, right ? 2 : 1);
        Post(right ? Olvarn::AppMessageKind::RButtonUp : Olvarn::AppMessageKind::LButtonUp, x, y);
    }
    void Key(int key)
    {
        Olvarn::AppMessage m;
        m.mKind = Olvarn::AppMessageKind::KeyDown;
        m.mParam1 = key;
        app.QueueMessage(m);
    }
    bool AnswerDialog();
    void PlayMove(CPlay& play);
    bool UseTools(CPlay& play);
    void ClickButton(int id);
    void Finish(CPlay& play, bool won);
    void Measure();
    bool Leaving();
    void Trace(CGameScreen* screen);
    void OnMap();
    void PlayLevel(CPlay& play);

    CGameApp& app;
    Options opt;
    int wait = 0;
    int updates = 0;
    int phase = 0; // 0 choose, 1 carrying: turning, 2 carrying: placing, 3 burning
    int targetRot = 0, targetC = 0, targetR = 0;
    bool reported = false;
    bool lostOnPurpose = false;
    bool quitting = false;
    // Given up on the level in play to try it again: the bot stops moving until the pipeline
    // overflows and the game offers another try.
    bool givingUp = false;
    // On the map with nothing more to do (--idle-on-map).
    bool idle = false;
    // The level and try the random generator was last seeded for.
    int seededFor = -1;
    int levelStartUpdate = 0;
    // Losses of the level in play; levels won or given up.
    int tries = 0, finished = 0;
    // A board piece the octopus moves to mend small holes: where to lift it, and where it goes.
    struct Move {
        bool planned = false, lifted = false;
        int x = 0, y = 0, rot = 0, c = 0, r = 0;
    } move, smash;
};

// The records' windows close on their ok button, the statistics once their count-up has finished.
CGameButton* RecordsWindowOk(Olvarn::Widget* dialog)
{
    if (auto* stats = dynamic_cast<CStatisticsWindow*>(dialog))
        return stats->IsFinished() ? stats->OkButton() : nullptr;
    if (auto* bonus = dynamic_cast<CBonusStatisticsWindow*>(dialog))
        return bonus->IsFinished() ? bonus->OkButton() : nullptr;
    if (auto* records = dynamic_cast<CRecordsWindow*>(dialog))
        return records->OkButton();
    return nullptr;
}

bool Bot::AnswerDialog()
{
    for (auto& [id, dialog] : app.mDialogMap) {
        // The rules offered at a level's start: the bot knows them.
        if (dynamic_cast<CHelpWindow*>(dialog)) {
            Key(27);
            return true;
        }
        if (CGameButton* ok = RecordsWindowOk(dialog)) {
            int x = 0, y = 0;
            ok->ToRootCoords(ok->mWidth / 2, ok->mHeight / 2, x, y);
            Click(x, y);
            return true;
        }
        auto* box = dynamic_cast<CDialogBuilder*>(dialog);
        if (!box)
            continue;
        // Try again (right) after a loss; otherwise the first button there is.
        CGameButton* button = box->RightButton() && box->LeftButton() && (opt.lose || opt.retry) ? box->RightButton()
                              : box->LeftButton()                                                ? box->LeftButton()
                              : box->CenterButton()                                              ? box->CenterButton()
                                                                                                 : box->RightButton();
        if (!button)
            continue;
        int x = 0, y = 0;
        button->ToRootCoords(button->mWidth / 2, button->mHeight / 2, x, y);
        Click(x, y);
        return true;
    }
    return false;
}

void Bot::Finish(CPlay& play, bool won)
{
    const CPlayerInfo& player = CPlayerInfo::Instance();
    int n = play.Level().get_number();
    int frames = updates - levelStartUpdate;
    std::printf("level %d: %s, score %d, %.1f s game time, %d updates\n", n, won ? "won" : "lost", player.score,
                frames * 0.01, frames);
    std::fflush(stdout);
    ++played;
    // A bonus level is not played again: the game goes on to the next level whatever its end.
    if (won || play.Level().is_bonus()) {
        ++finished;
        tries = 0;
    }
    if (!won && !play.Level().is_bonus())
        ++tries;
    if (!won) {
        // Why, for whoever tunes the levels or the bot.
        CLevel& level = play.Level();
        std::fprintf(stderr, "level %d: lost: %s, board %.0f%% full, %zu pieces waiting, fire %d, tools %d/%d/%d/%d\n",
                     n,
                     level.Pipeline().is_full                       ? "the pipeline overflowed"
                     : level.is_bonus() && level.GetTimeLeft() <= 0 ? "the time ran out"
                                                                    : "the bot gave up",
                     level.Grid().GetCompletion() * 100, level.Pipeline().GetElements().size(), player.fire_level,
                     player.GetBonusCount(kSlotPufferfish), player.GetBonusCount(kSlotSnail),
                     player.GetBonusCount(kSlotHammerfish), player.GetBonusCount(kSlotOctopus));
        if (std::getenv("BOT_TRACE")) {
            std::fprintf(stderr, "  free cells:");
            for (int c = 0; c < CGrid::kColumns; ++c)
                for (int r = 0; r < CGrid::kRows; ++r)
                    if (Open(level.Grid(), c, r))
                        std::fprintf(stderr, " %d,%d", c, r);
            std::fprintf(stderr, "\n  waiting:");
            for (const auto& pe : level.Pipeline().GetElements())
                std::fprintf(stderr, " %d", pe->element.GetId());
            std::fprintf(stderr, "\n");
        }

        // A loss the bot did not seek ends the run, unless the level is to be tried again; a level won
        // on a later try counts as won.
        bool retried = !opt.lose && !play.Level().is_bonus() && opt.retry && tries < kMaxTries;
        if (!retried)
            allWon = false;
        if (!opt.lose && !play.Level().is_bonus() && !retried) {
            ++finished;
            quitting = true;
            app.Quit();
        }
    }
}

void Bot::ClickButton(int id)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (CInfoPanel::ButtonRect(id, x, y, w, h))
        Click(x + w / 2, y + h / 2);
}

bool Bot::UseTools(CPlay& play)
{
    CLevel& level = play.Level();
    CCursor& cursor = play.Cursor();
    CPipeline& pipeline = level.Pipeline();
    CGrid& grid = level.Grid();
    CPlayerInfo& player = CPlayerInfo::Instance();
    const int state = cursor.GetState();
    // A tool in hand: use it or put it away.
    if (state == CCursor::pufferfish) {
        int x = 0, y = 0;
        if (player.GetBonusCount(kSlotPufferfish) > 0 && PufferfishCell(grid, grid.GetCompletion() > 0.9f, x, y))
            Click(x, y);
        else
            ClickButton(CInfoPanel::ToolButtonId(kSlotPufferfish));
        wait = 3;
        return true;
    }
    if (state == CCursor::hammerfish) {
        if (smash.planned && player.GetBonusCount(kSlotHammerfish) > 0) {
            smash.planned = false;
            Click(smash.x, smash.y);
        } else if (player.GetBonusCount(kSlotHammerfish) > 0 && !pipeline.GetElements().empty() &&
                   pipeline.is_nearly_full) {
            FPoint p = pipeline.GetElements().front()->element.GetPosition();
            Click(static_cast<int>(p.x), static_cast<int>(p.y));
        } else {
            ClickButton(CInfoPanel::ToolButtonId(kSlotHammerfish));
        }
        wait = 3;
        return true;
    }
    if (state == CCursor::octopus) {
        if (move.planned && player.GetBonusCount(kSlotOctopus) > 0) {
            Click(move.x, move.y);
            move.planned = false;
            move.lifted = true;
        } else {
            ClickButton(CInfoPanel::ToolButtonId(kSlotOctopus));
        }
        wait = 3;
        return true;
    }
    if (state != CCursor::free || level.is_bonus())
        return false;
    // A bigger fire burns sooner again: pearls go to the wood first.
    int next = player.fire_level + 1;
    if (player.fire_level < 3 && player.points >= get_fire_upgrade_cost(next)) {
        Olvarn::Rect wood = level.Fire().WoodRect();
        Click(wood.mX + wood.mWidth / 2, wood.mY + wood.mHeight / 2);
        wait = 3;
        return true;
    }
    // The snail when the pipeline runs full.
    if (player.GetBonusCount(kSlotSnail) > 0 && play.GetPause() <= 0 && pipeline.get_full_percents() > 0.7f) {
        ClickButton(CInfoPanel::ToolButtonId(kSlotSnail));
        wait = 3;
        return true;
    }
    int x = 0, y = 0;
    // Late, with small holes no tool fills and pieces piling up, the octopus moves a board piece.
    if (player.GetBonusCount(kSlotOctopus) > 0 && player.GetBonusCount(kSlotPufferfish) == 0 &&
        grid.GetCompletion() > 0.95f && PlanOctopusMove(grid, move.x, move.y, move.rot, move.c, move.r)) {
        move.planned = true;
        if (std::getenv("BOT_TRACE"))
            std::fprintf(stderr, "  octopus: lift at %d %d, down at %d %d turn %d\n", move.x, move.y, move.c, move.r,
                         move.rot);
        ClickButton(CInfoPanel::ToolButtonId(kSlotOctopus));
        wait = 3;
        return true;
    }
    if (player.GetBonusCount(kSlotPufferfish) > 0 && PufferfishCell(grid, grid.GetCompletion() > 0.9f, x, y)) {
        ClickButton(CInfoPanel::ToolButtonId(kSlotPufferfish));
        wait = 3;
        return true;
    }
    if (player.GetBonusCount(kSlotHammerfish) > 0 && pipeline.is_nearly_full) {
        ClickButton(CInfoPanel::ToolButtonId(kSlotHammerfish));
        wait = 3;
        return true;
    }
    // Nothing else mends a lone hole: the smallest board piece beside it is broken, and the hole
    // with that piece's cells is a place more pieces fit.
    if (player.GetBonusCount(kSlotHammerfish) > 0 && player.GetBonusCount(kSlotPufferfish) == 0 &&
        grid.GetCompletion() > 0.97f && BreakBesideHole(grid, smash.x, smash.y)) {
        smash.planned = true;
        ClickButton(CInfoPanel::ToolButtonId(kSlotHammerfish));
        wait = 3;
        return true;
    }
    return false;
}

void Bot::PlayMove(CPlay& play)
{
    CLevel& level = play.Level();
    CCursor& cursor = play.Cursor();
    CPipeline& pipeline = level.Pipeline();
    CGrid& grid = level.Grid();
    if (phase == 0 && cursor.IsCarrying()) {
        // A piece in hand: where it goes, or the fire.
        if (move.lifted && cursor.GetState() == CCursor::octopus_element) {
            targetRot = move.rot, targetC = move.c, targetR = move.r;
            move.lifted = false;
            phase = 1;
            return;
        }
        move.lifted = false;
        phase = BestFit(grid, cursor.Element(), targetRot, targetC, targetR) ? 1 : 3;
        return;
    }
    if (phase == 0) {
        if (UseTools(play))
            return;
        if (cursor.GetState() != CCursor::free)
            return;
        // The piece with the best place among those floating (and the bonus level's row on screen).
        CElement* chosen = nullptr;
        int bestScore = 0;
        auto consider = [&](CElement& e) {
            if (!e.GetType())
                return;
            FPoint p = e.GetPosition();
            if (p.x < 12 || p.x > 860)
                return;
            int rot = 0, c = 0, r = 0, score = 0;
            if (BestFit(grid, e, rot, c, r, &score) && (!chosen || score > bestScore)) {
                chosen = &e;
                bestScore = score;
            }
        };
        // Pieces that fit nowhere now never will: the board only fills. The oldest of them feeds the fire.
        CElement* unfit = nullptr;
        for (const auto& pe : pipeline.GetElements()) {
            if (!pe->in_water || pe->element.IsMoving())
                continue;
            CElement* before = chosen;
            int rot = 0, c = 0, r = 0;
            consider(pe->element);
            if (chosen == before && !unfit && pe->element.GetType() && !BestFit(grid, pe->element, rot, c, r))
                unfit = &pe->element;
        }
        for (CElement& e : pipeline.GetBonusElements())
            consider(e);
        phase = 1;
        const bool fireReady = !level.is_bonus() && level.Fire().DelayTimeLeft() <= 0;
        if (unfit && fireReady && (!chosen || pipeline.get_full_percents() > 0.4f)) {
            chosen = unfit;
            phase = 3;
        }
        if (!chosen) {
            phase = 0;
            return;
        }
        FPoint p = chosen->GetPosition();
        Click(static_cast<int>(p.x), static_cast<int>(p.y));
        phase = 0;
        wait = 2;
        return;
    }
    if (!cursor.IsCarrying()) {
        phase = 0;
        return;
    }
    CElement& carried = cursor.Element();
    if (phase == 3) {
        Olvarn::Rect fire = level.Fire().GetRect();
        if (level.Fire().DelayTimeLeft() > 0)
            return;
        Click(fire.mX + fire.mWidth / 2, fire.mY + fire.mHeight / 2);
        phase = 0;
        wait = 2;
        return;
    }
    if (phase == 1) {
        if (carried.IsRotating())
            return;
        if (carried.GetPositionIndex() != targetRot) {
            int x = static_cast<int>(cursor.pos.x), y = static_cast<int>(cursor.pos.y);
            Click(x, y, true);
            wait = 1;
            return;
        }
        phase = 2;
    }
    // The anchor that snaps the shape's origin onto the target cell.
    FPoint centre = carried.GetCenter();
    FPoint off = grid.GetOffset();
    int x = static_cast<int>(off.x + targetC * 20 + centre.x + 0.5f);
    int y = static_cast<int>(off.y + targetR * 35 + centre.y - 35 + 0.5f);
    // The carried piece follows the mouse at the next update; the drop goes where it is then.
    if (phase == 2) {
        Post(Olvarn::AppMessageKind::MouseMove, x, y);
        phase = 4;
        wait = 2;
        return;
    }
    if (std::getenv("BOT_TRACE"))
        std::fprintf(stderr, "  update %d: drop at %d %d, piece at %.1f %.1f, mouse %.1f %.1f rot %d\n", updates, x, y,
                     carried.GetPosition().x, carried.GetPosition().y, cursor.pos.x, cursor.pos.y,
                     carried.GetRotation());
    Click(x, y);
    phase = 0;
    wait = 2;
}

// The engine behind the application's music, pumped by hand when the sound is captured.
Olvarn::MusicEngine* MusicEngineOf(CGameApp& app)
{
    auto* music = dynamic_cast<Olvarn::BassMusicInterface*>(app.mMusicInterface);
    return music && music->GetLibrary() ? &music->GetLibrary()->Engine() : nullptr;
}

// What the bot measures of the level in play: its sound, when captured, and its times and state.
void Bot::Measure()
{
    auto* current = dynamic_cast<CGameScreen*>(app.ScreenHolder().Current());
    auto* playing = current ? dynamic_cast<CPlay*>(current->State()) : nullptr;
    const int state = playing ? playing->Level().get_state() : -1;
    const bool inPlay = state == CLevel::normal || state == CLevel::danger;
    if (capture)
        capture->Step(kUpdateStepMs, inPlay, MusicEngineOf(app));
    if (opt.bench)
        meter.Step(app, inPlay, updates - levelStartUpdate, playing ? playing->Level().get_number() : 0, current);
}

// What the bot sees, for whoever tunes it (BOT_TRACE set).
void Bot::Trace(CGameScreen* screen)
{
    if (updates % 500 == 0)
        std::fprintf(stderr, "bot: update %d screen %p state %p loaded %d dialogs %zu\n", updates,
                     static_cast<void*>(screen), screen ? static_cast<void*>(screen->State()) : nullptr,
                     screen ? screen->IsLoaded() : -1, app.mDialogMap.size());
    if (updates % 500 == 0 && screen)
        if (auto* p = dynamic_cast<CPlay*>(screen->State()))
            std::fprintf(stderr, "  level %d state %d pieces %zu grid %.2f cursor %d busy %d phase %d\n",
                         p->Level().get_number(), p->Level().get_state(), p->Level().Pipeline().GetElements().size(),
                         p->Level().Grid().GetCompletion(), p->Cursor().GetState(), p->IsBusy(), phase);
    if (updates % 50 == 0 && screen)
        if (auto* p = dynamic_cast<CPlay*>(screen->State())) {
            std::fprintf(stderr, "  row %d:", updates);
            for (const CElement& e : p->Level().Pipeline().GetBonusElements())
                std::fprintf(stderr, " %.0f(%d/%d)", e.GetPosition().x,
                             e.GetImage() ? e.GetImage()->GetCellWidth() : -1,
                             e.GetImage() ? e.GetImage()->GetWidth() : -1);
            std::fprintf(stderr, "\n");
        }
    if (updates % 500 == 0 && screen)
        std::fprintf(stderr, "  paused %d time %.0f rot %d target %d %d %d\n", screen->PauseCount(),
                     CPlayerInfo::Instance().statistic.time, 0, targetRot, targetC, targetR);
}

// True once the bot is done: after the updates asked for it closes the game as a player does, and a
// while later quits it for good.
bool Bot::Leaving()
{
    if (quitting)
        return true;
    if (opt.stopAfter > 0 && updates == opt.stopAfter) {
        // Closed as a player closes it, so that a recording ends the same way when it is replayed.
        Olvarn::AppMessage m;
        m.mKind = Olvarn::AppMessageKind::Close;
        app.QueueMessage(m);
    }
    if (opt.stopAfter > 0 && updates > opt.stopAfter + 500) {
        quitting = true;
        app.Quit();
        return true;
    }
    return false;
}

void Bot::Update()
{
    // Left alone on the map: no more input, and no more telling the game that a user is there.
    if (idle)
        return;
    ++updates;
    Measure();
    // The bot's messages are the user's input: the game never counts as left alone.
    app.mLastUserInputTick = app.GetClock().NowMs();
    if (Leaving())
        return;
    auto* screen = dynamic_cast<CGameScreen*>(app.ScreenHolder().Current());
    // Loading runs on its own thread in real time: updates spun meanwhile only make recordings long.
    if (!opt.show && (!screen || !screen->IsLoaded()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (std::getenv("BOT_TRACE"))
        Trace(screen);
    if (screen && !reported)
        if (auto* p = dynamic_cast<CPlay*>(screen->State())) {
            int st = p->Level().get_state();
            if (st == CLevel::win || st == CLevel::lose) {
                reported = true;
                Finish(*p, st == CLevel::win);
                if (opt.lose && st == CLevel::lose)
                    lostOnPurpose = true;
            }
        }
    if (wait > 0) {
        --wait;
        return;
    }
    // Nothing new until the last messages have reached the game.
    if (!app.mMessageQueue.empty())
        return;
    if (AnswerDialog()) {
        wait = 5;
        return;
    }
    // A first start asks for the player's name: the proposed one is taken.
    if (auto* named = dynamic_cast<CCreateProfileDialog*>(app.FindDialog(CCreateProfileDialog::kDialogId));
        named && named->OkButton()) {
        Olvarn::Widget* ok = named->OkButton();
        int x = 0, y = 0;
        ok->ToRootCoords(ok->mWidth / 2, ok->mHeight / 2, x, y);
        Click(x, y);
        wait = 10;
        return;
    }
    // The main menu comes first and after every game: Enter plays. After the campaign's last level the
    // game goes back to it too, and starting again would play levels nobody asked for.
    if (dynamic_cast<CMainMenu*>(app.ScreenHolder().Current()) && app.mDialogMap.empty()) {
        if (finished >= opt.last - opt.first + 1) {
            quitting = true;
            app.Quit();
            return;
        }
        Key(13);
        wait = 10;
        return;
    }
    if (!screen || !screen->State()) {
        levelStartUpdate = updates;
        return;
    }
    if (dynamic_cast<CMapWindow*>(screen->State())) {
        OnMap();
        return;
    }
    if (auto* play = dynamic_cast<CPlay*>(screen->State()))
        PlayLevel(*play);
}

// On the level map: the play button, once the level to play is the one asked for.
void Bot::OnMap()
{
    levelStartUpdate = updates;
    if (opt.idleOnMap) {
        idle = true;
        std::printf("bot: on the level map, left alone\n");
        std::fflush(stdout);
        return;
    }
    CPlayerInfo& player = CPlayerInfo::Instance();
    // A map of a game continued from an earlier run did not open at the level asked for. Not
    // in a recording: its replay would not move the player there.
    if (played == 0 && player.level != opt.first - 1 && opt.record.empty())
        player.level = opt.first - 1;
    if (played > 0 && player.level + 1 > opt.last) {
        quitting = true;
        app.Quit();
        return;
    }
    // Not waiting for the level's pictures here: when their loader finishes depends on the
    // machine, and a click that waited for it would come at another update in every run. The
    // play button waits for them itself.
    // The map's play button, found by its caption.
    for (Olvarn::Widget* w : app.mWidgetManager->mChildren) {
        auto* button = dynamic_cast<CGameButton*>(w);
        if (button && button->mLabel == GetStringTable().GetString(355)) {
            // The level's world (its animals, their moods) is drawn when the level is built,
            // before it starts: the generator starts from the seed here, so the level does not
            // take over whatever the menu drew meanwhile for as long as loading took.
            if (opt.record.empty())
                Olvarn::SeedRand(opt.seed * 7919u + static_cast<unsigned>(player.level + 1));
            Click(button->mX + button->mWidth / 2, button->mY + button->mHeight / 2);
            break;
        }
    }
    wait = 10;
}

// A level on the game screen: seeded at its start, reported at its end, played in between.
void Bot::PlayLevel(CPlay& play)
{
    CLevel& level = play.Level();
    int state = level.get_state();
    if (state == CLevel::before_start) {
        levelStartUpdate = updates;
        reported = false;
        // How many updates went by before the level (the loader's pace, the menu) varies from run
        // to run, and with it the random draws already made; each level and try starts from a
        // generator of its own, so one seed plays one game. Not while recording: a replay of the
        // program alone would not reseed, and the recorded clicks would land in another game.
        const int key = level.get_number() * kMaxTries * 2 + tries;
        if (seededFor != key && opt.record.empty()) {
            seededFor = key;
            Olvarn::SeedRand(opt.seed * 7919u + static_cast<unsigned>(key));
        }
        return;
    }
    if ((state == CLevel::win || state == CLevel::lose) && !reported) {
        reported = true;
        Finish(play, state == CLevel::win);
        if (opt.lose && state == CLevel::lose)
            lostOnPurpose = true;
        return;
    }
    if (state != CLevel::normal && state != CLevel::danger) {
        return;
    }
    if (reported) {
        // A new start of the same level (after trying again).
        reported = false;
        givingUp = false;
        phase = 0;
        move = smash = Move{};
        levelStartUpdate = updates;
        if (lostOnPurpose) {
            quitting = true;
            app.Quit();
            return;
        }
    }
    // Ten minutes of game time without an end: the level is not won. With tries left, the bot lets
    // the level be lost so the game offers it again; a give-up that ended the run would never retry.
    if (updates - levelStartUpdate > 60000 && !givingUp) {
        if (!opt.retry || play.Level().is_bonus() || tries + 1 >= kMaxTries) {
            Finish(play, false);
            quitting = true;
            app.Quit();
            return;
        }
        std::fprintf(stderr, "level %d: the bot gives up and lets the level be lost, to try it again\n",
                     level.get_number());
        givingUp = true;
    }
    if (givingUp)
        return;
    if (!opt.lose)
        PlayMove(play);
}

// Plays the levels asked for in the application; the exit code: 0 when every one was won.
int PlayLevels(CGameApp& app, const Options& opt, bot::AudioCapture* capture)
{
    static FastClock fast;
    fast.Start(opt.seed);
    if (!opt.show)
        app.SetClock(&fast);
    // Bots may run beside a game and beside each other.
    app.mOnlyAllowOneCopyToRun = false;
    // The fast clock's time is the game's: a present that waited for the refresh in real time would
    // only slow the run, unless the pace of a player's run is what is measured.
    if (!opt.show && !opt.paced)
        app.mRefreshWaits = false;
    app.InitApp();
    // Headless, many updates go to each drawn frame: a frame's present may wait for the display.
    if (!opt.show && !opt.bench)
        app.mUpdateMultiplier = 20;
    // The first map opens at the first level asked for, through the game's own way in, which a
    // recording keeps for its replay.
    CMapWindow::AskStartLevel(opt.first);
    Bot bot(app, opt);
    bot.capture = capture;
    if (app.mWidgetManager)
        app.mWidgetManager->AddWidget(&bot);
    // However the run ends, even by a throw, the widget manager is not left holding the bot.
    struct Unregister {
        CGameApp& app;
        Bot& bot;
        ~Unregister()
        {
            if (app.mWidgetManager)
                app.mWidgetManager->RemoveWidget(&bot);
        }
    } unregister{app, bot};
    app.RunApp();
    app.RemoveScreen();
    if (opt.bench)
        bot.meter.Print();
    if (capture && !capture->Write()) {
        std::fprintf(stderr, "tamberlo-bot: cannot write %s\n", opt.audio.c_str());
        return 1;
    }
    int wanted = opt.last - opt.first + 1;
    return bot.allWon && bot.LevelsFinished() == wanted ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (int code = ParseOptions(argc, argv, opt); code >= 0)
        return code;
    // The application reads its switches from the process arguments: only a recording passes any.
    std::string demoSwitch = "-demofile=" + opt.record;
    char recordSwitch[] = "-record";
    std::vector<char*> appArgs{argv[0]};
    if (!opt.record.empty()) {
        appArgs.push_back(recordSwitch);
        appArgs.push_back(demoSwitch.data());
    }
    Olvarn::Process::SetArguments(static_cast<int>(appArgs.size()), appArgs.data());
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
        return PlayLevels(app, opt, capture.get());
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
