// The application's window procedure and its side of the input path: what the event pump reports is
// handled here or handed to the input router, and what the router asks of the application (its window,
// automatic mute, the URL watch, the game's hooks) is answered here; the cursors are applied here too.
#include <vector>

#include "app/AppSteps.h"
#include "app/OlvarnAppBase.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/display/Cursor.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"
#include "platform/input/EventPump.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// These three figures drive WindowTimer's watch of a URL being opened. The watch judges only once
// the timer has ticked for more than 5000 ms since the time NoteTimerTick reports. After that, a
// window without focus more than 8000 ms after the open counts as confirmed. A window that still
// has focus after 12000 ms counts as failed.
constexpr int kUrlWatchSettleMs = 5000;
constexpr int kUrlConfirmMs = 8000;
constexpr int kUrlFailMs = 12000;

} // namespace

// ---- Pumping -------------------------------------------------------------------------------------

void OlvarnAppBase::PumpPlatformEvents()
{
    // Poll appends what the pump saw, and the notices of a second copy are added after them. Both
    // are then dispatched in that order.
    std::vector<AppMessage> records;
    const int now = mState->mClock->NowMs();
    mState->mEventPump->Poll(mState->mDisplay.MainWindow(), now, records);
    // A second copy's notice may wait a moment: read on every pass, it would cost a system call each
    // of the several passes of every frame.
    constexpr int kNoticePollMs = 100;
    // The notices are read on the first pass, once 100 ms have passed, or when the clock went
    // backwards. With the last read at 5000, a pass at 5050 skips and a pass at 5100 reads. A pass
    // at 200, after the clock restarted, reads too, so the reads cannot stall until the clock
    // catches up.
    const bool pollNotices =
        !mState->mNoticesPolled || now - mState->mLastNoticePoll >= kNoticePollMs || now < mState->mLastNoticePoll;
    if (mState->mSingleInstance && pollNotices) {
        mState->mNoticesPolled = true;
        mState->mLastNoticePoll = now;
        // Each pending notice becomes one Notify message. WindowProc answers it by restoring and
        // raising the window, so two notices simply raise it twice.
        int notices = mState->mSingleInstance->PollNotices("Notify" + mState->mProduct.mName);
        for (int i = 0; i < notices; ++i) {
            AppMessage notify;
            notify.mKind = AppMessageKind::Notify;
            records.push_back(notify);
        }
    }
    // One wake is enough for the whole batch, so the scan stops at the first mouse or wheel
    // record. This wakes the cursor thread if it went to sleep after the mouse stood still.
    for (const AppMessage& record : records) {
        if (IsMouseKind(record.mKind) || record.mKind == AppMessageKind::MouseWheel) {
            Steps::WakeCursorThread(*this);
            break;
        }
    }
    // Once a message starts the shutdown, the remaining records of this pass are dropped rather
    // than dispatched.
    for (const AppMessage& record : records) {
        if (mState->mLife.ShuttingDown())
            break;
        WindowProc(record);
    }
    // The desktop asks nothing before it blanks the screen, so the rule is applied up front: the
    // screen saver may start only once loading was handed over, in a window, with power-off allowed
    // (one switch covers both here).
    VideoSystem::SetScreenSaverAllowed(mState->mLoading.Loaded() && mState->mDisplay.Mode().mDisplayWindowed &&
                                       mState->mIdle.AllowMonitorPowersave());
    // The cursor thread only publishes the mouse position; the cursor is drawn here, on the main thread.
    if (mState->mDisplay.Device() && !mState->mLife.ShuttingDown())
        mState->mDisplay.Device()->UpdateCursor();
}

// ---- The window procedure ------------------------------------------------------------------------

int64_t OlvarnAppBase::WindowProc(const AppMessage& message)
{
    int64_t result = 0;
    // The end-of-session request is marked before the router sees the message, so the lifecycle
    // knows of it even when the router takes the message.
    if (message.mKind == AppMessageKind::EndSession)
        mState->mLife.SetEndingOnRequest();
    // The input router gets the first chance at every message. When it takes one, its result is
    // returned and none of the cases below run.
    if (mState->mInput.TakeWindowMessage(message, result))
        return result;
    switch (message.mKind) {
    case AppMessageKind::Paint:
        // Before initialisation or while the window is hidden, painting is left to the default
        // procedure.
        if (!mState->mLife.Initialized() || mState->mFocus.Hidden())
            return mState->mInput.DefaultWindowProc(message);
        // The window is repainted only from inside the main loop. Otherwise the paint returns 0
        // without drawing.
        if (mState->mLoop.InMainLoop())
            RepaintWindow(nullptr);
        return 0;
    case AppMessageKind::EndSession:
        // The demo is told of the session's end before the shutdown starts, so a recording is
        // closed and a replay's synchronised reads end while the parts still exist.
        Steps::NoteDemoEndSession(*this);
        ShutDownApp();
        return mState->mInput.DefaultWindowProc(message);
    case AppMessageKind::SysChar:
        // An Alt character that the game consumes returns 0. Any other goes to the default
        // procedure.
        return ConsumesAltKey(static_cast<int>(message.mParam1)) ? 0 : mState->mInput.DefaultWindowProc(message);
    case AppMessageKind::Notify:
        // This is the notice of a second copy: a minimised window is restored first and then
        // raised.
        if (mState->mDisplay.MainWindow()) {
            if (mState->mDisplay.MainWindow()->IsMinimized())
                mState->mDisplay.MainWindow()->Restore();
            mState->mDisplay.MainWindow()->Raise();
        }
        return 0;
    default:
        return mState->mInput.DefaultWindowProc(message);
    }
}

