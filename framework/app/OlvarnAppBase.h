// The framework's application object: start-up, the fixed-step main loop, settings and the command
// line. A game derives from it, sets identity and options in its constructor and calls InitApp, RunApp.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/AppDemo.h"
#include "app/AppLifecycle.h"
#include "app/CursorControl.h"
#include "app/DemoRecorder.h"
#include "app/DemoSession.h"
#include "app/DeveloperMode.h"
#include "app/DialogRegistry.h"
#include "app/DisplayController.h"
#include "app/IdleWatch.h"
#include "app/LoadingProgress.h"
#include "app/MainLoopClock.h"
#include "app/SettingsRegistry.h"
#include "app/SoundControl.h"
#include "app/UrlOpening.h"
#include "app/WindowFocus.h"
#include "graphics/DisplayOptions.h"
#include "platform/MessageBox.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/AppMessage.h"
#include "widgets/ButtonListener.h"
#include "widgets/DialogListener.h"
#include "widgets/WidgetHost.h"

namespace Olvarn
{

class MemoryImage;
class DDImage;
class Widget;
class WidgetManager;
class ResourceManager;
class DSoundManager;
class SoundManager;
class MusicInterface;
class Dialog;
class DDInterface;
class DevTools;
class CriticalSection;
class Clock;
class Window;
class EventPump;
class SingleInstance;
template <typename T> class TRect;
using Rect = TRect<int>;

class OlvarnAppBase;

// The one application object of the process; set by the constructor, cleared by the destructor.
extern OlvarnAppBase* gOlvarnApp;

// Registry value types as the settings code and its callers know them: the settings store's.
constexpr uint32_t REG_SZ = SettingsStore::kString;
constexpr uint32_t REG_BINARY = SettingsStore::kBinary;
constexpr uint32_t REG_DWORD = SettingsStore::kDWord;

// Who the application is: the name (folders, the single-instance lock, crash reports), the main
// window's title and the version text demos and crash reports carry.
struct ProductInfo {
    std::string mName = "Product";
    std::string mTitle = "OlvarnApp";
    std::string mVersion;
};

class OlvarnAppBase : public ButtonListener, public DialogListener, public WidgetHost, public DemoSession
{
public:
    OlvarnAppBase();
    ~OlvarnAppBase() override;
    OlvarnAppBase(const OlvarnAppBase&) = delete;
    OlvarnAppBase& operator=(const OlvarnAppBase&) = delete;

    // Dialog listener operations: button 1000 of dialog n becomes button n + 2000 of the
    // application's button operations, button 1001 becomes n + 3000.
    void OnDialogButtonPress(int dialogId, int buttonId) override;
    void OnDialogButtonRelease(int dialogId, int buttonId) override;

    // Main loop and pacing.
    virtual bool RunFrameStep(bool allowSleep);
    virtual void UpdateAppOnce();
    virtual bool UpdateAppTick();
    virtual void CreateMainWindow();
    virtual void ApplyCursor();
    virtual void ReleaseImageNativeData();
    virtual void ReleaseImageDerivedData();
    virtual void OnLoadingFinished() {}
    virtual MusicInterface* NewMusicInterface(Window* window);
    virtual void OnInitDone() {}
    // Shows the main window with what the widgets draw now, at once, before the main loop and the
    // loader start (a replay or a recording waits for its loop, as recorded); sound and music start
    // behind it.
    void ShowFirstPicture();
    virtual void LoadResourcesInBackground() {}
    virtual void SaveSettings();
    virtual void LoadSettings();
    virtual void OnBeforeWindowCreation() {}
    virtual int ShowMessageBox(const std::string& text, const std::string& title, int flags);
    void ShowFatalMessage(const std::string& text) override;
    virtual void DeleteWidgetLater(Widget* widget);
    virtual void ShutDownApp();
    virtual void ParseProcessCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void ApplyCommandLineSwitch(const std::string& name, const std::string& value);
    virtual void RunApp();
    virtual void InitApp();
    virtual void OnBeforeDisplayInit() {}
    virtual bool KeepCurrentDirectory(const std::string& folder) { return false; }
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();
    virtual void OnAppActivated() {}
    virtual void OnAppDeactivated() {}
    virtual void OnCloseQueued() {}
    virtual bool DrawFrame();
    virtual void RepaintWindow(const Rect* rect);
    bool PumpStep(bool& updated) override;
    virtual bool RunUntilUpdate();

