// The application's window procedure and input routing: what the event pump reports is handled at
// once or queued, and the queue is drained into the widget manager and the application's own window
// state (focus, minimising, automatic mute, capture, cursor) between updates.
#include <vector>

#include "app/OlvarnAppBase.h"
#include "graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/SingleInstance.h"
#include "platform/display/Cursor.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"
#include "platform/input/EventPump.h"
#include "platform/input/KeyMap.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

constexpr int kKeyD = 'D';
constexpr int kUrlWatchSettleMs = 5000;
constexpr int kUrlConfirmMs = 8000;
constexpr int kUrlFailMs = 12000;

bool IsQueuedKind(AppMessageKind kind)
{
    switch (kind) {
    case AppMessageKind::Move:
    case AppMessageKind::Size:
    case AppMessageKind::Close:
    case AppMessageKind::Activate:
    case AppMessageKind::Timer:
        return true;
    default:
        return IsInputKind(kind);
    }
}

bool IsKeyKind(AppMessageKind kind)
{
    return kind == AppMessageKind::KeyDown || kind == AppMessageKind::KeyUp || kind == AppMessageKind::SysKeyDown ||
           kind == AppMessageKind::SysKeyUp;
}

} // namespace

// ---- Pumping -------------------------------------------------------------------------------------

void OlvarnAppBase::PumpPlatformEvents()
{
    std::vector<AppMessage> records;
    mEventPump->Poll(mDisplay.MainWindow(), NowMs(), records);
    if (mSingleInstance) {
        int notices = mSingleInstance->PollNotices("Notify" + mProduct.mName);
        for (int i = 0; i < notices; ++i) {
            AppMessage notify;
            notify.mKind = AppMessageKind::Notify;
            records.push_back(notify);
        }
    }
    for (const AppMessage& record : records) {
        if (IsMouseKind(record.mKind) || record.mKind == AppMessageKind::MouseWheel) {
            WakeCursorThread();
            break;
        }
    }
    for (const AppMessage& record : records) {
        if (mLife.ShuttingDown())
            break;
        WindowProc(record);
    }
    // The desktop asks nothing before it blanks the screen, so the rule is applied up front: the
    // screen saver may start only once loading was handed over, in a window, with power-off allowed
    // (one switch covers both here).
    VideoSystem::SetScreenSaverAllowed(mLoading.Loaded() && mDisplay.DisplayWindowed() &&
                                       mIdle.AllowMonitorPowersave());
    // The cursor thread only publishes the mouse position; the cursor is drawn here, on the main thread.
    if (mDisplay.Device() && !mLife.ShuttingDown())
        mDisplay.Device()->UpdateCursor();
}

// ---- The window procedure ------------------------------------------------------------------------

int64_t OlvarnAppBase::WindowProc(const AppMessage& message)
{
    int64_t result = 0;
    if (mIdle.IsScreenSaver() && ScreenSaverFilter(message, result))
        return result;
    if (message.mKind == AppMessageKind::Activate && !mDemo.Playing() && message.mWindow == AppWindowRole::Main)
        mFocus.SetHasFocus(message.mParam1 != 0);
    if (IsQueuedKind(message.mKind))
        return WindowProcQueued(message);
    switch (message.mKind) {
    case AppMessageKind::Paint:
        if (!mLife.Initialized() || mFocus.Hidden())
            return DefaultWindowProc(message);
        if (mLoop.InMainLoop())
            RepaintWindow(nullptr);
        return 0;
    case AppMessageKind::EndSession:
        NoteDemoEndSession();
        ShutDownApp();
        return DefaultWindowProc(message);
    case AppMessageKind::SysChar:
        return ConsumesAltKey(static_cast<int>(message.mParam1)) ? 0 : DefaultWindowProc(message);
    case AppMessageKind::Notify:
        if (mDisplay.MainWindow()) {
            if (mDisplay.MainWindow()->IsMinimized())
                mDisplay.MainWindow()->Restore();
            mDisplay.MainWindow()->Raise();
        }
        return 0;
    default:
        return DefaultWindowProc(message);
    }
}

