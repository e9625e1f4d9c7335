// Finds which parts of a mostly still picture changed between two updates, so only their areas are
// drawn again; and the area a picture can touch when drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Rect.h"

namespace tilvan
{

class CImage;

// All a draw of the image with its top-left or its centre at x, y can touch, at any angle.
Olvarn::Rect ImageReach(const CImage& image, int x, int y);
// All a draw of the image centred at x, y and turned about its centre can touch, at any angle: half
// of what ImageReach allows, as no corner swings further than half the diagonal, and less for a
// blended picture whose outer texels are clear.
Olvarn::Rect CentredImageReach(const CImage& image, int x, int y);
// All the image's turned draw (CImage::DrawRotated about its own middle) at x, y can touch, at any
// angle: a scaled picture turns about the middle of its cell wherever x, y lies.
Olvarn::Rect TurnedImageReach(const CImage& image, int x, int y);
// What a draw of the image unturned at x, y (its top-left, or its centre) covers.
Olvarn::Rect ImageRect(const CImage& image, int x, int y);
// A number that stays the same while a draw of the image at its own position shows the same.
uint64_t ImageLook(const CImage& image);

// One part of a picture: where it draws and a number that changes when what it shows changes.
struct CWatchedPart {
    Olvarn::Rect mArea;
    uint64_t mLook = 0;
};

class CAreaWatch
{
public:
    // Compares the parts with those of the last call, in the same order, and adds the old and the new
    // area of each that changed. False when there is nothing to compare with (the first call, after
    // Forget, or another number of parts): then all of the picture must be drawn again.
    bool Take(const std::vector<CWatchedPart>& parts, std::vector<Olvarn::Rect>& changed);
    // The same for parts that come and go: the parts at the same place in both lists are compared,
    // and the areas of those only one list has are added too. As the parts are drawn in the order of
    // the list, a pixel drawn otherwise lies under a part that changed or came or went. False only when
    // there is nothing to compare with.
    bool TakeComingAndGoing(const std::vector<CWatchedPart>& parts, std::vector<Olvarn::Rect>& changed);
    void Forget() { mKnown = false; }

private:
    // Copied into rather than replaced: its room stays from call to call, as the number of parts does.
    std::vector<CWatchedPart> mLast;
    bool mKnown = false;
};

} // namespace tilvan
