// The kept picture under the top widgets: the widget manager's frames drawn over it.
#include <algorithm>

#include "graphics/Graphics.h"
#include "widgets/KeptPicture.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Joins overlapping pieces until none overlap: a widget drawn piece by piece over them must not blend
// any pixel twice.
void MakeDisjoint(std::vector<Rect>& pieces)
{
    std::vector<Rect> joined;
    for (Rect added : pieces) {
        for (size_t i = 0; i < joined.size();) {
            if (joined[i].Overlaps(added)) {
                added = RectUnion(joined[i], added);
                joined.erase(joined.begin() + long(i));
                i = 0;
            } else {
                ++i;
            }
        }
        joined.push_back(added);
    }
    pieces = std::move(joined);
}

bool SamePart(const WidgetManager::OverlayPart& a, const WidgetManager::OverlayPart& b)
{
    return a.mWidget == b.mWidget && a.mArea == b.mArea;
}

} // namespace

void WidgetManager::KeepPictureBelow(Widget* widget)
{
    if (widget == mKeepBelow)
        return;
    mKeepBelow = widget;
    mKeptFailed = false;
    if (!mKeptPicture->IsMade())
        return;
    // The widgets' last updates counted on the picture; the next frame must not.
    mKeptPicture->Release();
    InvalidateTree();
}

bool WidgetManager::KeepsPictureBelow(const Widget* widget) const
{
    return widget && widget == mKeepBelow && widget->mParent == this && !mKeptFailed && !Is3DDrawing() &&
           KeptPicture::CanKeep(mScreenImage, mScreenWidth, mScreenHeight);
}

bool WidgetManager::DrawsOverKeptPicture(const Widget* child) const
{
    if (!mKeepBelow || !mKeptPicture->IsMade())
        return false;
    bool over = false;
    for (const Widget* sibling : mChildren) {
        over = over || sibling == mKeepBelow;
        if (sibling == child)
            return over;
    }
    return false;
}

bool WidgetManager::PrepareKeptPicture()
{
    bool remade = false;
    const bool wanted = KeepsPictureBelow(mKeepBelow);
    if (wanted && mKeptPicture->Match(mScreenImage, mScreenWidth, mScreenHeight, remade)) {
        std::vector<Widget*> below(mChildren.begin(), std::find(mChildren.begin(), mChildren.end(), mKeepBelow));
        if (!remade && below == mKeptBelow)
            return true;
        // A new picture holds only the screen's old one, and one whose widgets changed sides may hold
        // a widget now drawn over it: everything below is drawn into it again, and all of it is shown.
        for (Widget* child : below) {
            child->mDirty = true;
            child->mDirtyPartly = false;
        }
        mKeptBelow = std::move(below);
        mOverlay.assign(1, {nullptr, Rect(0, 0, mScreenWidth, mScreenHeight)});
        return true;
    }
    mKeptBelow.clear();
    mKeptFailed = mKeptFailed || wanted;
    // Widgets that counted on the picture in their last update left areas no frame without it redraws.
    if (mKeptPicture->IsMade() || wanted) {
        mKeptPicture->Release();
        InvalidateTree();
    }
    return false;
}

std::vector<WidgetManager::OverlayPart> WidgetManager::OverlayParts() const
{
    const Rect screen(0, 0, mScreenWidth, mScreenHeight);
    std::vector<OverlayPart> parts;
    bool over = false;
    for (const Widget* child : mChildren) {
        over = over || child == mKeepBelow;
        if (!over || !child->mIsVisible)
            continue;
        if (child->mClipToBounds) {
            parts.push_back({child, Rect(child->mX, child->mY, child->mWidth, child->mHeight).Intersection(screen)});
            continue;
        }
        // One that paints anywhere tells where, or takes the whole screen.
        std::vector<Rect> reach;
        if (!child->AddPaintReach(reach))
            reach.assign(1, screen);
        for (const Rect& area : reach)
            parts.push_back({nullptr, area.Intersection(screen)});
    }
    return parts;
}

