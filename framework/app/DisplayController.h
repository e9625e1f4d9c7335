// The application's display: the mode the player asked for (size, windowed or full screen, 3D), the
// main window and the display device on it, switches between modes and restarts of a lost display.
#pragma once

#include <memory>
#include <string>

#include "graphics/DisplayOptions.h"

namespace Olvarn
{

class DDInterface;
class DisplayHost;
class SettingsRegistry;
class Window;

// The mode the player asked for (size, windowed or full screen, 3D), what the last start of the
// device made of it, and the switches of hardware acceleration. Setting a field restarts nothing:
// ChangeScreenMode does.
struct DisplayMode {
    // The drawing area and the depth asked of the device in full screen.
    int mWidth = 640;
    int mHeight = 480;
    int mColorDepth = 16;
    // The windowed main window's last place; -1, -1 for none yet.
    int mPreferredX = -1;
    int mPreferredY = -1;
    // The mode the player asked for.
    bool mWindowed = true;
    // The mode the device was last started in: the captioned window or the full-screen one.
    bool mDisplayWindowed = true;
    bool mDesktopFullScreen = false;
    bool mWindowedUnavailable = false;
    bool mFullScreenUnavailable = false;
    // Full screen because a window could not be had (the desktop too small, its depth refused),
    // not because the player chose it: the saved screen mode keeps the player's windowed choice.
    bool mFullScreenForced = false;
    int mRefreshRate = 100;
    bool mUsePageFlipping = true;
    // Hardware acceleration: the acceptance test's switches and the video memory it asks for (MB).
    bool mAuto3D = false;
    bool mTest3D = false;
    int mMinVidMemory = 6;
    int mRecommendedVidMemory = 14;
    bool mSwitched3DWhileRunning = false;
    // The first start of the display leaves the hardware renderer (its acceptance test, a stored
    // choice of 3D) until the first frame is on the screen: the player sees the loading screen at
    // once instead of a black window while the graphics library loads.
    bool mHardware3DDeferred = false;
};

class DisplayController
{
public:
    // The host is the application whose hooks (image release and restore, mode changes, messages) a
    // start calls; the settings keep the stored choice of 3D.
    DisplayController(DisplayHost& host, SettingsRegistry& settings);
    ~DisplayController();
    DisplayController(const DisplayController&) = delete;
    DisplayController& operator=(const DisplayController&) = delete;

    DisplayMode& Mode() { return mMode; }
    const DisplayMode& Mode() const { return mMode; }
    // The acceptance test's verdict: false without a test.
    bool Is3DSupported() const;
    bool Is3DRecommended() const;

    // The main window and the device; the device is owned from the moment it is handed in.
    Window* MainWindow() const { return mMainWindow.get(); }
    DDInterface* Device() const { return mDevice.get(); }
    void SetDevice(DDInterface* device);
    void DestroyDevice();
    void DestroyMainWindow();
    // The result of the last start of the device on the main window.
    int InitResult() const { return mInitResult; }
    // The device's options from the current mode.
    DisplayOptions Options() const;

    // A failed present leaves the display lost until a redraw works again.
    bool Lost() const { return mLost; }
    void MarkLost() { mLost = true; }
    void MarkPresented();

    // (Re)creates the main window and starts the device on it.
    void CreateMainWindow();
    void ChangeScreenMode(bool windowed, bool is3D, bool force);
    void Set3DEnabled(bool on, bool restartDisplay);
    // The part of the display start left for after the first frame (see mHardware3DDeferred).
    void StartDeferredHardware3D();
    void RestartLost();
    // Starts the desktop's video once; the program cannot go on without it.
    void AcquireVideo();
    void ReleaseVideo();
    // The start-up step that goes to full screen when the window would not fit the desktop.
    void DecideFullScreen();
    // The exit's questions about hardware acceleration: kept after a switch, and after the renderer
    // could not draw at some point of the run.
    void ConfirmHardwareAcceleration();
    void ConfirmAfterSceneFailure();
    // A failed redraw starts the display again, which forgets that a scene could not be drawn.
    static void ClearSceneFailure();

private:
    // The yes/no box that asks to keep hardware acceleration on, after the reason given.
    int AskToKeepHardwareAcceleration(const std::string& why);

    void MakeMainWindow();
    // Gives the main window the product's icon; a picture that cannot be read is logged and left out.
    void SetWindowIcon();
    // An OpenGL main window while 3D is on, a plain one otherwise.
    bool WantsOpenGLWindow() const;
    // Starts the display on the main window and settles what its result asks for.
    void StartOnMainWindow();
    // Hands the current options to the device and starts it; the device's result.
    int StartDevice();
    bool HandleInitResult(int result);
    void OnStarted();
    // Ends the process with the device's failure.
    void FailStart(int result);

    DisplayHost& mHost;
    SettingsRegistry& mSettings;
    DisplayMode mMode;
    bool mDeferred3DOn = false;
    std::unique_ptr<Window> mMainWindow;
    std::unique_ptr<DDInterface> mDevice;
    int mInitResult = 0;
    bool mLost = false;
    int mLastRestartTick = 0;
    bool mVideoAcquired = false;
};

} // namespace Olvarn
