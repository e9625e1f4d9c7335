// The game screen: state hosting, the "Game" loader thread and the input forwarding.
#include "screens/CGameScreen.h"

#include <string>

#include "board/CElementType.h"
#include "board/CPlayerInfo.h"
#include "graphics/Graphics.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/LevelResult.h"
#include "records/PlayerFiles.h"
#include "resources/ResourceManager.h"
#include "screens/CMapWindow.h"
#include "shell/GameServices.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

CGameScreen::MenuMaker gMenuMaker = nullptr;

} // namespace

void CGameScreen::SetMainMenuMaker(MenuMaker maker)
{
    gMenuMaker = maker;
}

CGameScreen::CGameScreen(bool loadSaved) : loadSaved(loadSaved)
{
    if (Olvarn::ResourceManager* resources = services::Resources())
        resources->LoadGroup("Map");
    CPlayerInfo::Instance().Reset();
}

bool CGameScreen::CanContinue()
{
    CProfile* profile = CProfiles::Instance().EnsureCurrentProfile();
    return profile && profile->HasSavedGame();
}

void CGameScreen::ContinueSavedGame()
{
    services::SetScreen([] { return new CGameScreen(true); });
}

bool CGameScreen::Leave()
{
    if (mLeft)
        return true;
    mLeft = true;
    // A level that has ended and handed over is not what the player continues from: the state
    // waiting after it is (the map after a won level, when the program ends before it took over).
    // A level waiting to start is not kept before it has begun: the map before it stays.
    if (pendingState && loaded && (!state || !state->IsSaveable()) && pendingState->IsSaveable())
        SwapPending();
    bool kept = true;
    CProfiles& profiles = CProfiles::Instance();
    // The game is kept for "continue" in the current profile, the first one standing in when none is.
    if (state && state->IsSaveable() && profiles.EnsureCurrentProfile() && !profiles.SaveGame(*this)) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "The game could not be saved for \"continue\"");
        kept = false;
    }
    // A failure is logged and told by the write itself.
    if (!records::SavePlayerFiles(profiles, CRecords::Instance()))
        kept = false;
    return kept;
}

CGameScreen::~CGameScreen()
{
    if (state)
        state->Deactivate();
    state.reset();
    pendingState.reset();
    StopLoader();
    if (Olvarn::ResourceManager* resources = services::Resources()) {
        resources->UnloadGroup("Map");
        resources->UnloadGroup("Game");
    }
}

void CGameScreen::OnAttached(Olvarn::WidgetManager* manager)
{
    CScreen::OnAttached(manager);
    if (loadSaved && !state)
        RestoreSavedGame();
    if (!state) {
        state.reset(new CMapWindow(this, true));
        state->Activate();
    }
}

void CGameScreen::RestoreSavedGame()
{
    CProfiles& profiles = CProfiles::Instance();
    profiles.EnsureCurrentProfile();
    if (!profiles.LoadGame(*this, &mRestoreProblem)) {
        // Whatever a refused save left behind is dropped: the game starts anew from the map, and the
        // profile itself stays as it was (its save moved aside for the player).
        state.reset();
        CPlayerInfo::Instance().Reset();
    }
    // Also when the last good copy stood in: the player learns the newest save was lost.
    if (!mRestoreProblem.empty())
        services::ShowMessage(mRestoreProblem, records::DamagedFilesTitle(), Olvarn::MB_OK | Olvarn::MB_ICONWARNING);
}

void CGameScreen::SetState(CGameState* next)
{
    pendingState.reset(next);
}

void CGameScreen::StartLoader()
{
    if (mLoader.joinable())
        mLoader.join();
    loaderRunning = true;
    mLoader = std::thread([this] {
        Olvarn::ResourceManager* resources = services::Resources();
        if (resources) {
            resources->BeginGroupLoad("Game");
            while (!abortLoading && resources->LoadNextPending()) {
            }
            if (!abortLoading && resources->HasFailed())
                mLoadFailed = true;
        }
        loaded = true;
        loaderRunning = false;
        abortLoading = false;
    });
}

void CGameScreen::StopLoader()
{
    abortLoading = true;
    if (mLoader.joinable())
        mLoader.join();
    abortLoading = false;
}

void CGameScreen::AbortLoading()
{
    StopLoader();
}

void CGameScreen::SwapPending()
{
    if (!pendingState || !loaded)
        return;
    if (state)
        state->Deactivate();
    state = std::move(pendingState);
    state->Activate();
}

bool CGameScreen::LeaveForMenu()
{
    if (!mainMenuPending)
        return false;
    mainMenuPending = false;
    services::SetScreen([]() -> CScreen* {
        if (!gMenuMaker)
            return new CGameScreen(false);
        if (Olvarn::ResourceManager* resources = services::Resources())
            resources->LoadGroup("MainMenu");
        return gMenuMaker();
    });
    return true;
}

