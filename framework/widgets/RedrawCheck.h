// A checking mode for frames drawn by parts: after each present the whole frame is drawn again from
// scratch off the screen and compared with what the window shows. The window is modelled by a copy of
// the screen that takes only the areas each present sent, so a pixel drawn wrong, an area drawn but
// not sent and one that changed but was not drawn all show as a difference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Rect.h"
#include "platform/display/SurfaceFormat.h"

namespace Olvarn
{

class Image;
class KeptPicture;
class WidgetManager;

class RedrawCheck
{
public:
    // One frame that showed otherwise than a whole draw: its first differing pixel (row by row).
    struct Difference {
        int mFrame = 0;
        int mUpdate = 0;
        int mX = 0, mY = 0;
        // 0xRRGGBB: what the window shows, what a whole draw shows, and what the screen holds.
        uint32_t mShown = 0, mWhole = 0, mScreen = 0;
        int64_t mPixels = 0;
        // Whether the last draw drew that pixel (it lies in an area the present was given).
        bool mInDrawnArea = false;
        // The widget that drew the pixel in the whole draw: its class and place, down to the deepest
        // child there, or the part told by one that paints anywhere.
        std::string mDrawnBy;
    };

    RedrawCheck();
    ~RedrawCheck();
    RedrawCheck(const RedrawCheck&) = delete;
    RedrawCheck& operator=(const RedrawCheck&) = delete;

    // The window was sent these areas of the manager's screen: area null for all of it, pieces (when
    // not null) the parts of area that went.
    void Sent(const WidgetManager& manager, const Rect* area, const std::vector<Rect>* pieces);
    // Draws the frame whole and compares it with what the window shows; false when they differ (the
    // difference is then the last of Differences()). A screen that cannot be read, or nothing sent
    // since the screen changed, is not checked and answers true.
    bool Check(WidgetManager& manager);

    // How many presents were sent so far.
    int SentCount() const { return mSent; }
    int FramesChecked() const { return mChecked; }
    int FramesDiffering() const { return mDiffering; }
    // The first differences found, up to a bound.
    const std::vector<Difference>& Differences() const { return mDifferences; }
    static std::string Describe(const Difference& d);
    std::string Summary() const;

private:
    bool MatchScreen(const WidgetManager& manager);
    std::string FindDrawer(WidgetManager& manager, int x, int y);

    std::unique_ptr<KeptPicture> mWhole;
    // What the window shows, as rows of the screen's pixels.
    std::vector<uint8_t> mShown;
    int mWidth = 0, mHeight = 0, mPitch = 0;
    SurfaceFormat mFormat;
    const Image* mScreen = nullptr;
    uint64_t mScreenIdentity = 0;
    bool mShownKnown = false;
    bool mUnreadable = false;
    int mSent = 0;
    int mFrame = 0, mChecked = 0, mDiffering = 0;
    std::vector<Difference> mDifferences;
};

} // namespace Olvarn
