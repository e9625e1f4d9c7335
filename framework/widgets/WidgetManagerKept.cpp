// The kept picture under the top widgets: the widget manager's frames drawn over it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <tuple>

#include "core/HashMix.h"
#include "graphics/Graphics.h"
#include "widgets/KeptPicture.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Joins overlapping pieces until none overlap: a widget drawn piece by piece over them must not blend
// any pixel twice. Sorted by their left edges, a piece meets only those that start before it ends; one
// that grew may reach one passed before, which the next round joins.
void MakeDisjoint(std::vector<Rect>& pieces)
{
    // Every piece has an area, so a joined one is marked by a negative width.
    auto gone = [](const Rect& r) { return r.mWidth < 0; };
    for (bool joined = true; joined;) {
        joined = false;
        std::sort(pieces.begin(), pieces.end(), [](const Rect& a, const Rect& b) { return a.mX < b.mX; });
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t j = i + 1;
                 !gone(pieces[i]) && j < pieces.size() && pieces[j].mX < pieces[i].mX + pieces[i].mWidth; ++j)
                if (!gone(pieces[j]) && pieces[i].Overlaps(pieces[j])) {
                    pieces[i] = RectUnion(pieces[i], pieces[j]);
                    pieces[j].mWidth = -1;
                    joined = true;
                }
        pieces.erase(std::remove_if(pieces.begin(), pieces.end(), gone), pieces.end());
    }
}

bool SamePart(const WidgetManager::OverlayPart& a, const WidgetManager::OverlayPart& b)
{
    return a.mWidget == b.mWidget && a.mArea == b.mArea;
}

// What of area lies outside hole, in up to four rectangles that do not overlap.
void AddOutside(const Rect& area, const Rect& hole, std::vector<Rect>& out)
{
    const Rect in = area.Intersection(hole);
    if (in.mWidth <= 0 || in.mHeight <= 0) {
        out.push_back(area);
        return;
    }
    const int right = area.mX + area.mWidth, bottom = area.mY + area.mHeight;
    const int inRight = in.mX + in.mWidth, inBottom = in.mY + in.mHeight;
    if (in.mY > area.mY)
        out.push_back(Rect(area.mX, area.mY, area.mWidth, in.mY - area.mY));
    if (inBottom < bottom)
        out.push_back(Rect(area.mX, inBottom, area.mWidth, bottom - inBottom));
    if (in.mX > area.mX)
        out.push_back(Rect(area.mX, in.mY, in.mX - area.mX, in.mHeight));
    if (inRight < right)
        out.push_back(Rect(inRight, in.mY, right - inRight, in.mHeight));
}

// The area less every hole.
std::vector<Rect> Outside(const Rect& area, const std::vector<Rect>& holes)
{
    std::vector<Rect> left{area}, next;
    for (const Rect& hole : holes) {
        next.clear();
        for (const Rect& r : left)
            AddOutside(r, hole, next);
        left.swap(next);
    }
    return left;
}

// What of the pieces lies outside every hole; a piece that meets none stays whole. The holes are
// filed by the bands of rows they cross, so a piece looks only at those near it: a frame has a hundred
// or more of each.
std::vector<Rect> Outside(const std::vector<Rect>& pieces, const std::vector<Rect>& holes)
{
    constexpr int kBand = 64;
    int bottom = 0;
    for (const Rect& hole : holes)
        bottom = std::max(bottom, hole.mY + hole.mHeight);
    std::vector<std::vector<const Rect*>> bands(size_t(std::max(bottom, 0) / kBand + 1));
    for (const Rect& hole : holes)
        if (hole.mWidth > 0 && hole.mHeight > 0)
            for (int b = std::max(hole.mY, 0) / kBand; b <= (hole.mY + hole.mHeight - 1) / kBand; ++b)
                bands[size_t(b)].push_back(&hole);
    std::vector<Rect> left, meets;
    for (const Rect& piece : pieces) {
        meets.clear();
        const int last = std::min((piece.mY + piece.mHeight - 1) / kBand, int(bands.size()) - 1);
        for (int b = std::max(piece.mY, 0) / kBand; b <= last; ++b)
            for (const Rect* hole : bands[size_t(b)])
                if (hole->Overlaps(piece) && std::find(meets.begin(), meets.end(), *hole) == meets.end())
                    meets.push_back(*hole);
        if (meets.empty()) {
            left.push_back(piece);
            continue;
        }
        for (const Rect& r : Outside(piece, meets))
            if (r.mWidth > 0 && r.mHeight > 0)
                left.push_back(r);
    }
    return left;
}