    // The dialog registry, by dialog id.
    virtual Dialog* CreateDialogWidget(int id, bool modal, const std::string& header, const std::string& lines,
                                       const std::string& footer, int buttonMode);
    virtual Dialog* ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual void RegisterDialog(int id, Dialog* dialog);
    virtual void AddDialogOwnId(Dialog* dialog);
    virtual Dialog* FindDialog(int id);
    virtual int CountDialogs();
    bool CloseDialog(int id) override;
    virtual void CloseDialogOf(Dialog* dialog);
    virtual void OnModalDialogOpened() {}
    virtual void OnModalDialogClosed() {}
    const DialogRegistry& Dialogs() const { return mDialogs; }

    // System message boxes and the error log.
    virtual void AppendErrorLog(const std::string& text);
    virtual void BeginSystemPopup();
    virtual void EndSystemPopup();

    // Clipboard, in Windows-1252.
    void CopyToClipboard(const std::string& text) override;
    std::string GetClipboardText() override;

    // Opening a URL with the desktop's browser; the window timer confirms or fails it.
    virtual bool OpenUrl(const std::string& url, bool quitAfterwards);
    virtual void OnUrlOpenConfirmed(const std::string& url);
    virtual void OnUrlOpenFailed(const std::string& url);
    UrlOpening& UrlOpen() { return mUrlOpen; }
    const UrlOpening& UrlOpen() const { return mUrlOpen; }

    // The resource manifest every data set has; it also tells where the data set lies.
    static constexpr const char* kManifestPath = "properties\\resources.xml";

    // Version and crash-report facts.
    virtual std::string ReadProductVersion(const std::string& path);
    std::string DescribeForCrashReport() override;
    // At a crash: a recording is ended with event 31 and saved, recording and playing stop; the file
    // the crash window attaches (the demo or GetCrashAttachmentPath's), or empty.
    std::string SaveDemoForCrashReport() override;
    virtual std::string GetExtraCrashText() { return std::string(); }

    // Sound services.
    virtual void PlaySoundOnce(int soundId);
    virtual void PlaySoundPanned(int soundId, int pan);
    virtual double GetSystemVolume();
    virtual void SetSystemVolume(double volume);
    virtual void HideAppWindow();
    // Volumes, mutes and the players.
    SoundControl& Sound() { return mSound; }
    const SoundControl& Sound() const { return mSound; }

    // Image services.
    DDImage* LoadImageFile(const std::string& path) override;
    virtual DDImage* CopyImageRect(MemoryImage* image, const Rect& rect);
    DDImage* DuplicateImage(MemoryImage* image) override;

    // What the lower layers reach the application through (their host interfaces).
    DDInterface* GetDisplayDevice() override { return mDisplay.Device(); }
    const unsigned char* GetSaturationTable() override { return mAdd8BitMaxTable; }
    bool InSystemPopup() override { return mFocus.InSystemPopup(); }
    void OnVSyncBroken() override { mLoop.MarkVSyncBroken(); }
    SoundManager* GetSoundManager() override;
    DialogListener* GetDefaultDialogListener() override { return this; }
    // The display device's options from the current screen mode.
    bool Is3DEnabled() override;

    // The window procedure: messages of the main and the invisible window, from the event pump.
    virtual int64_t WindowProc(const AppMessage& message);
    // Hooks: true swallows the key / keeps the Alt+character from the system.
    virtual bool FilterKeyDown(int key, bool ctrl, bool alt) { return false; }
    virtual bool ConsumesAltKey(int character) { return character == 'r' || character == 'R'; }
    virtual bool HandleDeveloperKey(int key);

    // Developer tools (DevTools.cpp). The screenshot answers the file written ("" when none was).
    virtual std::string TakeScreenshot();
    virtual bool DumpImages();
    virtual void ShowVideoStats();
    DeveloperMode& Developer() { return mDeveloper; }
    const DeveloperMode& Developer() const { return mDeveloper; }

    // Cursors: 0 pointer, 1 hand, 2 dragging, 3 text, 4 no, 5 none.
    void SetCursor(int number) override;
    int GetCursor() const { return mCursor.Number(); }
    void SetCursorImage(int index, DDImage* image);
    void SetCustomCursorsEnabled(bool enabled);
    CursorControl& Cursors() { return mCursor; }
    const CursorControl& Cursors() const { return mCursor; }

