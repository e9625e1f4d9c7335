// The application object's construction, start-up (InitApp), shutdown and destruction.
#include "app/OlvarnAppBase.h"
#include "app/AppSteps.h"

#include <cstdio>
#include <cstdlib>

#include "app/DevTools.h"
#include "core/CriticalSection.h"
#include "core/MTRand.h"
#include "core/Random.h"
#include "crash/CrashReporter.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/ThreadNumber.h"
#include "platform/display/Device3D.h"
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

OlvarnAppBase::State::State(OlvarnAppBase& app)
    : mDisplayLink(app), mDisplay(mDisplayLink, mSettings), mLoopHost(app),
      mMainLoop(mLoopHost, mLoop, mLife, SystemClock::Instance()),
      mInput(app, InputParts{mDemo, mFocus, mCursor, mIdle, mLoop, mLife, mLoading, mDeveloper})
{
}

OlvarnAppBase::OlvarnAppBase() : mState(std::make_unique<State>(*this))
{
    gOlvarnApp = this;
    DemoSession::Install(this);
    SetGraphicsHost(this);
    SetResourceHost(this);
    SetWidgetHost(this);
    mState->mClock = &SystemClock::Instance();
    mState->mInput.SetClock(mState->mClock);
    mState->mOwnImageSetLock = std::make_unique<CriticalSection>();
    mState->mImageSetLock = mState->mOwnImageSetLock.get();
    mState->mEventPump = std::make_unique<EventPump>();
    mState->mLife.SetMainThreadNumber(CurrentThreadNumber());
    mState->mConstructionTime = mState->mClock->NowMs();
    mState->mConstructionSystemMs = SystemClock::Instance().NowMs();
    // Two readings, as a clock that moves on at every reading gives them.
    const int lastDraw = mState->mClock->NowMs();
    mState->mLoop.RestartDrawTicks(lastDraw, mState->mClock->NowMs());
    // The build writes the product version beside the executable; a game that sets its own in its
    // constructor overrides it.
    mState->mProduct.mVersion = OlvarnAppBase::ReadProductVersion(Paths::ExecutablePath());
    for (int i = 0; i < 512; ++i)
        mState->mAdd8BitMaxTable[i] = static_cast<unsigned char>(i < 255 ? i : 255);
    mState->mWidgetManager = new WidgetManager(this);
    mState->mInput.SetWidgets(mState->mWidgetManager);
    mState->mResourceManager = new ResourceManager(this);
}

OlvarnAppBase::~OlvarnAppBase()
{
    OlvarnAppBase::ShutDownApp();
    mState->mDisplay.ConfirmHardwareAcceleration();
    Steps::EndDemo(*this);
    Steps::StopCursorThread(*this);
    Steps::DeleteAllDialogs(*this);
    // Widgets closed during the last frames wait for a pump that will not come again.
    std::list<std::pair<int, Widget*>> pending;
    pending.swap(mState->mDeferredDeletions);
    for (auto& entry : pending)
        delete entry.second;
    // The loader may still be using the resource manager and registering images: wait for it
    // before deleting what it uses (the cursor thread was ended by ShutDownApp).
    JoinLoader();
    if (mState->mLoadingThread.joinable())
        mState->mLoadingThread.join();
    delete mState->mWidgetManager;
    mState->mWidgetManager = nullptr;
    mState->mInput.SetWidgets(nullptr);
    // Its picture lives on the display device too.
    mState->mRedrawCheck.reset();
    // The overlay images live on the display device and must go before it.
    mState->mDeveloper.ReleaseTools();
    mState->mDisplay.DestroyDevice();
    mState->mSound.DestroyPlayers();
    delete mState->mResourceManager;
    mState->mResourceManager = nullptr;
    mState->mDisplay.DestroyMainWindow();
    mState->mDisplay.ReleaseVideo();
    // A 3D device's graphics library stays loaded past the device for the next one; the
    // application's end is its last use. Let go here, the driver's own threads end now instead of
    // being stopped in the middle by the end of the process (and a leak check there).
    Device3D::ReleaseDriver();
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
    mState->mSingleInstance.reset();
    mState->mImageSetLock = nullptr;
}

void OlvarnAppBase::ReplaceWidgetManager(WidgetManager* manager)
{
    delete mState->mWidgetManager;
    mState->mWidgetManager = manager;
    mState->mInput.SetWidgets(manager);
}

