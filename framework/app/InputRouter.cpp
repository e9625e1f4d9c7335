// The input path from the window procedure to the widgets: the queue, the routing of what is drained,
// the seam where input becomes events a recording writes, and the event player.
#include "app/InputRouter.h"

#include <algorithm>

#include "app/AppLifecycle.h"
#include "app/CursorControl.h"
#include "app/DeveloperMode.h"
#include "app/IdleWatch.h"
#include "app/LoadingProgress.h"
#include "app/MainLoopClock.h"
#include "app/WindowFocus.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoState.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/input/EventPump.h"
#include "platform/input/KeyMap.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Ctrl+Alt with this key turns the developer keys on or off; the widgets' key table decides
// whether Ctrl and Alt are held.
constexpr int kDeveloperToggleKey = 'D';
// Wheel deltas are divided by this and clamped to a signed byte: 240 gives 2, -360 gives -3, and
// 20000 gives 127.
constexpr int kWheelStep = 120;

// The kinds the main loop handles from the queue: window moves, sizes, closes, activations, timers
// and all input kinds.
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

// ---- The window procedure's part -----------------------------------------------------------------

bool InputRouter::TakeWindowMessage(const AppMessage& message, int64_t& result)
{
    // Handled messages answer 0 unless a later step sets another result.
    result = 0;
    // Screen-saver mode sees every message first; a swallowed or closing message goes no further.
    if (mParts.mIdle.IsScreenSaver() && ScreenSaverFilter(message, result))
        return true;
    // The main window's focus flag follows live activation at once. During a replay, the focus
    // comes only from recorded Activation events played through PlayActivation.
    if (message.mKind == AppMessageKind::Activate && !mParts.mDemo.Playing() && message.mWindow == AppWindowRole::Main)
        mParts.mFocus.SetHasFocus(message.mParam1 != 0);
    // False leaves a message of any other kind to the caller.
    if (!IsQueuedKind(message.mKind))
        return false;
    result = WindowProcQueued(message);
    return true;
}

// Filters a queued kind, queues it and gives the window procedure's answer. Everything the keys,
// the overlay or Alt+Enter take returns 0 before DefaultWindowProc.
int64_t InputRouter::WindowProcQueued(const AppMessage& message)
{
    // While a system popup is open, nothing is queued and the message gets only the default
    // handling.
    if (mParts.mFocus.InSystemPopup())
        return DefaultWindowProc(message);
    const AppMessageKind kind = message.mKind;
    const int key = static_cast<int>(message.mParam1);
    if (IsKeyKind(kind)) {
        bool down = kind == AppMessageKind::KeyDown || kind == AppMessageKind::SysKeyDown;
        // Ctrl and Alt are tracked from the raw key messages so FilterKey sees the combination; a
        // key-down that FilterKey takes is never queued.
        if (key == VK_CONTROL)
            mParts.mFocus.SetCtrlDown(down);
        else if (key == VK_MENU)
            mParts.mFocus.SetAltDown(down);
        if (down && mHost.FilterKey(key, mParts.mFocus.CtrlDown(), mParts.mFocus.AltDown()))
            return 0;
    }
    // The overlay gets each message after the key filter and before the queue.
    if (mHost.OfferToOverlay(message))
        return 0;
    // During a replay, live characters and key presses still reach the playback and developer
    // hooks. They are queued as well, but DrainQueuedMessages routes no input while playing.
    if (mParts.mDemo.Playing()) {
        if (kind == AppMessageKind::Char)
            mHost.PlaybackKey(key);
        else if (kind == AppMessageKind::KeyDown)
            mHost.DeveloperKey(key);
    }
    // The size before queueing tells the Alt+Enter path whether QueueMessage appended anything: it
    // appends nothing after a queued close.
    const size_t before = mQueue.size();
    // Worked out before queueing, because QueueMessage drops a timer that follows a timer, and the
    // last kind is read from the queue as it was.
    const bool timerCollapsed =
        kind == AppMessageKind::Timer && !mQueue.empty() && mQueue.back().mKind == AppMessageKind::Timer;
    QueueMessage(message);
    if (timerCollapsed)
        return DefaultWindowProc(message);
    if (kind == AppMessageKind::SysKeyDown) {
        // Alt+Enter switches between windowed and full screen. Its own queued key-down is taken
        // back out, so the widgets never get it, and it is never handed to the system.
        if (key == VK_RETURN && mHost.CanSwitchWindowedMode()) {
            if (mQueue.size() > before)
                mQueue.pop_back();
            mHost.SwitchWindowedMode();
            if (mWidgets)
                mWidgets->ClearKeyTable();
            return 0;
        }
        // Only Alt+F4 reaches the system; other Alt combinations would open the window menu.
        return key == VK_F4 ? DefaultWindowProc(message) : 0;
    }
    // A close is queued and reported to the host, and it does not go through DefaultWindowProc.
    if (kind == AppMessageKind::Close) {
        mHost.CloseQueued();
        return 0;
    }
    return DefaultWindowProc(message);
}

