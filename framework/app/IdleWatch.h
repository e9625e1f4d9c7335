// The idle watch: stops a windowed program's updates and draws while nobody uses it for longer than
// the desktop waits before its screen saver, and runs the program's own screen-saver mode (the
// input that ends it).
#pragma once

#include <functional>

namespace Olvarn
{

struct AppMessage;

class IdleWatch
{
public:
    // Asks the desktop for its screen-saver time-out (seconds), whether it is switched on and
    // whether it runs now; false when the desktop does not tell.
    using SaverReader = std::function<bool(int& timeoutSeconds, bool& active, bool& running)>;

    // Updates and draws stand still while this is set.
    bool Suspended() const { return mIdleSuspended; }
    // The user's last input; the idle time counts from it.
    int LastUserInputTick() const { return mLastUserInputTick; }
    void NoteUserInput(int now) { mLastUserInputTick = now; }
    // True once a second of draws: the check is due and counted as made at now.
    bool CheckDue(int now);
    // Suspends once the idle time passes the desktop's limit and resumes at the first input within
    // it (not while the desktop's screen saver runs). True when the suspension ended now: the
    // caller redraws everything.
    bool Check(int now, bool displayWindowed, const SaverReader& readSaver);

    // Screen-saver mode: the program is the desktop's screen saver.
    bool IsScreenSaver() const { return mIsScreenSaver; }
    void SetScreenSaver(bool on) { mIsScreenSaver = on; }
    // Whether the desktop may blank the screen (and power the monitor off) while the program runs.
    bool AllowMonitorPowersave() const { return mAllowMonitorPowersave; }
    void SetAllowMonitorPowersave(bool allow) { mAllowMonitorPowersave = allow; }
    // What screen-saver mode does with a message at tick now.
    enum class SaverVerdict {
        PassOn,  // not the screen saver's: the window procedure handles it
        Swallow, // taken: nothing else sees it
        Close,   // ends the screen saver: the program closes, the message goes no further
    };
    SaverVerdict FilterScreenSaverMessage(const AppMessage& message, int now);

private:
    bool mIdleSuspended = false;
    int mLastIdleCheckTick = 0;
    int mLastUserInputTick = 0;
    // The desktop's screen-saver settings as the idle check last read them.
    bool mScreenSaverActive = true;
    int mIdleLimitMs = 60000;
    bool mScreenSaverRead = false;
    int mLastScreenSaverReadTick = 0;
    bool mIsScreenSaver = false;
    bool mAllowMonitorPowersave = true;
    // Screen-saver mode: closing has begun, the start position and moves seen, last power-off tick.
    bool mScreenSaverClosing = false;
    int mScreenSaverMouseX = -1;
    int mScreenSaverMouseY = -1;
    int mScreenSaverMoves = 0;
    int mMonitorPowerOffTick = 0;
};

} // namespace Olvarn
