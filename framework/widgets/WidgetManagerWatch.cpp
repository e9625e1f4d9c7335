// The widget manager's watch of what widgets draw without asking, and screen areas drawn anew.
#include <vector>

#include "graphics/Graphics.h"
#include "widgets/DrawWatch.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

bool WidgetManager::IsDrawWatched(const Widget& child) const
{
    if (!child.mIsVisible)
        return false;
    if (!child.mClipToBounds)
        return !DrawsOverKeptPicture(&child);
    return child.mWatchesDraw;
}

void WidgetManager::WatchDraws(FlagsMod mod)
{
    if (mScreenWidth <= 0 || mScreenHeight <= 0)
        return;
    DrawWatch& watch = *mDrawWatch;
    watch.Begin(mScreenWidth, mScreenHeight);
    std::vector<Rect> changed;
    const bool is3D = Is3DDrawing();
    size_t place = 0;
    for (Widget* child : mChildren) {
        if (child == mModalWidget)
            mod.mIsAboveModal = true;
        ++place;
        if (!IsDrawWatched(*child))
            continue;
        {
            // Drawn as DrawChild draws it, with the flags of its place in the walk.
            FlagsMod childMod = mod;
            Graphics g(&watch.Recorder());
            g.SetFastScaling(!is3D);
            g.SetBilinear(is3D);
            g.Translate(child->mX, child->mY);
            child->DrawTree(childMod, g);
        }
        watch.Take(child, place, changed);
    }
    watch.EndFrame(changed);
    for (const Rect& area : changed)
        InvalidateScreenArea(area);
}

void WidgetManager::InvalidateScreenArea(const Rect& area)
{
    const Rect r = area.Intersection(Rect(0, 0, mScreenWidth, mScreenHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    // Every widget is marked for its own part of the area, so none of them is drawn whole for it and a
    // translucent one is blended over what lies below it drawn anew.
    bool belowPicture = false;
    for (Widget* child : mChildren) {
        if (!child->mIsVisible)
            continue;
        Rect local(r.mX - child->mX, r.mY - child->mY, r.mWidth, r.mHeight);
        if (child->mClipToBounds)
            local = local.Intersection(Rect(0, 0, child->mWidth, child->mHeight));
        if (local.mWidth <= 0 || local.mHeight <= 0)
            continue;
        // Over the kept picture a widget is drawn wherever the picture is shown again; only one below
        // it needs the piece.
        belowPicture = belowPicture || !DrawsOverKeptPicture(child);
        if (child->mDirty && !child->mDirtyPartly)
            continue;
        child->mDirtyArea = child->mDirty ? RectUnion(child->mDirtyArea, local) : local;
        child->mDirty = true;
        child->mDirtyPartly = true;
    }
    if (belowPicture)
        AddDirtyPiece(mDirtyAreas, r);
    mDirty = true;
}

} // namespace Olvarn