// Always answers 0; only Alt+F4 has an effect, which turns it into a close resent to the same
// window.
int64_t InputRouter::DefaultWindowProc(const AppMessage& message)
{
    // The desktop closes a window on Alt+F4 by sending it a close message.
    if (message.mKind == AppMessageKind::SysKeyDown && message.mParam1 == VK_F4) {
        AppMessage close;
        close.mWindow = message.mWindow;
        close.mKind = AppMessageKind::Close;
        mHost.ResendMessage(close);
    }
    return 0;
}

// True when screen-saver mode took the message; result is then 0.
bool InputRouter::ScreenSaverFilter(const AppMessage& message, int64_t& result)
{
    const IdleWatch::SaverVerdict verdict =
        mParts.mIdle.FilterScreenSaverMessage(message, static_cast<int>(mClock->TickCount()));
    if (verdict == IdleWatch::SaverVerdict::PassOn)
        return false;
    result = 0;
    if (verdict == IdleWatch::SaverVerdict::Close) {
        // The close is resent rather than queued here: it comes back through TakeWindowMessage,
        // where closing has already begun, so it passes on and is queued like any close.
        AppMessage close;
        close.mKind = AppMessageKind::Close;
        mHost.ResendMessage(close);
    }
    return true;
}

// ---- The queue -------------------------------------------------------------------------------------

void InputRouter::QueueMessage(const AppMessage& message)
{
    // Nothing is queued behind a close. A timer right behind a timer is dropped, so a queue of
    // [KeyDown, Timer] stays as it is when another timer comes.
    if (!mQueue.empty()) {
        AppMessageKind last = mQueue.back().mKind;
        if (last == AppMessageKind::Close)
            return; // a close ends the queue
        if (last == AppMessageKind::Timer && message.mKind == AppMessageKind::Timer)
            return;
    }
    mQueue.push_back(message);
}

// single handles at most one message. The result tells whether more are waiting.
bool InputRouter::DrainQueuedMessages(bool single)
{
    while (!mQueue.empty()) {
        // Copied and popped before routing, so the messages routing queues or the end of the run
        // never see this one still at the front.
        AppMessage message = mQueue.front();
        mQueue.pop_front();
        // A replay routes no real input: its input comes from the recording.
        if (!mParts.mDemo.Playing() && !RouteInput(message))
            RouteMessage(message);
        // A close ends the run even during a replay, where its input was not routed; mSyncEnded
        // records whether a replay was playing at that point.
        if (message.mKind == AppMessageKind::Close) {
            mParts.mDemo.State().mSyncEnded = mParts.mDemo.Playing();
            mHost.EndRun();
        }
        if (single)
            break;
    }
    return !mQueue.empty();
}

// Only main-window moves and timers do anything here; other kinds that RouteInput refused are
// dropped.
void InputRouter::RouteMessage(const AppMessage& message)
{
    switch (message.mKind) {
    case AppMessageKind::Move:
        if (message.mWindow == AppWindowRole::Main)
            mHost.WindowMoved();
        break;
    case AppMessageKind::Timer:
        // Timers are routed only while the window is not hidden and the main loop runs.
        if (!mParts.mFocus.Hidden() && mParts.mLoop.InMainLoop())
            RouteTimer();
        break;
    default:
        break;
    }
}