// In this playback key map, '+' multiplies the rate by 1.5 and '-' by 2/3, so '+' then '-' goes
// 1.0 → 1.5 → 1.0. '=' resets the rate to 1, 'P' toggles the pause, 'S' toggles silence, and every
// other key goes to the jump handler, whose answer is ignored.
void OlvarnAppBase::HandleDemoPlaybackKey(int character)
{
    switch (character) {
    case '+':
        mState->mLoop.SetUpdateMultiplier(mState->mLoop.UpdateMultiplier() * 1.5);
        break;
    case '-':
        mState->mLoop.SetUpdateMultiplier(mState->mLoop.UpdateMultiplier() * 2.0 / 3.0);
        break;
    case '=':
        mState->mLoop.SetUpdateMultiplier(1.0);
        break;
    case 'P':
    case 'p':
        mState->mLoop.SetPaused(!mState->mLoop.Paused());
        // After the pause flips, the main loop is told to forget its time, so it starts timing
        // afresh from this moment.
        mState->mMainLoop.ForgetTime();
        break;
    case 'S':
    case 's':
        mState->mSound.ToggleSilence();
        break;
    default:
        Steps::HandleDemoJumpKey(*this, character);
        break;
    }
}

// ---- What the input path asks of the application ---------------------------------------------------

InputRouter& OlvarnAppBase::Input()
{
    return mState->mInput;
}

int64_t OlvarnAppBase::ResendMessage(const AppMessage& message)
{
    // A resent message goes through WindowProc again, and so through the router's first chance as
    // well.
    return WindowProc(message);
}

bool OlvarnAppBase::FilterKey(int key, bool ctrl, bool alt)
{
    return FilterKeyDown(key, ctrl, alt);
}

bool OlvarnAppBase::DeveloperKey(int key)
{
    return HandleDeveloperKey(key);
}

void OlvarnAppBase::PlaybackKey(int character)
{
    HandleDemoPlaybackKey(character);
}

bool OlvarnAppBase::OfferToOverlay(const AppMessage& message)
{
    return Steps::OfferToDemoOverlay(*this, message);
}

void OlvarnAppBase::OpenOverlay(int key)
{
    // 'J' opens the jump-to-time dialog. Any other key opens the marker list.
    if (key == 'J')
        Steps::ShowJumpToTimeDialog(*this);
    else
        Steps::ShowMarkerListDialog(*this);
}

bool OlvarnAppBase::CanSwitchWindowedMode()
{
    // Switching is offered only when both the windowed and the full-screen mode are available.
    return !mState->mDisplay.Mode().mWindowedUnavailable && !mState->mDisplay.Mode().mFullScreenUnavailable;
}

void OlvarnAppBase::SwitchWindowedMode()
{
    ChangeWindowedMode(!mState->mDisplay.Mode().mWindowed);
}

void OlvarnAppBase::CloseQueued()
{
    OnCloseQueued();
}

void OlvarnAppBase::EndRun()
{
    ShutDownApp();
}

void OlvarnAppBase::AutoMute(bool mute)
{
    // This does nothing unless muting on lost focus is switched on.
    if (!mState->mSound.MuteOnLostFocus())
        return;
    if (mute)
        Mute(true);
    else
        Unmute(true);
}

void OlvarnAppBase::NoteActivation(bool active)
{
    if (active)
        OnAppActivated();
    else
        OnAppDeactivated();
}

void OlvarnAppBase::AfterActivation()
{
    // On regaining focus in full screen, the whole widget tree is invalidated so the next frame
    // redraws all of it.
    if (mState->mFocus.HasFocus() && !mState->mDisplay.Mode().mDisplayWindowed && mState->mWidgetManager)
        mState->mWidgetManager->InvalidateTree();
    // Losing focus while a URL is being opened counts as confirmation at once, without waiting for
    // the timer.
    if (mState->mUrlOpen.Opening() && !mState->mFocus.HasFocus())
        OnUrlOpenConfirmed(mState->mUrlOpen.Url());
}

void OlvarnAppBase::RefreshCursor()
{
    ApplyCursor();
}

void OlvarnAppBase::CaptureMouse(bool capture)
{
    if (mState->mDisplay.MainWindow())
        mState->mDisplay.MainWindow()->CaptureMouse(capture);
}

