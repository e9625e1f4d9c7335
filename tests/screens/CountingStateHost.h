// A game-state host for the map's tests: loading is always done, and what the map asks of it (a
// state to start, the way back to the main menu) is counted instead of carried out.
#pragma once

#include "shell/CGameState.h"

namespace screenstest
{

class CountingStateHost : public tilvan::CGameStateHost
{
public:
    void SetState(tilvan::CGameState* next) override
    {
        ++started;
        delete next;
    }
    void ReturnToMainMenu() override { ++menus; }
    bool IsLoaded() const override { return true; }
    bool LoadingFailed() const override { return false; }
    void AbortLoading() override {}

    int started = 0, menus = 0;
};

} // namespace screenstest
