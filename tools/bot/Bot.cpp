// The bot's update: the steps it takes each update, from answering windows to playing the level.
#include "Bot.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "AudioCapture.h"
#include "BoardReading.h"
#include "BotInput.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "core/Random.h"
#include "data/CStringTable.h"
#include "graphics/Image.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "play/CPlay.h"
#include "records/CCreateProfileDialog.h"
#include "screens/CGameScreen.h"
#include "screens/CMapWindow.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameApp.h"
#include "shell/CGameButton.h"
#include "shell/GameTiming.h"
#include "widgets/WidgetManager.h"

namespace tilvan::bot
{

Bot::Bot(CGameApp& app, Options options) : app(app), query(app), opt(options)
{
    Resize(0, 0, 1, 1);
}

void Bot::Post(Olvarn::AppMessageKind kind, int x, int y, int64_t buttons)
{
    PostMouse(app, kind, x, y, buttons);
}

void Bot::Click(int x, int y, bool right)
{
    Post(Olvarn::AppMessageKind::MouseMove, x, y);
    Post(right ? Olvarn::AppMessageKind::RButtonDown : Olvarn::AppMessageKind::LButtonDown, x, y, right ? 2 : 1);
    Post(right ? Olvarn::AppMessageKind::RButtonUp : Olvarn::AppMessageKind::LButtonUp, x, y);
}

void Bot::ClickCentre(Olvarn::Widget& widget)
{
    int x = 0, y = 0;
    widget.ToRootCoords(widget.mWidth / 2, widget.mHeight / 2, x, y);
    Click(x, y);
}

void Bot::Key(int key)
{
    Olvarn::AppMessage m;
    m.mKind = Olvarn::AppMessageKind::KeyDown;
    m.mParam1 = key;
    app.Input().QueueMessage(m);
}

void Bot::Leave()
{
    quitting = true;
    if (opt.record.empty()) {
        app.Quit();
        return;
    }
    // A recording must end where its replay can end too: the program quitting on the bot's word is
    // nothing the replay sees, so it would stand at the recording's end, meeting the settings the
    // shutdown wrote without asking for them. Closed as a player closes it, the close is recorded
    // and the replay shuts down at the same update, asking for those writes in their place.
    Olvarn::AppMessage m;
    m.mKind = Olvarn::AppMessageKind::Close;
    app.Input().QueueMessage(m);
}

bool Bot::AnswerDialog()
{
    for (Olvarn::Dialog* dialog : app.Dialogs().All()) {
        const DialogView view = ScreenQuery::Describe(dialog);
        // The rules offered at a level's start: the bot knows them.
        if (view.mHelp) {
            Key(27);
            return true;
        }
        // The records' windows close on their ok button, the statistics once their count-up has
        // finished.
        if (view.mRecordsOk) {
            ClickCentre(*view.mRecordsOk);
            return true;
        }
        CDialogBuilder* box = view.mBox;
        if (!box)
            continue;
        // Try again (right) after a loss; otherwise the first button there is.
        CGameButton* button = box->RightButton() && box->LeftButton() && (opt.lose || opt.retry) ? box->RightButton()
                              : box->LeftButton()                                                ? box->LeftButton()
                              : box->CenterButton()                                              ? box->CenterButton()
                                                                                                 : box->RightButton();
        if (!button)
            continue;
        ClickCentre(*button);
        return true;
    }
    return false;
}

// Why a level was lost, for whoever tunes the levels or the bot.
void Bot::ExplainLoss(CPlay& play)
{
    const CPlayerInfo& player = CPlayerInfo::Instance();
    CLevel& level = play.Level();
    std::fprintf(stderr, "level %d: lost: %s, board %.0f%% full, %zu pieces waiting, fire %d, tools %d/%d/%d/%d\n",
                 level.get_number(),
                 level.Pipeline().is_full                       ? "the pipeline overflowed"
                 : level.is_bonus() && level.GetTimeLeft() <= 0 ? "the time ran out"
                                                                : "the bot gave up",
                 level.Grid().GetCompletion() * 100, level.Pipeline().GetElements().size(), player.fire_level,
                 player.GetBonusCount(kSlotPufferfish), player.GetBonusCount(kSlotSnail),
                 player.GetBonusCount(kSlotHammerfish), player.GetBonusCount(kSlotOctopus));
    if (!std::getenv("BOT_TRACE"))
        return;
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
    if (won)
        return;
    ExplainLoss(play);
    // A loss the bot did not seek ends the run, unless the level is to be tried again; a level won
    // on a later try counts as won.
    bool retried = !opt.lose && !play.Level().is_bonus() && opt.retry && tries < kMaxTries;
    if (!retried)
        allWon = false;
    if (!opt.lose && !play.Level().is_bonus() && !retried) {
        ++finished;
        Leave();
    }
}

void Bot::CaptureSound()
{
    CPlay* p = query.Play();
    const int st = p ? p->Level().get_state() : -1;
    capture->Step(kUpdateStepMs, st == CLevel::normal || st == CLevel::danger, query.MusicEngine());
}

void Bot::MeasureBench()
{
    CPlay* playing = query.Play();
    const int state = playing ? playing->Level().get_state() : -1;
    const bool inPlay = state == CLevel::normal || state == CLevel::danger;
    meter.Step(app, inPlay, updates - levelStartUpdate, playing ? playing->Level().get_number() : 0,
               query.GameScreen());
}

bool Bot::CheckAreas(CGameScreen* screen)
{
    Olvarn::WidgetManager* manager = app.GetWidgetManager();
    if (!screen || !manager || !screen->IsLoaded())
        return true;
    // What the screen's update of this cycle marked is checked only once that update ran.
    if (manager->IsBelow(this, screen)) {
        manager->BringToFront(this);
        // The walk of the widgets reaches the bot again in this cycle.
        return false;
    }
    areaCheck.Step(*screen, updates);
    return true;
}

bool Bot::IdleOnMap()
{
    if (!opt.idleOnMap || idle)
        return idle;
    idle = true;
    std::printf("bot: on the level map, left alone\n");
    std::fflush(stdout);
    return true;
}

bool Bot::EndSessionAtLevelEnd()
{
    if (!opt.endSession || sessionEnded)
        return sessionEnded;
    CPlay* play = query.Play();
    const int state = play ? play->Level().get_state() : -1;
    if ((state != CLevel::win && state != CLevel::lose) || app.Dialogs().Empty())
        return false;
    sessionEnded = true;
    quitting = true;
    // As a disk that fills up just then: every file the shutdown writes fails and the old ones stay.
    if (opt.unsavedEnd && !Olvarn::Process::LimitFileSize(0))
        std::fprintf(stderr, "bot: the file size limit could not be set\n");
    std::printf("bot: the session ends at level %d's end, its %s window open\n", play->Level().get_number(),
                state == CLevel::win ? "won" : "lost");
    std::fflush(stdout);
    std::raise(SIGTERM);
    return true;
}

void Bot::NoteFirstState(CGameScreen& screen)
{
    if (stateNoted || !screen.State())
        return;
    stateNoted = true;
    // Only the map of a game under way is kept, so a saveable one is a continued game's.
    if (CMapWindow* map = query.Map())
        std::printf("bot: the game opens on the map at level %d, %s\n", CPlayerInfo::Instance().level + 1,
                    map->IsSaveable() ? "a game under way" : "a new game");
    else if (CPlay* play = query.Play())
        std::printf("bot: the game opens in level %d, %s\n", play->Level().get_number(),
                    play->Level().get_state() == CLevel::lose  ? "lost"
                    : play->Level().get_state() == CLevel::win ? "won"
                                                               : "in play");
    std::fflush(stdout);
}

// A run cut short after so many updates; true when the bot is leaving.
bool Bot::StopWhenAsked()
{
    if (opt.stopAfter > 0 && updates == opt.stopAfter) {
        // Closed as a player closes it, so that a recording ends the same way when it is replayed.
        Olvarn::AppMessage m;
        m.mKind = Olvarn::AppMessageKind::Close;
        app.Input().QueueMessage(m);
    }
    if (opt.stopAfter > 0 && updates > opt.stopAfter + 500) {
        Leave();
        return true;
    }
    return false;
}

void Bot::Trace(CGameScreen* screen)
{
    if (!std::getenv("BOT_TRACE") || !screen)
        return;
    CPlay* p = query.Play();
    if (updates % 500 == 0 && p)
        std::fprintf(stderr, "  level %d state %d pieces %zu grid %.2f cursor %d busy %d phase %d\n",
                     p->Level().get_number(), p->Level().get_state(), p->Level().Pipeline().GetElements().size(),
                     p->Level().Grid().GetCompletion(), p->Cursor().GetState(), p->IsBusy(), phase);
    if (updates % 50 == 0 && p) {
        std::fprintf(stderr, "  row %d:", updates);
        for (const CElement& e : p->Level().Pipeline().GetBonusElements())
            std::fprintf(stderr, " %.0f(%d/%d)", e.GetPosition().x, e.GetImage() ? e.GetImage()->GetCellWidth() : -1,
                         e.GetImage() ? e.GetImage()->GetWidth() : -1);
        std::fprintf(stderr, "\n");
    }
    if (updates % 500 == 0)
        std::fprintf(stderr, "  paused %d time %.0f rot %d target %d %d %d\n", screen->PauseCount(),
                     CPlayerInfo::Instance().statistic.time, 0, targetRot, targetC, targetR);
}

void Bot::ReportEnd(CPlay& play)
{
    int st = play.Level().get_state();
    if (st != CLevel::win && st != CLevel::lose)
        return;
    reported = true;
    Finish(play, st == CLevel::win);
    if (opt.lose && st == CLevel::lose)
        lostOnPurpose = true;
}

// The windows and the menu between levels; true when the bot acted on one.
bool Bot::AnswerMenus()
{
    if (AnswerDialog()) {
        wait = 5;
        return true;
    }
    // A first start asks for the player's name: the proposed one is taken.
    if (CCreateProfileDialog* named = query.ProfileDialog(); named && named->OkButton()) {
        ClickCentre(*named->OkButton());
        wait = 10;
        return true;
    }
    // The main menu comes first and after every game: Enter plays. After the campaign's last level the
    // game goes back to it too, and starting again would play levels nobody asked for.
    if (query.MainMenu() && app.Dialogs().Empty()) {
        if (finished >= opt.last - opt.first + 1) {
            Leave();
            return true;
        }
        Key(13);
        wait = 10;
        return true;
    }
    return false;
}

void Bot::OpenLevelFromMap()
{
    levelStartUpdate = updates;
    CPlayerInfo& player = CPlayerInfo::Instance();
    // A map of a game continued from an earlier run did not open at the level asked for. Not
    // in a recording: its replay would not move the player there.
    if (played == 0 && player.level != opt.first - 1 && opt.record.empty())
        player.level = opt.first - 1;
    if (played > 0 && player.level + 1 > opt.last) {
        Leave();
        return;
    }
    // Not waiting for the level's pictures here: when their loader finishes depends on the
    // machine, and a click that waited for it would come at another update in every run. The
    // play button waits for them itself.
    if (CGameButton* button = query.ButtonByLabel(GetStringTable().GetString(355))) {
        // The level's world (its animals, their moods) is drawn when the level is built,
        // before it starts: the generator starts from the seed here, so the level does not
        // take over whatever the menu drew meanwhile for as long as loading took.
        if (opt.record.empty())
            Olvarn::SeedRand(opt.seed * 7919u + static_cast<unsigned>(player.level + 1));
        Click(button->mX + button->mWidth / 2, button->mY + button->mHeight / 2);
    }
    wait = 10;
}

// A new start of the same level (after trying again); true when the bot is leaving instead.
bool Bot::StartOver()
{
    reported = false;
    givingUp = false;
    phase = 0;
    move = smash = Move{};
    levelStartUpdate = updates;
    if (lostOnPurpose) {
        Leave();
        return true;
    }
    return false;
}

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
        ReportEnd(play);
        return;
    }
    if (state != CLevel::normal && state != CLevel::danger)
        return;
    if (reported && StartOver())
        return;
    // Ten minutes of game time without an end: the level is not won. With tries left, the bot lets
    // the level be lost so the game offers it again; a give-up that ended the run would never retry.
    if (updates - levelStartUpdate > 60000 && !givingUp) {
        if (!opt.retry || level.is_bonus() || tries + 1 >= kMaxTries) {
            Finish(play, false);
            Leave();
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

void Bot::Update()
{
    // Left alone on the map: no more input, and no more telling the game that a user is there.
    if (idle)
        return;
    ++updates;
    if (capture)
        CaptureSound();
    if (opt.bench)
        MeasureBench();
    if (opt.checkAreas && !CheckAreas(query.GameScreen()))
        return;
    // The bot's messages are the user's input: the game never counts as left alone.
    app.Idle().NoteUserInput(app.GetClock().NowMs());
    if (quitting || StopWhenAsked())
        return;
    CGameScreen* screen = query.GameScreen();
    if (screen)
        NoteFirstState(*screen);
    // Loading runs on its own thread in real time: updates spun meanwhile only make recordings long.
    if (!opt.show && (!screen || !screen->IsLoaded()))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (std::getenv("BOT_TRACE") && updates % 500 == 0)
        std::fprintf(stderr, "bot: update %d screen %p state %p loaded %d dialogs %d\n", updates,
                     static_cast<void*>(screen), screen ? static_cast<void*>(screen->State()) : nullptr,
                     screen ? screen->IsLoaded() : -1, app.Dialogs().Count());
    Trace(screen);
    if (CPlay* p = query.Play(); p && !reported)
        ReportEnd(*p);
    if (wait > 0) {
        --wait;
        return;
    }
    if (EndSessionAtLevelEnd())
        return;
    // Nothing new until the last messages have reached the game.
    if (!app.Input().QueuedMessages().empty() || AnswerMenus())
        return;
    if (!screen || !screen->State()) {
        levelStartUpdate = updates;
        return;
    }
    if (query.Map()) {
        levelStartUpdate = updates;
        if (!IdleOnMap())
            OpenLevelFromMap();
        return;
    }
    if (CPlay* play = query.Play())
        PlayLevel(*play);
}

} // namespace tilvan::bot