// Runs the window's timer hook and turns a change of the pointer being inside or outside the
// window into an event. That event is recorded even while shutting down.
void InputRouter::RouteTimer()
{
    mHost.WindowTimer();
    const bool inside = mHost.MouseInsideWindow();
    if (inside == mParts.mFocus.MouseIn())
        return;
    DemoEvent event;
    event.mKind = inside ? DemoEventKind::MouseEntered : DemoEventKind::MouseLeft;
    FeedEvent(event, true);
}

// ---- Live input into events ------------------------------------------------------------------------

bool InputRouter::RouteInput(const AppMessage& message)
{
    // Each mouse kind goes to RouteMouse and counts as handled, even when RouteMouse drops it.
    if (IsMouseKind(message.mKind)) {
        RouteMouse(message);
        return true;
    }
    const bool main = message.mWindow == AppWindowRole::Main;
    const int param = static_cast<int>(message.mParam1);
    DemoEvent event;
    switch (message.mKind) {
    case AppMessageKind::Size:
        // Sizes and activations of other windows are handled with no event.
        if (!main)
            return true;
        event.mKind = DemoEventKind::Minimised;
        // The flag is true only for the minimised size; restoring or resizing gives false.
        event.mFlag = message.mParam1 == kSizeMinimized;
        break;
    case AppMessageKind::Activate:
        if (!main)
            return true;
        event.mKind = DemoEventKind::Activation;
        event.mFlag = message.mParam1 != 0;
        break;
    case AppMessageKind::Close:
        event.mKind = DemoEventKind::Close;
        break;
    case AppMessageKind::KeyDown:
    case AppMessageKind::SysKeyDown:
        // A key-down counts as user input even when the developer keys take it; keys they take are
        // never recorded.
        NoteUserInput();
        if (TakeDeveloperKey(param))
            return true;
        event.mKind = DemoEventKind::KeyDown;
        // Only the low byte is kept: a code of 0x1A5 is recorded as 0xA5.
        event.mCode = param & 0xFF;
        break;
    case AppMessageKind::KeyUp:
    case AppMessageKind::SysKeyUp:
        event.mKind = DemoEventKind::KeyUp;
        event.mCode = param & 0xFF;
        break;
    case AppMessageKind::Char:
        event.mKind = DemoEventKind::Character;
        event.mCode = param & 0xFF;
        break;
    case AppMessageKind::MouseWheel:
        event.mKind = DemoEventKind::MouseWheel;
        event.mCode = std::clamp(static_cast<int>(message.mParam1 / kWheelStep), -128, 127);
        break;
    // False sends Move, Timer and other kinds on to RouteMessage.
    default:
        return false;
    }
    FeedEvent(event);
    return true;
}

void InputRouter::RouteMouse(const AppMessage& message)
{
    // A hidden window drops all mouse input, with no event and no user-input time.
    if (mParts.mFocus.Hidden())
        return;
    const int x = MessageX(message.mParam2), y = MessageY(message.mParam2);
    const int lastX = mParts.mCursor.RecordedX(), lastY = mParts.mCursor.RecordedY();
    // A motion event is made only when the position differs from the one the player last reached,
    // going from that position to x, y.
    if (x != lastX || y != lastY)
        FeedEvent(DemoStreamWriter::MouseMotion(mParts.mLoop.UpdateCount(), lastX, lastY, x, y));
    DemoEvent event;
    // Any mouse message while the flag says outside also makes an entered event, before the
    // button.
    if (!mParts.mFocus.MouseIn()) {
        event.mKind = DemoEventKind::MouseEntered;
        FeedEvent(event);
    }
    event.mKind = DemoEventKind::MouseButton;
    // MouseButtonClick fills the click count and whether it is a press; a message that is not a
    // button gives no button event.
    if (!MouseButtonClick(message.mKind, event.mClicks, event.mFlag)) {
        NoteUserInput();
        return; // a plain move
    }
    FeedEvent(event);
}