void OlvarnAppBase::SetClock(Clock* clock)
{
    mState->mClock = clock ? clock : &SystemClock::Instance();
    mState->mInput.SetClock(mState->mClock);
    // The time stamps taken at construction belong to the old clock.
    mState->mConstructionTime = mState->mClock->NowMs();
    // Two readings, as a clock that moves on at every reading gives them.
    const int lastDraw = mState->mClock->NowMs();
    mState->mLoop.RestartDrawTicks(lastDraw, mState->mClock->NowMs());
    mState->mMainLoop.SetClock(*mState->mClock);
}

void OlvarnAppBase::SetStringProperty(const std::string& name, const std::string& value)
{
    mState->mStringProperties[name] = value;
}

std::string OlvarnAppBase::GetStringProperty(const std::string& name, const std::string& defaultValue) const
{
    auto it = mState->mStringProperties.find(name);
    return it == mState->mStringProperties.end() ? defaultValue : it->second;
}

void OlvarnAppBase::Steps::ExitProcessClean(OlvarnAppBase& app, int code)
{
    // A desktop display-mode change is the display device's; nothing was changed without it.
    app.mState->mDisplay.Mode().mDesktopFullScreen = false;
    Process::Exit(code);
}

void OlvarnAppBase::ReportResourceError(bool exit)
{
    ShowFatalMessage(mState->mResourceManager ? mState->mResourceManager->ErrorMessage()
                                              : std::string("No resource manager"));
    if (exit)
        Steps::ExitProcessClean(*this, 1);
}

void OlvarnAppBase::LoadResourceManifest()
{
    if (!mState->mResourceManager || !mState->mResourceManager->ReadManifest(ResourceManager::kManifestPath))
        ReportResourceError(true);
}

void OlvarnAppBase::InitApp()
{
    mState->mLife.SetMainThreadNumber(CurrentThreadNumber());
    mState->mLife.NoteMainThread();
    CrashReporter::SetProduct(mState->mProduct.mName, mState->mProduct.mVersion);
    Paths::SetProductFolderName(mState->mProduct.mName);
    if (mState->mLife.ShuttingDown())
        return;
    // The display and sound libraries are linked in, so the check for their presence always passes.
    if (!mState->mLife.CmdLineParsed())
        ParseProcessCommandLine();
    if (mState->mIdle.IsScreenSaver())
        mState->mLife.SetOnlyOneCopy(false);
    if (mState->mLife.OnlyOneCopy() && !Steps::CheckSingleInstance(*this))
        Steps::ExitProcessClean(*this, 0);
    mState->mDemo.ResolveFileName(false);
    Steps::ChangeToExecutableFolder(*this);
    mState->mDemo.ResolveFileName(true);
    mState->mRandSeed = static_cast<int>(mState->mClock->TickCount());
    SeedRandom(static_cast<uint32_t>(mState->mRandSeed));
    Steps::StartDemo(*this);
    OnInitAfterDemoLoad();
    // The project generator starts from the run's seed too (the recorded one on playback), so a
    // replay draws what its recording drew.
    SeedRand(static_cast<uint32_t>(mState->mRandSeed));
    LoadSettings();
    // The desktop is asked about before any window is made (its size may rule out a window).
    mState->mDisplay.AcquireVideo();
    OnBeforeWindowCreation();
    if (mState->mWidgetManager)
        mState->mWidgetManager->SetScreenSize(mState->mDisplay.Mode().mWidth, mState->mDisplay.Mode().mHeight);
    mState->mDisplay.DecideFullScreen();
    // A demo replays the display as it was recorded: it starts whole.
    mState->mDisplay.Mode().mHardware3DDeferred = !mState->mDemo.Playing() && !mState->mDemo.Recording();
    CreateMainWindow();
    Steps::StartDemoDisplay(*this);
    if (mState->mIdle.IsScreenSaver()) {
        mState->mCursor.SetNumber(5);
        ApplyCursor();
    }
    // The first picture, shown from here, starts sound behind it; without one it starts now.
    OnInitDone();
    Steps::CreateSoundAndMusic(*this);
    mState->mLife.SetInitialized(true);
}

