// Monotonic time in milliseconds and sleeping, behind an interface so the pacer can run on a clock
// that a test advances itself.
#pragma once

#include <cstdint>

namespace Olvarn
{

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start (the multimedia time of the main loop).
    virtual int NowMs() = 0;
    // Milliseconds since boot, wrapping like the system tick count; used for seeds.
    virtual uint32_t TickCount() = 0;
    virtual void SleepMs(int ms) = 0;
};

// The real clock: std::chrono's monotonic clock and a thread sleep.
class SystemClock : public Clock
{
public:
    int NowMs() override;
    uint32_t TickCount() override;
    void SleepMs(int ms) override;

    // The process-wide instance.
    static SystemClock& Instance();
};

// Time that passes as fast as the program asks for it, for tools that drive the game faster than
// real time: every sleep is over at once, and every reading moves the clock on by a millisecond so
// that a loop polling it always makes progress.
class FastClock : public Clock
{
public:
    // Sets the time the clock reads from now on; the tick count follows it, so a start time is a seed.
    void Start(int ms) { mNow = ms; }
    int NowMs() override { return mNow += 1; }
    uint32_t TickCount() override { return static_cast<uint32_t>(mNow); }
    void SleepMs(int ms) override { mNow += ms; }

private:
    int mNow = 1000;
};

} // namespace Olvarn