// The bounding box of what of the first count pieces lies in the area.
Rect UnionOfOverlaps(const std::vector<Rect>& pieces, size_t count, const Rect& area)
{
    Rect under;
    for (size_t i = 0; i < count; ++i)
        if (pieces[i].Overlaps(area))
            under = RectUnion(under, pieces[i].Intersection(area));
    return under;
}

// Some of the pieces filed by the bands of rows they cross, each band's in one run: a thing is held
// against those near it only.
class PieceBands
{
public:
    PieceBands(const std::vector<Rect>& pieces, size_t from, size_t to, int height)
        : mPieces(pieces), mStart(size_t(std::max(height, 0) / kBand + 2), 0)
    {
        const int last = int(mStart.size()) - 2;
        auto span = [&](const Rect& r, int& b0, int& b1) {
            b0 = std::clamp(r.mY / kBand, 0, last);
            b1 = std::clamp((r.mY + r.mHeight - 1) / kBand, 0, last);
            return r.mWidth > 0 && r.mHeight > 0;
        };
        int b0 = 0, b1 = 0;
        for (size_t i = from; i < to; ++i)
            if (span(pieces[i], b0, b1))
                for (int b = b0; b <= b1; ++b)
                    ++mStart[size_t(b) + 1];
        for (size_t b = 1; b < mStart.size(); ++b)
            mStart[b] += mStart[b - 1];
        mFiled.resize(mStart.back());
        std::vector<uint32_t> next(mStart.begin(), mStart.end() - 1);
        for (size_t i = from; i < to; ++i)
            if (span(pieces[i], b0, b1))
                for (int b = b0; b <= b1; ++b)
                    mFiled[next[size_t(b)]++] = uint32_t(i);
    }
    bool Meets(const Rect& r) const
    {
        if (r.mWidth <= 0 || r.mHeight <= 0)
            return false;
        const int last = int(mStart.size()) - 2;
        const int b0 = std::clamp(r.mY / kBand, 0, last), b1 = std::clamp((r.mY + r.mHeight - 1) / kBand, 0, last);
        for (int b = b0; b <= b1; ++b)
            for (uint32_t k = mStart[size_t(b)]; k < mStart[size_t(b) + 1]; ++k)
                if (mPieces[mFiled[k]].Overlaps(r))
                    return true;
        return false;
    }

private:
    static constexpr int kBand = 32;
    const std::vector<Rect>& mPieces;
    std::vector<uint32_t> mStart, mFiled;
};

} // namespace

std::vector<Rect> WidgetManager::HiddenReach(const Widget& child, const std::vector<Rect>& holes) const
{
    std::vector<Rect> hidden;
    for (const OverlayPart& part : mOverlay) {
        if (part.mPainter != &child || !part.mDrawn)
            continue;
        for (const Rect& hole : holes) {
            const Rect in = part.mArea.Intersection(hole);
            if (in.mWidth > 0 && in.mHeight > 0)
                hidden.push_back(in);
        }
    }
    return hidden;
}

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
        mOverlay.assign(1, {nullptr, Rect(0, 0, mScreenWidth, mScreenHeight), 0, Rect(), nullptr});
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
    std::vector<PaintPart> told;
    bool over = false;
    bool aboveModal = mModalWidget == nullptr;
    int level = -1;
    for (const Widget* child : mChildren) {
        over = over || child == mKeepBelow;
        aboveModal = aboveModal || child == mModalWidget;
        level += over ? 1 : 0;
        if (!over || !child->mIsVisible)
            continue;
        if (child->mClipToBounds) {
            const Rect bounds(child->mX, child->mY, child->mWidth, child->mHeight);
            // Only a widget drawn with the full flags is sure to draw what it says it hides.
            Rect opaque;
            if (aboveModal && ((mDefaultFlags | child->mFlagsAdd) & ~child->mFlagsRemove & FlagDraw)) {
                const Rect own = child->OpaqueArea();
                opaque = Rect(own.mX + child->mX, own.mY + child->mY, own.mWidth, own.mHeight).Intersection(bounds);
            }
            parts.push_back({child, bounds.Intersection(screen), level, opaque.Intersection(screen), nullptr});
            continue;
        }
        // One that paints anywhere tells what, or where, or takes the whole screen. What it told is
        // drawn only by a draw that runs its Draw: a part left by one that does not is not as drawn.
        told.clear();
        const int flags = aboveModal ? mDefaultFlags : (mDefaultFlags | mBelowModalFlagsAdd) & ~mBelowModalFlagsRemove;
        if ((flags | child->mFlagsAdd) & ~child->mFlagsRemove & FlagDraw && child->AddPaintParts(told)) {
            for (const PaintPart& p : told)
                parts.push_back({nullptr, p.mArea.Intersection(screen), level, Rect(), child, p.mLook, true});
            continue;
        }
        std::vector<Rect> reach;
        if (!child->AddPaintReach(reach))
            reach.assign(1, screen);
        for (const Rect& area : reach)
            parts.push_back({nullptr, area.Intersection(screen), level, Rect(), child});
    }
    return parts;
}

