// What the main loop asks of the program it runs: its events and input, its updates and draws, the
// widgets waiting to be deleted and a replay's fast-forward, and the facts a pass is decided by.
#pragma once

namespace Olvarn
{

// What a pass took from the input waiting for the widgets.
struct DueInput {
    bool mTook = false;    // a queued message or a replayed event reached the widgets
    bool mMoreDue = false; // another waits for the next pass
};

// The program's state as far as the pacing of a pass depends on it.
struct LoopFacts {
    bool mHaveDevice = false;  // a display device that presents (and may wait for the refresh)
    bool mPlayingDemo = false; // a replay paces itself by its stream, not by the refresh
    bool mWindowed = true;
    int mRefreshRate = 0;        // the display's refreshes a second; 0 when unknown
    bool mLoaded = false;        // the loader has handed over
    bool mIdleSuspended = false; // nobody uses the program: nothing updates or draws
};

class LoopHost
{
public:
    virtual ~LoopHost() = default;

    // One pass of the loop as the program runs it (its own hook around MainLoop::PumpStep).
    virtual bool RunPass(bool& updated) = 0;
    // Takes what the desktop has for the program: window events, notices, termination requests.
    virtual void PumpEvents() = 0;
    // Hands the input due now to the widgets: one queued message or one replayed event a pass.
    virtual DueInput TakeDueInput() = 0;
    // Input the program queued for itself waits for the widgets.
    virtual bool InputWaiting() const = 0;
    // One update; false when none could run (the user is away, a replay waits, the end began).
    virtual bool Update() = 0;
    // The part of a refresh-paced frame that lies between two updates.
    virtual void UpdateFraction(float fraction) = 0;
    // Draws and presents what changed; false when nothing new reached the screen. Reports the
    // outcome to the loop (MainLoop::NoteEmptyDraw, NoteFramePresented) either way.
    virtual bool Draw() = 0;
    // Waits for the display's next refresh in place of a present; false when there is no display
    // to wait on.
    virtual bool WaitForRefresh() = 0;
    // Waits ms for the next update, or less when input arrives for the program before then.
    virtual void WaitForInput(int ms) = 0;
    // How many updates may run before the picture next changes (0: the next may change it). Only
    // what updates change by themselves counts: input ends a wait at once.
    virtual int QuietUpdates() const = 0;
    // Deletes the widgets whose deletion waited for the pump to leave their depth.
    virtual void DeleteDeferred() = 0;
    // A replay jumping ahead runs this pass's updates itself; false when no jump is on or nothing
    // could run, and the pass goes on as a normal one.
    virtual bool FastForward(double perStep) = 0;
    virtual LoopFacts Facts() const = 0;
    // Carries out a shutdown asked for on another thread.
    virtual void ShutDown() = 0;
};

} // namespace Olvarn
