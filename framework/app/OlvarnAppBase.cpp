// The application object's construction, start-up (InitApp), shutdown and destruction.
#include "app/OlvarnAppBase.h"
#include "app/AppSteps.h"

#include <cstdio>
#include <cstdlib>

#include "app/CrashReporter.h"
#include "app/DevTools.h"
#include "core/CriticalSection.h"
#include "core/MTRand.h"
#include "core/Random.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/ThreadNumber.h"
#include "platform/display/Window.h"
#include "platform/files/Paths.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/EventPump.h"
#include "resources/ResourceManager.h"
#include "sound/BassMusicInterface.h"
#include "sound/DSoundManager.h"
#include "sound/FModMusicInterface.h"
#include "sound/MusicInterface.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

OlvarnAppBase* gOlvarnApp = nullptr;

OlvarnAppBase::OlvarnAppBase()
{
    gOlvarnApp = this;
    DemoSession::Install(this);
    SetGraphicsHost(this);
    SetResourceHost(this);
    SetWidgetHost(this);
    mClock = &SystemClock::Instance();
    mOwnImageSetLock = std::make_unique<CriticalSection>();
    mImageSetLock = mOwnImageSetLock.get();
    mEventPump = std::make_unique<EventPump>();
    mLife.SetMainThreadNumber(CurrentThreadNumber());
    mConstructionTime = mClock->NowMs();
    mConstructionSystemMs = SystemClock::Instance().NowMs();
    // Two readings, as a clock that moves on at every reading gives them.
    const int lastDraw = mClock->NowMs();
    mLoop.RestartDrawTicks(lastDraw, mClock->NowMs());
    // The build writes the product version beside the executable; a game that sets its own in its
    // constructor overrides it.
    mProduct.mVersion = OlvarnAppBase::ReadProductVersion(Paths::ExecutablePath());
    for (int i = 0; i < 512; ++i)
        mAdd8BitMaxTable[i] = static_cast<unsigned char>(i < 255 ? i : 255);
    mWidgetManager = new WidgetManager(this);
    mResourceManager = new ResourceManager(this);
}

OlvarnAppBase::~OlvarnAppBase()
{
    OlvarnAppBase::ShutDownApp();
    mDisplay.ConfirmHardwareAcceleration();
    Steps::EndDemo(*this);
    Steps::StopCursorThread(*this);
    Steps::DeleteAllDialogs(*this);
    // Widgets closed during the last frames wait for a pump that will not come again.
    std::list<std::pair<int, Widget*>> pending;
    pending.swap(mDeferredDeletions);
    for (auto& entry : pending)
        delete entry.second;
    // The loader may still be using the resource manager and registering images: wait for it
    // before deleting what it uses (the cursor thread was ended by ShutDownApp).
    JoinLoader();
    if (mLoadingThread.joinable())
        mLoadingThread.join();
    delete mWidgetManager;
    mWidgetManager = nullptr;
    // The overlay images live on the display device and must go before it.
    mDeveloper.ReleaseTools();
    mDisplay.DestroyDevice();
    mSound.DestroyPlayers();
    delete mResourceManager;
    mResourceManager = nullptr;
    mDisplay.DestroyMainWindow();
    mDisplay.ReleaseVideo();
    if (gOlvarnApp == this)
        gOlvarnApp = nullptr;
    if (DemoSession::Current() == this)
        DemoSession::Install(nullptr);
    if (GetGraphicsHost() == this)
        SetGraphicsHost(nullptr);
    if (GetResourceHost() == this)
        SetResourceHost(nullptr);
    if (GetWidgetHost() == this)
        SetWidgetHost(nullptr);
    mSingleInstance.reset();
    mImageSetLock = nullptr;
}

void OlvarnAppBase::ReplaceWidgetManager(WidgetManager* manager)
{
    delete mWidgetManager;
    mWidgetManager = manager;
}

