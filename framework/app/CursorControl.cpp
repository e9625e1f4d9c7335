// The cursor's state and the thread that keeps the display device's cursor on the mouse.
#include "app/CursorControl.h"

#include "platform/Clock.h"
#include "platform/Thread.h"

namespace Olvarn
{

namespace
{
constexpr int kCursorThreadStepMs = 10;
// After this many steps without movement the cursor thread waits for mouse input instead.
constexpr int kCursorStillSteps = 10;
} // namespace

bool CursorControl::SetImage(int index, DDImage* image)
{
    if (index < 0 || index >= Cursor::kCount)
        return false;
    mImages[index] = image;
    return true;
}

void CursorControl::StartThread(Publisher publish, const std::atomic<bool>& stop)
{
    mThread = std::thread([this, publish = std::move(publish), &stop] { ThreadProc(publish, stop); });
}

void CursorControl::WakeThread()
{
    {
        std::lock_guard<std::mutex> lock(mWakeLock);
        mWakePending = true;
    }
    mWake.notify_one();
}

void CursorControl::StopThread()
{
    WakeThread();
    if (mThread.joinable())
        mThread.join();
    mThreadRunning = false;
}

void CursorControl::ThreadProc(const Publisher& publish, const std::atomic<bool>& stop)
{
    NameCurrentThread("cursor");
    RaiseCurrentThreadPriority();
    // The thread only hands the mouse position to the display device; the main thread draws it.
    // It keeps its 10 ms rhythm while the mouse moves and sleeps until the next mouse input once it
    // has stood still for a while, so an idle program does not wake a hundred times a second.
    int lastX = 0, lastY = 0, stillSteps = 0;
    while (!stop) {
        const int oldX = lastX, oldY = lastY;
        publish(lastX, lastY);
        stillSteps = (lastX != oldX || lastY != oldY) ? 0 : stillSteps + 1;
        if (stillSteps < kCursorStillSteps) {
            SystemClock::Instance().SleepMs(kCursorThreadStepMs);
            continue;
        }
        std::unique_lock<std::mutex> lock(mWakeLock);
        mWake.wait(lock, [this, &stop] { return mWakePending || stop; });
        mWakePending = false;
        stillSteps = 0;
    }
    mThreadRunning = false;
}

} // namespace Olvarn