    // Screen modes and hardware acceleration.
    virtual void ChangeScreenMode(bool windowed, bool is3D, bool force);
    virtual void ChangeWindowedMode(bool windowed);
    virtual void ReapplyScreenMode();
    void Set3DEnabled(bool on, bool restartDisplay);
    virtual void On3DTestRun() {}
    // The acceptance test's verdict: false without a test.
    // The display: screen mode, main window, display device.
    DisplayController& DisplayControl() { return mDisplay; }
    const DisplayController& DisplayControl() const { return mDisplay; }
    // The hardware renderer's host services (AppHardware3D.cpp).
    bool ReadSetting(const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override;
    bool WriteSetting(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override;
    bool WriteSettingString(const std::string& name, const std::string& text) override
    {
        return mSettings.WriteString(name, text);
    }
    bool IsPlayingDemo() override { return mDemo.Playing(); }
    bool IsMinimized() override { return mFocus.Minimized(); }
    void On3DTestRanAfresh() override { On3DTestRun(); }

    // Identity and named texts.
    void SetStringProperty(const std::string& name, const std::string& value);
    std::string GetStringProperty(const std::string& name, const std::string& defaultValue) const;

    // The resource manager's error text in the fatal box; with exit set the process then ends (non-zero).
    void ReportResourceError(bool exit);
    // Reads "properties\resources.xml"; a manifest that fails to load ends the process (non-zero).
    void LoadResourceManifest();
    // The resource manager the application owns and deletes at its end; a test lends its own and
    // takes it back before then.
    void SetResourceManager(ResourceManager* manager) { mResourceManager = manager; }

    // Worker threads.
    void LaunchLoader();
    void JoinLoader();
    LoadingProgress& Loading() { return mLoading; }
    // Start-up switches, shutdown and the main thread.
    AppLifecycle& Lifecycle() { return mLife; }
    const AppLifecycle& Lifecycle() const { return mLife; }
    const LoadingProgress& Loading() const { return mLoading; }

    // Window messages: queue and drain (input routing comes with the widget manager).
    void QueueMessage(const AppMessage& message);
    bool DrainQueuedMessages(bool single);
    // Focus, minimised, active, the mouse inside, hidden, a system box up, modifier keys.
    WindowFocus& Focus() { return mFocus; }
    const WindowFocus& Focus() const { return mFocus; }

    // Deferred deletion by pump depth.
    void PerformDeferredDeletions();

    // The software image registry; changed under the image-set lock because images are made on the
    // loading thread too.
    void RegisterImage(MemoryImage* image) override;
    void UnregisterImage(MemoryImage* image) override;
    void ReleaseImageTextures(MemoryImage* image) override;
    void SetImageSetLock(CriticalSection* lock) override;

    // Settings in the application's key (the registry of the original platform).
    SettingsRegistry& Settings() { return mSettings; }
    const SettingsRegistry& Settings() const { return mSettings; }

    // Demo recording and playback (AppDemo.cpp). Every outside value that can change the course of
    // a run goes through the synchronised operations: recorded while recording, taken from the
    // stream while playing.
    void PlayDueDemoEvents();
    // The event player: live input (recorded first) and played events take this one road.
    void PlayDemoEvent(const DemoEvent& event);
    void UpdateDisplayState();
    std::string SyncTextWithDemo(const std::string& text) override { return mDemo.SyncString(text); }
    bool SyncFlagWithDemo(bool flag) override { return mDemo.SyncBool(flag); }
    // HTTP results of a transfer (on the main thread only): a replay takes the recorded one when it
    // is due now, a recording writes a change; false when nothing was taken or written.
    bool TakeHttpResult(int32_t transferId, int& result, std::string& content) override;
    bool RecordHttpResult(int32_t transferId, int result, const std::string& content) override;
    bool ReplaysDemo() const override { return mDemo.Playing(); }
    bool RecordsDemo() const override { return mDemo.Recording(); }
    bool SaveDemoFile();
    bool LoadDemoFile(std::string& error);
    // Names the demo file of "-recnum", "-playnum" and a relative "-demofile"; InitApp calls it on
    // both sides of the change to the program's folder.
    // Playback keys that jump, and the two overlays.
    void SetDemoJumpTarget(int target, bool forceOneDraw);
    // What the determinism check compares after every update; a game adds its own state.
    virtual uint64_t DemoStateHash();

    DemoRecorder& Demo() { return mDemo; }
    const DemoRecorder& Demo() const { return mDemo; }

    // The time source of the pacer; tests hand in one they advance themselves.
    void SetClock(Clock* clock);
    Clock& GetClock() const override { return *mClock; }
    // The main loop's pacing, pause and counts, and the idle / screen-saver watch.
    MainLoopClock& Loop() { return mLoop; }
    const MainLoopClock& Loop() const { return mLoop; }
    IdleWatch& Idle() { return mIdle; }
    const IdleWatch& Idle() const { return mIdle; }

    // Identity: the folder, lock and crash-report name, the window title and the version text.
    ProductInfo& Product() { return mProduct; }
    const ProductInfo& Product() const { return mProduct; }
    // The seed of both random generators: the start time, or a replayed demo's.
    int RandSeed() const { return mRandSeed; }
    WidgetManager* GetWidgetManager() const { return mWidgetManager; }
    ResourceManager* GetResourceManager() const { return mResourceManager; }
    // Puts a test's widget manager in place of the application's, deleting that; the application
    // owns the new one.
    void ReplaceWidgetManager(WidgetManager* manager);
    // Images registered now, widgets waiting for their deletion and window messages waiting for
    // the main loop: what tests and tools look at.
    const std::set<MemoryImage*>& RegisteredImages() const { return mMemoryImageSet; }
    const std::list<std::pair<int, Widget*>>& DeferredDeletions() const { return mDeferredDeletions; }
    const std::list<AppMessage>& QueuedMessages() const { return mMessageQueue; }
    void ClearQueuedMessages() { mMessageQueue.clear(); }

protected:
    // Hooks of the start, the end and a loaded demo; a file the crash window attaches in place of
    // the recorded demo (empty: the demo, if any).
    virtual void OnShutdownBegin() {}
    virtual void OnMainLoopEnd() {}
    virtual void OnInitAfterDemoLoad() {}
    virtual std::string GetCrashAttachmentPath() { return std::string(); }
    // Steps of the main loop, the frame draw and the display's restart.
    virtual void RunMainLoop();
    virtual void UpdateAppFraction(float fraction);
    virtual void RestoreImagesAfterDisplayInit();
    virtual void SetVideoMemoryScreenImage(bool videoMemory);
    // Hands the URL to the desktop; true when that worked. Tests replace it so nothing is launched.
    virtual bool LaunchUrl(const std::string& url);
    // The desktop's screen-saver time-out (seconds), whether it is switched on and whether it runs
    // now; false when the desktop does not tell. SDL tells none of it, so the base answers false and
    // the idle suspension stays off; tests give their own answers.
    virtual bool ReadScreenSaverSettings(int& timeoutSeconds, bool& active, bool& running) { return false; }
    // One event pass: SDL events, single-instance notices and termination requests, as records.
    void PumpPlatformEvents();
    // The playback keys of a replay: jumps, the two overlays.
    void HandleDemoPlaybackKey(int character);

private:
    // The steps of the application's operations (AppSteps.h, seen by framework/app only).
    struct Steps;

    ProductInfo mProduct;
    int mRandSeed = 0;
    WidgetManager* mWidgetManager = nullptr;
    ResourceManager* mResourceManager = nullptr;
    std::set<MemoryImage*> mMemoryImageSet;
    unsigned char mAdd8BitMaxTable[512];
    std::list<std::pair<int, Widget*>> mDeferredDeletions;
    std::list<AppMessage> mMessageQueue;
    // Identity: the title prefix of prompts and the named texts.
    std::string mPromptTitlePrefix;
    std::map<std::string, std::string> mStringProperties;
    // The single-instance lock and the notice a second start sends.
    int mNotifyGameMessage = 0;
    std::unique_ptr<SingleInstance> mSingleInstance;
    int mConstructionTime = 0;
    // The loader reports its time on the system clock: an injected clock may run at another pace and
    // is not the loader thread's to read.
    int mConstructionSystemMs = 0;
    bool mVideoMemoryScreenImage = false;
    Clock* mClock = nullptr;
    std::unique_ptr<CriticalSection> mOwnImageSetLock;
    CriticalSection* mImageSetLock = nullptr;
    std::unique_ptr<EventPump> mEventPump;
    std::thread mLoadingThread;
    MainLoopClock mLoop;
    IdleWatch mIdle;
    DialogRegistry mDialogs;
    DemoRecorder mDemo{mLoop};
    SettingsRegistry mSettings{mDemo};
    LoadingProgress mLoading;
    DisplayController mDisplay{*this};
    SoundControl mSound;
    WindowFocus mFocus;
    UrlOpening mUrlOpen;
    DeveloperMode mDeveloper;
    AppLifecycle mLife;
    CursorControl mCursor;

    friend class DisplayController;
};

} // namespace Olvarn
