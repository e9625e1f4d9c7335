// The framework's application object: start-up, the fixed-step main loop, settings and the command
// line. A game derives from it, sets identity and options in its constructor and calls InitApp, RunApp.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppLifecycle.h"
#include "app/CursorControl.h"
#include "app/DeveloperMode.h"
#include "app/DialogRegistry.h"
#include "app/DisplayController.h"
#include "app/IdleWatch.h"
#include "app/InputRouter.h"
#include "app/LoadingProgress.h"
#include "app/MainLoopClock.h"
#include "app/ProductInfo.h"
#include "app/SettingsRegistry.h"
#include "app/SoundControl.h"
#include "app/UrlOpening.h"
#include "app/WindowFocus.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoSession.h"
#include "platform/MessageBox.h"
#include "platform/input/AppMessage.h"
#include "widgets/ButtonListener.h"
#include "widgets/DialogListener.h"
#include "widgets/WidgetHost.h"

namespace Olvarn
{

class Clock;
class CriticalSection;
class DDImage;
class DDInterface;
class Dialog;
class MemoryImage;
class MusicInterface;
class RedrawCheck;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;
class Window;
template <typename T> class TRect;
using Rect = TRect<int>;

class OlvarnAppBase;
// The one application object of the process; set by the constructor, cleared by the destructor.
extern OlvarnAppBase* gOlvarnApp;

class OlvarnAppBase : public ButtonListener,
                      public DialogListener,
                      public WidgetHost,
                      public DemoSession,
                      private InputHost
{
public:
    OlvarnAppBase();
    ~OlvarnAppBase() override;
    OlvarnAppBase(const OlvarnAppBase&) = delete;
    OlvarnAppBase& operator=(const OlvarnAppBase&) = delete;

    // The parts, each holding its own state: identity, start-up switches and shutdown, the main loop's
    // pacing and the idle watch, the display, sound, focus, cursors, settings, demos, dialogs, the
    // loader's progress, URL opening and the developer's switches.
    ProductInfo& Product();
    AppLifecycle& Lifecycle();
    MainLoopClock& Loop();
    IdleWatch& Idle();
    DisplayController& DisplayControl();
    const DisplayController& DisplayControl() const;
    SoundControl& Sound();
    WindowFocus& Focus();
    CursorControl& Cursors();
    SettingsRegistry& Settings();
    DemoRecorder& Demo();
    const DemoRecorder& Demo() const;
    const DialogRegistry& Dialogs() const;
    LoadingProgress& Loading();
    UrlOpening& UrlOpen();
    DeveloperMode& Developer();
    // The redraw check: each frame presented is compared with a whole draw of the widgets (see
    // widgets/RedrawCheck.h). Off by default; the -checkredraw switch turns it on. Null while off.
    void SetRedrawCheck(bool on);
    RedrawCheck* GetRedrawCheck() const;

    // Start-up, the main loop and the end. The hooks are the game's; ShowFirstPicture shows what the
    // widgets draw now before the main loop and the loader start (a replay waits for its loop).
    virtual void InitApp();
    virtual void RunApp();
    virtual void ShutDownApp();
    virtual void CreateMainWindow();
    void ShowFirstPicture();
    // Passes of the main loop until one updated (true) or nested loops must be left (false).
    bool RunUntilUpdate();
    bool PumpStep(bool& updated) override;
    virtual void UpdateAppOnce();
    virtual bool UpdateAppTick();
    virtual bool DrawFrame();
    virtual void RepaintWindow(const Rect* rect, const std::vector<Rect>* pieces = nullptr);
    virtual bool KeepCurrentDirectory(const std::string& folder) { return false; }
    virtual void OnBeforeWindowCreation() {}
    virtual void OnBeforeDisplayInit() {}
    virtual void OnInitDone() {}
    virtual void LoadResourcesInBackground() {}
    virtual void OnLoadingFinished() {}
    virtual void OnAppActivated() {}
    virtual void OnAppDeactivated() {}
    virtual void OnCloseQueued() {}
    virtual double GetLoadingProgress();
    void LaunchLoader();
    void JoinLoader();
    // The time source of the pacer; tests hand in one they advance themselves.
    void SetClock(Clock* clock);
    Clock& GetClock() const override;

    // Window messages: the window procedure (main and invisible window, from the event pump), the
    // input path with its queue, the hooks (true swallows the key / keeps the Alt+character from the
    // system).
    virtual int64_t WindowProc(const AppMessage& message);
    InputRouter& Input();
    virtual bool FilterKeyDown(int key, bool ctrl, bool alt) { return false; }
    virtual bool ConsumesAltKey(int character) { return character == 'r' || character == 'R'; }
    virtual bool HandleDeveloperKey(int key);

    // Screen modes, hardware acceleration, cursors (0 pointer, 1 hand, 2 dragging, 3 text, 4 no,
    // 5 none), the clipboard (Windows-1252) and the desktop's message boxes.
    virtual void ChangeScreenMode(bool windowed, bool is3D, bool force);
    void Set3DEnabled(bool on, bool restartDisplay);
    bool Is3DEnabled() override;
    DDInterface* GetDisplayDevice() override;
    bool InSystemPopup() override;
    void SetCursor(int number) override;
    int GetCursor() const;
    void SetCustomCursorsEnabled(bool enabled);
    void CopyToClipboard(const std::string& text) override;
    std::string GetClipboardText() override;
    virtual int ShowMessageBox(const std::string& text, const std::string& title, int flags);
    void ShowFatalMessage(const std::string& text) override;

    // Sound: the volumes and a sound played once.
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void PlaySoundOnce(int soundId);

    // Dialogs by id. Button 1000 of dialog n becomes button n + 2000 of the application's button
    // operations, button 1001 becomes n + 3000.
    virtual Dialog* ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual void RegisterDialog(int id, Dialog* dialog);
    virtual void AddDialogOwnId(Dialog* dialog);
    virtual Dialog* FindDialog(int id);
    bool CloseDialog(int id) override;
    virtual void CloseDialogOf(Dialog* dialog);
    void OnDialogButtonPress(int dialogId, int buttonId) override;
    void OnDialogButtonRelease(int dialogId, int buttonId) override;

    // Opening a URL with the desktop's browser; the window timer confirms or fails it.
    virtual bool OpenUrl(const std::string& url, bool quitAfterwards);

    // Demos: every outside value that can change a run's course is recorded while recording and taken
    // from the stream while playing; live input (recorded first) and played events share the input
    // router's player.
    // What the determinism check compares after every update; a game adds its own state.
    virtual uint64_t DemoStateHash();

    // Resources, images and widgets. The application owns its resource and widget managers; a test
    // lends a resource manager and takes it back.
    ResourceManager* GetResourceManager() const;
    void SetResourceManager(ResourceManager* manager);
    WidgetManager* GetWidgetManager() const;
    void ReplaceWidgetManager(WidgetManager* manager);
    DDImage* LoadImageFile(const std::string& path) override;
    DDImage* DuplicateImage(MemoryImage* image) override;
    void RegisterImage(MemoryImage* image) override;
    void UnregisterImage(MemoryImage* image) override;
    void ReleaseImageTextures(MemoryImage* image) override;
    const unsigned char* GetSaturationTable() override;
    virtual void DeleteWidgetLater(Widget* widget);

    // The facts of a crash report.
    std::string DescribeForCrashReport() override;

protected:
    // Operations of the application's own files, open to a derived application and its tests: the
    // command line and the settings, display and cursor steps, the system's boxes, sound, dialogs by
    // id, a URL's answer, demo files, the manifest (a manifest that fails to load ends the process,
    // non-zero, as ReportResourceError(true) does), images and deferred deletions, named texts, the
    // random seed (the start time, or a replayed demo's) and the developer tools (AppDevTools.cpp;
    // the screenshot answers the file written, "" when none was).
    virtual void ParseProcessCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void ApplyCommandLineSwitch(const std::string& name, const std::string& value);
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void ChangeWindowedMode(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void On3DTestRun() {}
    virtual void HideAppWindow();
    virtual void ApplyCursor();
    void SetCursorImage(int index, DDImage* image);
    virtual void BeginSystemPopup();
    virtual void EndSystemPopup();
    virtual void AppendErrorLog(const std::string& text);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual void PlaySoundPanned(int soundId, int pan);
    virtual double GetSystemVolume();
    virtual void SetSystemVolume(double volume);
    virtual MusicInterface* NewMusicInterface(Window* window);
    virtual Dialog* CreateDialogWidget(int id, bool modal, const std::string& header, const std::string& lines,
                                       const std::string& footer, int buttonMode);
    virtual int CountDialogs();
    virtual void OnModalDialogOpened() {}
    virtual void OnModalDialogClosed() {}
    virtual void OnUrlOpenConfirmed(const std::string& url);
    virtual void OnUrlOpenFailed(const std::string& url);
    void UpdateDisplayState();
    bool SaveDemoFile();
    bool LoadDemoFile(std::string& error);
    void SetDemoJumpTarget(int target, bool forceOneDraw);
    void LoadResourceManifest();
    void ReportResourceError(bool exit);
    virtual DDImage* CopyImageRect(MemoryImage* image, const Rect& rect);
    virtual void ReleaseImageNativeData();
    virtual void ReleaseImageDerivedData();
    const std::set<MemoryImage*>& RegisteredImages() const;
    void PerformDeferredDeletions();
    const std::list<std::pair<int, Widget*>>& DeferredDeletions() const;
    void SetStringProperty(const std::string& name, const std::string& value);
    std::string GetStringProperty(const std::string& name, const std::string& defaultValue) const;
    int RandSeed() const;
    virtual std::string ReadProductVersion(const std::string& path);
    virtual std::string GetExtraCrashText() { return std::string(); }
    virtual std::string TakeScreenshot();
    virtual bool DumpImages();
    virtual void ShowVideoStats();

    // Hooks of the start, the end and a loaded demo; a file the crash window attaches in place of
    // the recorded demo (empty: the demo, if any).
    virtual void OnShutdownBegin() {}
    virtual void OnMainLoopEnd() {}
    virtual void OnInitAfterDemoLoad() {}
    virtual std::string GetCrashAttachmentPath() { return std::string(); }
    // Steps of the display's restart.
    virtual void RestoreImagesAfterDisplayInit();
    virtual void SetVideoMemoryScreenImage(bool videoMemory);
    // Hands the URL to the desktop; true when that worked. Tests replace it so nothing is launched.
    virtual bool LaunchUrl(const std::string& url);
    // The desktop's screen-saver time-out (seconds), whether it is switched on and whether it runs
    // now; false when the desktop does not tell (SDL tells none of it: the idle suspension stays off).
    virtual bool ReadScreenSaverSettings(int& timeoutSeconds, bool& active, bool& running) { return false; }
    // One event pass (SDL events, single-instance notices, termination requests), a replay's keys.
    void PumpPlatformEvents();
    void HandleDemoPlaybackKey(int character);

private:
    // The steps of the application's operations and its data (AppSteps.h, AppState.h: seen by
    // framework/app only).
    struct Steps;
    struct State;
    class AppLoopHost;
    std::unique_ptr<State> mState;
    // The application as its display's host (AppDisplayLink.h).
    struct DisplayLink;

    // What the lower layers reach the application through, their host interfaces only.
    void SetImageSetLock(CriticalSection* lock) override;
    void OnVSyncBroken() override;
    SoundManager* GetSoundManager() override;
    DialogListener* GetDefaultDialogListener() override { return this; }
    bool ReadSetting(const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override;
    bool WriteSetting(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override;
    bool WriteSettingString(const std::string& name, const std::string& text) override;
    void BeginSettingsBatch() override;
    void EndSettingsBatch() override;
    bool IsPlayingDemo() override;
    bool IsMinimized() override;
    void On3DTestRanAfresh() override { On3DTestRun(); }
    std::string SyncTextWithDemo(const std::string& text) override;
    bool SyncFlagWithDemo(bool flag) override;
    bool ReplaysDemo() const override;
    bool RecordsDemo() const override;
    // HTTP results (main thread only): a replay takes the recorded one when it is due now, a
    // recording writes a change. At a crash a recording is ended and saved: the file to attach.
    bool TakeHttpResult(int32_t transferId, int& result, std::string& content) override;
    bool RecordHttpResult(int32_t transferId, int result, const std::string& content) override;
    std::string SaveDemoForCrashReport() override;

    // What the input path asks of the application (AppWindowProc.cpp).
    int64_t ResendMessage(const AppMessage& message) override;
    bool FilterKey(int key, bool ctrl, bool alt) override;
    bool DeveloperKey(int key) override;
    void PlaybackKey(int character) override;
    bool OfferToOverlay(const AppMessage& message) override;
    void OpenOverlay(int key) override;
    bool CanSwitchWindowedMode() override;
    void SwitchWindowedMode() override;
    void CloseQueued() override;
    void EndRun() override;
    void AutoMute(bool mute) override;
    void NoteActivation(bool active) override;
    void AfterActivation() override;
    void RefreshCursor() override;
    void CaptureMouse(bool capture) override;
    void WindowMoved() override;
    void WindowTimer() override;
    bool MouseInsideWindow() override;
    void PlayDisplay(bool windowed, int refreshRate) override;
};

} // namespace Olvarn