// Where the screen shows the picture again this frame: what was drawn into it, where the widgets that
// paint anywhere were and are, where a widget above changed, moved, came or went.
void WidgetManager::AddOverlayChanges(const std::vector<OverlayPart>& parts, const std::vector<uint8_t>& lastMatched,
                                      std::vector<ChangedPiece>& pieces) const
{
    for (const OverlayPart& part : parts) {
        const bool changed =
            !part.mStill && (!part.mWidget || part.mWidget->mDirty ||
                             std::none_of(mOverlay.begin(), mOverlay.end(),
                                          [&](const OverlayPart& last) { return SamePart(last, part); }));
        if (changed)
            pieces.push_back({part.mArea, part.mLevel, false});
    }
    for (size_t i = 0; i < mOverlay.size(); ++i) {
        const OverlayPart& last = mOverlay[i];
        const bool kept =
            lastMatched[i] || (last.mWidget && std::any_of(parts.begin(), parts.end(),
                                                           [&](const OverlayPart& p) { return SamePart(last, p); }));
        if (!kept)
            pieces.push_back({last.mArea, last.mLevel, true});
    }
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const ChangedPiece& p) { return p.mArea.mWidth <= 0 || p.mArea.mHeight <= 0; }),
                 pieces.end());
}

// A thing stands as the last frame drew it when one of the last frame's was told by the same widget
// at the same level with the same area and look, wherever it stands in the order told (flakes die and
// are born between others). They are matched one to one: of two alike things in one place, where
// one is left the other's place is shown again, as the two blended there.
std::vector<uint8_t> WidgetManager::MatchStillParts(std::vector<OverlayPart>& parts) const
{
    std::vector<uint8_t> lastMatched(mOverlay.size(), 0);
    auto key = [](const OverlayPart& p) {
        uint64_t k = HashMix(p.mLook, reinterpret_cast<uintptr_t>(p.mPainter) ^ uint64_t(uint32_t(p.mLevel)) << 48);
        k = HashMix(k, uint64_t(uint32_t(p.mArea.mX)) << 32 | uint32_t(p.mArea.mY));
        return HashMix(k, uint64_t(uint32_t(p.mArea.mWidth)) << 32 | uint32_t(p.mArea.mHeight));
    };
    size_t count = 0;
    for (const OverlayPart& last : mOverlay)
        count += last.mLookKnown ? 1 : 0;
    if (count == 0)
        return lastMatched;
    // The last frame's told parts in a table open by their hashes, at most half full; a part takes the
    // first unmatched alike one along its hash's run.
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> table(size, kFree);
    for (size_t j = 0; j < mOverlay.size(); ++j)
        if (mOverlay[j].mLookKnown) {
            size_t at = size_t(key(mOverlay[j])) & (size - 1);
            while (table[at] != kFree)
                at = (at + 1) & (size - 1);
            table[at] = uint32_t(j);
        }
    // Still things must also stand in the order they were drawn: one drawn before a thing it followed
    // is drawn again, and with it all it overlaps.
    uint32_t latest = 0;
    for (OverlayPart& part : parts) {
        if (!part.mLookKnown)
            continue;
        for (size_t at = size_t(key(part)) & (size - 1); table[at] != kFree; at = (at + 1) & (size - 1)) {
            const uint32_t j = table[at];
            const OverlayPart& last = mOverlay[j];
            if (!lastMatched[j] && last.mPainter == part.mPainter && last.mLevel == part.mLevel &&
                last.mArea == part.mArea && last.mLook == part.mLook) {
                if (j + 1 > latest) {
                    part.mStill = true;
                    lastMatched[j] = 1;
                    latest = j + 1;
                }
                break;
            }
        }
    }
    return lastMatched;
}

