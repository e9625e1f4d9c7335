// Comparing the watched widgets' draws from frame to frame.
#include "widgets/DrawWatch.h"

#include <algorithm>

namespace Olvarn
{

namespace
{

void AddAll(const std::vector<DrawRecorder::Mark>& marks, std::vector<Rect>& changed)
{
    for (const DrawRecorder::Mark& mark : marks)
        changed.push_back(mark.mArea);
}

} // namespace

void DrawWatch::Begin(int width, int height)
{
    if (!mRecorder || mRecorder->GetWidth() != width || mRecorder->GetHeight() != height) {
        // Marks of another size of screen say nothing of this one; the screen is drawn whole then.
        mRecorder = std::make_unique<DrawRecorder>(width, height);
        mWatched.clear();
    }
    mRecorder->Clear();
    for (Watched& watched : mWatched)
        watched.mSeen = false;
}

void DrawWatch::Take(const Widget* widget, size_t place, std::vector<Rect>& changed)
{
    mRecorder->TakeMarks(mNew);
    auto it = std::find_if(mWatched.begin(), mWatched.end(), [&](const Watched& w) { return w.mWidget == widget; });
    if (it == mWatched.end()) {
        AddAll(mNew, changed);
        mWatched.push_back({widget, place, {}, true});
        mWatched.back().mMarks.swap(mNew);
        return;
    }
    if (it->mPlace != place) {
        // Another order of the widgets changes what covers what, wherever it drew.
        AddAll(it->mMarks, changed);
        AddAll(mNew, changed);
    } else {
        AddChangedAreas(it->mMarks, mNew, changed);
    }
    it->mPlace = place;
    it->mSeen = true;
    it->mMarks.swap(mNew);
}

void DrawWatch::EndFrame(std::vector<Rect>& changed)
{
    for (const Watched& watched : mWatched)
        if (!watched.mSeen)
            AddAll(watched.mMarks, changed);
    mWatched.erase(std::remove_if(mWatched.begin(), mWatched.end(), [](const Watched& w) { return !w.mSeen; }),
                   mWatched.end());
}

} // namespace Olvarn
