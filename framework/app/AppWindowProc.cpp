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
    mEventPump->Poll(mDisplay.MainWindow(), mClock->NowMs(), records);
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
            Steps::WakeCursorThread(*this);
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
    if (mIdle.IsScreenSaver() && Steps::ScreenSaverFilter(*this, message, result))
        return result;
    if (message.mKind == AppMessageKind::Activate && !mDemo.Playing() && message.mWindow == AppWindowRole::Main)
        mFocus.SetHasFocus(message.mParam1 != 0);
    if (IsQueuedKind(message.mKind))
        return Steps::WindowProcQueued(*this, message);
    switch (message.mKind) {
    case AppMessageKind::Paint:
        if (!mLife.Initialized() || mFocus.Hidden())
            return Steps::DefaultWindowProc(*this, message);
        if (mLoop.InMainLoop())
            RepaintWindow(nullptr);
        return 0;
    case AppMessageKind::EndSession:
        Steps::NoteDemoEndSession(*this);
        ShutDownApp();
        return Steps::DefaultWindowProc(*this, message);
    case AppMessageKind::SysChar:
        return ConsumesAltKey(static_cast<int>(message.mParam1)) ? 0 : Steps::DefaultWindowProc(*this, message);
    case AppMessageKind::Notify:
        if (mDisplay.MainWindow()) {
            if (mDisplay.MainWindow()->IsMinimized())
                mDisplay.MainWindow()->Restore();
            mDisplay.MainWindow()->Raise();
        }
        return 0;
    default:
        return Steps::DefaultWindowProc(*this, message);
    }
}