// False when another copy runs: it has been told to come to the front.
bool OlvarnAppBase::Steps::CheckSingleInstance(OlvarnAppBase& app)
{
    app.mState->mNotifyGameMessage = 1;
    app.mState->mSingleInstance = std::make_unique<SingleInstance>(app.mState->mProduct.mName + "Mutex");
    switch (app.mState->mSingleInstance->Acquire()) {
    case SingleInstance::Result::First:
        return true;
    case SingleInstance::Result::AlreadyRunning:
        app.mState->mSingleInstance->Notify("Notify" + app.mState->mProduct.mName);
        return false;
    case SingleInstance::Result::Unavailable:
        LogWrite(LogLevel::Warning, "cannot make the single-instance lock %s; running anyway",
                 SingleInstance::LockPath(app.mState->mProduct.mName + "Mutex").c_str());
        return true;
    }
    return true;
}

void OlvarnAppBase::Steps::ChangeToExecutableFolder(OlvarnAppBase& app)
{
    // An installed program keeps its data under the prefix's share folder, not beside itself; the
    // folder is the one the game's own early reads used.
    const std::string folder = Paths::DataFolder();
    if (!app.KeepCurrentDirectory(folder))
        Paths::ChangeDirectory(folder);
}

void OlvarnAppBase::Steps::CreateSoundAndMusic(OlvarnAppBase& app)
{
    if (!app.mState->mSound.Manager())
        app.mState->mSound.SetManager(new DSoundManager(
            app.mState->mSound.NoSound() ? nullptr : app.mState->mDisplay.MainWindow(), app.mState->mSound.UseFMOD()));
    app.SetSfxVolume(app.mState->mSound.SfxVolume());
    if (!app.mState->mSound.Music())
        app.mState->mSound.SetMusic(app.NewMusicInterface(app.mState->mDisplay.MainWindow()));
    app.SetMusicVolume(app.mState->mSound.MusicVolume());
}