size_t WidgetManager::AddStillPartsMet(std::vector<Rect>& pieces, const std::vector<Hider>& hiders)
{
    std::vector<OverlayPart*> waiting;
    for (OverlayPart& part : mOverlay)
        if (!part.mDrawn && part.mArea.mWidth > 0 && part.mArea.mHeight > 0)
            waiting.push_back(&part);
    const size_t still = waiting.size();
    if (waiting.empty())
        return 0;
    std::vector<Rect> holes;
    // Each round looks only at the pieces the last one added.
    for (size_t tested = 0; tested < pieces.size() && !waiting.empty();) {
        const size_t end = pieces.size();
        const PieceBands shown(pieces, tested, end, mScreenHeight);
        for (OverlayPart*& part : waiting) {
            if (!shown.Meets(part->mArea))
                continue;
            part->mDrawn = true;
            holes.clear();
            for (const Hider& hider : hiders)
                if (part->mLevel < hider.mLevel && hider.mOpaque.Overlaps(part->mArea))
                    holes.push_back(hider.mOpaque);
            for (const Rect& r : Outside(part->mArea, holes))
                if (r.mWidth > 0 && r.mHeight > 0)
                    pieces.push_back(r);
            part = nullptr;
        }
        waiting.erase(std::remove(waiting.begin(), waiting.end(), nullptr), waiting.end());
        tested = end;
    }
    return still - waiting.size();
}

// The screen shows the picture as it was wherever nothing over it painted in the last frame: there an
// area drawn again into it is compared with the screen and mended where it differs, in one pass while
// the rows are in cache, and need be shown only there. A moving part redrawn whole every frame (a
// turning disc, the cels of a wave) then sends only what it changed. Where a widget within its bounds
// was, equal pixels tell nothing, and the area is shown whole; where one that paints anywhere was,
// mending leaves the picture, as showing it again would. An area that changed nearly all over is
// shown whole, as one piece. Mended gets where the screen now shows the picture.
void WidgetManager::AddMendedArea(const ChangedPiece& area, MendScratch& scratch, std::vector<ChangedPiece>& pieces,
                                  std::vector<Rect>& mended)
{
    std::vector<Rect>&differing = scratch.mDiffering, &under = scratch.mUnder;
    differing.clear();
    under.clear();
    for (const Rect& widget : scratch.mWidgetAreas) {
        const Rect in = area.mArea.Intersection(widget);
        if (in.mWidth > 0 && in.mHeight > 0)
            under.push_back(in);
    }
    bool read = true;
    auto mend = [&](const Rect& open) {
        if (mKeptTraffic)
            mKeptTraffic->mCompared += int64_t(open.mWidth) * open.mHeight;
        if (mKeptPicture->CopyDifferences(mScreenImage, open, differing))
            mended.push_back(open);
        else
            read = false;
    };
    if (under.empty())
        mend(area.mArea);
    else
        for (const Rect& open : Outside(area.mArea, under))
            mend(open);
    int64_t changed = 0;
    for (const std::vector<Rect>* rects : {&differing, &under})
        for (const Rect& r : *rects)
            changed += int64_t(r.mWidth) * r.mHeight;
    for (const Rect& r : mKeptTraffic ? differing : std::vector<Rect>())
        mKeptTraffic->mDiffering += int64_t(r.mWidth) * r.mHeight;
    if (!read || 4 * changed >= 3 * int64_t(area.mArea.mWidth) * area.mArea.mHeight) {
        pieces.push_back(area);
        return;
    }
    for (const std::vector<Rect>* rects : {&differing, &under})
        for (const Rect& r : *rects)
            pieces.push_back({r, area.mLevel, area.mLastFrame});
}

