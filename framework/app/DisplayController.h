// The application's display: the mode the player asked for (size, windowed or full screen, 3D), the
// main window and the display device on it, switches between modes and restarts of a lost display.
#pragma once

#include <memory>
#include <string>

#include "graphics/DisplayOptions.h"

namespace Olvarn
{

class OlvarnAppBase;
class DDInterface;
class Window;

class DisplayController
{
public:
    // The application whose hooks (image release and restore, messages, settings) a start calls.
    explicit DisplayController(OlvarnAppBase& app);
    ~DisplayController();
    DisplayController(const DisplayController&) = delete;
    DisplayController& operator=(const DisplayController&) = delete;

    // The drawing area and the depth asked of the device in full screen.
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    void SetSize(int width, int height);
    int ColorDepth() const { return mColorDepth; }
    void SetColorDepth(int bits) { mColorDepth = bits; }
    // The windowed main window's last place; -1, -1 for none yet.
    int PreferredX() const { return mPreferredX; }
    int PreferredY() const { return mPreferredY; }
    void SetPreferredPosition(int x, int y);

    // The mode the player asked for; setting it does not restart the display (ChangeScreenMode does).
    bool IsWindowed() const { return mIsWindowed; }
    void SetWindowed(bool windowed) { mIsWindowed = windowed; }
    // The mode the device was last started in: the captioned window or the full-screen one.
    bool DisplayWindowed() const { return mDisplayWindowed; }
    void SetDisplayWindowed(bool windowed) { mDisplayWindowed = windowed; }
    bool DesktopFullScreen() const { return mDesktopFullScreen; }
    void SetDesktopFullScreen(bool on) { mDesktopFullScreen = on; }
    bool WindowedUnavailable() const { return mWindowedUnavailable; }
    void SetWindowedUnavailable(bool unavailable) { mWindowedUnavailable = unavailable; }
    bool FullScreenUnavailable() const { return mFullScreenUnavailable; }
    void SetFullScreenUnavailable(bool unavailable) { mFullScreenUnavailable = unavailable; }
    // Full screen because a window could not be had (the desktop too small, its depth refused),
    // not because the player chose it: the saved screen mode keeps the player's windowed choice.
    bool FullScreenForced() const { return mFullScreenForced; }
    void SetFullScreenForced(bool forced) { mFullScreenForced = forced; }
    int RefreshRate() const { return mRefreshRate; }
    void SetRefreshRate(int hz) { mRefreshRate = hz; }
    bool UsePageFlipping() const { return mUsePageFlipping; }
    void SetUsePageFlipping(bool on) { mUsePageFlipping = on; }

    // Hardware acceleration: the acceptance test's switches and the video memory it asks for (MB).
    bool Auto3D() const { return mAuto3D; }
    void SetAuto3D(bool on) { mAuto3D = on; }
    bool Test3D() const { return mTest3D; }
    void SetTest3D(bool on) { mTest3D = on; }
    void SetVideoMemory(int minimumMb, int recommendedMb);
    bool Switched3DWhileRunning() const { return m3DSwitchedWhileRunning; }
    void SetSwitched3DWhileRunning(bool switched) { m3DSwitchedWhileRunning = switched; }
    // The first start of the display leaves the hardware renderer (its acceptance test, a stored
    // choice of 3D) until the first frame is on the screen: the player sees the loading screen at
    // once instead of a black window while the graphics library loads.
    bool Hardware3DDeferred() const { return mHardware3DDeferred; }
    void SetHardware3DDeferred(bool deferred) { mHardware3DDeferred = deferred; }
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
    // The part of the display start left for after the first frame (see Hardware3DDeferred).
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
    // An OpenGL main window while 3D is on, a plain one otherwise.
    bool WantsOpenGLWindow() const;
    // Starts the display on the main window and settles what its result asks for.
    void StartOnMainWindow();
    // Hands the current options to the device and starts it; the device's result.
    int StartDevice();
    bool HandleInitResult(int result);
    void OnStarted();
    [[noreturn]] void FailStart(int result);

    OlvarnAppBase& mApp;
    int mWidth = 640;
    int mHeight = 480;
    int mColorDepth = 16;
    int mPreferredX = -1;
    int mPreferredY = -1;
    bool mIsWindowed = true;
    bool mDisplayWindowed = true;
    bool mDesktopFullScreen = false;
    bool mWindowedUnavailable = false;
    bool mFullScreenForced = false;
    bool mFullScreenUnavailable = false;
    int mRefreshRate = 100;
    bool mUsePageFlipping = true;
    bool mAuto3D = false;
    bool mTest3D = false;
    int mMinVidMemory = 6;
    int mRecommendedVidMemory = 14;
    bool m3DSwitchedWhileRunning = false;
    bool mHardware3DDeferred = false;
    bool mDeferred3DOn = false;
    std::unique_ptr<Window> mMainWindow;
    std::unique_ptr<DDInterface> mDevice;
    int mInitResult = 0;
    bool mLost = false;
    int mLastRestartTick = 0;
    bool mVideoAcquired = false;
};

} // namespace Olvarn