// Where the screen shows the picture again this frame: what was drawn into it, where the widgets that
// paint anywhere were and are, where a widget above changed, moved, came or went.
void WidgetManager::AddOverlayChanges(const std::vector<OverlayPart>& parts, std::vector<Rect>& pieces) const
{
    for (const OverlayPart& part : parts) {
        const bool known = std::any_of(mOverlay.begin(), mOverlay.end(),
                                       [&](const OverlayPart& last) { return SamePart(last, part); });
        if (!part.mWidget || !known || part.mWidget->mDirty)
            pieces.push_back(part.mArea);
    }
    for (const OverlayPart& last : mOverlay) {
        const bool kept = last.mWidget && std::any_of(parts.begin(), parts.end(),
                                                      [&](const OverlayPart& p) { return SamePart(last, p); });
        if (!kept)
            pieces.push_back(last.mArea);
    }
    pieces.erase(
        std::remove_if(pieces.begin(), pieces.end(), [](const Rect& r) { return r.mWidth <= 0 || r.mHeight <= 0; }),
        pieces.end());
}

bool WidgetManager::DrawOverKeptPicture(FlagsMod& mod, Graphics& screen)
{
    if (!mKeptPicture->Lock()) {
        mKeptFailed = true;
        mKeptPicture->Release();
        InvalidateTree();
        return DrawTopLevel(mod, screen);
    }
    std::vector<Rect> pieces;
    {
        Graphics kept(mKeptPicture->GetImage());
        mDrawnPieces = &pieces;
        DrawTopLevel(mod, kept, mKeepBelow);
        mDrawnPieces = nullptr;
    }
    mKeptPicture->Unlock();
    std::vector<OverlayPart> parts = OverlayParts();
    AddOverlayChanges(parts, pieces);
    mOverlay = std::move(parts);
    mDrawnArea.Clear();
    if (pieces.empty()) {
        // Nothing on the screen changes.
        for (; mUpdateIterator != mChildren.end(); ++mUpdateIterator)
            (*mUpdateIterator)->mDirty = (*mUpdateIterator)->mDirtyPartly = false;
        return false;
    }
    // A widget within its bounds is drawn once over all that changed under it: each piece would walk
    // all of its drawing again.
    const size_t changed = pieces.size();
    for (const OverlayPart& part : mOverlay) {
        Rect under;
        for (size_t i = 0; part.mWidget && i < changed; ++i)
            if (pieces[i].Overlaps(part.mArea))
                under = RectUnion(under, pieces[i].Intersection(part.mArea));
        if (under.mWidth > 0 && under.mHeight > 0)
            pieces.push_back(under);
    }
    MakeDisjoint(pieces);
    mKeptPicture->CopyTo(mScreenImage, pieces);
    for (const Rect& piece : pieces)
        mDrawnArea = RectUnion(mDrawnArea, piece);
    DrawOverlay(mod, screen, pieces);
    return true;
}

// The widgets over the picture, where it was shown again: one that paints anywhere is drawn whole (all
// it paints lies in the pieces), one within its bounds piece by piece, so the rest of it stays as drawn.
void WidgetManager::DrawOverlay(FlagsMod& mod, Graphics& screen, const std::vector<Rect>& pieces)
{
    while (mUpdateIterator != mChildren.end()) {
        mUpdateIteratorMoved = false;
        Widget* child = *mUpdateIterator;
        if (child == mModalWidget)
            mod.mIsAboveModal = true;
        child->mDirtyPartly = false;
        if (child->mIsVisible && !child->mClipToBounds) {
            const Rect drawn = mDrawnArea;
            DrawChild(mod, screen, *child, false, nullptr);
            mDrawnArea = drawn;
        } else if (child->mIsVisible) {
            const bool above = mod.mIsAboveModal;
            for (const Rect& piece : pieces) {
                if (!piece.Overlaps(child->GetRect()))
                    continue;
                mod.mIsAboveModal = above;
                DrawChild(mod, screen, *child, false, &piece);
            }
        }
        child->mDirty = false;
        if (!mUpdateIteratorMoved && mUpdateIterator != mChildren.end())
            ++mUpdateIterator;
    }
    mUpdateIteratorMoved = false;
}

} // namespace Olvarn
