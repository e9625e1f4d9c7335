// The application's window procedure and input routing: what the event pump reports is handled at
// once or queued, and the queue is drained into the widget manager and the application's own window
// state (focus, minimising, automatic mute, capture, cursor) between updates.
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
    const int now = mState->mClock->NowMs();
    mState->mEventPump->Poll(mState->mDisplay.MainWindow(), now, records);
    // A second copy's notice may wait a moment: read on every pass, it would cost a system call each
    // of the several passes of every frame.
    constexpr int kNoticePollMs = 100;
    const bool pollNotices =
        !mState->mNoticesPolled || now - mState->mLastNoticePoll >= kNoticePollMs || now < mState->mLastNoticePoll;
    if (mState->mSingleInstance && pollNotices) {
        mState->mNoticesPolled = true;
        mState->mLastNoticePoll = now;
        int notices = mState->mSingleInstance->PollNotices("Notify" + mState->mProduct.mName);
        for (int i = 0; i < notices; ++i) {
            AppMessage notify;
            notify.mKind = AppMessageKind::Notify;
            records.push_back(notify);
        }
    }
    for (const AppMessage& record : records) {
        if (IsMouseKind(record.mKind) || record.mKind == AppMessageKind::MouseWheel) {
            Steps::WakeCursorThread(*this);
            break;
        }
    }
    for (const AppMessage& record : records) {
        if (mState->mLife.ShuttingDown())
            break;
        WindowProc(record);
    }
    // The desktop asks nothing before it blanks the screen, so the rule is applied up front: the
    // screen saver may start only once loading was handed over, in a window, with power-off allowed
    // (one switch covers both here).
    VideoSystem::SetScreenSaverAllowed(mState->mLoading.Loaded() && mState->mDisplay.DisplayWindowed() &&
                                       mState->mIdle.AllowMonitorPowersave());
    // The cursor thread only publishes the mouse position; the cursor is drawn here, on the main thread.
    if (mState->mDisplay.Device() && !mState->mLife.ShuttingDown())
        mState->mDisplay.Device()->UpdateCursor();
}

// ---- The window procedure ------------------------------------------------------------------------

int64_t OlvarnAppBase::WindowProc(const AppMessage& message)
{
    int64_t result = 0;
    if (mState->mIdle.IsScreenSaver() && Steps::ScreenSaverFilter(*this, message, result))
        return result;
    if (message.mKind == AppMessageKind::Activate && !mState->mDemo.Playing() && message.mWindow == AppWindowRole::Main)
        mState->mFocus.SetHasFocus(message.mParam1 != 0);
    if (IsQueuedKind(message.mKind))
        return Steps::WindowProcQueued(*this, message);
    switch (message.mKind) {
    case AppMessageKind::Paint:
        if (!mState->mLife.Initialized() || mState->mFocus.Hidden())
            return Steps::DefaultWindowProc(*this, message);
        if (mState->mLoop.InMainLoop())
            RepaintWindow(nullptr);
        return 0;
    case AppMessageKind::EndSession:
        Steps::NoteDemoEndSession(*this);
        ShutDownApp();
        return Steps::DefaultWindowProc(*this, message);
    case AppMessageKind::SysChar:
        return ConsumesAltKey(static_cast<int>(message.mParam1)) ? 0 : Steps::DefaultWindowProc(*this, message);
    case AppMessageKind::Notify:
        if (mState->mDisplay.MainWindow()) {
            if (mState->mDisplay.MainWindow()->IsMinimized())
                mState->mDisplay.MainWindow()->Restore();
            mState->mDisplay.MainWindow()->Raise();
        }
        return 0;
    default:
        return Steps::DefaultWindowProc(*this, message);
    }
}

