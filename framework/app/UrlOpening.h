// A URL handed to the desktop's browser and not yet settled: the window timer confirms it when the
// focus goes to the browser, or fails it when the focus stays.
#pragma once

#include <string>

namespace Olvarn
{

class UrlOpening
{
public:
    // A URL is on its way; Url and StartTick tell which and since when (the clock's tick count).
    bool Opening() const { return mIsOpening; }
    const std::string& Url() const { return mUrl; }
    int StartTick() const { return mStartTick; }
    // The application shuts down once the URL is confirmed open.
    bool QuitAfterwards() const { return mQuitAfterwards; }
    void Begin(const std::string& url, bool quitAfterwards, int tick)
    {
        mQuitAfterwards = quitAfterwards;
        mIsOpening = true;
        mUrl = url;
        mStartTick = tick;
    }
    // Confirmed or failed: no longer watched.
    void Settle() { mIsOpening = false; }

private:
    bool mIsOpening = false;
    bool mQuitAfterwards = false;
    std::string mUrl;
    int mStartTick = 0;
};

} // namespace Olvarn