void CGameScreen::RunState(float ms)
{
    try {
        state->UpdateF(ms);
    } catch (const char* text) {
        EndWithError(text);
    } catch (const std::exception& e) {
        EndWithError(e.what());
    }
}

// A state that cannot go on ends the program; offsets tuned in this run are kept, as on a quit.
void CGameScreen::EndWithError(const std::string& text)
{
    services::ShowMessage(text, "Error!", 0);
    if (!SaveOffsetsFile(""))
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "The offsets file could not be written");
    services::Quit();
}

void CGameScreen::Update()
{
    if (!loaded && !loaderRunning)
        StartLoader();
    if (LeaveForMenu())
        return;
    SwapPending();
    CScreen::Update();
    if (state && !IsPaused()) {
        state->Update();
        // The frame's time goes to the state in the same whole update, so a replay that places the
        // fractional updates elsewhere sees the same game.
        if (state)
            RunState(kStepMs);
    }
    InvalidateStateAreas();
}

int CGameScreen::QuietUpdates() const
{
    // A paused state is drawn again whole every update; the loader's end, a swap or a return to the
    // menu come in an update.
    if (!loaded || !state || pendingState || mainMenuPending || IsPaused() || mLeft)
        return 0;
    return state->QuietUpdates();
}

void CGameScreen::MarkChangesForDraw()
{
    // What changed since this screen's update (a piece placed by a click, a score an end window
    // added) is drawn in this frame, not a frame late. The draw recorder's pass is small beside the
    // frame's own draw.
    InvalidateStateAreas(true);
}

void CGameScreen::InvalidateStateAreas(bool atDraw)
{
    // The last update's areas stand for all that changed since the update before it: those the
    // frames between took go with its own.
    if (!mTakenAtDraw) {
        mChangedAreas.clear();
        mAreasKnown = true;
    }
    mTakenAtDraw = atDraw;
    const size_t from = mChangedAreas.size();
    // The state is asked every update and frame, so its next answer starts from the picture of this one.
    const bool known = state && state->TakeChangedAreas(mChangedAreas) && state.get() == mAreasState && !IsPaused();
    mAreasKnown = mAreasKnown && known;
    if (!known) {
        mAreasState = state.get();
        Invalidate();
        return;
    }
    for (size_t i = from; i < mChangedAreas.size(); ++i)
        InvalidateRect(mChangedAreas[i]);
}

void CGameScreen::AddStateHash(CStateHash& hash) const
{
    CScreen::AddStateHash(hash);
    // Not whether the loader is done: its thread finishes when it does, and the game waits for it
    // wherever it matters.
    const CPlayerInfo& player = CPlayerInfo::Instance();
    hash.AddInt(player.level);
    hash.AddInt(player.score);
    hash.AddInt(player.points);
    hash.AddInt(player.flags);
    hash.AddInt(player.statistic.mPearls);
    hash.AddFloat(player.statistic.time);
    for (int count : player.bonus_count)
        hash.AddInt(count);
    hash.AddBool(pendingState != nullptr);
    hash.AddBool(state != nullptr);
    if (state)
        state->AddStateHash(hash);
}

void CGameScreen::Draw(Olvarn::Graphics& g)
{
    // Under an opaque scenery picture the black would be drawn over at once.
    if (!state || !state->CoversScreen(g, mWidth, mHeight)) {
        g.SetColor(Olvarn::Color(0, 0, 0, 255));
        g.FillRect(0, 0, mWidth, mHeight);
    }
    if (state)
        state->Draw(g);
}

void CGameScreen::OnMouseDown(int x, int y, int clickCode)
{
    if (state && !IsPaused())
        state->MouseDown(x, y, clickCode);
}

void CGameScreen::OnMouseUp(int x, int y, int clickCode)
{
    if (state && !IsPaused())
        state->MouseUp(x, y, clickCode);
}

void CGameScreen::OnMouseMove(int x, int y)
{
    if (state && !IsPaused())
        state->MouseMove(x, y);
}

void CGameScreen::OnMouseDrag(int x, int y)
{
    if (state && !IsPaused())
        state->MouseDrag(x, y);
}

void CGameScreen::OnKeyDown(int key)
{
    if (state && !IsPaused())
        state->KeyDown(key);
}

void CGameScreen::OnMouseWheel(int delta)
{
    if (state && !IsPaused())
        state->MouseWheel(delta);
}

void CGameScreen::OnFocusGained()
{
    if (state)
        state->GotFocus();
}

void CGameScreen::OnFocusLost()
{
    if (state)
        state->LostFocus();
}

} // namespace tilvan
