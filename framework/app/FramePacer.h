// The main loop's pacer: where a pass of the loop stands and how much time is owed to updates.
// The main loop drives it (it runs the updates, draws and sleeps); the pacer keeps the account and
// answers when an update is due and how long to sleep.
#pragma once

namespace Olvarn
{

class FramePacer
{
public:
    // What the next pass of the loop does.
    enum class Phase {
        Messages, // hand one queued message to the widgets, or go on to the update when none waits
        Update,   // run an update when one is due
        Fraction, // run the updates refresh pacing still owes, then the fraction of the frame
        Draw,     // draw what waits to be drawn, or sleep until the next update is due
    };

    Phase CurrentPhase() const { return mPhase; }
    // The one way the phase moves.
    void MoveTo(Phase next) { mPhase = next; }

    // Adds the milliseconds since the last call to the account, up to a bound: a stall is caught
    // up by a limited burst of updates, not all at once.
    void AccountTime(int now);
    // Time that passed (a pause, a message box) is not owed: the account starts again at now, or
    // at the next AccountTime when now is not known.
    void ForgetTime(int now);
    void ForgetTime();
    // The clock changed: the next AccountTime starts the account's time line again, keeping what
    // is owed.
    void RestartTimeLine() { mHaveLastTimeCheck = false; }
    double TimeOwed() const { return mTimeAcc; }
    int LastTimeCheck() const { return mLastTimeCheck; }
    // The time of the update that could not run is not owed (the user is away, a replay waits).
    void DropTimeOwed() { mTimeAcc = 0; }

    // The length of one update step in milliseconds, and how many fixed steps one refresh-paced
    // step stands for (1 without refresh pacing).
    static double StepLength(bool refreshPaced, int refreshRate, int frameTime, double multiplier);
    static double StepsPerRefresh(bool refreshPaced, int refreshRate, int frameTime);

    // Counts the update about to run; true when that is more than the multiplier allows in a row
    // (10 at normal speed) and a draw must come first.
    bool CountUpdateAndCheckLimit(double multiplier, bool loaded);
    // An update run beyond the first of a pass, counted toward the limit without a check.
    void CountExtraUpdate() { ++mUpdatesSinceDraw; }
    // Whether the account holds a whole step. Paced by the vertical blank, three quarters of a step
    // do, and without a pending draw an update is always due.
    bool UpdateDue(double step, bool vsyncPacing) const;
    // Takes the step of the update just finished out of the account.
    void PayStep(double step, bool vsyncPacing);
    // Milliseconds to sleep until the next update is due (0 when it is due now).
    int MsUntilNextUpdate(double step) const;
    // Milliseconds to sleep until the first frame at or after the next update's time, frames being
    // frameMs apart from the start of the clock: the loop wakes once a frame, runs the updates due
    // by then and draws them, where a wake per update would draw a picture no refresh shows. With
    // frames no longer than a step, or before the account has a time, the next update's time.
    // quietMs: time the updates may run without changing the picture, so none needs a wake of its
    // own; added to the next update's time, and the wait that adds is bounded by kMaxQuietWaitMs.
    int MsUntilNextFrame(double step, double frameMs, double quietMs = 0) const;

    // Whole fixed steps owed beyond the first by refresh pacing: added per refresh-paced step,
    // paid one update at a time; the part of a step left over is owed at the next.
    void OweUpdates(double count) { mPendingUpdatesAcc += count; }
    bool UpdateOwed() const { return mPendingUpdatesAcc >= 1; }
    void PayOwedUpdate() { mPendingUpdatesAcc -= 1; }

    // An update ran whose picture is not drawn yet; a draw (or a frame with nothing to show)
    // takes it, and the draw decision starts the count of updates in a row again.
    bool DrawPending() const { return mHasPendingDraw; }
    void NoteUpdateToDraw() { mHasPendingDraw = true; }
    void NoteDrawDone() { mHasPendingDraw = false; }
    void StartDrawDecision() { mUpdatesSinceDraw = 0; }

    static constexpr int kMaxTimeDebtMs = 200;
    // Bounds a wait over quiet updates: the updates it owes run in one burst on waking, and a
    // longer one would hold the logic's own time (and what it hands to music and sound) further back.
    static constexpr int kMaxQuietWaitMs = 100;

private:
    Phase mPhase = Phase::Messages;
    // Milliseconds owed to updates.
    double mTimeAcc = 0;
    double mPendingUpdatesAcc = 0;
    int mUpdatesSinceDraw = 0;
    bool mHasPendingDraw = true;
    int mLastTimeCheck = 0;
    bool mHaveLastTimeCheck = false;
};

} // namespace Olvarn