// True when the developer handling consumed the key. The toggle key also falls through to
// DeveloperKey once the keys are on.
bool InputRouter::TakeDeveloperKey(int key)
{
    if (!mWidgets)
        return false;
    if (key == kDeveloperToggleKey && mWidgets->IsKeyDown(WidgetManager::kKeyControl) &&
        mWidgets->IsKeyDown(WidgetManager::kKeyAlt)) {
        // The original played a system sound here; this desktop has none to name.
        mParts.mDeveloper.SetKeysOn(!mParts.mDeveloper.KeysOn());
    }
    // With the developer keys off, the result is false and the key goes on as an ordinary KeyDown
    // event.
    return mParts.mDeveloper.KeysOn() && mHost.DeveloperKey(key);
}

void InputRouter::FeedEvent(const DemoEvent& event, bool recordWhileEnding)
{
    // Events of a message go to the recording and then to the player, one by one, so the player
    // sees the state the recorded events leave behind (the mouse-inside flag, the position).
    if (recordWhileEnding || !mParts.mLife.ShuttingDown())
        mParts.mDemo.Record(event);
    PlayEvent(event);
}

void InputRouter::NoteUserInput()
{
    mParts.mIdle.NoteUserInput(mClock->NowMs());
}

// ---- The event player ------------------------------------------------------------------------------

void InputRouter::PlayEvent(const DemoEvent& event)
{
    // Plays one event, whether live or read from a recording; both paths reach the widgets only
    // through here.
    switch (event.mKind) {
    case DemoEventKind::MouseMove:
    case DemoEventKind::MousePosition:
    case DemoEventKind::MouseButton:
    case DemoEventKind::MouseEntered:
    case DemoEventKind::MouseLeft:
        PlayMouseEvent(event);
        break;
    case DemoEventKind::KeyDown:
    case DemoEventKind::KeyUp:
    case DemoEventKind::Character:
    case DemoEventKind::MouseWheel:
        PlayKeyEvent(event);
        break;
    case DemoEventKind::Activation:
        PlayActivation(event.mFlag);
        break;
    case DemoEventKind::Minimised:
        PlayMinimised(event.mFlag);
        break;
    case DemoEventKind::Close:
        mHost.EndRun();
        break;
    case DemoEventKind::LoadingDone:
        mParts.mDemo.State().mLoadingDoneSeen = true;
        break;
    case DemoEventKind::Display:
        mHost.PlayDisplay(event.mFlag, event.mCode);
        break;
    case DemoEventKind::RegistryRead:
    case DemoEventKind::RegistryWrite:
    case DemoEventKind::FileRead:
    case DemoEventKind::HttpResult:
    case DemoEventKind::Data:
        // Its payload has been read past, so the rest of the stream is still read as written.
        ++mParts.mDemo.State().mDesyncs;
        LogWrite(LogLevel::Warning, "demo out of step: %s event at update %d met without a request",
                 DemoEventName(event.mKind), event.mUpdate);
        break;
    // Filler events carry nothing to play.
    case DemoEventKind::Filler:
        break;
    }
}

void InputRouter::PlayMouseEvent(const DemoEvent& event)
{
    CursorControl& cursor = mParts.mCursor;
    // The position before this event: a button event acts where the cursor already is, since
    // RouteMouse moves it first.
    const int x = cursor.RecordedX(), y = cursor.RecordedY();
    switch (event.mKind) {
    case DemoEventKind::MouseMove:
    case DemoEventKind::MousePosition: {
        const bool relative = event.mKind == DemoEventKind::MouseMove;
        // A relative move adds to the recorded position: (100, 50) with a move of (5, -3) gives
        // (105, 47). A MousePosition event sets the position outright.
        cursor.SetRecordedX(relative ? x + event.mX : event.mX);
        cursor.SetRecordedY(relative ? y + event.mY : event.mY);
        NoteUserInput();
        if (mWidgets)
            mWidgets->OnMouseMove(cursor.RecordedX(), cursor.RecordedY());
        break;
    }
    case DemoEventKind::MouseButton:
        NoteUserInput();
        if (!mWidgets)
            break;
        if (event.mFlag) {
            // The real mouse is only captured for live input; a replay must not take it.
            if (!mParts.mDemo.Playing())
                mHost.CaptureMouse(true);
            mWidgets->OnMouseDown(x, y, event.mClicks);
        } else {
            mWidgets->OnMouseUp(x, y, event.mClicks);
            // Live capture is let go only when the last held button is up, and mDownButtons is 0.
            if (!mParts.mDemo.Playing() && mWidgets->mDownButtons == 0)
                mHost.CaptureMouse(false);
        }
        break;
    case DemoEventKind::MouseEntered:
        mParts.mFocus.SetMouseIn(true);
        mHost.RefreshCursor();
        break;
    case DemoEventKind::MouseLeft:
        // The widgets hear that the pointer left before the flag is cleared.
        if (mWidgets)
            mWidgets->OnMouseLeftWindow();
        mParts.mFocus.SetMouseIn(false);
        mHost.RefreshCursor();
        break;
    default:
        break;
    }
}

