// The mouse cursor: which one is asked for, the custom images and whether they are used, what the
// last change did to the system and the software cursor, the recorded position a replay shows, and
// the thread that hands the position to the display device.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/display/Cursor.h"

namespace Olvarn
{

class DDImage;

class CursorControl
{
public:
    CursorControl() = default;
    CursorControl(const CursorControl&) = delete;
    CursorControl& operator=(const CursorControl&) = delete;

    int Number() const { return mNumber; }
    void SetNumber(int number) { mNumber = number; }
    // The custom image of the cursor asked for; null when it has none.
    DDImage* CustomImage() const { return mNumber >= 0 && mNumber < Cursor::kCount ? mImages[mNumber] : nullptr; }
    // False for an index out of range, which is ignored.
    bool SetImage(int index, DDImage* image);
    bool CustomEnabled() const { return mCustomEnabled; }
    void SetCustomEnabled(bool enabled) { mCustomEnabled = enabled; }

    // What applying the cursor did: the device's cursor image changed (the next frame is drawn
    // whole; the frame clears the mark), and whether the system cursor shows.
    void NoteApplied(bool changed, bool systemShown)
    {
        if (changed)
            mChanged = true;
        mSystemShown = systemShown;
    }
    bool Changed() const { return mChanged; }
    void ClearChanged() { mChanged = false; }
    bool SystemShown() const { return mSystemShown; }

    // The mouse position of a replay, set by the event player and read by the cursor thread.
    int RecordedX() const { return mRecordedX.load(); }
    int RecordedY() const { return mRecordedY.load(); }
    void SetRecordedX(int x) { mRecordedX = x; }
    void SetRecordedY(int y) { mRecordedY = y; }

    // The thread publishes the position every few milliseconds while the mouse moves and sleeps
    // until woken once it stands still; it ends when stop is set and it is woken. It must be stopped
    // before the part goes.
    bool ThreadRunning() const { return mThreadRunning; }
    void MarkThreadRunning() { mThreadRunning = true; }
    using Publisher = std::function<void(int& lastX, int& lastY)>;
    void StartThread(Publisher publish, const std::atomic<bool>& stop);
    void WakeThread();
    void StopThread();

private:
    void ThreadProc(const Publisher& publish, const std::atomic<bool>& stop);

    int mNumber = 0;
    bool mCustomEnabled = false;
    bool mChanged = false;
    DDImage* mImages[Cursor::kCount] = {};
    bool mSystemShown = true;
    std::atomic<bool> mThreadRunning{false};
    std::atomic<int> mRecordedX{0};
    std::atomic<int> mRecordedY{0};
    std::thread mThread;
    // The thread sleeps here while the mouse stands still; mouse input and shutdown wake it.
    std::mutex mWakeLock;
    std::condition_variable mWake;
    bool mWakePending = false;
};

} // namespace Olvarn
