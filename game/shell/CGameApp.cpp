// The game application.
#include "shell/CGameApp.h"

#include <typeinfo>

#include <loki/Singleton.h>

#include "data/CPropertyLoader.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "graphics/DDImage.h"
#include "platform/Log.h"
#include "platform/display/Window.h"
#include "platform/files/Paths.h"
#include "platform/input/AppMessage.h"
#include "resources/ResourceManager.h"
#include "shell/CGuiDescriptions.h"
#include "shell/CLoadingScreen.h"
#include "shell/CScreen.h"
#include "shell/DataFileCheck.h"
#include "shell/GameLog.h"
#include "shell/GameServices.h"
#include "shell/IniFile.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

constexpr int kProductNameString = 254;
constexpr int kKeyF3 = 0x72;
constexpr int kCursorPointer = 0;
constexpr int kCursorNone = 5;

// The groups the loading thread loads while the loading screen shows.
constexpr const char* kLoadingGroups[] = {"MainMenu", "General"};

} // namespace

CGameApp& CGameApp::Instance()
{
    // Loki's SingletonHolder creates the one instance on the first call.
    return Loki::SingletonHolder<CGameApp>::Instance();
}

std::string CGameApp::GameIniPath()
{
    // The ini file is looked up in the current working directory.
    return Olvarn::Paths::CurrentDirectory() + "/game.ini";
}

void CGameApp::RegisterPropertyComponents()
{
    CPropertyComponent gui;
    gui.mDeclare = [](CXmlDataReader& reader) { CGuiDescriptions::DeclareSchema(reader); };
    // The resource manager argument is ignored. The descriptions load into the CGuiDescriptions
    // instance.
    gui.mLoad = [](CXmlDataReader& reader, Olvarn::ResourceManager*) { CGuiDescriptions::Instance().Load(reader); };
    SetPropertyComponent(EPropertyComponent::GuiDescriptions, gui);
}

CGameApp::CGameApp()
{
    // Services are installed first, so the failure reporter below and any message shown during
    // construction can reach this app.
    services::InstallGameApp(this, this);
    // The string table sits below the shell, so its load failures reach the player through here.
    CStringTable::SetFailureReporter(
        [](const std::string& text) { services::ShowMessage(text, "Error", Olvarn::MB_OK | Olvarn::MB_ICONERROR); });
    RegisterPropertyComponents();
    mPropertyLoader = std::make_unique<CPropertyLoader>(GetResourceManager());
    Product().mName = GetStringTable().GetString(kProductNameString);
    Product().mVersion = kVersion;
    // The title is the name from the string table, two spaces, then the version.
    Product().mTitle = Product().mName + "  " + Product().mVersion;
    // The menu entry's picture, which the data set carries at a window icon's size.
    Product().mIconFile = "images/icon";
    Settings().SetKey(kRegistryKey);
    DisplayControl().Mode().mWidth = 1024;
    DisplayControl().Mode().mHeight = 768;
    DisplayControl().Mode().mColorDepth = 16;
    Lifecycle().SetOnlyOneCopy(true);
    Loop().SetVSyncUpdates(true);
    // Hardware drawing comes on by itself on a card its acceptance test recommends.
    DisplayControl().Mode().mAuto3D = true;
    // No cursor shows until OnLoadingFinished switches to the pointer.
    SetCursor(kCursorNone);

    // The loading screen's pictures are known before the window and the loading screen exist.
    ReadLoadingLayout();
    IniFile ini = IniFile::Load(GameIniPath());
    // Any non-zero value in the debug section's cheats key turns cheats on.
    cheats = ini.GetInt("debug", "cheats", 0) != 0;
    // The data check runs unless no_check is non-zero, and a failed check ends the app.
    if (ini.GetInt("debug", "no_check", 0) == 0)
        CheckDataFiles(kSignatureFile);
}

CGameApp::~CGameApp()
{
    // The screen goes before the resources it may still draw. The reporter and the services are
    // then undone in reverse order of setup.
    RemoveScreen();
    if (GetResourceManager())
        GetResourceManager()->UnloadGroup("");
    CStringTable::SetFailureReporter(nullptr);
    services::InstallGameApp(nullptr, nullptr);
}

