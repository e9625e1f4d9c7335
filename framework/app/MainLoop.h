// The main loop: passes that take the input, run the updates owed at a fixed step, draw, and sleep
// until the next is due. What is pumped, updated and drawn is the host's (the application, through
// LoopHost); the loop and its pacer decide when.
#pragma once

#include "app/FramePacer.h"
#include "app/LoopHost.h"

namespace Olvarn
{

class AppLifecycle;
class Clock;
class MainLoopClock;

class MainLoop
{
public:
    MainLoop(LoopHost& host, MainLoopClock& counters, AppLifecycle& life, Clock& clock);
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // The time source; the account's time line starts again on the new one.
    void SetClock(Clock& clock);

    // Passes until the shutdown; each return to the top clears the request to leave nested loops.
    void Run();
    // Passes (through the host's hook) until one updated (true) or the loop must be left (false).
    bool RunUntilUpdate();
    // One pass: input, then the pacer's step. False when nested loops must be left; updated tells
    // whether an update ran. A nested loop (a modal dialog) calls it itself.
    bool PumpStep(bool& updated);
    // The pacer's step of a pass; false when it wanted to sleep and sleeping was not allowed.
    bool RunFrameStep(bool allowSleep);

    // Time that passed (a pause, a message box) is not owed; see FramePacer.
    void ForgetTime(int now) { mPacer.ForgetTime(now); }
    void ForgetTime() { mPacer.ForgetTime(); }

    // The host's draw reports its outcome: nothing new reached the screen, or a frame was presented
    // (and the time it took is accounted). Either way nothing waits to be drawn.
    void NoteEmptyDraw();
    void NoteFramePresented(int drawStart, int bltStart, int finished, bool loading);

    // The updates a refresh-paced step owes beyond its first, for a replay's fast-forward, which
    // runs them itself: it owes them, then pays while one is owed.
    void OweUpdates(double count) { mPacer.OweUpdates(count); }
    bool UpdateOwed() const { return mPacer.UpdateOwed(); }
    void PayOwedUpdate() { mPacer.PayOwedUpdate(); }

    const FramePacer& Pacer() const { return mPacer; }

private:
    // The steps of RunFrameStep, in order. UpdatePhase answers false to send the pass on to the draw
    // decision; DrawDecision and YieldToLoader false when they wanted to sleep and could not.
    bool UpdatePhase(int now, double step, bool vsyncPacing);
    void FractionPhase(double step, double perStep, bool vsyncPacing);
    bool DrawDecision(double step, double frameMs, bool vsyncPacing, bool mayRest, bool allowSleep, int& slept);
    double QuietMs() const;
    static double WakeFrameMs(const LoopFacts& facts, bool paced);
    bool YieldToLoader(int now, int slept, bool allowSleep);
    // Paused or at zero speed: nothing runs, but the loop waits a step for input.
    void StandStill(bool allowSleep);
    void Sleep(int ms);

    LoopHost& mHost;
    MainLoopClock& mCounters;
    AppLifecycle& mLife;
    Clock* mClock;
    FramePacer mPacer;
};

} // namespace Olvarn