int64_t OlvarnAppBase::WindowProcQueued(const AppMessage& message)
{
    if (mFocus.InSystemPopup())
        return DefaultWindowProc(message);
    const AppMessageKind kind = message.mKind;
    const int key = static_cast<int>(message.mParam1);
    if (IsKeyKind(kind)) {
        bool down = kind == AppMessageKind::KeyDown || kind == AppMessageKind::SysKeyDown;
        if (key == VK_CONTROL)
            mFocus.SetCtrlDown(down);
        else if (key == VK_MENU)
            mFocus.SetAltDown(down);
        if (down && FilterKeyDown(key, mFocus.CtrlDown(), mFocus.AltDown()))
            return 0;
    }
    if (OfferToDemoOverlay(message))
        return 0;
    if (mDemo.Playing()) {
        if (kind == AppMessageKind::Char)
            HandleDemoPlaybackKey(key);
        else if (kind == AppMessageKind::KeyDown)
            HandleDeveloperKey(key);
    }
    size_t before = mMessageQueue.size();
    bool timerCollapsed =
        kind == AppMessageKind::Timer && !mMessageQueue.empty() && mMessageQueue.back().mKind == AppMessageKind::Timer;
    QueueMessage(message);
    if (timerCollapsed)
        return DefaultWindowProc(message);
    if (kind == AppMessageKind::SysKeyDown) {
        if (key == VK_RETURN && !mDisplay.WindowedUnavailable() && !mDisplay.FullScreenUnavailable()) {
            if (mMessageQueue.size() > before)
                mMessageQueue.pop_back();
            ChangeWindowedMode(!mDisplay.IsWindowed());
            if (mWidgetManager)
                mWidgetManager->ClearKeyTable();
            return 0;
        }
        // Only Alt+F4 reaches the system; other Alt combinations would open the window menu.
        return key == VK_F4 ? DefaultWindowProc(message) : 0;
    }
    if (kind == AppMessageKind::Close) {
        OnCloseQueued();
        return 0;
    }
    return DefaultWindowProc(message);
}

int64_t OlvarnAppBase::DefaultWindowProc(const AppMessage& message)
{
    // The desktop closes a window on Alt+F4 by sending it a close message.
    if (message.mKind == AppMessageKind::SysKeyDown && message.mParam1 == VK_F4) {
        AppMessage close;
        close.mWindow = message.mWindow;
        close.mKind = AppMessageKind::Close;
        WindowProc(close);
    }
    return 0;
}

bool OlvarnAppBase::ScreenSaverFilter(const AppMessage& message, int64_t& result)
{
    const IdleWatch::SaverVerdict verdict =
        mIdle.FilterScreenSaverMessage(message, static_cast<int>(mClock->TickCount()));
    if (verdict == IdleWatch::SaverVerdict::PassOn)
        return false;
    result = 0;
    if (verdict == IdleWatch::SaverVerdict::Close) {
        AppMessage close;
        close.mKind = AppMessageKind::Close;
        WindowProc(close);
    }
    return true;
}

void OlvarnAppBase::HandleDemoPlaybackKey(int character)
{
    switch (character) {
    case '+':
        mLoop.SetUpdateMultiplier(mLoop.UpdateMultiplier() * 1.5);
        break;
    case '-':
        mLoop.SetUpdateMultiplier(mLoop.UpdateMultiplier() * 2.0 / 3.0);
        break;
    case '=':
        mLoop.SetUpdateMultiplier(1.0);
        break;
    case 'P':
    case 'p':
        mLoop.SetPaused(!mLoop.Paused());
        mLoop.Pacer().ForgetTime();
        break;
    case 'S':
    case 's':
        mSound.ToggleSilence();
        break;
    default:
        HandleDemoJumpKey(character);
        break;
    }
}

// ---- The queue -------------------------------------------------------------------------------------

void OlvarnAppBase::QueueMessage(const AppMessage& message)
{
    if (!mMessageQueue.empty()) {
        AppMessageKind last = mMessageQueue.back().mKind;
        if (last == AppMessageKind::Close)
            return; // a close ends the queue
        if (last == AppMessageKind::Timer && message.mKind == AppMessageKind::Timer)
            return;
    }
    mMessageQueue.push_back(message);
}

bool OlvarnAppBase::DrainQueuedMessages(bool single)
{
    while (!mMessageQueue.empty()) {
        AppMessage message = mMessageQueue.front();
        mMessageQueue.pop_front();
        // Input reaches the widgets through the recording and the event player; a replay routes
        // none, its input comes from the recording.
        if (!mDemo.Playing() && !RouteInputThroughPlayer(message))
            RouteMessage(message);
        if (message.mKind == AppMessageKind::Close) {
            mDemo.State().mSyncEnded = mDemo.Playing();
            ShutDownApp();
        }
        if (single)
            break;
    }
    return !mMessageQueue.empty();
}

void OlvarnAppBase::RouteMessage(const AppMessage& message)
{
    const bool main = message.mWindow == AppWindowRole::Main;
    switch (message.mKind) {
    case AppMessageKind::Move:
        if (main && mDisplay.IsWindowed() && mDisplay.MainWindow() && !mDisplay.MainWindow()->IsMinimized() &&
            !mDisplay.MainWindow()->IsFullScreen()) {
            int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
            mDisplay.MainWindow()->GetPosition(x, y);
            mDisplay.MainWindow()->GetBorders(top, left, bottom, right);
            mDisplay.SetPreferredPosition(x - left, y - top);
        }
        break;
    case AppMessageKind::Timer:
        if (!mFocus.Hidden() && mLoop.InMainLoop())
            RouteTimer();
        break;
    default:
        break;
    }
}

