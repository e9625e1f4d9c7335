// Drawing the game screen by its changed areas and whole, side by side, and comparing the pictures.
#include "AreaCheck.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/CGameScreen.h"
#include "widgets/WidgetContainer.h"

namespace tilvan::bot
{

AreaCheck::AreaCheck() = default;
AreaCheck::~AreaCheck() = default;

// Draws the screen whole each update; once an earlier picture exists and the screen reports its
// changed areas, it also redraws only those areas over the previous picture and counts the pixels
// where the two differ.
void AreaCheck::Step(CGameScreen& screen, int update)
{
    const int width = screen.mWidth, height = screen.mHeight;
    if (width <= 0 || height <= 0)
        return;
    // New images on a size change, and the next step starts from a whole copy instead of
    // comparing.
    if (!mByAreas || mByAreas->mWidth != width || mByAreas->mHeight != height) {
        mByAreas = std::make_unique<Olvarn::MemoryImage>();
        mByAreas->Create(width, height);
        mWhole = std::make_unique<Olvarn::MemoryImage>();
        mWhole->Create(width, height);
        mKnown = false;
    }
    const size_t count = size_t(width) * size_t(height);
    {
        Olvarn::Graphics g(mWhole.get());
        // As the widget manager draws the screen in software.
        g.SetFastScaling(true);
        screen.Draw(g);
    }
    const uint32_t* whole = mWhole->GetBits();
    std::vector<Olvarn::Rect> areas;
    // With no reported areas or no earlier picture, the whole draw is copied and counted as drawn
    // whole, not checked.
    if (!screen.LastChangedAreas(areas) || !mKnown) {
        std::copy(whole, whole + count, mByAreas->GetBits());
        mByAreas->BitsChanged();
        mKnown = true;
        ++mWholeDraws;
        return;
    }
    // Joined into pieces as the widget manager joins them, and each drawn on its own.
    std::vector<Olvarn::Rect> pieces;
    for (const Olvarn::Rect& area : areas) {
        // Areas are cut to the screen and empty ones dropped before joining.
        const Olvarn::Rect inside = area.Intersection(Olvarn::Rect(0, 0, width, height));
        if (inside.mWidth > 0 && inside.mHeight > 0)
            Olvarn::AddDirtyPiece(pieces, inside);
    }
    for (const Olvarn::Rect& piece : pieces) {
        Olvarn::Graphics g(mByAreas.get());
        g.SetFastScaling(true);
        g.IntersectClip(piece.mX, piece.mY, piece.mWidth, piece.mHeight);
        screen.Draw(g);
        mAreaPixels += (long long)piece.mWidth * piece.mHeight;
    }
    // mAreaPixels against mScreenPixels gives the share Print reports.
    mScreenPixels += (long long)count;
    ++mChecked;
    uint32_t* byAreas = mByAreas->GetBits();
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < count; ++i)
        if (byAreas[i] != whole[i] && differ++ == 0)
            first = i;
    if (differ == 0)
        return;
    // Only the first ten differing updates are printed; later ones are still counted.
    if (++mDiffered <= 10)
        std::printf("areas check: update %d: %zu pixels drawn by areas differ from the whole picture, the first at "
                    "%zu,%zu\n",
                    update, differ, first % size_t(width), first / size_t(width));
    // The next updates are checked from the right picture.
    std::copy(whole, whole + count, byAreas);
    mByAreas->BitsChanged();
}

bool AreaCheck::Print() const
{
    // Share of screen pixels redrawn by areas, or 0 when nothing was checked.
    const double share = mScreenPixels > 0 ? 100.0 * double(mAreaPixels) / double(mScreenPixels) : 0;
    if (mDiffered == 0)
        std::printf("areas check: %d updates drawn by areas, none differ from a whole draw (%d drawn whole; the "
                    "areas cover %.1f%% of the screen)\n",
                    mChecked, mWholeDraws, share);
    else
        std::printf("areas check: %d of %d updates drawn by areas differ from a whole draw\n", mDiffered, mChecked);
    // False also when no update was checked by areas.
    return mDiffered == 0 && mChecked > 0;
}

} // namespace tilvan::bot
