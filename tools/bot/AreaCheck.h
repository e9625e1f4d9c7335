// The bot's check of a screen drawn by changed areas: after every update the game screen's picture
// is drawn again only where its state said it changed, and whole, and the two must show the same.
#pragma once

#include <memory>

namespace Olvarn
{
class MemoryImage;
}

namespace tilvan
{
class CGameScreen;
}

namespace tilvan::bot
{

class AreaCheck
{
public:
    AreaCheck();
    ~AreaCheck();
    AreaCheck(const AreaCheck&) = delete;
    AreaCheck& operator=(const AreaCheck&) = delete;

    // Run after the screen's update of this cycle: what it drew by areas against a whole draw.
    void Step(CGameScreen& screen, int update);
    // The summary line; false when a picture drawn by areas differed from the whole one.
    bool Print() const;

private:
    std::unique_ptr<Olvarn::MemoryImage> mByAreas;
    std::unique_ptr<Olvarn::MemoryImage> mWhole;
    bool mKnown = false;
    int mChecked = 0, mDiffered = 0, mWholeDraws = 0;
    long long mAreaPixels = 0, mScreenPixels = 0;
};

} // namespace tilvan::bot
