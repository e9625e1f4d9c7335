// The timed pearl of a pearl level: its clock, fade and drawing.
#include "board/CPearl.h"

#include <stdexcept>

#include "core/Color.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace tilvan
{

void CPearl::SetPosition(FPoint p)
{
    mPos = p;
    // Scripts read the control's place in whole pixels.
    mControl.SetPosition(static_cast<float>(static_cast<int>(p.x)), static_cast<float>(static_cast<int>(p.y)));
}

void CPearl::Update(float ms)
{
    // The control is stepped even while the pearl is hidden. The clocks only run while it is
    // shown.
    mControl.Update(ms);
    if (!mShown)
        return;
    mTime -= ms;
    // mTime counts down; once it reaches 0, the pearl is hidden and marked dead.
    if (mTime <= 0) {
        mShown = false;
        mDead = true;
    }
    mAnimTime += ms;
    // This fires once, when mTime first drops below 9500, which is where FadeAlpha stops fading
    // in.
    if (!mCreationNotified && mTime < 9500) {
        mCreationNotified = true;
        if (BoardEvents())
            BoardEvents()->OnPearlCreation(mControl.id);
    }
}

int CPearl::FadeAlpha(float t)
{
    int alpha;
    // Below 500 the pearl fades out, and above 9500 it fades in. For example, t = 9750 gives 127,
    // and t = 250 also gives 127. -1 means full opacity, with no modulation.
    if (t < 500)
        alpha = static_cast<int>(t / 500 * 255);
    else if (t > 9500)
        alpha = static_cast<int>((10000 - t) / 500 * 255);
    else
        return -1;
    if (alpha < 0)
        alpha = 0;
    return alpha >= 255 ? -1 : alpha;
}

void CPearl::Draw(Olvarn::Graphics& g)
{
    if (!mShown)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    int alpha = FadeAlpha(mTime);
    if (alpha >= 0) {
        g.SetColor(Olvarn::Color(255, 255, 255, alpha));
        g.SetModulateImages(true);
    }
    int x = static_cast<int>(mPos.x), y = static_cast<int>(mPos.y);
    if (Olvarn::Image* glow = FindBoardImage("IMAGE_PEARL_GLOW")) {
        // The glow is an animated strip: the cell of the moment turns about its own centre.
        const Olvarn::Rect cell = glow->GetCellRect(glow->GetAnimationCell(static_cast<int>(mAnimTime)));
        // The glow alone uses draw mode 1. The mode is set back to 0 before the pearl is drawn.
        g.SetDrawMode(1);
        // One full turn every 3000 ms of mTime, with 6.28 as the angle of a full turn.
        double angle = (static_cast<int>(mTime) % 3000) / 3000.0 * 6.28;
        g.DrawImageRotated(glow, static_cast<float>(x - cell.mWidth / 2), static_cast<float>(y - cell.mHeight / 2),
                           angle, &cell);
        g.SetDrawMode(0);
    }
    if (Olvarn::Image* pearl = FindBoardImage(kPearlImageId)) {
        int cell = pearl->GetAnimationCell(static_cast<int>(mAnimTime));
        g.DrawImageCellByIndex(pearl, x - pearl->GetCellWidth() / 2, y - pearl->GetCellHeight() / 2, cell);
    }
    g.SetModulateImages(false);
}

} // namespace tilvan
