// Where the loading thread stands: started, finished (or failed, with its text), and how many of
// its tasks are done. The loading thread writes it while the main thread reads it.
#pragma once

#include <algorithm>
#include <atomic>
#include <string>

namespace Olvarn
{

class LoadingProgress
{
public:
    // The loader is under way; false when it had been started already.
    bool Start() { return !mStarted.exchange(true); }
    bool Started() const { return mStarted; }
    // The loader has returned; a failure's text is written before this is set.
    void Complete() { mCompleted = true; }
    bool Completed() const { return mCompleted; }
    void Fail(const std::string& error)
    {
        mError = error;
        mFailed = true;
    }
    void Fail() { mFailed = true; }
    bool Failed() const { return mFailed; }
    // What the loader threw; read it only once Completed says so.
    const std::string& Error() const { return mError; }

    void SetTaskCount(int count) { mTasks = count; }
    void CompleteTask() { ++mCompletedTasks; }
    // The done share of the tasks, at most 1; 0 before the start or without a count.
    double Fraction() const
    {
        if (!mStarted || mTasks <= 0)
            return 0.0;
        return std::min(1.0, double(mCompletedTasks) / double(mTasks));
    }
    // The main loop has taken the loader's end (a replay where its recording did): the game runs.
    // Main thread only.
    bool Loaded() const { return mLoaded; }
    void SetLoaded(bool loaded) { mLoaded = loaded; }

private:
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mCompleted{false};
    std::atomic<bool> mFailed{false};
    std::string mError;
    std::atomic<int> mTasks{0};
    std::atomic<int> mCompletedTasks{0};
    bool mLoaded = false;
};

} // namespace Olvarn
