// The application's side of its display: the hooks and facts a start of the device asks for.
#include "app/AppDisplayLink.h"

#include "app/AppSteps.h"
#include "graphics/DDImage.h"
#include "graphics/DisplayOptions.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/input/EventPump.h"
#include "sound/DSoundManager.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

// The application itself serves as the device's graphics host.
GraphicsHost& OlvarnAppBase::DisplayLink::DeviceHost()
{
    return mApp;
}

CriticalSection& OlvarnAppBase::DisplayLink::ImageSetLock()
{
    return Steps::ImageSetLock(mApp);
}

// OnBeforeDisplayInit runs first. With derivedDataOnly, each registered image drops only its extra
// data; otherwise it drops its native data.
void OlvarnAppBase::DisplayLink::BeforeDisplayStart(bool derivedDataOnly)
{
    mApp.OnBeforeDisplayInit();
    if (derivedDataOnly)
        mApp.ReleaseImageDerivedData();
    else
        mApp.ReleaseImageNativeData();
}

void OlvarnAppBase::DisplayLink::DeviceStarted()
{
    mApp.UpdateDisplayState();
}

// Images reapply their storage options before the widget manager gets the new screen image. The
// whole tree is invalidated so the next draw repaints everything. Only a restart after a lost
// display counts a flip.
void OlvarnAppBase::DisplayLink::DisplayRestored(DDImage* screen, bool afterLoss)
{
    mApp.RestoreImagesAfterDisplayInit();
    if (WidgetManager* widgets = mApp.mState->mWidgetManager) {
        widgets->mScreenImage = screen;
        widgets->InvalidateTree();
    }
    if (afterLoss)
        mApp.mState->mLoop.CountFlip();
}

// The widget manager has no screen image until DisplayRestored hands it a new one.
void OlvarnAppBase::DisplayLink::DropScreenImage()
{
    if (mApp.mState->mWidgetManager)
        mApp.mState->mWidgetManager->mScreenImage = nullptr;
}

void OlvarnAppBase::DisplayLink::StartWindowTimer()
{
    // One tick per update step.
    mApp.mState->mEventPump->SetTimer(mApp.mState->mLoop.FrameTime(), mApp.GetClock().NowMs());
}

// Unmuting happens only when the sound is set to mute on lost focus, which is when leaving the
// minimized state undoes a mute.
void OlvarnAppBase::DisplayLink::LeaveMinimized()
{
    mApp.mState->mFocus.SetMinimized(false);
    if (mApp.mState->mSound.MuteOnLostFocus())
        mApp.Unmute(true);
    mApp.mState->mInput.UpdateFocusState();
}

void OlvarnAppBase::DisplayLink::MoveSound(Window* window, bool windowed)
{
    if (mApp.mState->mSound.Manager())
        mApp.mState->mSound.Manager()->SetWindow(window, windowed);
}

void OlvarnAppBase::DisplayLink::ChangeWindowedMode(bool windowed)
{
    mApp.ChangeWindowedMode(windowed);
}

void OlvarnAppBase::DisplayLink::RemakeMainWindow()
{
    mApp.CreateMainWindow();
}

void OlvarnAppBase::DisplayLink::ReapplyScreenMode()
{
    mApp.ReapplyScreenMode();
}

// This never returns: the process ends with exit code 1 after the message.
void OlvarnAppBase::DisplayLink::FailFatally(const std::string& text)
{
    mApp.ShowFatalMessage(text);
    Steps::ExitProcessClean(mApp, 1);
}

// The title is prefixed with the application's prompt prefix. The message box's answer, such as
// IDYES, is returned as is.
int OlvarnAppBase::DisplayLink::AskYesNo(const std::string& text, const std::string& title)
{
    return mApp.ShowMessageBox(text, mApp.mState->mPromptTitlePrefix + " " + title, MB_YESNO | MB_ICONQUESTION);
}

std::string OlvarnAppBase::DisplayLink::WindowTitle() const
{
    return mApp.mState->mProduct.mTitle;
}

std::string OlvarnAppBase::DisplayLink::WindowIconFile() const
{
    return mApp.mState->mProduct.mIconFile;
}

bool OlvarnAppBase::DisplayLink::PlaysDemo() const
{
    return mApp.mState->mDemo.Playing();
}

bool OlvarnAppBase::DisplayLink::OpensUrl() const
{
    return mApp.mState->mUrlOpen.Opening();
}

bool OlvarnAppBase::DisplayLink::IsScreenSaver() const
{
    return mApp.mState->mIdle.IsScreenSaver();
}

bool OlvarnAppBase::DisplayLink::Minimized() const
{
    return mApp.mState->mFocus.Minimized();
}

bool OlvarnAppBase::DisplayLink::HasFocus() const
{
    return mApp.mState->mFocus.HasFocus();
}

// The clock's tick count is narrowed to int, so callers compare differences of it.
int OlvarnAppBase::DisplayLink::TickCount() const
{
    return static_cast<int>(mApp.mState->mClock->TickCount());
}

// Only the three pacing fields are filled, from the main loop's settings; every other option keeps
// the value the caller gave it.
void OlvarnAppBase::DisplayLink::AddPacing(DisplayOptions& options) const
{
    options.mWaitForVSync = mApp.mState->mLoop.WaitForVSync();
    options.mSoftVSyncWait = mApp.mState->mLoop.SoftVSyncWait();
    options.mRefreshWaits = mApp.mState->mLoop.RefreshWaits();
}

} // namespace Olvarn