int64_t OlvarnAppBase::Steps::WindowProcQueued(OlvarnAppBase& app, const AppMessage& message)
{
    if (app.mFocus.InSystemPopup())
        return DefaultWindowProc(app, message);
    const AppMessageKind kind = message.mKind;
    const int key = static_cast<int>(message.mParam1);
    if (IsKeyKind(kind)) {
        bool down = kind == AppMessageKind::KeyDown || kind == AppMessageKind::SysKeyDown;
        if (key == VK_CONTROL)
            app.mFocus.SetCtrlDown(down);
        else if (key == VK_MENU)
            app.mFocus.SetAltDown(down);
        if (down && app.FilterKeyDown(key, app.mFocus.CtrlDown(), app.mFocus.AltDown()))
            return 0;
    }
    if (OfferToDemoOverlay(app, message))
        return 0;
    if (app.mDemo.Playing()) {
        if (kind == AppMessageKind::Char)
            app.HandleDemoPlaybackKey(key);
        else if (kind == AppMessageKind::KeyDown)
            app.HandleDeveloperKey(key);
    }
    size_t before = app.mMessageQueue.size();
    bool timerCollapsed = kind == AppMessageKind::Timer && !app.mMessageQueue.empty() &&
                          app.mMessageQueue.back().mKind == AppMessageKind::Timer;
    app.QueueMessage(message);
    if (timerCollapsed)
        return DefaultWindowProc(app, message);
    if (kind == AppMessageKind::SysKeyDown) {
        if (key == VK_RETURN && !app.mDisplay.WindowedUnavailable() && !app.mDisplay.FullScreenUnavailable()) {
            if (app.mMessageQueue.size() > before)
                app.mMessageQueue.pop_back();
            app.ChangeWindowedMode(!app.mDisplay.IsWindowed());
            if (app.mWidgetManager)
                app.mWidgetManager->ClearKeyTable();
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
        app.mIdle.FilterScreenSaverMessage(message, static_cast<int>(app.mClock->TickCount()));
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
        Steps::HandleDemoJumpKey(*this, character);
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
        if (!mDemo.Playing() && !Steps::RouteInputThroughPlayer(*this, message))
            Steps::RouteMessage(*this, message);
        if (message.mKind == AppMessageKind::Close) {
            mDemo.State().mSyncEnded = mDemo.Playing();
            ShutDownApp();
        }
        if (single)
            break;
    }
    return !mMessageQueue.empty();
}

void OlvarnAppBase::Steps::RouteMessage(OlvarnAppBase& app, const AppMessage& message)
{
    const bool main = message.mWindow == AppWindowRole::Main;
    switch (message.mKind) {
    case AppMessageKind::Move:
        if (main && app.mDisplay.IsWindowed() && app.mDisplay.MainWindow() &&
            !app.mDisplay.MainWindow()->IsMinimized() && !app.mDisplay.MainWindow()->IsFullScreen()) {
            int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
            app.mDisplay.MainWindow()->GetPosition(x, y);
            app.mDisplay.MainWindow()->GetBorders(top, left, bottom, right);
            app.mDisplay.SetPreferredPosition(x - left, y - top);
        }
        break;
    case AppMessageKind::Timer:
        if (!app.mFocus.Hidden() && app.mLoop.InMainLoop())
            RouteTimer(app);
        break;
    default:
        break;
    }
}

bool OlvarnAppBase::Steps::TakeDeveloperKey(OlvarnAppBase& app, int key)
{
    if (!app.mWidgetManager)
        return false;
    if (key == kKeyD && app.mWidgetManager->IsKeyDown(WidgetManager::kKeyControl) &&
        app.mWidgetManager->IsKeyDown(WidgetManager::kKeyAlt)) {
        // The original played a system sound here; this desktop has none to name.
        app.mDeveloper.SetKeysOn(!app.mDeveloper.KeysOn());
    }
    return app.mDeveloper.KeysOn() && app.HandleDeveloperKey(key);
}

void OlvarnAppBase::Steps::RouteTimer(OlvarnAppBase& app)
{
    const int t = static_cast<int>(app.mClock->TickCount());
    const int awakeSince = app.mLoop.NoteTimerTick(t);
    if (app.mUrlOpen.Opening() && t - awakeSince > kUrlWatchSettleMs) {
        int d = t - app.mUrlOpen.StartTick();
        if (d > kUrlConfirmMs && !app.mFocus.HasFocus())
            app.OnUrlOpenConfirmed(app.mUrlOpen.Url());
        else if (d > kUrlFailMs && app.mFocus.HasFocus())
            app.OnUrlOpenFailed(app.mUrlOpen.Url());
    }
    const int x = app.mEventPump->MouseX(), y = app.mEventPump->MouseY();
    const bool inside =
        app.mEventPump->MouseInWindow() && x >= 0 && y >= 0 && x < app.mDisplay.Width() && y < app.mDisplay.Height();
    if (inside == app.mFocus.MouseIn())
        return;
    DemoEvent event;
    event.mKind = inside ? DemoEventKind::MouseEntered : DemoEventKind::MouseLeft;
    app.mDemo.Record(event);
    app.PlayDemoEvent(event);
}

void OlvarnAppBase::Steps::UpdateFocusState(OlvarnAppBase& app)
{
    bool active = app.mFocus.HasFocus() && !app.mFocus.Minimized();
    if (active == app.mFocus.Active())
        return;
    app.mFocus.SetActive(active);
    if (active) {
        if (app.mSound.MuteOnLostFocus())
            app.Unmute(true);
        if (app.mWidgetManager)
            app.mWidgetManager->OnAppActivated();
        app.OnAppActivated();
    } else {
        if (app.mSound.MuteOnLostFocus())
            app.Mute(true);
        if (app.mWidgetManager)
            app.mWidgetManager->OnAppDeactivated();
        app.OnAppDeactivated();
        if (app.mDisplay.MainWindow())
            app.mDisplay.MainWindow()->CaptureMouse(false);
        if (app.mWidgetManager)
            app.mWidgetManager->ReleaseMouseButtons();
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

void OlvarnAppBase::Steps::PublishCursorPosition(OlvarnAppBase& app, int& lastX, int& lastY)
{
    if (!app.mDisplay.Device())
        return;
    int x = app.mDemo.Playing() ? app.mCursor.RecordedX() : app.mEventPump->MouseX();
    int y = app.mDemo.Playing() ? app.mCursor.RecordedY() : app.mEventPump->MouseY();
    if (x == lastX && y == lastY)
        return;
    app.mDisplay.Device()->SetCursorPos(x, y);
    lastX = x;
    lastY = y;
}

} // namespace Olvarn
