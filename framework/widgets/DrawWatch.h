// What the widgets whose pictures change without their asking drew at the last frame: the widget
// manager draws them into a recorder as each frame begins and draws again wherever that differs.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/Rect.h"
#include "graphics/DrawRecorder.h"

namespace Olvarn
{

class Widget;

class DrawWatch
{
public:
    // Begins a frame on a screen of this size; a new size forgets every widget's last draws.
    void Begin(int width, int height);
    // The recorder the widget at this place among the top-level ones is drawn into now.
    DrawRecorder& Recorder() { return *mRecorder; }
    // Takes what was drawn into the recorder as the widget's draws of this frame, and adds where they
    // may differ from its last frame's: all of both when it is new there, or moved among the others.
    void Take(const Widget* widget, size_t place, std::vector<Rect>& changed);
    // Adds where the widgets not taken since Begin drew last, and forgets them: they went, or are
    // hidden, or no longer watched, and what they drew must not stay on the screen.
    void EndFrame(std::vector<Rect>& changed);
    bool Empty() const { return mWatched.empty(); }

private:
    struct Watched {
        const Widget* mWidget = nullptr;
        size_t mPlace = 0;
        std::vector<DrawRecorder::Mark> mMarks;
        bool mSeen = false;
    };
    std::unique_ptr<DrawRecorder> mRecorder;
    std::vector<Watched> mWatched;
    std::vector<DrawRecorder::Mark> mNew;
};

} // namespace Olvarn
