// The screen in which the game is played: hosts one game state at a time (the level map or a level),
// loads the group "Game" on a worker thread while the map shows, and swaps states between updates.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/CGameState.h"
#include "shell/CScreen.h"
#include "shell/GameTiming.h"

namespace tilvan
{

class CGameScreen : public CScreen, public CGameStateHost
{
public:
    static constexpr int kClassId = 0;

    // With loadSaved the current profile's saved game is restored when the screen is attached (the
    // level map when there is none or it cannot be restored).
    explicit CGameScreen(bool loadSaved);
    // Stops the loader and lets go of the state; writes nothing (Leave does).
    ~CGameScreen() override;
    // Saves the game into the current profile when its state may be saved, then the profiles and
    // the records; false when any of them could not be written.
    bool Leave() override;

    // "continue" of the main menu: whether the current profile has a saved game, and the game screen
    // on it made the application's screen.
    static bool CanContinue();
    static void ContinueSavedGame();

    // The "game" row: the player's record and the running state.
    int Save() override;
    // Restores into the screen; on a damaged save it throws and the screen keeps no state.
    void Load(int row) override;
    int GetClassId() const override { return kClassId; }
    // The problem shown to the player when the saved game could not be restored; "" otherwise.
    const std::string& RestoreProblem() const { return mRestoreProblem; }

    void SetState(CGameState* next) override;
    void ReturnToMainMenu() override { mainMenuPending = true; }
    bool IsLoaded() const override { return loaded; }
    bool LoadingFailed() const override { return mLoadFailed; }
    void AbortLoading() override;

    CGameState* State() const { return state.get(); }
    CGameState* PendingState() const { return pendingState.get(); }
    // The areas the last update marked for drawing again, with those the frames since the update
    // before marked; false when one marked the whole screen.
    bool LastChangedAreas(std::vector<Olvarn::Rect>& areas) const
    {
        areas = mChangedAreas;
        return mAreasKnown;
    }

    void OnAttached(Olvarn::WidgetManager* manager) override;
    void Update() override;
    int QuietUpdates() const override;
    void Draw(Olvarn::Graphics& g) override;
    // Input taken after the last update, or a widget updated after this one, may have changed the
    // state's picture: its areas are taken again as the frame begins.
    void MarkChangesForDraw() override;
    void OnMouseDown(int x, int y, int clickCode) override;
    void OnMouseUp(int x, int y, int clickCode) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseDrag(int x, int y) override;
    void OnKeyDown(int key) override;
    void OnMouseWheel(int delta) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    void AddStateHash(CStateHash& hash) const override;

    // Each whole update hands the state this many milliseconds; game state changes only there.
    static constexpr float kStepMs = kUpdateStepMs;

    // What follows the game screen when the player leaves for the menu; without one a new game
    // screen starts at the level map.
    using MenuMaker = CScreen* (*)();
    static void SetMainMenuMaker(MenuMaker maker);

private:
    void SwapPending();
    bool LeaveForMenu();
    void StartLoader();
    void StopLoader();
    void RunState(float ms);
    void EndWithError(const std::string& text);
    void RestoreSavedGame();
    // Marks what of the state's picture changed since it was last asked (in an update, or as a frame
    // begins), or all of the screen.
    void InvalidateStateAreas(bool atDraw = false);

    std::unique_ptr<CGameState> state;
    std::unique_ptr<CGameState> pendingState;
    bool mainMenuPending = false;
    bool mLeft = false;
    bool loadSaved;
    std::atomic<bool> loaded{false};
    std::atomic<bool> mLoadFailed{false};
    std::atomic<bool> loaderRunning{false};
    std::atomic<bool> abortLoading{false};
    std::thread mLoader;
    std::string mRestoreProblem;
    // The state whose areas the last update took; another one is drawn whole first.
    const CGameState* mAreasState = nullptr;
    std::vector<Olvarn::Rect> mChangedAreas;
    bool mAreasKnown = false;
    // A frame took areas since the last update: the next update's are added to them.
    bool mTakenAtDraw = false;
};

} // namespace tilvan
