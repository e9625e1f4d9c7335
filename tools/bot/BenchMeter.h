// The bot's measure of a level in play (tamberlo-bot --bench): the wall and CPU time of every
// update-to-update interval, split by whether a frame was drawn in it, and the level's state at
// fixed points of play, so that runs at different paces can be shown to play the same game.
#pragma once

#include <chrono>
#include <ctime>
#include <vector>

namespace tilvan
{
class CGameApp;
class CScreen;
} // namespace tilvan

namespace tilvan::bot
{

class BenchMeter
{
public:
    // Every this many updates of play the level's state is printed.
    static constexpr int kStateEvery = 100;

    // Once per update. `inPlay`: the level is being played (not starting, not over); `playUpdates`:
    // updates since its play began; `screen`: the game screen whose state is printed.
    void Step(CGameApp& app, bool inPlay, int playUpdates, int levelNumber, const CScreen* screen);
    // The figures of the whole run, as lines for whoever runs the bot (bench_level reads them).
    void Print() const;

private:
    // Wall time of each interval while a level is in play, and the process's CPU time of the same
    // intervals, split by whether a frame was drawn in them: the wall time of a shared machine
    // counts other programs' work, and a paced present waits for the refresh.
    std::vector<double> mFrameMs, mDrawnCpuMs, mUpdateCpuMs;
    int mDraws = 0;
    double mSeconds = 0;
    double mCpuSeconds = 0;
    bool mInPlay = false;
    std::chrono::steady_clock::time_point mLast;
    std::clock_t mLastCpu = 0;
    int mLastDraws = 0;
};

} // namespace tilvan::bot
