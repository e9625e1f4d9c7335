// The input path: what the window procedure hands over is queued, the queue is drained between
// updates, input becomes events at one seam where a recording writes them, and the event player hands
// them to the widgets and the window's focus. A replay plays its events through the same player.
#pragma once

#include <cstdint>
#include <list>

#include "platform/input/AppMessage.h"

namespace Olvarn
{

class AppLifecycle;
class Clock;
class CursorControl;
class DemoRecorder;
class DeveloperMode;
class IdleWatch;
class LoadingProgress;
class MainLoopClock;
class WidgetManager;
class WindowFocus;
struct DemoEvent;

// What the router asks of the application it serves: the game's hooks on messages and keys, and the
// effects that belong to the application (its window, its sound, its URL watch, the end of the run).
class InputHost
{
public:
    virtual ~InputHost() = default;
    // The window procedure, for a message the router makes itself (the close of Alt+F4 or of the
    // screen saver).
    virtual int64_t ResendMessage(const AppMessage& message) = 0;
    // A key pressed, offered to the game first (true swallows it); the developer's keys (true takes
    // the key); the keys of a replay.
    virtual bool FilterKey(int key, bool ctrl, bool alt) = 0;
    virtual bool DeveloperKey(int key) = 0;
    virtual void PlaybackKey(int character) = 0;
    // A replay's overlay takes the real input while it is open (true: taken); OpenOverlay opens the
    // one the key asked for.
    virtual bool OfferToOverlay(const AppMessage& message) = 0;
    virtual void OpenOverlay(int key) = 0;
    // Alt+Enter switches between window and full screen when both are available.
    virtual bool CanSwitchWindowedMode() = 0;
    virtual void SwitchWindowedMode() = 0;
    // A close was queued; the run ends (a close drained or played).
    virtual void CloseQueued() = 0;
    virtual void EndRun() = 0;
    // The window became active or inactive: the automatic mute and the game's notices. Mute alone
    // is what minimising and restoring ask for.
    virtual void AutoMute(bool mute) = 0;
    virtual void NoteActivation(bool active) = 0;
    // A played activation has been acted on (a full screen is drawn again, a URL watch sees focus go).
    virtual void AfterActivation() = 0;
    virtual void RefreshCursor() = 0;
    virtual void CaptureMouse(bool capture) = 0;
    // The main window moved; the window timer ticked (its URL watch); the real mouse is inside the
    // window's client area.
    virtual void WindowMoved() = 0;
    virtual void WindowTimer() = 0;
    virtual bool MouseInsideWindow() = 0;
    // A recorded display: the mode and refresh rate the recording ran with.
    virtual void PlayDisplay(bool windowed, int refreshRate) = 0;
};

// The parts of the application the input path reads and changes.
struct InputParts {
    DemoRecorder& mDemo;
    WindowFocus& mFocus;
    CursorControl& mCursor;
    IdleWatch& mIdle;
    const MainLoopClock& mLoop;
    const AppLifecycle& mLife;
    const LoadingProgress& mLoading;
    DeveloperMode& mDeveloper;
};

class InputRouter
{
public:
    InputRouter(InputHost& host, const InputParts& parts) : mHost(host), mParts(parts) {}
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // The widgets input goes to (none: input changes only the window's state) and the time source.
    void SetWidgets(WidgetManager* widgets) { mWidgets = widgets; }
    void SetClock(Clock* clock) { mClock = clock; }

    // The window procedure's part: true when the router took the message, with its result (the
    // screen saver's filter, the queued kinds); the rest is the application's.
    bool TakeWindowMessage(const AppMessage& message, int64_t& result);
    // What the desktop does with a message the window procedure leaves to it.
    int64_t DefaultWindowProc(const AppMessage& message);

    // The queue: timers collapse, nothing follows a close. Draining takes one message or all; true
    // while messages remain.
    void QueueMessage(const AppMessage& message);
    bool DrainQueuedMessages(bool single);
    const std::list<AppMessage>& QueuedMessages() const { return mQueue; }
    void ClearQueuedMessages() { mQueue.clear(); }

    // The event player, which live input and a replay share.
    void PlayEvent(const DemoEvent& event);
    // A replay: plays one event due at this update (false when none was), tells whether another is
    // due, plays all that are due.
    bool PlayNextDueEvent();
    bool PeekDueEvent();
    void PlayDueEvents();
    // Acts on focus and minimising as they stand now, when that changes whether the window is active.
    void UpdateFocusState();

private:
    int64_t WindowProcQueued(const AppMessage& message);
    bool ScreenSaverFilter(const AppMessage& message, int64_t& result);
    void RouteMessage(const AppMessage& message);
    void RouteTimer();
    // Live input into events; false for a message that is no input (moves of the window, timer ticks).
    bool RouteInput(const AppMessage& message);
    void RouteMouse(const AppMessage& message);
    // Before the events: true keeps the key from the widgets and out of the recording.
    bool TakeDeveloperKey(int key);
    // The one seam between live input and the player: a recording writes the event first (while the
    // run goes on, or always), then the player plays it.
    void FeedEvent(const DemoEvent& event, bool recordWhileEnding = false);
    void PlayMouseEvent(const DemoEvent& event);
    void PlayKeyEvent(const DemoEvent& event);
    void PlayActivation(bool hasFocus);
    void PlayMinimised(bool minimised);
    void NoteUserInput();

    InputHost& mHost;
    InputParts mParts;
    WidgetManager* mWidgets = nullptr;
    Clock* mClock = nullptr;
    std::list<AppMessage> mQueue;
};

} // namespace Olvarn