void CGameApp::ReadLoadingLayout()
{
    ClearLoadingImages();
    CXmlDataReader reader;
    DeclareLoadingImageSchema(reader);
    // One reader is cleared between files. A failure in the first file is swallowed, so the second
    // file is still read.
    for (const char* file : {"properties\\mainmenu.xml", "properties\\branches"}) {
        // A missing or broken layout file leaves the loading screen with fewer pictures.
        try {
            reader.LoadFile(file);
            LoadLoadingImages(reader);
        } catch (...) {
        }
        reader.Clear();
    }
}

void CGameApp::CheckDataFiles(const std::string& signatureFileName)
{
    std::string failure = FindModifiedDataFile(signatureFileName);
    if (failure.empty())
        return;
    // The check calls the base ShutDownApp directly, so a blocked shutdown does not keep the app
    // running.
    mDataCheckFailed = true;
    LogText("Data file check failed: " + failure + "\n");
    ShowMessageBox(kModifiedFilesMessage, "Error!", Olvarn::MB_OK);
    Olvarn::OlvarnAppBase::ShutDownApp();
}

void CGameApp::CreateMainWindow()
{
    Olvarn::OlvarnAppBase::CreateMainWindow();
}

void CGameApp::OnBeforeWindowCreation()
{
    int x = 0, y = 0, width = 0, height = 0;
    // If the desktop area cannot be queried, windowed mode stays available.
    if (Olvarn::Window::UsableDesktopArea(x, y, width, height) && DesktopForcesFullScreen(width, height))
        DisplayControl().Mode().mWindowedUnavailable = true;
}

void CGameApp::OnInitDone()
{
    IniFile ini = IniFile::Load(GameIniPath());
    // Developer keys are switched on only long enough for the F3 handler to run, then off again,
    // so the player cannot use them.
    if (ini.GetInt("debug", "fps", 0) != 0) {
        Developer().SetKeysOn(true);
        HandleDeveloperKey(kKeyF3);
        Developer().SetKeysOn(false);
    }
    GetWidgetManager()->mApp = this;
    LoadResourceManifest();
    // Init is loaded synchronously. If it fails, loading is marked failed and the app quits before
    // any screen exists.
    if (!GetResourceManager()->LoadGroup("Init")) {
        Loading().Fail();
        ReportResourceError(true);
        Olvarn::OlvarnAppBase::ShutDownApp();
        return;
    }
    // The bar's total is the resource count of both background groups, one task per resource.
    // Counts of 120 and 30 give 150 steps.
    int total = 0;
    for (const char* group : kLoadingGroups)
        total += GetResourceManager()->CountGroupResources(group);
    Loading().SetTaskCount(total);
    GetWidgetManager()->AddWidget(&mScreenHolder);
    SetScreen(new CLoadingScreen());
    // The loading screen is the first picture the player sees, shown before anything else loads.
    mScreenHolder.TakePending();
    ShowFirstPicture();
    if (Sound().Music())
        Sound().Music()->SetVolume(100.0);
}

bool CGameApp::LoadGroupInSteps(const std::string& group)
{
    // This runs on the loading thread and completes one task per pending resource. It returns
    // false on shutdown or when any resource failed.
    GetResourceManager()->BeginGroupLoad(group);
    while (GetResourceManager()->LoadNextPending()) {
        Loading().CompleteTask();
        if (Lifecycle().ShuttingDown())
            return false;
        // The bar is redrawn from the counters; the main thread invalidates the loading screen in
        // its own update, so this thread touches no widget.
    }
    return !GetResourceManager()->HasFailed();
}

void CGameApp::LoadResourcesInBackground()
{
    for (const char* group : kLoadingGroups) {
        // Loading stops at the first failing group. A stop caused by shutdown is not reported as
        // an error. This ShutDownApp may be held back by shutdownBlocked.
        if (!LoadGroupInSteps(group)) {
            if (Lifecycle().ShuttingDown())
                return;
            Loading().Fail();
            ReportResourceError(false);
            ShutDownApp();
            return;
        }
    }
}