int64_t OlvarnAppBase::Steps::WindowProcQueued(OlvarnAppBase& app, const AppMessage& message)
{
    if (app.mState->mFocus.InSystemPopup())
        return DefaultWindowProc(app, message);
    const AppMessageKind kind = message.mKind;
    const int key = static_cast<int>(message.mParam1);
    if (IsKeyKind(kind)) {
        bool down = kind == AppMessageKind::KeyDown || kind == AppMessageKind::SysKeyDown;
        if (key == VK_CONTROL)
            app.mState->mFocus.SetCtrlDown(down);
        else if (key == VK_MENU)
            app.mState->mFocus.SetAltDown(down);
        if (down && app.FilterKeyDown(key, app.mState->mFocus.CtrlDown(), app.mState->mFocus.AltDown()))
            return 0;
    }
    if (OfferToDemoOverlay(app, message))
        return 0;
    if (app.mState->mDemo.Playing()) {
        if (kind == AppMessageKind::Char)
            app.HandleDemoPlaybackKey(key);
        else if (kind == AppMessageKind::KeyDown)
            app.HandleDeveloperKey(key);
    }
    size_t before = app.mState->mMessageQueue.size();
    bool timerCollapsed = kind == AppMessageKind::Timer && !app.mState->mMessageQueue.empty() &&
                          app.mState->mMessageQueue.back().mKind == AppMessageKind::Timer;
    app.QueueMessage(message);
    if (timerCollapsed)
        return DefaultWindowProc(app, message);
    if (kind == AppMessageKind::SysKeyDown) {
        if (key == VK_RETURN && !app.mState->mDisplay.WindowedUnavailable() &&
            !app.mState->mDisplay.FullScreenUnavailable()) {
            if (app.mState->mMessageQueue.size() > before)
                app.mState->mMessageQueue.pop_back();
            app.ChangeWindowedMode(!app.mState->mDisplay.IsWindowed());
            if (app.mState->mWidgetManager)
                app.mState->mWidgetManager->ClearKeyTable();
            return 0;
        }
        // Only Alt+F4 reaches the system; other Alt combinations would open the window menu.
        return key == VK_F4 ? DefaultWindowProc(app, message) : 0;
    }
    if (kind == AppMessageKind::Close) {
        app.OnCloseQueued();
        return 0;
    }
    return DefaultWindowProc(app, message);
}

int64_t OlvarnAppBase::Steps::DefaultWindowProc(OlvarnAppBase& app, const AppMessage& message)
{
    // The desktop closes a window on Alt+F4 by sending it a close message.
    if (message.mKind == AppMessageKind::SysKeyDown && message.mParam1 == VK_F4) {
        AppMessage close;
        close.mWindow = message.mWindow;
        close.mKind = AppMessageKind::Close;
        app.WindowProc(close);
    }
    return 0;
}

bool OlvarnAppBase::Steps::ScreenSaverFilter(OlvarnAppBase& app, const AppMessage& message, int64_t& result)
{
    const IdleWatch::SaverVerdict verdict =
        app.mState->mIdle.FilterScreenSaverMessage(message, static_cast<int>(app.mState->mClock->TickCount()));
    if (verdict == IdleWatch::SaverVerdict::PassOn)
        return false;
    result = 0;
    if (verdict == IdleWatch::SaverVerdict::Close) {
        AppMessage close;
        close.mKind = AppMessageKind::Close;
        app.WindowProc(close);
    }
    return true;
}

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

// ---- The queue -------------------------------------------------------------------------------------

void OlvarnAppBase::QueueMessage(const AppMessage& message)
{
    if (!mState->mMessageQueue.empty()) {
        AppMessageKind last = mState->mMessageQueue.back().mKind;
        if (last == AppMessageKind::Close)
            return; // a close ends the queue
        if (last == AppMessageKind::Timer && message.mKind == AppMessageKind::Timer)
            return;
    }
    mState->mMessageQueue.push_back(message);
}

bool OlvarnAppBase::DrainQueuedMessages(bool single)
{
    while (!mState->mMessageQueue.empty()) {
        AppMessage message = mState->mMessageQueue.front();
        mState->mMessageQueue.pop_front();
        // Input reaches the widgets through the recording and the event player; a replay routes
        // none, its input comes from the recording.
        if (!mState->mDemo.Playing() && !Steps::RouteInputThroughPlayer(*this, message))
            Steps::RouteMessage(*this, message);
        if (message.mKind == AppMessageKind::Close) {
            mState->mDemo.State().mSyncEnded = mState->mDemo.Playing();
            ShutDownApp();
        }
        if (single)
            break;
    }
    return !mState->mMessageQueue.empty();
}

void OlvarnAppBase::Steps::RouteMessage(OlvarnAppBase& app, const AppMessage& message)
{
    const bool main = message.mWindow == AppWindowRole::Main;
    switch (message.mKind) {
    case AppMessageKind::Move:
        if (main && app.mState->mDisplay.IsWindowed() && app.mState->mDisplay.MainWindow() &&
            !app.mState->mDisplay.MainWindow()->IsMinimized() && !app.mState->mDisplay.MainWindow()->IsFullScreen()) {
            int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
            app.mState->mDisplay.MainWindow()->GetPosition(x, y);
            app.mState->mDisplay.MainWindow()->GetBorders(top, left, bottom, right);
            app.mState->mDisplay.SetPreferredPosition(x - left, y - top);
        }
        break;
    case AppMessageKind::Timer:
        if (!app.mState->mFocus.Hidden() && app.mState->mLoop.InMainLoop())
            RouteTimer(app);
        break;
    default:
        break;
    }
}

