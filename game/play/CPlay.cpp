// The play state: level-start and level-end flows, the slow-down, and input to cursor and listeners.
#include "play/CPlay.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "board/CPipelineElement.h"
#include "board/CPlayerInfo.h"
#include "core/Random.h"
#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/CStringTable.h"
#include "play/PlayHooks.h"
#include "records/CProfiles.h"
#include "shell/CDialogBuilder.h"
#include "shell/CHintRegistry.h"
#include "shell/CScreen.h"
#include "shell/GameServices.h"
#include "shell/help/CHelpWindow.h"
#include "shell/script/CEventsScript.h"
#include "sound/MusicInterface.h"

namespace tilvan
{

// One shared set of makers, built on the first call. The panel and map states come from it, and an
// unset maker simply skips its part.
CPlayMakers& PlayMakers()
{
    static CPlayMakers makers;
    return makers;
}

namespace
{

void SetShutdownBlocked(bool blocked)
{
    services::BlockShutdown(blocked);
}

// The level tracks (the menu's is 0) and their fades, in volume steps per update (100 a second).
constexpr int kFirstLevelTrack = 1;
constexpr int kLastLevelTrack = 5;
constexpr double kPauseFade = 0.01;
// Under the box of a loss the track is lowered to this volume (the level plays at 0.75), by this
// much per update: from full in about a third of a second.
constexpr double kLossBed = 0.3;
constexpr double kLossStep = 0.02;

} // namespace

// The hooks are installed before the level exists, so the level's effects and script can find
// them. The menu track (0) starts fading out. Until the destructor runs, the program's end stays
// blocked.
CPlay::CPlay(CGameStateHost* host)
{
    owner = host;
    flag = false;
    if (PlayHooksEnabled())
        InstallPlayEvents();
    level = std::make_unique<CLevel>(this);
    cursor = std::make_unique<CCursor>();
    if (PlayMakers().mPanel)
        mPanel = PlayMakers().mPanel(*this);
    if (Olvarn::MusicInterface* music = services::Music())
        music->FadeOut(0, true, 0.008);
    // The group "Game" holds the level's pictures; a failed load would never finish.
    if (owner) {
        // Polls every 10 ms until the resources have loaded; it throws rather than wait forever
        // when loading fails.
        while (!owner->IsLoaded()) {
            if (owner->LoadingFailed())
                throw std::runtime_error("The game's resources could not be loaded.");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    SetShutdownBlocked(true);
}

CPlay::~CPlay()
{
    // Lifts the shutdown block first, then destroys the panel, the cursor and the level in that
    // order.
    SetShutdownBlocked(false);
    mPanel.reset();
    cursor.reset();
    level.reset();
}

void CPlay::OnLoaded()
{
    level->StartEnvironment();
}

int CPlay::RunNamedDialog(const char* name, int textNumber, int id)
{
    auto* dialog = new CDialogBuilder(name, true);
    // A dialog gets a string from the table only when textNumber is positive; otherwise it keeps
    // its own text. The return value is the result that RunDialog reports.
    if (textNumber > 0)
        dialog->SetText(GetStringTable().GetString(textNumber));
    return services::RunDialog(dialog, id, true);
}

// The rules are offered at the first level started and once more later on, to players who keep
// hints on; the flags are set either way, so a player who turned hints off is not asked later.
void CPlay::OfferHelp(CPlayerInfo& player)
{
    bool firstPage = true;
    if (!player.HasFlag(CPlayerInfo::first_help_shown)) {
        player.SetFlag(CPlayerInfo::first_help_shown);
    } else if (!player.HasFlag(CPlayerInfo::second_help_shown) && player.level > player.start_level) {
        player.SetFlag(CPlayerInfo::second_help_shown);
        // The second offer opens the help on a later page than the first one.
        firstPage = false;
    } else {
        return;
    }
    const CProfile* profile = CProfiles::Instance().GetCurrentProfile();
    auto* screen = dynamic_cast<CScreen*>(owner);
    // The window is shown only when a profile exists, its hints are on and the owner is a screen.
    // The flag was already set above in every case.
    if (profile && profile->show_hints && screen)
        CHelpWindow::Run(screen, firstPage);
}

void CPlay::Activate()
{
    CHintRegistry::Instance().Reset();
    cursor->Reset();
    CPlayerInfo& player = CPlayerInfo::Instance();
    // The snapshot is taken before the level begins, so a retry after a loss restores the player
    // exactly as at this start.
    player.TakeLevelStartSnapshot();
    if (mPanel)
        mPanel->Init();
    level->Begin(player.level);
    level->StartEnvironment();
    if (mPanel)
        mPanel->SetBonusLevel(level->is_bonus());
    player.StartLevel();
    OfferHelp(player);
    const int number = level->get_number();
    // On the last level, that dialog takes the place of the start-game one. The texts are chosen
    // from 149 to 151.
    if (number == GetLevelCount() && !player.HasFlag(CPlayerInfo::last_level_told)) {
        player.SetFlag(CPlayerInfo::last_level_told);
        SetFlags(true);
        RunNamedDialog("last_level", 0, -1);
        SetFlags(false);
    } else if (!player.HasFlag(CPlayerInfo::start_game_told) && number == 1) {
        player.SetFlag(CPlayerInfo::start_game_told);
        SetFlags(true);
        RunNamedDialog("start_game", 149 + Olvarn::Rand() % 3, -1);
        SetFlags(false);
    }
    // The bonus description returns early, so the praise dialog waits for a later start.
    if (!player.HasFlag(CPlayerInfo::bonus_level_described) && level->is_bonus()) {
        SetFlags(true);
        player.SetFlag(CPlayerInfo::bonus_level_described);
        RunNamedDialog("bonus_level_description", 0, -1);
        SetFlags(false);
        return;
    }
    // Four or more wins in a row bring praise, chosen from texts 154 to 157, and reset the count.
    if (player.consecutively_win_count >= 4) {
        SetFlags(true);
        player.consecutively_win_count = 0;
        RunNamedDialog("good_playing", 154 + Olvarn::Rand() % 4, -1);
        SetFlags(false);
    }
}

void CPlay::Deactivate()
{
    cursor->Reset();
    CHintRegistry::Instance().Reset();
}

void CPlay::Draw(Olvarn::Graphics& g)
{
    // The layers are drawn first, then the level's effects, then the panel, and the carried piece
    // last, on top of everything.
    CLayerRegistry::Instance().DrawAll(g);
    level->DrawFront(g);
    if (mPanel)
        mPanel->Draw(g);
    cursor->DrawElement(g);
}

// Draws the whole frame into a recorder the size of the screen and compares its marks with the
// previous frame's. A new or resized recorder has nothing to compare with, so the call returns
// false and adds no areas. It also returns false for an empty screen size.
bool CPlay::TakeChangedAreas(std::vector<Olvarn::Rect>& areas)
{
    const int width = services::ScreenWidth(), height = services::ScreenHeight();
    if (width <= 0 || height <= 0)
        return false;
    if (!mRecorder || mRecorder->GetWidth() != width || mRecorder->GetHeight() != height) {
        mRecorder = std::make_unique<Olvarn::DrawRecorder>(width, height);
        mDrawsKnown = false;
    }
    {
        Olvarn::Graphics g(mRecorder.get());
        Draw(g);
    }
    mRecorder->TakeMarks(mNewDraws);
    const bool known = mDrawsKnown;
    if (known)
        Olvarn::AddChangedAreas(mLastDraws, mNewDraws, areas);
    // This frame's marks are kept for the next comparison.
    mLastDraws.swap(mNewDraws);
    mDrawsKnown = true;
    return known;
}

bool CPlay::CoversScreen(const Olvarn::Graphics& g, int width, int height) const
{
    return CLayerRegistry::Instance().FirstCoversOpaquely(g, 0, 0, width, height);
}

void CPlay::FollowPauseWithMusic()
{
    // Only a hold during play: the start dialogs keep the music coming in, and the end flows leave
    // it to the level's script and the win flow.
    const int state = level->get_state();
    // The music is held only while the play flag is set during normal or danger; the method acts
    // only when that hold changes.
    const bool held = flag && (state == CLevel::normal || state == CLevel::danger);
    if (held == mMusicHeld)
        return;
    mMusicHeld = held;
    Olvarn::MusicInterface* music = services::Music();
    for (int id = kFirstLevelTrack; music && id <= kLastLevelTrack; ++id) {
        // Each level track has one bit; track 3, for example, is 8. Only tracks that were playing
        // when the hold began are faded back in when it ends.
        const unsigned bit = 1u << id;
        if (held && music->IsPlaying(id)) {
            mHeldTracks |= bit;
            music->FadeOut(id, false, kPauseFade);
        } else if (!held && (mHeldTracks & bit)) {
            music->SetFadeSpeed(id, kPauseFade);
        }
    }
    if (!held)
        mHeldTracks = 0;
}

void CPlay::TurnMusicDownUnderLoss()
{
    // A bonus level's loss ends like a win, with its statistics under the music it has.
    const bool waiting = flag && level->get_state() == CLevel::lose && !level->is_bonus();
    // mLossCap is -1 when no loss is waiting and restarts at 1.0 for each new one.
    if (!waiting) {
        mLossCap = -1;
        return;
    }
    if (mLossCap < 0)
        mLossCap = 1.0;
    if (mLossCap == kLossBed)
        return;
    // Drops by 0.02 per update until it reaches 0.3, which takes 35 updates. std::max returns
    // kLossBed itself, so the equality test above stops the lowering exactly.
    mLossCap = std::max(kLossBed, mLossCap - kLossStep);
    if (Olvarn::MusicInterface* music = services::Music())
        for (int id = kFirstLevelTrack; id <= kLastLevelTrack; ++id)
            if (music->IsPlaying(id))
                music->SetSongMaxVolume(id, mLossCap);
}

void CPlay::Update()
{
    // The music follows the pause and the loss even while the flag stops the rest of the update.
    FollowPauseWithMusic();
    TurnMusicDownUnderLoss();
    if (flag)
        return;
    if (mInactive && mPanel)
        mPanel->OnButton(kMenuButton, *cursor);
    const int state = level->get_state();
    // During the ending, any carried piece or tool is dropped from the cursor.
    if (state == CLevel::ending && cursor->GetState() != CCursor::free)
        cursor->SetState(CCursor::free);
    // Shutdown is blocked in every state except normal and danger.
    SetShutdownBlocked(state != CLevel::normal && state != CLevel::danger);
    if (state == CLevel::win || (state == CLevel::lose && level->is_bonus()))
        WinFlow();
    else if (state == CLevel::lose)
        LoseFlow();
}

void CPlay::LoseFlow()
{
    SetFlags(true);
    cursor->SetState(CCursor::free);
    CPlayerInfo& player = CPlayerInfo::Instance();
    // The loss is counted before the dialog opens, so every answer except the program's end is
    // counted once.
    player.EndLevel(false);
    int result = RunNamedDialog("in_game_try_again", 0, CDialogBuilder::kDialogId);
    // A box the program's end closed is no answer: the level stays lost, and the next update (or
    // the game continued later) asks again. The level already counted as lost once.
    if (result == CDialogBuilder::kNoResult) {
        SetFlags(false);
        return;
    }
    // Any answer other than LEFT retries: the player goes back to the start snapshot and the level
    // begins again.
    if (result != CDialogBuilder::LEFT) {
        player.RestoreLevelStartSnapshot();
        Activate();
        SetFlags(false);
        return;
    }
    if (player.lost_count >= 2)
        RunNamedDialog("do_not_leave", 158 + Olvarn::Rand() % 3, -1);
    if (owner)
        owner->ReturnToMainMenu();
}

void CPlay::WinFlow()
{
    SetFlags(true);
    CPlayerInfo& player = CPlayerInfo::Instance();
    // A bonus level's loss also comes here, but it ends as not won.
    player.EndLevel(level->get_state() == CLevel::win);
    int fadeTime = 0;
    CConstantsRegistry::Instance().GetInt("music", "fade_time", fadeTime);
    // A fade time of 0 (or an absent key) switches the tracks at once.
    double speed = fadeTime > 0 ? 10.0 / fadeTime : 1.0;
    if (Olvarn::MusicInterface* music = services::Music())
        if (level->get_number() != 60)
            for (int id : {1, 3, 5})
                music->SetFadeSpeed(id, speed);
    RecordLevelEnd();
    // Finishing the last level ends the game and returns to the main menu instead of the map.
    if (level->get_number() == GetLevelCount()) {
        RunNamedDialog("win_game", 0, -1);
        FinishGame();
        if (owner)
            owner->ReturnToMainMenu();
        SetFlags(false);
        return;
    }
    cursor->SetState(CCursor::free);
    pause = 0;
    if (owner && PlayMakers().mMap) {
        owner->SetState(PlayMakers().mMap(owner, false));
        // The level is over and recorded: a game kept before the map takes over is kept as the map,
        // or continuing it would end and record the level once more.
        mSaveable = false;
    }
    SetFlags(false);
}

void CPlay::UpdateF(float ms)
{
    if (flag)
        return;
    float scaled = ms;
    // While a pause runs, time slows by pause_k in the middle and ramps over its first and last
    // second. For example, with pause_k 0.5 and max_pause 3000, a pause of 2500 gives 0.5 + 0.5 ×
    // 500 / 1000 = 0.75, and a pause of 400 gives 1 − 0.5 × 0.4 = 0.8.
    if (pause > 0) {
        float c = pause_k;
        if (pause > max_pause - 1000)
            c = std::clamp(pause_k + (1 - pause_k) * (pause - max_pause + 1000) / 1000, 0.0f, 1.0f);
        if (pause < 1000)
            c = std::clamp(1 - (1 - pause_k) * pause / 1000, 0.0f, 1.0f);
        pause -= ms;
        // Once the level is ending, the pause stops, and this frame gives no scaled time.
        if (level->get_state() == CLevel::ending) {
            pause = 0;
            c = 0;
        }
        if (pause < 0)
            pause = 0;
        if (pause == 0)
            max_pause = 0;
        scaled = ms * c;
    }
    mLastScaled = scaled;
    // The panel runs on real time, while the level and the cursor get both clocks.
    if (mPanel)
        mPanel->Update(ms);
    level->Update(scaled, ms);
    cursor->Update(scaled, ms);
}

void CPlay::AddStateHash(CStateHash& hash) const
{
    // Adds the play flag, the pause, the level, the grid's cells and pieces, the floating pieces
    // and the cursor, in a fixed order.
    hash.AddBool(flag);
    hash.AddFloat(pause);
    hash.AddInt(level->get_state());
    hash.AddInt(level->get_number());
    hash.AddFloat(level->GetTimeLeft());
    const CGrid& grid = level->Grid();
    hash.AddFloat(grid.GetCompletion());
    for (const CGridCell& cell : grid.GetCells())
        hash.AddBool(cell.mFree);
    for (const auto& placed : grid.GetElements()) {
        hash.AddInt(placed->element.GetId());
        hash.AddInt(placed->x);
        hash.AddInt(placed->y);
        hash.AddInt(placed->element.GetRotation());
    }
    for (const auto& floating : level->Pipeline().GetElements()) {
        hash.AddInt(floating->element.GetId());
        hash.AddInt(floating->element.GetBonusKind());
        hash.AddFloat(floating->element.GetPosition().x);
        hash.AddFloat(floating->element.GetPosition().y);
        hash.AddInt(floating->element.GetRotation());
    }
    hash.AddInt(cursor->GetState());
    hash.AddFloat(cursor->pos.x);
    hash.AddFloat(cursor->pos.y);
    hash.AddInt(cursor->Element().GetId());
    hash.AddInt(cursor->Element().GetRotation());
}

void CPlay::AddPause(float factor, float ms)
{
    // A new factor replaces the old one. While a pause is running, the total grows by what is
    // left, another second and the new time. For example, with 1000 left of a 3000 pause,
    // AddPause(0.5, 2000) gives a total of 7000 and a pause of 3000.
    factor = std::clamp(factor, 0.0f, 1.0f);
    if (pause < 0)
        pause = 0;
    if (pause == 0)
        max_pause = 0;
    pause_k = factor;
    max_pause = pause + max_pause + (pause != 0 ? 1000.0f : 0.0f) + ms;
    pause += ms;
}

void CPlay::ButtonDepress(int id)
{
    if (mPanel)
        mPanel->OnButton(id, *cursor);
}

void CPlay::MouseDown(int x, int y, int clicks)
{
    // A right click goes to the cursor first and is then passed on to the listeners as well.
    if (clicks == -1 || clicks == -2)
        cursor->RightClick(x, y);
    CMouseListener::DispatchMouseDown(x, y, clicks, *cursor);
}

void CPlay::MouseUp(int x, int y, int clicks)
{
    CMouseListener::DispatchMouseUp(x, y, clicks, *cursor);
}

void CPlay::MouseMove(int x, int y)
{
    // The position is set before dispatch, so the listeners and the air score read where the
    // pointer is now.
    cursor->pos = FPoint(static_cast<float>(x), static_cast<float>(y));
    CMouseListener::DispatchMouseMove(x, y, *cursor);
}

void CPlay::MouseDrag(int x, int y)
{
    cursor->pos = FPoint(static_cast<float>(x), static_cast<float>(y));
    CMouseListener::DispatchMouseDrag(x, y, *cursor);
}

void CPlay::MouseWheel(int delta)
{
    cursor->TurnElement(delta);
}

void CPlay::KeyDown(int key)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    // This key runs the events script, even with cheats off.
    if (key == 0x7B) {
        CEventsScript::Instance().Run();
        return;
    }
    if (services::CheatsEnabled()) {
        if (key == 0x6B) {
            player.AddPearls(1);
        } else if (key >= 0x31 && key <= 0x39) {
            level->Creator().ForceCreate(key - 0x31);
        } else if (key == 0x30) {
            level->Creator().ForceCreate(9);
        } else if (key >= 0x70 && key <= 0x73) {
            level->Creator().ForceCreate(10 + key - 0x70);
        } else if (key == 0x74 || key == 0x75) {
            // Skips one or ten levels, then takes a new snapshot so a retry restarts the
            // skipped-to level.
            player.level += key == 0x74 ? 1 : 10;
            player.TakeLevelStartSnapshot();
            Activate();
        } else if (key == 0x76) {
            if (owner && PlayMakers().mMap)
                owner->SetState(PlayMakers().mMap(owner, true));
            return;
        } else if (key == 0x79) {
            level->FillGrid();
            return;
        } else if (key == 0x7A) {
            level->Creator().SetEnabled(!level->Creator().IsEnabled());
            return;
        } else if (key == 0x20) {
            level->ToggleGridOverlay();
        } else if (key == 0x21) {
            player.AddScore(1000, true);
        }
    }
    // Keys not answered with an early return are also passed to the panel.
    if (mPanel)
        mPanel->KeyDown(key, *cursor);
}

} // namespace tilvan