void OlvarnAppBase::SetClock(Clock* clock)
{
    mClock = clock ? clock : &SystemClock::Instance();
    // The time stamps taken at construction belong to the old clock.
    mConstructionTime = mClock->NowMs();
    // Two readings, as a clock that moves on at every reading gives them.
    const int lastDraw = mClock->NowMs();
    mLoop.RestartDrawTicks(lastDraw, mClock->NowMs());
    mLoop.Pacer().mHaveLastTimeCheck = false;
}

void OlvarnAppBase::SetStringProperty(const std::string& name, const std::string& value)
{
    mStringProperties[name] = value;
}

std::string OlvarnAppBase::GetStringProperty(const std::string& name, const std::string& defaultValue) const
{
    auto it = mStringProperties.find(name);
    return it == mStringProperties.end() ? defaultValue : it->second;
}

void OlvarnAppBase::Steps::ExitProcessClean(OlvarnAppBase& app, int code)
{
    // A desktop display-mode change is the display device's; nothing was changed without it.
    app.mDisplay.SetDesktopFullScreen(false);
    Process::Exit(code);
}

void OlvarnAppBase::ReportResourceError(bool exit)
{
    ShowFatalMessage(mResourceManager ? mResourceManager->ErrorMessage() : std::string("No resource manager"));
    if (exit)
        Steps::ExitProcessClean(*this, 1);
}

void OlvarnAppBase::LoadResourceManifest()
{
    if (!mResourceManager || !mResourceManager->ReadManifest(kManifestPath))
        ReportResourceError(true);
}

void OlvarnAppBase::InitApp()
{
    mLife.SetMainThreadNumber(CurrentThreadNumber());
    mLife.NoteMainThread();
    CrashReporter::SetProduct(mProduct.mName, mProduct.mVersion);
    Paths::SetProductFolderName(mProduct.mName);
    if (mLife.ShuttingDown())
        return;
    // The display and sound libraries are linked in, so the check for their presence always passes.
    if (!mLife.CmdLineParsed())
        ParseProcessCommandLine();
    if (mIdle.IsScreenSaver())
        mLife.SetOnlyOneCopy(false);
    if (mLife.OnlyOneCopy() && !Steps::CheckSingleInstance(*this))
        Steps::ExitProcessClean(*this, 0);
    mDemo.ResolveFileName(false);
    Steps::ChangeToExecutableFolder(*this);
    mDemo.ResolveFileName(true);
    mRandSeed = static_cast<int>(mClock->TickCount());
    SeedRandom(static_cast<uint32_t>(mRandSeed));
    Steps::StartDemo(*this);
    OnInitAfterDemoLoad();
    // The project generator starts from the run's seed too (the recorded one on playback), so a
    // replay draws what its recording drew.
    SeedRand(static_cast<uint32_t>(mRandSeed));
    LoadSettings();
    // The desktop is asked about before any window is made (its size may rule out a window).
    mDisplay.AcquireVideo();
    OnBeforeWindowCreation();
    if (mWidgetManager)
        mWidgetManager->SetScreenSize(mDisplay.Width(), mDisplay.Height());
    mDisplay.DecideFullScreen();
    // A demo replays the display as it was recorded: it starts whole.
    mDisplay.SetHardware3DDeferred(!mDemo.Playing() && !mDemo.Recording());
    CreateMainWindow();
    Steps::StartDemoDisplay(*this);
    if (mIdle.IsScreenSaver()) {
        mCursor.SetNumber(5);
        ApplyCursor();
    }
    // The first picture, shown from here, starts sound behind it; without one it starts now.
    OnInitDone();
    Steps::CreateSoundAndMusic(*this);
    mLife.SetInitialized(true);
}