bool OlvarnAppBase::TakeDeveloperKey(int key)
{
    if (!mWidgetManager)
        return false;
    if (key == kKeyD && mWidgetManager->IsKeyDown(WidgetManager::kKeyControl) &&
        mWidgetManager->IsKeyDown(WidgetManager::kKeyAlt)) {
        // The original played a system sound here; this desktop has none to name.
        mDeveloper.SetKeysOn(!mDeveloper.KeysOn());
    }
    return mDeveloper.KeysOn() && HandleDeveloperKey(key);
}

void OlvarnAppBase::RouteTimer()
{
    const int t = static_cast<int>(mClock->TickCount());
    const int awakeSince = mLoop.NoteTimerTick(t);
    if (mUrlOpen.Opening() && t - awakeSince > kUrlWatchSettleMs) {
        int d = t - mUrlOpen.StartTick();
        if (d > kUrlConfirmMs && !mFocus.HasFocus())
            OnUrlOpenConfirmed(mUrlOpen.Url());
        else if (d > kUrlFailMs && mFocus.HasFocus())
            OnUrlOpenFailed(mUrlOpen.Url());
    }
    const int x = mEventPump->MouseX(), y = mEventPump->MouseY();
    const bool inside =
        mEventPump->MouseInWindow() && x >= 0 && y >= 0 && x < mDisplay.Width() && y < mDisplay.Height();
    if (inside == mFocus.MouseIn())
        return;
    DemoEvent event;
    event.mKind = inside ? DemoEventKind::MouseEntered : DemoEventKind::MouseLeft;
    RecordDemoEvent(event);
    PlayDemoEvent(event);
}

void OlvarnAppBase::UpdateFocusState()
{
    bool active = mFocus.HasFocus() && !mFocus.Minimized();
    if (active == mFocus.Active())
        return;
    mFocus.SetActive(active);
    if (active) {
        if (mSound.MuteOnLostFocus())
            Unmute(true);
        if (mWidgetManager)
            mWidgetManager->OnAppActivated();
        OnAppActivated();
    } else {
        if (mSound.MuteOnLostFocus())
            Mute(true);
        if (mWidgetManager)
            mWidgetManager->OnAppDeactivated();
        OnAppDeactivated();
        if (mDisplay.MainWindow())
            mDisplay.MainWindow()->CaptureMouse(false);
        if (mWidgetManager)
            mWidgetManager->ReleaseMouseButtons();
    }
}

// ---- Cursors ---------------------------------------------------------------------------------------

void OlvarnAppBase::SetCursor(int number)
{
    mCursor.SetNumber(number);
    ApplyCursor();
}

void OlvarnAppBase::SetCursorImage(int index, DDImage* image)
{
    if (mCursor.SetImage(index, image))
        ApplyCursor();
}

void OlvarnAppBase::SetCustomCursorsEnabled(bool enabled)
{
    mCursor.SetCustomEnabled(enabled);
    ApplyCursor();
}

void OlvarnAppBase::ApplyCursor()
{
    if (!mDisplay.Device())
        return;
    bool changed = false;
    bool shown = true;
    DDImage* custom = mCursor.CustomImage();
    if (mFocus.Hidden() || !mFocus.MouseIn()) {
        Cursor::Show(Cursor::kPointer);
        changed = mDisplay.Device()->SetCursorImage(nullptr);
    } else if (custom && (mCursor.CustomEnabled() || mDemo.Playing())) {
        changed = mDisplay.Device()->SetCursorImage(custom);
        if (mDemo.Playing()) {
            // The software cursor shows the recorded position; the real mouse is marked as idle.
            shown = Cursor::Show(Cursor::kNo);
        } else {
            Cursor::Hide();
            shown = false;
        }
    } else {
        shown = Cursor::Show(mCursor.Number());
        changed = mDisplay.Device()->SetCursorImage(nullptr);
    }
    mCursor.NoteApplied(changed, shown);
}

void OlvarnAppBase::PublishCursorPosition(int& lastX, int& lastY)
{
    if (!mDisplay.Device())
        return;
    int x = mDemo.Playing() ? mCursor.RecordedX() : mEventPump->MouseX();
    int y = mDemo.Playing() ? mCursor.RecordedY() : mEventPump->MouseY();
    if (x == lastX && y == lastY)
        return;
    mDisplay.Device()->SetCursorPos(x, y);
    lastX = x;
    lastY = y;
}

} // namespace Olvarn
