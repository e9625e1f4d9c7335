// The main window and the display device on it: placement, start-up with its fallbacks (full screen
// refused, desktop depth unusable, hardware acceleration failing), screen-mode switches, restarts of
// a lost display and the hardware-acceleration questions at exit.
#include "app/DisplayController.h"

#include <algorithm>
#include <string>

#include "app/DisplayHost.h"
#include "app/SettingsRegistry.h"
#include "core/CriticalSection.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"
#include "resources/ImageLib.h"

namespace Olvarn
{

namespace
{

// Where a new captioned window is first made, before it is moved to its place.
constexpr int kInitialWindowPos = 64;
constexpr int kWorkAreaMargin = 4;
constexpr double kGoldenRatioFraction = 0.382;
constexpr int kRestartIntervalMs = 1000;

} // namespace

DisplayController::DisplayController(DisplayHost& host, SettingsRegistry& settings) : mHost(host), mSettings(settings)
{
}

DisplayController::~DisplayController()
{
    DestroyDevice();
    DestroyMainWindow();
    ReleaseVideo();
}

void DisplayController::SetDevice(DDInterface* device)
{
    if (device != mDevice.get())
        mDevice.reset(device);
}

void DisplayController::DestroyDevice()
{
    mDevice.reset();
}

void DisplayController::DestroyMainWindow()
{
    mMainWindow.reset();
}

void DisplayController::MarkPresented()
{
    mLost = false;
    mLastRestartTick = 0;
}

void DisplayController::AcquireVideo()
{
    std::string error;
    if (!mVideoAcquired) {
        if (!VideoSystem::Acquire(error)) {
            mHost.FailFatally("Failed to start the display: " + error);
        }
        mVideoAcquired = true;
    }
}

void DisplayController::ReleaseVideo()
{
    if (mVideoAcquired)
        VideoSystem::Release();
    mVideoAcquired = false;
}

void DisplayController::DecideFullScreen()
{
    AcquireVideo();
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    if (mMode.mWindowed && !mMode.mDesktopFullScreen && Window::UsableDesktopArea(areaX, areaY, areaW, areaH) &&
        (mMode.mWidth >= areaW || mMode.mHeight >= areaH)) {
        mMode.mWindowed = false;
        mMode.mFullScreenForced = true;
    }
}

// ---- The main window -----------------------------------------------------------------------------

void DisplayController::CreateMainWindow()
{
    if (mMainWindow) {
        // The display device presents into the old window: let go of it before the window goes.
        if (mDevice)
            mDevice->ReleaseWindow();
        mMainWindow.reset();
        mHost.DropScreenImage();
    }
    // The device comes first: the stored 3D choice decides what kind of window is made.
    if (!mDevice) {
        mDevice = std::make_unique<DDInterface>(&mHost.DeviceHost(), Options());
        uint32_t is3D = 0;
        if (mSettings.ReadDWORD("Is3D", is3D)) {
            if (mMode.mAuto3D) {
                mMode.mAuto3D = false;
                mMode.mTest3D = true;
            }
            if (is3D != 0)
                mMode.mTest3D = true;
            mDevice->Set3DEnabled(is3D != 0);
        }
    }
    // Only a start with something of 3D to do waits (a second pass, after a refused mode, keeps the
    // choice the first one put aside).
    if (mMode.mHardware3DDeferred && !mDevice->Is3DEnabled() && !mDeferred3DOn && !mMode.mTest3D && !mMode.mAuto3D)
        mMode.mHardware3DDeferred = false;
    if (mMode.mHardware3DDeferred) {
        mDeferred3DOn = mDeferred3DOn || mDevice->Is3DEnabled();
        mDevice->Set3DEnabled(false);
    }
    MakeMainWindow();
    StartOnMainWindow();
}

void DisplayController::StartOnMainWindow()
{
    // The loading thread makes surfaces for the pictures it loads. One made between the release
    // below and the device's start belongs to the old device and would draw as nothing afterwards,
    // so the image set stays locked until every picture has been restored on the new one.
    CriticalSectionLock imageSetLock(mHost.ImageSetLock());
    mHost.BeforeDisplayStart(false);
    mInitResult = StartDevice();
    // A freshly run 3D acceptance test replaces the stored choice.
    if (mDevice->Get3DTester() && mDevice->Get3DTester()->mFreshResult)
        mSettings.Delete("Is3D");
    if (HandleInitResult(mInitResult))
        OnStarted();
}

void DisplayController::StartDeferredHardware3D()
{
    if (!mMode.mHardware3DDeferred)
        return;
    mMode.mHardware3DDeferred = false;
    if (!mDevice || !mMainWindow)
        return;
    // A 3D start keeps the plain window the first frame went to: the device draws in a context of its
    // own, and a new window now would make the loading screen blink.
    mDevice->Set3DEnabled(mDeferred3DOn);
    StartOnMainWindow();
}

void DisplayController::MakeMainWindow()
{
    WindowSpec spec;
    spec.mTitle = mHost.WindowTitle();
    spec.mWidth = mMode.mWidth;
    spec.mHeight = mMode.mHeight;
    const bool captioned = mHost.PlaysDemo() || (mMode.mWindowed && !mMode.mDesktopFullScreen);
    spec.mFullScreen = !captioned;
    spec.mShown = !captioned;
    spec.mOpenGL = WantsOpenGLWindow();
    if (captioned) {
        spec.mX = kInitialWindowPos;
        spec.mY = kInitialWindowPos;
    }
    std::string error;
    mMainWindow = Window::Create(spec, error);
    if (!mMainWindow) {
        mHost.FailFatally("Failed to create the main window: " + error);
    }
    SetWindowIcon();
    mMode.mDisplayWindowed = captioned;
    if (captioned) {
        int top = 0, left = 0, bottom = 0, right = 0;
        mMainWindow->GetBorders(top, left, bottom, right);
        int outerWidth = mMode.mWidth + left + right;
        int outerHeight = mMode.mHeight + top + bottom;
        int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
        if (Window::UsableDesktopArea(workX, workY, workWidth, workHeight)) {
            int x = 0, y = 0;
            if (mMode.mPreferredX == -1 && mMode.mPreferredY == -1) {
                x = workX + (workWidth - outerWidth) / 2;
                y = workY + static_cast<int>(kGoldenRatioFraction * (workHeight - outerHeight));
            } else {
                // The stored position may be any number: it is held inside the margins before the
                // window's size is added to anything, the far margin winning for a window too big.
                int workRight = workX + workWidth, workBottom = workY + workHeight;
                x = std::min(std::max(mMode.mPreferredX, workX + kWorkAreaMargin),
                             workRight - kWorkAreaMargin - outerWidth);
                y = std::min(std::max(mMode.mPreferredY, workY + kWorkAreaMargin),
                             workBottom - kWorkAreaMargin - outerHeight);
            }
            // The desktop places the client area; the frame lies around it.
            mMainWindow->SetPosition(x + left, y + top);
        }
    }
    // The window timer: one tick per update step.
    mHost.StartWindowTimer();
}

void DisplayController::SetWindowIcon()
{
    const std::string file = mHost.WindowIconFile();
    if (file.empty())
        return;
    // Read again for each window: a few kilobytes, and the program makes its window seldom.
    const std::unique_ptr<ImageLib::Image> icon = ImageLib::LoadImageFile(file, false);
    if (!icon || !mMainWindow->SetIcon(icon->GetBits(), icon->GetWidth(), icon->GetHeight()))
        LogWrite(LogLevel::Warning, "The window's icon %s could not be set; the desktop shows its own", file.c_str());
}

bool DisplayController::WantsOpenGLWindow() const
{
    // The 3D device draws in a context of its own; only its frames' present gains from an OpenGL
    // window. Without 3D the window's own surface is the cheapest way to the screen.
    return mDevice && mDevice->Is3DEnabled();
}

// ---- Starting the display --------------------------------------------------------------------------

DisplayOptions DisplayController::Options() const
{
    DisplayOptions options;
    options.mWidth = mMode.mWidth;
    options.mHeight = mMode.mHeight;
    options.mColorDepth = mMode.mColorDepth;
    mHost.AddPacing(options);
    options.mUsePageFlipping = mMode.mUsePageFlipping;
    options.mTest3D = mMode.mTest3D && !mMode.mHardware3DDeferred;
    options.mAuto3D = mMode.mAuto3D && !mMode.mHardware3DDeferred;
    options.mMinVidMemory = unsigned(std::max(mMode.mMinVidMemory, 0));
    options.mRecVidMemory = unsigned(std::max(mMode.mRecommendedVidMemory, 0));
    return options;
}

int DisplayController::StartDevice()
{
    // Settings and screen-mode changes since the last start reach the device here.
    mDevice->mOptions = Options();
    const int result = mDevice->Init(mMainWindow.get(), mMode.mDisplayWindowed);
    mHost.DeviceStarted();
    return result;
}

bool DisplayController::HandleInitResult(int result)
{
    if (mMode.mWindowed && result == DDInterface::RESULT_INVALID_COLORDEPTH) {
        if (mMode.mFullScreenUnavailable) {
            mHost.FailFatally("Please set your desktop color depth to 16 bit.");
        }
        mMode.mWindowedUnavailable = true;
        mHost.ChangeWindowedMode(false);
        mMode.mFullScreenForced = true;
        return false;
    }
    if (!mMode.mWindowed &&
        (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
        mMode.mFullScreenUnavailable = true;
        mHost.ChangeWindowedMode(true);
        // A window may be just as impossible (its depth refused before); then nothing started and
        // there is nothing to go on with.
        if (!mDevice->IsInitialized())
            FailStart(result);
        return true;
    }
    if (result == DDInterface::RESULT_3D_INIT_FAIL || (result != DDInterface::RESULT_OK && mDevice->Is3DEnabled())) {
        Set3DEnabled(false, true);
        return false;
    }
    if (result != DDInterface::RESULT_OK)
        FailStart(result);
    return true;
}

void DisplayController::FailStart(int result)
{
    mHost.FailFatally("Failed to initialize DirectDraw: " + DDInterface::GetResultName(result) + " " +
                      mDevice->mErrorString);
}

void DisplayController::OnStarted()
{
    if (mHost.Minimized())
        mHost.LeaveMinimized();
    mHost.DisplayRestored(mDevice->GetScreenImage(), false);
}

// ---- Screen modes ----------------------------------------------------------------------------------

void DisplayController::ChangeScreenMode(bool windowed, bool is3D, bool force)
{
    if (mMode.mWindowedUnavailable && windowed) {
        windowed = false;
        mMode.mFullScreenForced = true;
    } else if (windowed != mMode.mWindowed) {
        // A switch asked for is the user's choice from now on.
        mMode.mFullScreenForced = false;
    }
    if (windowed == mMode.mWindowed && !force) {
        Set3DEnabled(is3D, true);
        return;
    }
    Set3DEnabled(is3D, false);
    mMode.mWindowed = windowed;
    mHost.RemakeMainWindow();
    if (mMainWindow) {
        if (mHost.OpensUrl()) {
            mMainWindow->ShowWithoutActivating();
        } else {
            mMainWindow->Show();
            mMainWindow->Raise();
        }
    }
    mHost.MoveSound(mMainWindow.get(), mMode.mWindowed);
}

void DisplayController::Set3DEnabled(bool on, bool restartDisplay)
{
    if (!mDevice || mDevice->Is3DEnabled() == on)
        return;
    mMode.mSwitched3DWhileRunning = true;
    mDevice->Set3DEnabled(on);
    if (!restartDisplay)
        return;
    if (mMainWindow && mMainWindow->AskedForOpenGL() != WantsOpenGLWindow()) {
        // The window is of the wrong kind for the new mode: it is made anew, and the display with it.
        mHost.ReapplyScreenMode();
        return;
    }
    mHost.BeforeDisplayStart(true);
    int result = StartDevice();
    if (result != DDInterface::RESULT_OK) {
        if (on) {
            Set3DEnabled(false, restartDisplay);
            return;
        }
        FailStart(result);
    }
    mHost.DisplayRestored(mDevice->GetScreenImage(), false);
}

// ---- A lost display ------------------------------------------------------------------------------

void DisplayController::RestartLost()
{
    if (!mDevice || !mMainWindow || mHost.Minimized())
        return;
    const int now = mHost.TickCount();
    bool due = mHost.HasFocus() || (mMode.mDisplayWindowed && now - mLastRestartTick > kRestartIntervalMs);
    if (!due)
        return;
    mLastRestartTick = now;
    mHost.DropScreenImage();
    mHost.BeforeDisplayStart(false);
    int result = StartDevice();
    if (result == DDInterface::RESULT_INVALID_COLORDEPTH && mMode.mWindowed) {
        if (mHost.HasFocus()) {
            mHost.ChangeWindowedMode(false);
            mMode.mWindowedUnavailable = true;
            mMode.mFullScreenForced = true;
        }
        return;
    }
    if (result == DDInterface::RESULT_3D_INIT_FAIL) {
        Set3DEnabled(false, true);
        return;
    }
    if (result != DDInterface::RESULT_OK)
        return; // the next draw tries again
    mHost.DisplayRestored(mDevice->GetScreenImage(), true);
}

// ---- Hardware acceleration -------------------------------------------------------------------------

bool DisplayController::Is3DSupported() const
{
    const D3DTester* tester = mDevice ? mDevice->Get3DTester() : nullptr;
    return tester && tester->IsSupported();
}

bool DisplayController::Is3DRecommended() const
{
    const D3DTester* tester = mDevice ? mDevice->Get3DTester() : nullptr;
    return tester && tester->IsRecommended();
}

void DisplayController::ClearSceneFailure()
{
    D3DInterface::SceneFailed() = false;
}

int DisplayController::AskToKeepHardwareAcceleration(const std::string& why)
{
    return mHost.AskYesNo(why + "Would you like to keep Hardware Acceleration switched on?",
                          "Hardware Acceleration Confirmation");
}

void DisplayController::ConfirmAfterSceneFailure()
{
    if (!D3DInterface::SceneFailed() || mHost.IsScreenSaver())
        return;
    const int answer = AskToKeepHardwareAcceleration(
        "Hardware Acceleration may not have been working correctly during this session.\r\n"
        "If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n");
    if (answer == IDNO)
        mSettings.WriteDWORD("Is3D", 0);
}

void DisplayController::ConfirmHardwareAcceleration()
{
    if (!mDevice)
        return;
    if (mMode.mSwitched3DWhileRunning) {
        const bool on = mDevice->Is3DEnabled();
        uint32_t stored = 0;
        if (!mSettings.ReadDWORD("Is3D", stored) && !Is3DRecommended()) {
            if (on) {
                const int answer = AskToKeepHardwareAcceleration(
                    "Hardware Acceleration was switched on during this session.\r\n"
                    "If this resulted in slower performance, it should be switched off.\r\n");
                if (answer == IDYES)
                    mSettings.WriteDWORD("Is3D", 1);
                return;
            }
        } else {
            mSettings.WriteDWORD("Is3D", on ? 1 : 0);
        }
    }
    ConfirmAfterSceneFailure();
}

} // namespace Olvarn