void CGameApp::OnLoadingFinished()
{
    static const char* const kTracks[] = {"music\\mainmenu.ogg",  "music\\music1day.ogg",   "music\\music1night.ogg",
                                          "music\\music2day.ogg", "music\\music2night.ogg", "music\\bonus.ogg"};
    // Track ids 0 to 5 follow the array order. A track that will not load is only logged, and the
    // others still load.
    if (Sound().Music())
        for (int id = 0; id < 6; ++id)
            if (!Sound().Music()->LoadMusic(id, kTracks[id]))
                Olvarn::LogWrite(Olvarn::LogLevel::Warning, "%s cannot be played", kTracks[id]);

    static const std::pair<int, const char*> kCursors[] = {{0, "IMAGE_GUI_CURSOR_NORMAL"},
                                                           {3, "IMAGE_GUI_CURSOR_TEXT"},
                                                           {2, "IMAGE_GUI_CURSOR_DRAG"},
                                                           {1, "IMAGE_GUI_CURSOR_HAND"}};
    for (const auto& [index, id] : kCursors)
        SetCursorImage(index, GetResourceManager()->FindImage(id));

    if (Sound().Music())
        Sound().Music()->SetVolume(Sound().MusicVolume());
    if (Sound().Manager())
        Sound().Manager()->SetMasterVolume(Sound().SfxVolume());

    // Property files are read once, after the background groups are loaded.
    mPropertyLoader->Load();
    SetCursor(kCursorPointer);
    // Without an installed first screen the finished loading screen stays.
    if (!Loading().Failed() && !Lifecycle().ShuttingDown() && CScreenHolder::FirstScreenMaker())
        SetScreen(CScreenHolder::FirstScreenMaker()());
    // The start-up group holds the loading screen's pictures: it goes once another screen has
    // taken over, never while the loading screen still draws them.
    CScreen* next = mScreenHolder.Pending() ? mScreenHolder.Pending() : mScreenHolder.Current();
    if (!Loading().Failed() && !dynamic_cast<CLoadingScreen*>(next))
        GetResourceManager()->UnloadGroup("Init");
    LogText("Loading finished\n");
}

void CGameApp::ShutDownApp()
{
    // A blocked shutdown still goes ahead when the system is ending the session.
    if (!shutdownBlocked || mSessionEnding)
        Olvarn::OlvarnAppBase::ShutDownApp();
}

int64_t CGameApp::WindowProc(const Olvarn::AppMessage& message)
{
    // The end-session flag is set before the base handler runs, so a shutdown it triggers is not
    // blocked.
    if (message.mKind == Olvarn::AppMessageKind::EndSession)
        mSessionEnding = true;
    return Olvarn::OlvarnAppBase::WindowProc(message);
}

void CGameApp::Quit()
{
    // Quit always shuts down, whatever shutdownBlocked says.
    Olvarn::OlvarnAppBase::ShutDownApp();
}

void CGameApp::OnAppActivated()
{
    if (CScreen* screen = mScreenHolder.Current()) {
        screen->OnFocusGained();
        screen->AddPause(true);
    }
}

void CGameApp::OnAppDeactivated()
{
    if (CScreen* screen = mScreenHolder.Current()) {
        screen->OnFocusLost();
        screen->AddPause(false);
    }
}

uint64_t CGameApp::DemoStateHash()
{
    // With no current screen, the hash is the base application's alone.
    CStateHash hash(OlvarnAppBase::DemoStateHash());
    if (CScreen* screen = mScreenHolder.Current()) {
        // Which screen plays, by its class's name, which the same program names alike in every run.
        for (const char* c = typeid(*screen).name(); *c; ++c)
            hash.AddInt(*c);
        screen->AddStateHash(hash);
    }
    return hash.Value();
}

int CGameApp::GetSoundId(const std::string& name)
{
    // The id is -1 when there is no resource manager.
    return GetResourceManager() ? GetResourceManager()->FindSoundId(name) : -1;
}

void CGameApp::SetScreen(CScreen* screen)
{
    mScreenHolder.SetScreen(screen);
}

bool CGameApp::IsLiveScreen(const CScreen* screen) const
{
    // A screen counts as live while it is current or waiting to take over.
    return screen == mScreenHolder.Current() || screen == mScreenHolder.Pending();
}

void CGameApp::FocusScreen()
{
    if (CScreen* screen = mScreenHolder.Current())
        GetWidgetManager()->SetFocusWidget(screen);
}

void CGameApp::AddScreenPause(bool add)
{
    if (CScreen* screen = mScreenHolder.Current())
        screen->AddPause(add);
}

void CGameApp::MinimizeWindow()
{
    if (Olvarn::Window* window = DisplayControl().MainWindow())
        window->Minimize();
}

void CGameApp::RemoveScreen()
{
    mScreenHolder.RemoveScreen();
}

} // namespace tilvan