void InputRouter::PlayKeyEvent(const DemoEvent& event)
{
    NoteUserInput();
    if (!mWidgets)
        return;
    if (event.mKind == DemoEventKind::KeyDown)
        mWidgets->OnKeyDown(event.mCode);
    else if (event.mKind == DemoEventKind::KeyUp)
        mWidgets->OnKeyUp(event.mCode);
    else if (event.mKind == DemoEventKind::Character)
        mWidgets->OnChar(static_cast<char>(static_cast<unsigned char>(event.mCode)));
    else
        mWidgets->OnMouseWheel(event.mCode);
}

// The focus flag is always set; the rest is skipped while hidden or shutting down.
void InputRouter::PlayActivation(bool hasFocus)
{
    mParts.mFocus.SetHasFocus(hasFocus);
    if (mParts.mFocus.Hidden() || mParts.mLife.ShuttingDown())
        return;
    UpdateFocusState();
    mHost.AfterActivation();
}

void InputRouter::PlayMinimised(bool minimised)
{
    if (mParts.mLife.ShuttingDown())
        return;
    // Muting and a full redraw happen only on a real change; a restore invalidates the whole
    // widget tree.
    if (minimised != mParts.mFocus.Minimized()) {
        mHost.AutoMute(minimised);
        if (!minimised && mWidgets)
            mWidgets->InvalidateTree();
    }
    mParts.mFocus.SetMinimized(minimised);
    UpdateFocusState();
}

void InputRouter::UpdateFocusState()
{
    WindowFocus& focus = mParts.mFocus;
    // Active means focused and not minimised, and nothing happens unless that changes.
    const bool active = focus.HasFocus() && !focus.Minimized();
    if (active == focus.Active())
        return;
    focus.SetActive(active);
    mHost.AutoMute(!active);
    if (mWidgets) {
        if (active)
            mWidgets->OnAppActivated();
        else
            mWidgets->OnAppDeactivated();
    }
    mHost.NoteActivation(active);
    if (active)
        return;
    // On losing activity, mouse capture and the widgets' held buttons are let go, so no button
    // stays down while the program is inactive.
    mHost.CaptureMouse(false);
    if (mWidgets)
        mWidgets->ReleaseMouseButtons();
}

// ---- A replay --------------------------------------------------------------------------------------

bool InputRouter::PeekDueEvent()
{
    // Whether the recording has an event due at the current update count, without reading it.
    return mParts.mDemo.State().mReader.PeekDue(mParts.mLoop.UpdateCount());
}

void InputRouter::PlayDueEvents()
{
    // Plays until no event is due, so every event due at this update runs before it.
    while (PlayNextDueEvent()) {
    }
}

bool InputRouter::PlayNextDueEvent()
{
    DemoState& state = mParts.mDemo.State();
    if (!mParts.mDemo.Playing())
        return false;
    // An overlay waiting to open is opened once, before the next event, and the field is cleared
    // first.
    if (const int overlay = state.mPendingOverlay) {
        state.mPendingOverlay = 0;
        mHost.OpenOverlay(overlay);
    }
    DemoEvent event;
    // From the recording's hand-over on, the next events belong to what the hand-over reads (in the
    // next update); the player waits for it.
    if (mParts.mLife.ShuttingDown() || (state.mLoadingDoneSeen && !mParts.mLoading.Loaded()) ||
        state.mReader.Next(mParts.mLoop.UpdateCount(), event) != DemoRead::Event)
        return false;
    // Played one at a time, so a stop or the hand-over is checked again before each later event.
    PlayEvent(event);
    return true;
}

} // namespace Olvarn
