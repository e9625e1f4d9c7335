// Measures the bot's level in play and prints what it measured (see BenchMeter.h).
#include "BenchMeter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/CPlayerInfo.h"
#include "core/Random.h"
#include "shell/CGameApp.h"
#include "shell/CScreen.h"
#include "shell/CStateHash.h"

namespace tilvan::bot
{

void BenchMeter::Step(CGameApp& app, bool inPlay, int playUpdates, int levelNumber, const CScreen* screen)
{
    const auto now = std::chrono::steady_clock::now();
    const std::clock_t cpu = std::clock();
    if (inPlay && mInPlay) {
        const double ms = std::chrono::duration<double, std::milli>(now - mLast).count();
        mFrameMs.push_back(ms);
        mSeconds += ms / 1000;
        mDraws += app.Loop().DrawCount() - mLastDraws;
        const double cpuMs = 1000.0 * double(cpu - mLastCpu) / CLOCKS_PER_SEC;
        mCpuSeconds += cpuMs / 1000;
        (app.Loop().DrawCount() != mLastDraws ? mDrawnCpuMs : mUpdateCpuMs).push_back(cpuMs);
        // Which updates were slow, to line them up with what the level showed then.
        if (std::getenv("BENCH_SLOW") && cpuMs > 2.5)
            std::fprintf(stderr, "slow: update of play %d, %.3f ms, from %.6f to %.6f s of the steady clock\n",
                         playUpdates, cpuMs, std::chrono::duration<double>(mLast.time_since_epoch()).count(),
                         std::chrono::duration<double>(now.time_since_epoch()).count());
    }
    // Counted from the start of play, not from the program's start: how many updates the loading
    // took depends on the machine, the game from the level's start on does not.
    if (inPlay && screen && playUpdates > 0 && playUpdates % kStateEvery == 0) {
        CStateHash hash;
        screen->AddStateHash(hash);
        hash.AddInt(Olvarn::ThreadRandom().State());
        std::printf("bench state: level %d, update %d of play: score %d, state %016" PRIx64 "\n", levelNumber,
                    playUpdates, CPlayerInfo::Instance().score, hash.Value());
    }
    mInPlay = inPlay;
    mLastDraws = app.Loop().DrawCount();
    // The next interval starts after the state was taken: it is the measure's work, not the game's.
    mLast = std::chrono::steady_clock::now();
    mLastCpu = std::clock();
}

void BenchMeter::Print() const
{
    if (mFrameMs.empty())
        return;
    std::vector<double> sorted = mFrameMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("bench: %zu updates, %d draws in %.3f s of play: %.0f updates/s, %.0f frames/s, median frame "
                "%.3f ms, 99th percentile %.3f ms, slowest %.3f ms\n",
                sorted.size(), mDraws, mSeconds, sorted.size() / mSeconds, mDraws / mSeconds, sorted[sorted.size() / 2],
                sorted[sorted.size() * 99 / 100], sorted.back());
    auto figures = [](std::vector<double> v, const char* what) {
        std::sort(v.begin(), v.end());
        if (v.empty())
            std::printf("bench cpu: %s: none\n", what);
        else
            std::printf("bench cpu: %s: %zu, median %.3f ms, 90th percentile %.3f ms, 99th percentile %.3f ms, "
                        "slowest %.3f ms\n",
                        what, v.size(), v[v.size() / 2], v[v.size() * 90 / 100], v[v.size() * 99 / 100], v.back());
    };
    figures(mDrawnCpuMs, "drawn frames");
    figures(mUpdateCpuMs, "updates alone");
    std::printf("bench cpu: total %.3f s over %zu updates of play\n", mCpuSeconds, sorted.size());
}

} // namespace tilvan::bot