// What was drawn into the picture, mended.
void WidgetManager::AddChangesBelow(std::vector<Rect> drawn, std::vector<ChangedPiece>& pieces,
                                    std::vector<Rect>& mended)
{
    // A widget drawn piece by piece names every piece again.
    std::sort(drawn.begin(), drawn.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.mY, a.mX, a.mWidth, a.mHeight) < std::tie(b.mY, b.mX, b.mWidth, b.mHeight);
    });
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    MendScratch scratch;
    for (const OverlayPart& last : mOverlay)
        if (last.mWidget && last.mArea.mWidth > 0 && last.mArea.mHeight > 0)
            scratch.mWidgetAreas.push_back(last.mArea);
    // A widget drawn whole inside another's piece overlaps it: what one compare mended, the next
    // would only read again.
    std::vector<Rect> before;
    for (size_t i = 0; i < drawn.size(); ++i) {
        before.clear();
        for (size_t j = 0; j < i; ++j)
            if (drawn[j].Overlaps(drawn[i]))
                before.push_back(drawn[j]);
        if (before.empty()) {
            AddMendedArea({drawn[i], -1, false}, scratch, pieces, mended);
            continue;
        }
        for (const Rect& rest : Outside(drawn[i], before))
            if (rest.mWidth > 0 && rest.mHeight > 0)
                AddMendedArea({rest, -1, false}, scratch, pieces, mended);
    }
}

// A widget hides what changed under it only where the last frame drew it whole and it is the same now:
// the screen there still shows its own pixels.
std::vector<WidgetManager::Hider> WidgetManager::StillOpaqueParts(const std::vector<OverlayPart>& parts) const
{
    std::vector<Hider> hiders;
    for (const OverlayPart& part : parts) {
        if (!part.mWidget || part.mWidget->mDirty || part.mOpaque.mWidth <= 0 || part.mOpaque.mHeight <= 0)
            continue;
        for (const OverlayPart& last : mOverlay)
            if (SamePart(last, part) && last.mOpaque == part.mOpaque)
                hiders.push_back({part.mWidget, part.mOpaque, part.mLevel, last.mLevel});
    }
    return hiders;
}

// A widget within its bounds is drawn once over all that changed under it, and the pieces are joined
// where they overlap: both show the picture again where no piece was, so still things there are drawn
// again too.
void WidgetManager::AddShownAgain(std::vector<Rect>& pieces, const std::vector<Hider>& hiders)
{
    // Each piece would walk all of its drawing again. One that hides part of itself is drawn once over
    // each side around that.
    const size_t changed = pieces.size();
    for (const OverlayPart& part : mOverlay) {
        if (!part.mWidget)
            continue;
        const auto hider =
            std::find_if(hiders.begin(), hiders.end(), [&](const Hider& h) { return h.mWidget == part.mWidget; });
        const std::vector<Rect> sides =
            hider == hiders.end() ? std::vector<Rect>{part.mArea} : Outside(part.mArea, {hider->mOpaque});
        for (const Rect& side : sides) {
            const Rect under = UnionOfOverlaps(pieces, changed, side);
            if (under.mWidth > 0 && under.mHeight > 0)
                pieces.push_back(under);
        }
    }
    // What a still thing drawn again covers may join more pieces: again until no more are met.
    for (OverlayPart& part : mOverlay)
        part.mDrawn = !part.mStill;
    MakeDisjoint(pieces);
    while (AddStillPartsMet(pieces, hiders) > 0)
        MakeDisjoint(pieces);
}

