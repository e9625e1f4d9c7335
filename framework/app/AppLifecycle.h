// Where the application stands in its life: the command line read, one copy only, settings loaded
// and how the last run ended, initialised, shutting down (and the request that nested loops return
// to the main loop), a shutdown asked from another thread, and which thread is the main one.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace Olvarn
{

class AppLifecycle
{
public:
    // The game parsed its command line itself; InitApp leaves the process's alone.
    bool CmdLineParsed() const { return mCmdLineParsed; }
    void SetCmdLineParsed(bool parsed) { mCmdLineParsed = parsed; }
    // A second start hands over to the running copy and ends.
    bool OnlyOneCopy() const { return mOnlyAllowOneCopyToRun; }
    void SetOnlyOneCopy(bool only) { mOnlyAllowOneCopyToRun = only; }
    // Running starts the loading thread by itself.
    bool AutoStartLoadingThread() const { return mAutoStartLoadingThread; }
    void SetAutoStartLoadingThread(bool on) { mAutoStartLoadingThread = on; }
    // The settings were read, so the shutdown writes them back.
    bool LoadedSettings() const { return mLoadedSettings; }
    void SetLoadedSettings(bool loaded) { mLoadedSettings = loaded; }
    // False when the last run's "in progress" mark was still set: it did not end cleanly.
    bool LastShutdownWasGraceful() const { return mLastShutdownWasGraceful; }
    void SetLastShutdownWasGraceful(bool graceful) { mLastShutdownWasGraceful = graceful; }
    bool Initialized() const { return mInitialized; }
    void SetInitialized(bool initialized) { mInitialized = initialized; }

    // Read by other threads, which stop when it is set.
    bool ShuttingDown() const { return mShutdown; }
    const std::atomic<bool>& ShutdownFlag() const { return mShutdown; }
    // The shutdown begins: nested loops return to the main loop, which ends.
    void BeginShutdown()
    {
        mExitToTop = true;
        mShutdown = true;
    }
    bool ExitToTop() const { return mExitToTop; }
    void SetExitToTop(bool exit) { mExitToTop = exit; }
    // The shutdown was asked for from outside (a termination signal, the display gone): from then on
    // nobody waits for the player's answer, and the request itself was taken off the queue already.
    bool EndingOnRequest() const { return mEndingOnRequest; }
    void SetEndingOnRequest() { mEndingOnRequest = true; }
    // Another thread asked for the shutdown; the main loop carries it out.
    bool ShutdownPending() const { return mShutdownPending; }
    void SetShutdownPending(bool pending) { mShutdownPending = pending; }

    // The calling thread is the main one from now on.
    void NoteMainThread()
    {
        mPrimaryThreadId = std::this_thread::get_id();
        mMainThreadKnown = true;
    }
    bool MainThreadKnown() const { return mMainThreadKnown; }
    std::thread::id MainThreadId() const { return mPrimaryThreadId; }
    // The kernel's number of the main thread, for crash reports.
    uint32_t MainThreadNumber() const { return mPrimaryThreadNumber; }
    void SetMainThreadNumber(uint32_t number) { mPrimaryThreadNumber = number; }

private:
    bool mCmdLineParsed = false;
    bool mOnlyAllowOneCopyToRun = true;
    bool mAutoStartLoadingThread = true;
    bool mLoadedSettings = false;
    bool mLastShutdownWasGraceful = true;
    bool mInitialized = false;
    std::atomic<bool> mShutdown{false};
    std::atomic<bool> mExitToTop{false};
    std::atomic<bool> mShutdownPending{false};
    std::atomic<bool> mEndingOnRequest{false};
    std::thread::id mPrimaryThreadId;
    bool mMainThreadKnown = false;
    uint32_t mPrimaryThreadNumber = 0;
};

} // namespace Olvarn
