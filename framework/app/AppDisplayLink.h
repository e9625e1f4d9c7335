// The application as its display's host: what a start of the device asks of the rest of the
// application. Private to framework/app: only its .cpp files include it.
#pragma once

#include <string>

#include "app/DisplayHost.h"
#include "app/OlvarnAppBase.h"

namespace Olvarn
{

struct OlvarnAppBase::DisplayLink final : DisplayHost {
    explicit DisplayLink(OlvarnAppBase& app) : mApp(app) {}

    GraphicsHost& DeviceHost() override;
    CriticalSection& ImageSetLock() override;
    void BeforeDisplayStart(bool derivedDataOnly) override;
    void DeviceStarted() override;
    void DisplayRestored(DDImage* screen, bool afterLoss) override;
    void DropScreenImage() override;
    void StartWindowTimer() override;
    void LeaveMinimized() override;
    void MoveSound(Window* window, bool windowed) override;
    void ChangeWindowedMode(bool windowed) override;
    void RemakeMainWindow() override;
    void ReapplyScreenMode() override;
    [[noreturn]] void FailFatally(const std::string& text) override;
    int AskYesNo(const std::string& text, const std::string& title) override;
    std::string WindowTitle() const override;
    std::string WindowIconFile() const override;
    bool PlaysDemo() const override;
    bool OpensUrl() const override;
    bool IsScreenSaver() const override;
    bool Minimized() const override;
    bool HasFocus() const override;
    int TickCount() const override;
    void AddPacing(DisplayOptions& options) const override;

    OlvarnAppBase& mApp;
};

} // namespace Olvarn