// False when another copy runs: it has been told to come to the front.
bool OlvarnAppBase::Steps::CheckSingleInstance(OlvarnAppBase& app)
{
    app.mNotifyGameMessage = 1;
    app.mSingleInstance = std::make_unique<SingleInstance>(app.mProduct.mName + "Mutex");
    switch (app.mSingleInstance->Acquire()) {
    case SingleInstance::Result::First:
        return true;
    case SingleInstance::Result::AlreadyRunning:
        app.mSingleInstance->Notify("Notify" + app.mProduct.mName);
        return false;
    case SingleInstance::Result::Unavailable:
        LogWrite(LogLevel::Warning, "cannot make the single-instance lock %s; running anyway",
                 SingleInstance::LockPath(app.mProduct.mName + "Mutex").c_str());
        return true;
    }
    return true;
}

void OlvarnAppBase::Steps::ChangeToExecutableFolder(OlvarnAppBase& app)
{
    std::string path = Paths::ExecutablePath();
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return;
    // An installed program keeps its data under the prefix's share folder, not beside itself.
    std::string folder = Paths::DataFolderFor(path, kManifestPath);
    if (folder.empty())
        folder = path.substr(0, cut);
    if (!app.KeepCurrentDirectory(folder))
        Paths::ChangeDirectory(folder);
}

void OlvarnAppBase::Steps::CreateSoundAndMusic(OlvarnAppBase& app)
{
    if (!app.mSound.Manager())
        app.mSound.SetManager(
            new DSoundManager(app.mSound.NoSound() ? nullptr : app.mDisplay.MainWindow(), app.mSound.UseFMOD()));
    app.SetSfxVolume(app.mSound.SfxVolume());
    if (!app.mSound.Music())
        app.mSound.SetMusic(app.NewMusicInterface(app.mDisplay.MainWindow()));
    app.SetMusicVolume(app.mSound.MusicVolume());
}

MusicInterface* OlvarnAppBase::NewMusicInterface(Window* window)
{
    if (mSound.NoSound())
        return new MusicInterface();
    if (mSound.UseFMOD())
        return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

// ---- The display's operations, kept on the application for the game to replace ----------------------

void OlvarnAppBase::CreateMainWindow()
{
    mDisplay.CreateMainWindow();
}

void OlvarnAppBase::ChangeScreenMode(bool windowed, bool is3D, bool force)
{
    mDisplay.ChangeScreenMode(windowed, is3D, force);
}

void OlvarnAppBase::ChangeWindowedMode(bool windowed)
{
    ChangeScreenMode(windowed, mDisplay.Device() && mDisplay.Device()->Is3DEnabled(), false);
}

void OlvarnAppBase::ReapplyScreenMode()
{
    ChangeScreenMode(mDisplay.IsWindowed(), mDisplay.Device() && mDisplay.Device()->Is3DEnabled(), true);
}

void OlvarnAppBase::Set3DEnabled(bool on, bool restartDisplay)
{
    mDisplay.Set3DEnabled(on, restartDisplay);
}

void OlvarnAppBase::ShutDownApp()
{
    if (mLife.MainThreadKnown() && std::this_thread::get_id() != mLife.MainThreadId()) {
        mLife.SetShutdownPending(true);
        return;
    }
    if (mLife.ShuttingDown())
        return;
    mLife.BeginShutdown();
    OnShutdownBegin();
    if (mDemo.Playing()) {
        mSound.RestoreSavedVolumes();
    }
    Steps::StopCursorThread(*this);
    if (mSound.Music())
        mSound.Music()->StopAll();
    if (mDisplay.MainWindow())
        mDisplay.MainWindow()->Hide();
    mDisplay.SetDesktopFullScreen(false);
    if (mLife.LoadedSettings())
        SaveSettings();
}

void OlvarnAppBase::SetMusicVolume(double volume)
{
    mSound.SetMusicVolume(volume);
}

void OlvarnAppBase::SetSfxVolume(double volume)
{
    mSound.SetSfxVolume(volume);
}

void OlvarnAppBase::Mute(bool automatic)
{
    mSound.Mute(automatic);
}

void OlvarnAppBase::Unmute(bool automatic)
{
    mSound.Unmute(automatic);
}

} // namespace Olvarn
