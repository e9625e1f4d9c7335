// The application as the main loop's host: what the loop pumps, updates and draws. Private to
// framework/app: only its .cpp files include it (through AppState.h).
#pragma once

#include "app/LoopHost.h"
#include "app/OlvarnAppBase.h"

namespace Olvarn
{

class OlvarnAppBase::AppLoopHost final : public LoopHost
{
public:
    explicit AppLoopHost(OlvarnAppBase& app) : mApp(app) {}

    bool RunPass(bool& updated) override;
    void PumpEvents() override;
    DueInput TakeDueInput() override;
    bool InputWaiting() const override;
    bool Update() override;
    void UpdateFraction(float fraction) override;
    bool Draw() override;
    bool WaitForRefresh() override;
    void WaitForInput(int ms) override;
    int QuietUpdates() const override;
    void DeleteDeferred() override;
    bool FastForward(double perStep) override;
    LoopFacts Facts() const override;
    void ShutDown() override;

private:
    OlvarnAppBase& mApp;
};

} // namespace Olvarn
