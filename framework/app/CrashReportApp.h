// The crash report helper's application: the report windows in one small window of their own, run
// by the helper process until the player is done with them.
#pragma once

#include <memory>
#include <string>

#include "app/OlvarnAppBase.h"
#include "crash/CrashReportWindows.h"
#include "crash/CrashReporter.h"

namespace Olvarn
{

class HTTPTransfer;

// One 400 x 300 window with the pages, no sound, no settings; its main loop ends when the pages are
// done.
class CrashReportApp : public OlvarnAppBase
{
public:
    CrashReportApp();
    ~CrashReportApp() override;
    // After InitApp: puts the pages into the window.
    void Open(const CrashReporter::Upload& upload, HTTPTransfer& transfer);
    CrashReportWindows* Windows() const { return mWindows.get(); }

    void LoadSettings() override {}
    void SaveSettings() override {}
    bool UpdateAppTick() override;

    // The crash reporter's window runner: the report goes to the clipboard, then the windows run
    // until they are done.
    static void Run(const std::string& report, const CrashReporter::Upload& upload, HTTPTransfer& transfer);

private:
    std::unique_ptr<CrashReportWindows> mWindows;
};

} // namespace Olvarn
