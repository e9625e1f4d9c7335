// The crash report helper's application.
#include "app/CrashReportApp.h"

#include "widgets/WidgetManager.h"

namespace Olvarn
{

CrashReportApp::CrashReportApp()
{
    // The helper runs with its own title and a 400 x 300 window, without sound and without the
    // one-copy check. The command line counts as parsed, and the loading thread is not started by
    // itself.
    Product().mTitle = "Fatal Error!";
    DisplayControl().Mode().mWidth = 400;
    DisplayControl().Mode().mHeight = 300;
    Sound().SetNoSound(true);
    Lifecycle().SetOnlyOneCopy(false);
    Lifecycle().SetCmdLineParsed(true);
    Lifecycle().SetAutoStartLoadingThread(false);
}

CrashReportApp::~CrashReportApp()
{
    // The pages are taken out of the widget manager before the unique pointer deletes them.
    if (mWindows)
        GetWidgetManager()->RemoveWidget(mWindows.get());
}

void CrashReportApp::Open(const CrashReporter::Upload& upload, HTTPTransfer& transfer)
{
    mWindows = std::make_unique<CrashReportWindows>(this, transfer, upload);
    GetWidgetManager()->AddWidget(mWindows.get());
}

bool CrashReportApp::UpdateAppTick()
{
    bool result = OlvarnAppBase::UpdateAppTick();
    // The app ends once the pages ask to exit. The shutdown check keeps ShutDownApp from being
    // called a second time.
    if (mWindows && mWindows->ShouldExit() && !Lifecycle().ShuttingDown())
        ShutDownApp();
    return result;
}

void CrashReportApp::Run(const std::string& report, const CrashReporter::Upload& upload, HTTPTransfer& transfer)
{
    CrashReportApp app;
    // InitApp comes first, because Open needs the widget manager that it sets up.
    app.InitApp();
    app.CopyToClipboard(report);
    app.Open(upload, transfer);
    app.RunApp();
}

} // namespace Olvarn