bool WidgetManager::DrawOverKeptPicture(FlagsMod& mod, Graphics& screen)
{
    if (!mKeptPicture->Lock()) {
        mKeptFailed = true;
        mKeptPicture->Release();
        InvalidateTree();
        return DrawTopLevel(mod, screen);
    }
    std::vector<Rect> drawnBelow;
    {
        Graphics kept(mKeptPicture->GetImage());
        mDrawnPieces = &drawnBelow;
        DrawTopLevel(mod, kept, mKeepBelow);
        mDrawnPieces = nullptr;
    }
    if (mKeptTraffic)
        mKeptTraffic->mDrawn.insert(mKeptTraffic->mDrawn.end(), drawnBelow.begin(), drawnBelow.end());
    std::vector<ChangedPiece> changes;
    std::vector<Rect> mended;
    AddChangesBelow(std::move(drawnBelow), changes, mended);
    mKeptPicture->Unlock();
    std::vector<OverlayPart> parts = OverlayParts();
    AddOverlayChanges(parts, MatchStillParts(parts), changes);
    const std::vector<Hider> hiders = StillOpaqueParts(parts);
    mOverlay = std::move(parts);
    // What changed under a widget that hides it does not show.
    std::vector<Rect> pieces, holes;
    pieces.reserve(changes.size());
    for (const ChangedPiece& change : changes) {
        // Only a hider the piece meets cuts anything from it; most pieces (a flake, a glint) meet none.
        holes.clear();
        for (const Hider& hider : hiders)
            if (change.mLevel < (change.mLastFrame ? hider.mLastLevel : hider.mLevel) &&
                hider.mOpaque.Overlaps(change.mArea))
                holes.push_back(hider.mOpaque);
        if (holes.empty()) {
            if (change.mArea.mWidth > 0 && change.mArea.mHeight > 0)
                pieces.push_back(change.mArea);
            continue;
        }
        for (const Rect& r : Outside(change.mArea, holes))
            if (r.mWidth > 0 && r.mHeight > 0)
                pieces.push_back(r);
    }
    mDrawnArea.Clear();
    if (pieces.empty()) {
        // Nothing on the screen changes.
        for (; mUpdateIterator != mChildren.end(); ++mUpdateIterator)
            (*mUpdateIterator)->mDirty = (*mUpdateIterator)->mDirtyPartly = false;
        return false;
    }
    AddShownAgain(pieces, hiders);
    // The pieces are what the present shows: kept as they are, not copied.
    mShownPieces = std::move(pieces);
    // Where the compare mended the screen, it shows the picture already.
    const std::vector<Rect> unmended = Outside(mShownPieces, mended);
    mKeptPicture->CopyTo(mScreenImage, unmended);
    for (const Rect& r : mKeptTraffic ? unmended : std::vector<Rect>())
        mKeptTraffic->mCopied += int64_t(r.mWidth) * r.mHeight;
    for (const Rect& piece : mShownPieces)
        mDrawnArea = RectUnion(mDrawnArea, piece);
    DrawOverlay(mod, screen, mShownPieces, hiders);
    return true;
}

// The widgets over the picture, where it was shown again: one that paints anywhere is drawn whole (all
// it paints lies in the pieces) but where a widget above it hides what changed, one within its bounds
// piece by piece, so the rest of it stays as drawn.
void WidgetManager::DrawOverlay(FlagsMod& mod, Graphics& screen, const std::vector<Rect>& pieces,
                                const std::vector<Hider>& hiders)
{
    std::vector<uint8_t> chosen;
    while (mUpdateIterator != mChildren.end()) {
        mUpdateIteratorMoved = false;
        Widget* child = *mUpdateIterator;
        if (child == mModalWidget)
            mod.mIsAboveModal = true;
        child->mDirtyPartly = false;
        if (child->mIsVisible && !child->mClipToBounds) {
            const Rect drawn = mDrawnArea;
            std::vector<Rect> holes;
            for (const Hider& hider : hiders)
                if (std::find(mUpdateIterator, mChildren.end(), hider.mWidget) != mChildren.end())
                    holes.push_back(hider.mOpaque);
            // Drawn whole, as a frame without the hiders draws it (a scaled picture cut by a clip may
            // round to other pixels), with what the hiders show where it reaches them put back after.
            // Of the things it told, only those that changed or meet what is shown again.
            chosen.clear();
            bool told = false;
            for (const OverlayPart& part : mOverlay)
                if (part.mPainter == child && part.mLookKnown) {
                    told = true;
                    chosen.push_back(part.mDrawn ? 1 : 0);
                }
            child->ChoosePaintParts(told ? &chosen : nullptr);
            SavedPixels hidden;
            if (holes.empty() || hidden.Save(mScreenImage, HiddenReach(*child, holes))) {
                DrawChild(mod, screen, *child, false, nullptr);
                hidden.Restore();
            } else {
                const bool above = mod.mIsAboveModal;
                for (const Rect& part : Outside(Rect(0, 0, mScreenWidth, mScreenHeight), holes)) {
                    mod.mIsAboveModal = above;
                    DrawChild(mod, screen, *child, false, &part);
                }
            }
            child->ChoosePaintParts(nullptr);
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