void OlvarnAppBase::WindowMoved()
{
    Window* window = mState->mDisplay.MainWindow();
    // Minimised, full-screen or non-windowed positions are not stored, so they never overwrite the
    // preferred windowed place.
    if (!mState->mDisplay.Mode().mWindowed || !window || window->IsMinimized() || window->IsFullScreen())
        return;
    int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
    window->GetPosition(x, y);
    window->GetBorders(top, left, bottom, right);
    // The preferred place is the outer corner: the window position less the borders. A window at
    // (108, 131) with a left border of 8 and a top border of 31 gives (100, 100).
    mState->mDisplay.Mode().mPreferredX = x - left;
    mState->mDisplay.Mode().mPreferredY = y - top;
}

void OlvarnAppBase::WindowTimer()
{
    const int t = static_cast<int>(mState->mClock->TickCount());
    // The watch measures from the time NoteTimerTick reports, and waits at least kUrlWatchSettleMs
    // after it.
    const int awakeSince = mState->mLoop.NoteTimerTick(t);
    if (!mState->mUrlOpen.Opening() || t - awakeSince <= kUrlWatchSettleMs)
        return;
    // Here d is the time since the open started. At d = 9000, a window without focus confirms,
    // while one with focus waits. At d = 13000, a window that still has focus reports failure.
    const int d = t - mState->mUrlOpen.StartTick();
    if (d > kUrlConfirmMs && !mState->mFocus.HasFocus())
        OnUrlOpenConfirmed(mState->mUrlOpen.Url());
    else if (d > kUrlFailMs && mState->mFocus.HasFocus())
        OnUrlOpenFailed(mState->mUrlOpen.Url());
}

bool OlvarnAppBase::MouseInsideWindow()
{
    // The mouse counts as inside only when the pump says so and it lies in 0..width-1 by
    // 0..height-1 of the display mode.
    const int x = mState->mEventPump->MouseX(), y = mState->mEventPump->MouseY();
    return mState->mEventPump->MouseInWindow() && x >= 0 && y >= 0 && x < mState->mDisplay.Mode().mWidth &&
           y < mState->mDisplay.Mode().mHeight;
}

void OlvarnAppBase::PlayDisplay(bool windowed, int refreshRate)
{
    // This only records the mode; nothing is switched here.
    mState->mDisplay.Mode().mWindowed = windowed;
    mState->mDisplay.Mode().mRefreshRate = refreshRate;
}

// ---- Cursors ---------------------------------------------------------------------------------------

void OlvarnAppBase::SetCursor(int number)
{
    // The number is stored and applied at once.
    mState->mCursor.SetNumber(number);
    ApplyCursor();
}

void OlvarnAppBase::SetCursorImage(int index, DDImage* image)
{
    // An out-of-range index is ignored and nothing is reapplied.
    if (mState->mCursor.SetImage(index, image))
        ApplyCursor();
}

void OlvarnAppBase::SetCustomCursorsEnabled(bool enabled)
{
    mState->mCursor.SetCustomEnabled(enabled);
    ApplyCursor();
}

void OlvarnAppBase::ApplyCursor()
{
    // Without a display device there is nothing to apply, and the cursor state is not noted.
    if (!mState->mDisplay.Device())
        return;
    bool changed = false;
    bool shown = true;
    DDImage* custom = mState->mCursor.CustomImage();
    // There are three cases. A hidden window or a mouse outside it gets the system pointer and no
    // device image. An enabled custom image, or any custom image during playback, is drawn by the
    // device. Otherwise the system cursor of the current number shows.
    if (mState->mFocus.Hidden() || !mState->mFocus.MouseIn()) {
        Cursor::Show(Cursor::kPointer);
        changed = mState->mDisplay.Device()->SetCursorImage(nullptr);
    } else if (custom && (mState->mCursor.CustomEnabled() || mState->mDemo.Playing())) {
        changed = mState->mDisplay.Device()->SetCursorImage(custom);
        if (mState->mDemo.Playing()) {
            // The software cursor shows the recorded position; the real mouse is marked as idle.
            shown = Cursor::Show(Cursor::kNo);
        } else {
            Cursor::Hide();
            shown = false;
        }
    } else {
        shown = Cursor::Show(mState->mCursor.Number());
        changed = mState->mDisplay.Device()->SetCursorImage(nullptr);
    }
    // The recorded change makes the next frame draw whole, and the shown flag is kept for the
    // cursor state.
    mState->mCursor.NoteApplied(changed, shown);
}

void OlvarnAppBase::Steps::PublishCursorPosition(OlvarnAppBase& app, int& lastX, int& lastY)
{
    if (!app.mState->mDisplay.Device())
        return;
    // During playback, the position comes from the recorded values the event player sets.
    // Otherwise it comes from the pump.
    int x = app.mState->mDemo.Playing() ? app.mState->mCursor.RecordedX() : app.mState->mEventPump->MouseX();
    int y = app.mState->mDemo.Playing() ? app.mState->mCursor.RecordedY() : app.mState->mEventPump->MouseY();
    // An unchanged position is not sent, and lastX and lastY move only when one is sent. The
    // cursor thread compares them to count its still steps.
    if (x == lastX && y == lastY)
        return;
    app.mState->mDisplay.Device()->SetCursorPos(x, y);
    lastX = x;
    lastY = y;
}

} // namespace Olvarn