bool OlvarnAppBase::Steps::TakeDeveloperKey(OlvarnAppBase& app, int key)
{
    if (!app.mState->mWidgetManager)
        return false;
    if (key == kKeyD && app.mState->mWidgetManager->IsKeyDown(WidgetManager::kKeyControl) &&
        app.mState->mWidgetManager->IsKeyDown(WidgetManager::kKeyAlt)) {
        // The original played a system sound here; this desktop has none to name.
        app.mState->mDeveloper.SetKeysOn(!app.mState->mDeveloper.KeysOn());
    }
    return app.mState->mDeveloper.KeysOn() && app.HandleDeveloperKey(key);
}

void OlvarnAppBase::Steps::RouteTimer(OlvarnAppBase& app)
{
    const int t = static_cast<int>(app.mState->mClock->TickCount());
    const int awakeSince = app.mState->mLoop.NoteTimerTick(t);
    if (app.mState->mUrlOpen.Opening() && t - awakeSince > kUrlWatchSettleMs) {
        int d = t - app.mState->mUrlOpen.StartTick();
        if (d > kUrlConfirmMs && !app.mState->mFocus.HasFocus())
            app.OnUrlOpenConfirmed(app.mState->mUrlOpen.Url());
        else if (d > kUrlFailMs && app.mState->mFocus.HasFocus())
            app.OnUrlOpenFailed(app.mState->mUrlOpen.Url());
    }
    const int x = app.mState->mEventPump->MouseX(), y = app.mState->mEventPump->MouseY();
    const bool inside = app.mState->mEventPump->MouseInWindow() && x >= 0 && y >= 0 &&
                        x < app.mState->mDisplay.Width() && y < app.mState->mDisplay.Height();
    if (inside == app.mState->mFocus.MouseIn())
        return;
    DemoEvent event;
    event.mKind = inside ? DemoEventKind::MouseEntered : DemoEventKind::MouseLeft;
    app.mState->mDemo.Record(event);
    app.PlayDemoEvent(event);
}

void OlvarnAppBase::Steps::UpdateFocusState(OlvarnAppBase& app)
{
    bool active = app.mState->mFocus.HasFocus() && !app.mState->mFocus.Minimized();
    if (active == app.mState->mFocus.Active())
        return;
    app.mState->mFocus.SetActive(active);
    if (active) {
        if (app.mState->mSound.MuteOnLostFocus())
            app.Unmute(true);
        if (app.mState->mWidgetManager)
            app.mState->mWidgetManager->OnAppActivated();
        app.OnAppActivated();
    } else {
        if (app.mState->mSound.MuteOnLostFocus())
            app.Mute(true);
        if (app.mState->mWidgetManager)
            app.mState->mWidgetManager->OnAppDeactivated();
        app.OnAppDeactivated();
        if (app.mState->mDisplay.MainWindow())
            app.mState->mDisplay.MainWindow()->CaptureMouse(false);
        if (app.mState->mWidgetManager)
            app.mState->mWidgetManager->ReleaseMouseButtons();
    }
}

// ---- Cursors ---------------------------------------------------------------------------------------

void OlvarnAppBase::SetCursor(int number)
{
    mState->mCursor.SetNumber(number);
    ApplyCursor();
}

void OlvarnAppBase::SetCursorImage(int index, DDImage* image)
{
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
    if (!mState->mDisplay.Device())
        return;
    bool changed = false;
    bool shown = true;
    DDImage* custom = mState->mCursor.CustomImage();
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
    mState->mCursor.NoteApplied(changed, shown);
}

void OlvarnAppBase::Steps::PublishCursorPosition(OlvarnAppBase& app, int& lastX, int& lastY)
{
    if (!app.mState->mDisplay.Device())
        return;
    int x = app.mState->mDemo.Playing() ? app.mState->mCursor.RecordedX() : app.mState->mEventPump->MouseX();
    int y = app.mState->mDemo.Playing() ? app.mState->mCursor.RecordedY() : app.mState->mEventPump->MouseY();
    if (x == lastX && y == lastY)
        return;
    app.mState->mDisplay.Device()->SetCursorPos(x, y);
    lastX = x;
    lastY = y;
}

} // namespace Olvarn
