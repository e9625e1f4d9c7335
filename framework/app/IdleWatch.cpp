// The idle watch: the suspension while nobody uses the program, and screen-saver mode's end.
#include "app/IdleWatch.h"

#include <algorithm>

#include "platform/input/AppMessage.h"
#include "platform/input/EventPump.h"

namespace Olvarn
{

namespace
{
// CheckDue passes one check per interval: with the last check at tick 5000, a call at 6000 is
// refused (1000 is not more than 1000) and one at 6001 passes and becomes the new last check.
constexpr int kIdleCheckIntervalMs = 1000;
// The desktop's screen-saver settings are read again only after this many milliseconds; between
// reads, Check uses the stored switch and limit.
constexpr int kScreenSaverReadIntervalMs = 10000;
// Screensaver mode ends after this many mouse moves to new positions.
constexpr int kScreenSaverMoveLimit = 3;
// After the monitor's power-off tick, an activation, close or move within this many milliseconds
// does not end screen-saver mode.
constexpr int kPowerOffGraceMs = 1000;

// True only for a button press: MouseButtonClick fills down, and a release leaves it false.
bool IsButtonDownKind(AppMessageKind kind)
{
    int clicks = 0;
    bool down = false;
    return MouseButtonClick(kind, clicks, down) && down;
}
} // namespace

// Counts the check as made at now as soon as it lets one through, so the next interval starts from
// this call and not from when the check finishes.
bool IdleWatch::CheckDue(int now)
{
    if (now - mLastIdleCheckTick <= kIdleCheckIntervalMs)
        return false;
    mLastIdleCheckTick = now;
    return true;
}

bool IdleWatch::Check(int now, bool displayWindowed, const SaverReader& readSaver)
{
    // Full screen and screen-saver mode never suspend, and a false result means no suspension
    // ended now.
    if (!displayWindowed || mIsScreenSaver)
        return false;
    // The first call always reads, because mScreenSaverRead starts false.
    if (!mScreenSaverRead || now - mLastScreenSaverReadTick > kScreenSaverReadIntervalMs) {
        int timeoutSeconds = 0;
        bool active = false, running = false;
        mScreenSaverRead = true;
        mLastScreenSaverReadTick = now;
        // A desktop that does not tell its screen saver gets no suspension.
        mScreenSaverActive = readSaver(timeoutSeconds, active, running) && active;
        // Two seconds are taken off the desktop's time-out, with a floor of one second: a 60 s
        // time-out gives 58000 ms, and a time-out of 3 s or less gives 1000 ms.
        mIdleLimitMs = std::max(timeoutSeconds - 2, 1) * 1000;
        // A desktop screen saver that is switched off lifts a suspension at once, but Check still
        // returns false, so no full redraw is asked for.
        if (!mScreenSaverActive)
            mIdleSuspended = false;
    }
    if (!mScreenSaverActive)
        return false;
    int idle = now - mLastUserInputTick;
    if (mIdleSuspended) {
        int timeoutSeconds = 0;
        bool active = false, running = false;
        // While suspended, the desktop is asked on every check whether its screen saver runs now,
        // not only at the ten-second reads.
        bool saverRuns = readSaver(timeoutSeconds, active, running) && running;
        // A suspension ends only after input newer than the limit while the desktop's screen saver
        // is not running; true tells the caller to redraw everything.
        if (!saverRuns && idle < mIdleLimitMs) {
            mIdleSuspended = false;
            return true;
        }
    } else if (idle > mIdleLimitMs) {
        mIdleSuspended = true;
    }
    return false;
}

IdleWatch::SaverVerdict IdleWatch::FilterScreenSaverMessage(const AppMessage& message, int now)
{
    // Once closing has begun, every later message passes on, so at most one Close verdict is
    // given.
    if (mScreenSaverClosing)
        return SaverVerdict::PassOn;
    const AppMessageKind kind = message.mKind;
    // An Activate with mParam1 of 0 is the window losing activation.
    bool closes = (kind == AppMessageKind::Activate && message.mParam1 == 0) || kind == AppMessageKind::KeyDown ||
                  kind == AppMessageKind::SysKeyDown || kind == AppMessageKind::Close || IsButtonDownKind(kind);
    if (kind == AppMessageKind::MouseMove) {
        int x = MessageX(message.mParam2), y = MessageY(message.mParam2);
        // The first position seen stands for the one at window creation.
        bool moved = mScreenSaverMouseX >= 0 && (x != mScreenSaverMouseX || y != mScreenSaverMouseY);
        mScreenSaverMouseX = x;
        mScreenSaverMouseY = y;
        // With a limit of 3, the fourth move to a new position closes; earlier moves and moves
        // that stay in place are swallowed.
        if (moved && ++mScreenSaverMoves > kScreenSaverMoveLimit)
            closes = true;
        else
            return SaverVerdict::Swallow;
    }
    // A closing message meant for another window passes on, and mode goes on.
    if (!closes || message.mWindow != AppWindowRole::Main)
        return SaverVerdict::PassOn;
    bool graceKind =
        kind == AppMessageKind::Activate || kind == AppMessageKind::Close || kind == AppMessageKind::MouseMove;
    // A zero power-off tick means no power-off has been seen. Within the grace period a move is
    // swallowed, and an activation or close goes to the window procedure without ending the mode.
    if (graceKind && mMonitorPowerOffTick != 0 && now - mMonitorPowerOffTick < kPowerOffGraceMs)
        return kind == AppMessageKind::MouseMove ? SaverVerdict::Swallow : SaverVerdict::PassOn;
    // Set before returning Close, so the Close message resent afterwards passes on.
    mScreenSaverClosing = true;
    return SaverVerdict::Close;
}

} // namespace Olvarn