MusicInterface* OlvarnAppBase::NewMusicInterface(Window* window)
{
    if (mState->mSound.NoSound())
        return new MusicInterface();
    if (mState->mSound.UseFMOD())
        return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

// ---- The display's operations, kept on the application for the game to replace ----------------------

void OlvarnAppBase::CreateMainWindow()
{
    mState->mDisplay.CreateMainWindow();
}

void OlvarnAppBase::ChangeScreenMode(bool windowed, bool is3D, bool force)
{
    mState->mDisplay.ChangeScreenMode(windowed, is3D, force);
}

void OlvarnAppBase::ChangeWindowedMode(bool windowed)
{
    ChangeScreenMode(windowed, mState->mDisplay.Device() && mState->mDisplay.Device()->Is3DEnabled(), false);
}

void OlvarnAppBase::ReapplyScreenMode()
{
    ChangeScreenMode(mState->mDisplay.Mode().mWindowed,
                     mState->mDisplay.Device() && mState->mDisplay.Device()->Is3DEnabled(), true);
}

void OlvarnAppBase::Set3DEnabled(bool on, bool restartDisplay)
{
    mState->mDisplay.Set3DEnabled(on, restartDisplay);
}

void OlvarnAppBase::ShutDownApp()
{
    if (mState->mLife.MainThreadKnown() && std::this_thread::get_id() != mState->mLife.MainThreadId()) {
        mState->mLife.SetShutdownPending(true);
        return;
    }
    if (mState->mLife.ShuttingDown())
        return;
    mState->mLife.BeginShutdown();
    OnShutdownBegin();
    if (mState->mDemo.Playing()) {
        mState->mSound.RestoreSavedVolumes();
    }
    Steps::StopCursorThread(*this);
    if (mState->mSound.Music())
        mState->mSound.Music()->StopAll();
    if (mState->mDisplay.MainWindow())
        mState->mDisplay.MainWindow()->Hide();
    mState->mDisplay.Mode().mDesktopFullScreen = false;
    if (mState->mLife.LoadedSettings())
        SaveSettings();
}

void OlvarnAppBase::SetMusicVolume(double volume)
{
    mState->mSound.SetMusicVolume(volume);
}

void OlvarnAppBase::SetSfxVolume(double volume)
{
    mState->mSound.SetSfxVolume(volume);
}

void OlvarnAppBase::Mute(bool automatic)
{
    mState->mSound.Mute(automatic);
}

void OlvarnAppBase::Unmute(bool automatic)
{
    mState->mSound.Unmute(automatic);
}

// The parts and the data behind the header, reached from outside framework/app through these.

ProductInfo& OlvarnAppBase::Product()
{
    return mState->mProduct;
}

AppLifecycle& OlvarnAppBase::Lifecycle()
{
    return mState->mLife;
}

MainLoopClock& OlvarnAppBase::Loop()
{
    return mState->mLoop;
}

IdleWatch& OlvarnAppBase::Idle()
{
    return mState->mIdle;
}

DisplayController& OlvarnAppBase::DisplayControl()
{
    return mState->mDisplay;
}

const DisplayController& OlvarnAppBase::DisplayControl() const
{
    return mState->mDisplay;
}

SoundControl& OlvarnAppBase::Sound()
{
    return mState->mSound;
}

WindowFocus& OlvarnAppBase::Focus()
{
    return mState->mFocus;
}

CursorControl& OlvarnAppBase::Cursors()
{
    return mState->mCursor;
}

SettingsRegistry& OlvarnAppBase::Settings()
{
    return mState->mSettings;
}

DemoRecorder& OlvarnAppBase::Demo()
{
    return mState->mDemo;
}

const DemoRecorder& OlvarnAppBase::Demo() const
{
    return mState->mDemo;
}

const DialogRegistry& OlvarnAppBase::Dialogs() const
{
    return mState->mDialogs;
}

LoadingProgress& OlvarnAppBase::Loading()
{
    return mState->mLoading;
}

UrlOpening& OlvarnAppBase::UrlOpen()
{
    return mState->mUrlOpen;
}

DeveloperMode& OlvarnAppBase::Developer()
{
    return mState->mDeveloper;
}

void OlvarnAppBase::SetRedrawCheck(bool on)
{
    if (!on)
        mState->mRedrawCheck.reset();
    else if (!mState->mRedrawCheck)
        mState->mRedrawCheck = std::make_unique<RedrawCheck>();
}

RedrawCheck* OlvarnAppBase::GetRedrawCheck() const
{
    return mState->mRedrawCheck.get();
}

Clock& OlvarnAppBase::GetClock() const
{
    return *mState->mClock;
}

DDInterface* OlvarnAppBase::GetDisplayDevice()
{
    return mState->mDisplay.Device();
}

bool OlvarnAppBase::InSystemPopup()
{
    return mState->mFocus.InSystemPopup();
}

int OlvarnAppBase::GetCursor() const
{
    return mState->mCursor.Number();
}

ResourceManager* OlvarnAppBase::GetResourceManager() const
{
    return mState->mResourceManager;
}

void OlvarnAppBase::SetResourceManager(ResourceManager* manager)
{
    mState->mResourceManager = manager;
}

WidgetManager* OlvarnAppBase::GetWidgetManager() const
{
    return mState->mWidgetManager;
}

const unsigned char* OlvarnAppBase::GetSaturationTable()
{
    return mState->mAdd8BitMaxTable;
}

const std::set<MemoryImage*>& OlvarnAppBase::RegisteredImages() const
{
    return mState->mMemoryImageSet;
}

const std::list<std::pair<int, Widget*>>& OlvarnAppBase::DeferredDeletions() const
{
    return mState->mDeferredDeletions;
}

int OlvarnAppBase::RandSeed() const
{
    return mState->mRandSeed;
}

void OlvarnAppBase::OnVSyncBroken()
{
    mState->mLoop.MarkVSyncBroken();
}

bool OlvarnAppBase::IsPlayingDemo()
{
    return mState->mDemo.Playing();
}

bool OlvarnAppBase::IsMinimized()
{
    return mState->mFocus.Minimized();
}

std::string OlvarnAppBase::SyncTextWithDemo(const std::string& text)
{
    return mState->mDemo.SyncString(text);
}

bool OlvarnAppBase::SyncFlagWithDemo(bool flag)
{
    return mState->mDemo.SyncBool(flag);
}

bool OlvarnAppBase::ReplaysDemo() const
{
    return mState->mDemo.Playing();
}

bool OlvarnAppBase::RecordsDemo() const
{
    return mState->mDemo.Recording();
}

} // namespace Olvarn
