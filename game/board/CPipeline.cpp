// The pipeline: pieces falling into the water, their slots, and the floating row of bonus pieces.
#include "board/CPipeline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "graphics/Image.h"

namespace tilvan
{

namespace
{
// This is shared by every pipeline. Only UpdateBonusRow reads it, to move the newest bonus piece.
float gElementVel = 0;
}

void CPipeline::SetBonusElementVelocity(float v)
{
    gElementVel = v;
}
float CPipeline::BonusElementVelocity()
{
    return gElementVel;
}

CPipeline::CPipeline(const CWaterSurface* water) : mWater(water)
{
    // Without its picture the water answers no surface, and pieces would float at the top of the screen.
    if (!water || water->GetSurfaceY(0) < 0)
        throw std::runtime_error(std::string("Missing image ") + kWaterImageId +
                                 ": the water has no surface for the pipeline");
}

void CPipeline::Reset()
{
    is_full = is_nearly_full = false;
    // A level that starts again is not ending any more.
    mFading = false;
    // Every slot goes back to free with no occupant.
    mSlots = {};
    mElements.clear();
    bonus_elements.clear();
    free_space = kSlots;
}

bool CPipeline::OccupySlots(CPipelineElement* e, int s)
{
    if (s < 0)
        return false;
    // A piece running past the last slot takes only the slots that exist. At the first slot
    // already taken it returns false; the slots claimed before that one stay claimed.
    int w = e->element.GetWidth();
    for (int i = s; i < s + w && i < kSlots; ++i) {
        if (!mSlots[i].mFree)
            return false;
        mSlots[i].mFree = false;
        mSlots[i].mOccupant = e;
    }
    return true;
}

bool CPipeline::FreeSlots(CPipelineElement* e)
{
    // The first match is the piece's lowest slot, so w slots from there are its own. It returns
    // false for a piece without slots, such as one still waiting.
    for (int i = 0; i < kSlots; ++i)
        if (mSlots[i].mOccupant == e) {
            int w = e->element.GetWidth();
            for (int j = i; j < i + w && j < kSlots; ++j)
                mSlots[j] = Slot{};
            return true;
        }
    return false;
}

int CPipeline::SlotOf(int slot) const
{
    if (slot < 0 || slot >= kSlots || mSlots[slot].mFree)
        return -1;
    for (size_t i = 0; i < mElements.size(); ++i)
        if (mElements[i].get() == mSlots[slot].mOccupant)
            return static_cast<int>(i);
    return -1;
}

void CPipeline::UpdateFreeSpace()
{
    free_space = 0;
    // Recounted from the slots each time rather than adjusted; each free slot adds one.
    for (const auto& s : mSlots)
        free_space += s.mFree;
    if (BoardEvents())
        BoardEvents()->OnPipelineSpace(free_space, static_cast<int>(mElements.size()));
}

// Every piece at or past the slot moves by delta slots. A piece covers several slots, so each is
// moved once; moving up starts from the top and moving down from the bottom, so no piece is ever
// written over one that has not moved yet.
void CPipeline::ShiftPiecesFrom(int first, int delta)
{
    // A piece covers several slots and would be seen once per slot; the list moves it only once.
    // Pieces whose space_pos is below first are skipped even where they cover a later slot.
    std::vector<CPipelineElement*> moved;
    auto shift = [&](int i) {
        CPipelineElement* o = mSlots[i].mOccupant;
        if (!o || o->space_pos < first || std::find(moved.begin(), moved.end(), o) != moved.end())
            return;
        moved.push_back(o);
        MoveToSlot(o, o->space_pos + delta);
    };
    if (delta > 0)
        for (int i = kSlots - 1; i >= first; --i)
            shift(i);
    else
        for (int i = first; i < kSlots; ++i)
            shift(i);
}

void CPipeline::MoveToSlot(CPipelineElement* e, int slot)
{
    // The piece's own old slots are freed first, so they never block its new ones.
    FreeSlots(e);
    e->space_pos = slot;
    // target_x is where the piece heads: 20 pixels per slot plus its image centre. For slot 3 and
    // centre x 15, that is 75.
    e->target_x = 20.0f * slot + e->element.GetImageCenter().x;
    OccupySlots(e, slot);
}

void CPipeline::PlacePendingElements()
{
    bool waiting = false;
    for (auto& pe : mElements) {
        if (pe->space_pos != -1)
            continue;
        // b is the first slot of the free run at the end. For example, with slots 0 to 39 taken, b
        // is 40. A piece of width 3 fits there; one of width 4 keeps waiting.
        int b = kSlots;
        while (b > 0 && mSlots[b - 1].mFree)
            --b;
        int w = pe->element.GetWidth();
        if (kSlots - b < w) {
            waiting = true;
            continue;
        }
        pe->space_pos = b;
        pe->target_x = 20.0f * b + pe->element.GetImageCenter().x;
        OccupySlots(pe.get(), b);
    }
    // True only while some piece still has no slot.
    is_nearly_full = waiting;
}

bool CPipeline::AddElement(const CElement& e, float vel, float acc, bool onWater)
{
    if (mFading)
        return false;
    // While one piece waits for room, no other is added, so at most one piece comes from here
    // without a slot.
    for (const auto& pe : mElements)
        if (pe->space_pos == -1)
            return false;
    int i = 0;
    // i is the lowest free slot, not the start of the free run at the end.
    while (i < kSlots && !mSlots[i].mFree)
        ++i;
    int w = e.GetWidth();
    FPoint c = e.GetImageCenter();
    int spacePos;
    float x0;
    // When the piece does not fit, it waits with space_pos -1. It is drawn at the last place where
    // its width fits, and PlacePendingElements gives it slots later.
    if (i + w <= kSlots) {
        spacePos = i;
        x0 = 20.0f * i;
    } else {
        spacePos = -1;
        is_nearly_full = true;
        x0 = 20.0f * (kSlots - w);
    }
    float y = -c.y;
    // A piece put on the water starts at the surface under its left edge, lowered by its sink
    // depth.
    if (onWater)
        y = static_cast<float>(SurfaceY(static_cast<int>(x0)) + e.GetSinkDepth());
    mElements.push_back(std::make_unique<CPipelineElement>(this, e, x0 + c.x, y, vel, acc, spacePos, x0 + c.x));
    CPipelineElement* added = mElements.back().get();
    if (spacePos >= 0)
        OccupySlots(added, spacePos);
    UpdateFreeSpace();
    // Called only once the piece is stored and the free space is counted again.
    added->element.NotifyCreated();
    return true;
}

bool CPipeline::InsertElementAt(const CElement& e, float vel, float acc)
{
    int w = e.GetWidth();
    int freeSlots = 0;
    for (const auto& s : mSlots)
        freeSlots += s.mFree;
    // The piece must fit in the free slots in total, or it is refused.
    if (mFading || freeSlots < w)
        return false;
    FPoint p = e.GetPosition();
    float best = 1754.0f;
    int chosen = 0;
    // Slots are scanned from 0 up to and including the first free one. An occupied slot is scored
    // by its occupant's x; the free slot is scored by its left edge. For example, with occupants
    // at x 10 and 50 and p.x = 45, the piece goes to the slot of the x = 50 occupant.
    for (int i = 0; i < kSlots; ++i) {
        if (!mSlots[i].mFree) {
            CPipelineElement* o = mSlots[i].mOccupant;
            float d = std::fabs(p.x - o->element.GetPosition().x);
            if (d < best)
                best = d, chosen = o->space_pos;
        } else {
            float d = std::fabs(p.x - 20.0f * i);
            if (d < best)
                best = d, chosen = i;
            break;
        }
    }
    // Pieces from the chosen slot on make room by the new piece's width before it takes its slots.
    ShiftPiecesFrom(chosen, w);
    mElements.push_back(
        std::make_unique<CPipelineElement>(this, e, p.x, p.y, vel, acc, chosen, 20.0f * chosen + e.GetImageCenter().x));
    mElements.back()->inserted = true;
    OccupySlots(mElements.back().get(), chosen);
    UpdateFreeSpace();
    return true;
}

bool CPipeline::RemoveElement(const CElement* e, bool fade, bool collectBonus)
{
    // Bonus-row pieces hold no slots, so erasing them is all that is needed.
    for (auto it = bonus_elements.begin(); it != bonus_elements.end(); ++it)
        if (&*it == e) {
            if (collectBonus)
                it->CollectBonus();
            bonus_elements.erase(it);
            return true;
        }
    size_t index = 0;
    while (index < mElements.size() && &mElements[index]->element != e)
        ++index;
    if (index == mElements.size())
        return false;
    CPipelineElement* pe = mElements[index].get();
    // The slots are cleared before erasing, so no slot keeps a pointer to the destroyed piece.
    FreeSlots(pe);
    int s = pe->space_pos, w = pe->element.GetWidth();
    if (collectBonus)
        pe->element.CollectBonus();
    mElements.erase(mElements.begin() + index);
    if (s >= 0) {
        // The pieces after it close the gap by its width. A waiting piece may then find room.
        ShiftPiecesFrom(s, -w);
    }
    PlacePendingElements();
    UpdateFreeSpace();
    return true;
}

void CPipeline::Update(float ms)
{
    for (auto& pe : mElements)
        pe->Update(ms);
    UpdateBonusRow(ms);
}

void CPipeline::Draw(Olvarn::Graphics& g)
{
    for (auto& pe : mElements)
        pe->element.Draw(g);
    for (auto& e : bonus_elements)
        e.Draw(g);
}

void CPipeline::FadeOut(int ms)
{
    // mFading makes adding and inserting refuse and hit tests find nothing, until Reset clears it.
    mFading = true;
    for (auto& pe : mElements)
        pe->element.FadeOut(ms);
    for (auto& e : bonus_elements)
        e.FadeOut(ms);
}

CElement* CPipeline::FindElementAt(int x, int y)
{
    if (mFading)
        return nullptr;
    // Slot pieces are tested before the bonus row, each with 8 pixels of tolerance; the first hit
    // wins.
    for (auto& pe : mElements)
        if (pe->element.HitTest(static_cast<float>(x), static_cast<float>(y), 8))
            return &pe->element;
    for (auto& e : bonus_elements)
        if (e.HitTest(static_cast<float>(x), static_cast<float>(y), 8))
            return &e;
    return nullptr;
}

bool CPipeline::IsInWater(const CElement* e) const
{
    for (const auto& pe : mElements)
        if (&pe->element == e)
            return pe->in_water;
    for (const auto& b : bonus_elements)
        if (&b == e)
            return true;
    return false;
}

bool CPipeline::IsInserted(const CElement* e) const
{
    for (const auto& pe : mElements)
        if (&pe->element == e)
            return pe->inserted;
    return false;
}

bool CPipeline::HasBonusElement() const
{
    for (const auto& pe : mElements)
        if (pe->element.GetBonusKind() != 0 && pe->element.GetBonusKind() != 8)
            return true;
    return false;
}

void CPipeline::FindWaterElementsInRect(int x, int y, int width, int height, std::vector<CElement*>& out)
{
    for (auto& pe : mElements) {
        if (!pe->in_water)
            continue;
        Olvarn::Image* img = pe->element.GetImage();
        int w = img ? img->GetWidth() : 0, h = img ? img->GetHeight() : 0;
        FPoint p = pe->element.GetPosition();
        // The image box is centred on the position. Edges that only touch the rectangle do not
        // count. For example, a 40-wide image at x 100 spans 80 to 120.
        int left = static_cast<int>(p.x - w / 2.0f), top = static_cast<int>(p.y - h / 2.0f);
        if (left + w > x && top + h > y && left < x + width && top < y + height)
            out.push_back(&pe->element);
    }
}

void CPipeline::CollectWaterBonuses()
{
    bool changed = false;
    for (int i = 0; i < kSlots; ++i) {
        CPipelineElement* pe = mSlots[i].mOccupant;
        // Each piece is handled once, at its lowest slot. Pieces with id 0, including those just
        // replaced, are skipped.
        if (!pe || pe->space_pos != i || !pe->in_water || pe->element.GetId() == 0)
            continue;
        const int oldWidth = pe->element.GetWidth();
        // The handler sees the piece before it is replaced.
        if (BoardEvents())
            BoardEvents()->OnCrabReached(pe->element);
        FreeSlots(pe);
        pe->ReplaceElement(CElement(0, 0));
        const int newWidth = pe->element.GetWidth();
        const int delta = newWidth - oldWidth;
        // The later pieces make room (or close up) before the new piece takes its slots; moving right
        // starts with the last piece, so no piece is moved onto one that has not moved yet.
        std::vector<CPipelineElement*> later;
        for (int j = i + oldWidth; j < kSlots; ++j) {
            CPipelineElement* o = mSlots[j].mOccupant;
            if (o && o != pe && o->space_pos == j)
                later.push_back(o);
        }
        if (delta > 0) {
            for (auto it = later.rbegin(); it != later.rend(); ++it) {
                CPipelineElement* o = *it;
                // A piece pushed past the last slot waits for room again.
                if (o->space_pos + delta + o->element.GetWidth() > kSlots) {
                    FreeSlots(o);
                    o->space_pos = -1;
                    continue;
                }
                MoveToSlot(o, o->space_pos + delta);
            }
        } else if (delta < 0) {
            for (auto* o : later)
                MoveToSlot(o, o->space_pos + delta);
        }
        pe->space_pos = i;
        pe->target_x = 20.0f * i + pe->element.GetImageCenter().x;
        OccupySlots(pe, i);
        changed = true;
        // Skips the rest of the new piece's slots.
        i += newWidth - 1;
    }
    PlacePendingElements();
    UpdateFreeSpace();
    if (changed && BoardEvents())
        BoardEvents()->OnCrabDone();
}

void CPipeline::ReoccupySlots()
{
    // The slots are rebuilt from scratch. On any failure the copy restores them, so the call
    // changes everything or nothing.
    std::array<Slot, kSlots> saved = mSlots;
    mSlots = {};
    for (auto& pe : mElements) {
        if (pe->space_pos < 0)
            continue;
        int w = pe->element.GetWidth();
        // The bound is checked here because OccupySlots would cut a piece off at the last slot
        // without refusing it.
        if (pe->space_pos + w > kSlots || !OccupySlots(pe.get(), pe->space_pos)) {
            mSlots = saved;
            throw std::runtime_error("pipeline: element at slot " + std::to_string(pe->space_pos) +
                                     " overlaps another or runs past the last slot");
        }
    }
}

CPipelineElement& CPipeline::AppendLoaded(const CPipelineElement& e)
{
    mElements.push_back(std::make_unique<CPipelineElement>(e));
    // The copy's owner came with the loaded data and is pointed at this pipeline.
    mElements.back()->owner = this;
    return *mElements.back();
}

bool CPipeline::AddBonusElement(const CElement& e)
{
    if (mFading)
        return false;
    CElement copy(e);
    copy.SetTremble(true);
    FPoint c = copy.GetImageCenter();
    int sink = copy.GetSinkDepth();
    // The first piece sits with its left edge at x 0 on the surface. Each later piece starts right
    // of the newest one: for newest x 100, centre 20 and cell width 40, its left edge is at 120.
    if (bonus_elements.empty()) {
        copy.SetPosition(c.x, static_cast<float>(SurfaceY(0) + sink));
    } else {
        const CElement& newest = bonus_elements.back();
        Olvarn::Image* img = newest.GetImage();
        float l = newest.GetPosition().x - newest.GetImageCenter().x + (img ? img->GetCellWidth() : 0);
        copy.SetPosition(l + c.x, static_cast<float>(SurfaceY(static_cast<int>(l)) + sink));
    }
    bonus_elements.push_back(copy);
    return true;
}

bool CPipeline::CanAddBonusElement() const
{
    if (bonus_elements.empty())
        return true;
    const CElement& newest = bonus_elements.back();
    // Room remains while the newest piece's left edge is below 877.
    return newest.GetPosition().x - newest.GetImageCenter().x < 877.0f;
}

void CPipeline::UpdateBonusRow(float ms)
{
    if (bonus_elements.empty())
        return;
    // For example, a velocity of 60 and 16 ms give a step of 0.96 pixels.
    float step = gElementVel * ms / 1000;
    CElement& newest = bonus_elements.back();
    float nx = newest.GetPosition().x + step;
    newest.Update(ms, ms);
    newest.SetPosition(nx, static_cast<float>(SurfaceY(static_cast<int>(nx)) + newest.GetSinkDepth()));
    // Only the newest piece moves by itself. Going back from it, each older piece keeps its x
    // unless its right edge passes the newer piece's left edge; then it is pushed left to touch
    // it. For example, with the newer piece's left edge at 100 and a piece of width 40 and centre
    // 20, that piece moves to x 80.
    for (int i = static_cast<int>(bonus_elements.size()) - 2; i >= 0; --i) {
        CElement& e = bonus_elements[i];
        const CElement& newer = bonus_elements[i + 1];
        Olvarn::Image* img = e.GetImage();
        float imageWidth = img ? static_cast<float>(img->GetWidth()) : 0;
        float left = newer.GetPosition().x - newer.GetImageCenter().x;
        float right = e.GetPosition().x - e.GetImageCenter().x + imageWidth;
        float x = right <= left ? e.GetPosition().x : left - imageWidth + e.GetImageCenter().x;
        e.SetPosition(x, static_cast<float>(SurfaceY(static_cast<int>(x)) + e.GetSinkDepth()));
        e.Update(ms, ms);
    }
    // A piece is dropped once its right edge is left of x 0.
    for (auto it = bonus_elements.begin(); it != bonus_elements.end();) {
        Olvarn::Image* img = it->GetImage();
        float cellWidth = img ? static_cast<float>(img->GetCellWidth()) : 0;
        if (it->GetPosition().x - it->GetImageCenter().x + cellWidth < 0)
            it = bonus_elements.erase(it);
        else
            ++it;
    }
}

} // namespace tilvan
