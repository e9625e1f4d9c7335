// The board's grid: cells, pieces at rest, insertion and completion, the pearl and the blink.
#include "board/CGrid.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/Random.h"

namespace tilvan
{

namespace
{
int gBlinkTime = 500;
int gMaxBlinkPause = 10000;
// Slope of the sloped cell edges, used by CellAtPoint to split a 20 x 35 box between two
// triangles.
const double kSqrt3 = std::sqrt(3.0);

// Rows of one mask column as bits (bit dr).
std::array<uint32_t, 5> MaskColumns(const CellMask& mask)
{
    // Example: mask cells (dc 0, dr 0) and (dc 0, dr 2) give cols[0] = 0b101.
    std::array<uint32_t, 5> cols{};
    for (int dc = 0; dc < 5; ++dc)
        for (int dr = 0; dr < 5; ++dr)
            if (mask[dc * 5 + dr])
                cols[dc] |= 1u << dr;
    return cols;
}
} // namespace

void CGrid::SetBlinkConstants(int blinkTime, int maxBlinkPause)
{
    // Shared by every grid. A grid already built keeps the pause it started with until its next
    // blink resets the timer.
    gBlinkTime = blinkTime;
    gMaxBlinkPause = maxBlinkPause;
}
int CGrid::BlinkTime()
{
    return gBlinkTime;
}
int CGrid::MaxBlinkPause()
{
    return gMaxBlinkPause;
}

CGrid::CGrid() : mBlinkTimer(static_cast<float>(gMaxBlinkPause))
{
    BuildCells();
}

void CGrid::BuildCells()
{
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            CGridCell& cell = mCells[c * kRows + r];
            float x0 = c * 20.0f, y0 = r * 35.0f;
            // Columns step 20 px and rows 35 px while each triangle is 40 wide, so neighbours in a
            // row interlock. Cell (0, 0) points up with centre (20, 23); cell (1, 0) points down
            // with vertices (20, 0), (60, 0), (40, 35).
            cell.mUp = (c + r) % 2 == 0;
            if (cell.mUp) {
                cell.mVertices = {FPoint(x0, y0 + 35), FPoint(x0 + 20, y0), FPoint(x0 + 40, y0 + 35)};
                cell.mCenter = FPoint(x0 + 20, y0 + 23);
            } else {
                cell.mVertices = {FPoint(x0, y0), FPoint(x0 + 40, y0), FPoint(x0 + 20, y0 + 35)};
                cell.mCenter = FPoint(x0 + 20, y0 + 12);
            }
            cell.mFree = true;
            cell.mEnabled = true;
        }
}

void CGrid::Reset()
{
    mIsFull = false;
    mCompletePercents = 0;
    mElements.clear();
    mPearls.clear();
    // The cells come back in board-local coordinates; only ApplyOffset, which Configure calls,
    // adds the offset again.
    BuildCells();
}

void CGrid::Configure(FPoint offset, const std::array<bool, kCells>& enabled)
{
    Reset();
    mOffset = offset;
    for (int i = 0; i < kCells; ++i)
        mCells[i].mEnabled = enabled[i];
    // The background is built from the shifted cells, so it must follow ApplyOffset.
    ApplyOffset();
    mBackground.Build(mCells, mOffset);
}

void CGrid::ApplyOffset()
{
    // Adds the offset to whatever the cells hold, so it runs once after BuildCells. It also marks
    // every cell free, so any piece still in mElements no longer holds its cells.
    for (auto& cell : mCells) {
        for (auto& v : cell.mVertices)
            v = FPoint(v.x + mOffset.x, v.y + mOffset.y);
        cell.mCenter = FPoint(cell.mCenter.x + mOffset.x, cell.mCenter.y + mOffset.y);
        cell.mFree = true;
    }
}

CGridCell* CGrid::GetCell(int column, int row)
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
        return nullptr;
    return &mCells[column * kRows + row];
}

const CGridCell* CGrid::GetCell(int column, int row) const
{
    return const_cast<CGrid*>(this)->GetCell(column, row);
}

CGridCell* CGrid::CellAtPoint(int x, int y)
{
    double dx = x - mOffset.x, dy = y - mOffset.y;
    // Rounded down, so points above or left of the origin fall outside the board.
    int column = static_cast<int>(std::floor(dx / 20)), row = static_cast<int>(std::floor(dy / 35));
    if (row < 0 || row >= kRows || column < 0 || column > kColumns)
        return nullptr;
    // Each 20 x 35 box holds parts of two triangles split by a sloped edge through (l, h); the
    // sign of v picks this column or the one before. Point (10, 5) gives v = 5 - 1.73 * 10 =
    // -12.3, column -1 and null, since it lies left of cell (0, 0)'s edge. Point (10, 30) gives v
    // = 12.7 and cell (0, 0).
    int p = row % 2;
    double h = (row + p) * 35.0;
    double l = (column / 2) * 40.0 + 20;
    bool evenColumn = column % 2 == 0;
    double k = evenColumn ? (p == 0 ? kSqrt3 : -kSqrt3) : (p != 0 ? kSqrt3 : -kSqrt3);
    double v = dy - h + k * (dx - l);
    int chosen;
    if (evenColumn)
        chosen = v < 0 ? (p == 0 ? column - 1 : column) : (p == 0 ? column : column - 1);
    else
        chosen = v < 0 ? (p != 0 ? column - 1 : column) : (p == 0 ? column - 1 : column);
    return GetCell(chosen, row);
}

bool CGrid::Fits(const CellMask& mask, int c, int r) const
{
    for (int dc = 0; dc < 5; ++dc)
        for (int dr = 0; dr < 5; ++dr) {
            if (!mask[dc * 5 + dr])
                continue;
            const CGridCell* cell = GetCell(c + dc, r + dr);
            if (!cell || !cell->mEnabled || !cell->mFree)
                return false;
        }
    return true;
}

void CGrid::TakeCell(int c, int r, bool& pearlTaken)
{
    CGridCell* cell = GetCell(c, r);
    // Throws for an off-board, disabled or taken cell; InsertElement checks Fits before calling.
    if (!cell || !cell->mEnabled || !cell->mFree)
        throw std::runtime_error("Ошибка при вставке элемента!");
    cell->mFree = false;
    // Every shown pearl on the cell is collected, each with its own event; a hidden pearl there
    // stays.
    for (size_t i = 0; i < mPearls.size();) {
        CGridPearl& gp = *mPearls[i];
        if (gp.mPearl.IsShown() && gp.x == c && gp.y == r) {
            pearlTaken = true;
            mPearls.erase(mPearls.begin() + i);
            if (BoardEvents())
                BoardEvents()->OnPearlCollected();
        } else {
            ++i;
        }
    }
}

bool CGrid::InsertElement(const CElement& element, bool* pearlTaken, bool* outside)
{
    bool taken = false, out = false;
    if (pearlTaken)
        *pearlTaken = false;
    if (outside)
        *outside = false;
    // A rotating or typeless piece is refused without being notified.
    if (element.IsRotating() || !element.GetType())
        return false;
    // A piece positioned left of the board is reported outside, again without a notification.
    if (element.GetPosition().x < mOffset.x) {
        if (outside)
            *outside = true;
        return false;
    }
    FPoint origin = element.GetMaskOrigin();
    double rx = origin.x - mOffset.x, ry = origin.y - mOffset.y;
    auto nearest = [](double u) {
        double f = std::floor(u);
        // Halves round up: 1.5 becomes 2, and -0.5 becomes 0.
        return static_cast<int>(u - f >= 0.5 ? f + 1 : f);
    };
    int col0 = nearest(rx / 20), row0 = nearest(ry / 35);
    int c = col0, r = row0;
    // Origins must have an even column + row, the same parity FindFit walks; the double modulo
    // keeps negative sums non-negative. Otherwise the nearest of four neighbours wins. For
    // example, (25, 5) snaps to (1, 0), which is odd; of (2, 0), (0, 0), (1, 1) and (1, -1), at
    // squared distances 250, 650, 925 and 1625, the first is taken.
    if (((col0 + row0) % 2 + 2) % 2 != 0) {
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        double best = -1;
        for (const auto& s : steps) {
            int nc = col0 + s[0], nr = row0 + s[1];
            double ddx = rx - nc * 20.0, ddy = ry - nr * 35.0;
            double d = ddx * ddx + ddy * ddy;
            if (best < 0 || d < best)
                best = d, c = nc, r = nr;
        }
    }
    double dx = rx - c * 20.0, dy = ry - r * 35.0;
    const CellMask& mask = element.GetShape();
    auto anyOnBoard = [&]() {
        for (int dc = 0; dc < 5; ++dc)
            for (int dr = 0; dr < 5; ++dr)
                if (mask[dc * 5 + dr]) {
                    const CGridCell* cell = GetCell(c + dc, r + dr);
                    if (cell && cell->mEnabled)
                        return true;
                }
        return false;
    };
    // The failure notice goes to the element passed in; on success it goes to the stored copy
    // instead.
    CElement& caller = const_cast<CElement&>(element);
    // The snap may be at most 18 px across and 15.5 px down. On a miss, outside is set only when
    // no cell of the shape would land on an enabled board cell.
    if (std::fabs(dx) > 18 || std::fabs(dy) > 15.5 || !Fits(mask, c, r)) {
        out = !anyOnBoard();
        caller.NotifyInserted(false);
        if (outside)
            *outside = out;
        return false;
    }
    // The grid keeps its own copy; later calls such as RemoveElement must name that copy, not the
    // argument.
    mElements.push_back(std::make_unique<CGridElement>(element, c, r));
    CElement& placed = mElements.back()->element;
    FPoint centre = element.GetCenter(), extra = element.GetOffset();
    placed.MoveTo(FPoint(mOffset.x + c * 20 + centre.x + extra.x, mOffset.y + r * 35 + centre.y + extra.y));
    // Fits has just passed, so TakeCell finds each of these cells enabled and free.
    for (int dc = 0; dc < 5; ++dc)
        for (int dr = 0; dr < 5; ++dr)
            if (mask[dc * 5 + dr])
                TakeCell(c + dc, r + dr, taken);
    if (pearlTaken)
        *pearlTaken = taken;
    placed.NotifyInserted(true);
    placed.AwardInsertion();
    // Recounting may reveal a pearl whose threshold this piece reached.
    UpdateCompletion();
    return true;
}

bool CGrid::CanPlaceAnywhere(CElement& element) const
{
    int rotation, c, r;
    return FindFit(element, rotation, c, r);
}

bool CGrid::FindFit(const CElement& element, int& rotation, int& column, int& row) const
{
    const CElementType* type = element.GetType();
    if (!type)
        return false;
    // Free enabled cells of each column as row bits: a placement is then a few masked compares.
    std::array<uint32_t, kColumns> open{};
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            const CGridCell& cell = mCells[c * kRows + r];
            if (cell.mEnabled && cell.mFree)
                open[c] |= 1u << r;
        }
    const int start = element.GetRotation();
    for (int step = 1; step <= 6; ++step) {
        // Rotations start at the one after the current one and end with the current one; k modulo
        // positions maps onto the type's distinct masks.
        int k = (start + step) % 6;
        auto cols = MaskColumns(type->mMasks[k % type->mPositions]);
        int lastCol = 0, height = 0;
        for (int dc = 0; dc < 5; ++dc)
            if (cols[dc]) {
                lastCol = dc;
                for (int dr = 0; dr < 5; ++dr)
                    if (cols[dc] & (1u << dr))
                        height = std::max(height, dr + 1);
            }
        for (int c = 0; c + lastCol < kColumns; ++c)
            for (int r = c % 2; r + height <= kRows; r += 2) {
                bool fits = true;
                for (int dc = 0; dc <= lastCol && fits; ++dc) {
                    uint32_t need = cols[dc] << r;
                    fits = (open[c + dc] & need) == need;
                }
                if (fits) {
                    rotation = k, column = c, row = r;
                    return true;
                }
            }
    }
    return false;
}

bool CGrid::RemoveElement(const CElement* element)
{
    for (size_t i = 0; i < mElements.size(); ++i) {
        CGridElement& ge = *mElements[i];
        // Matched by address, so only a pointer from ElementAt or GetElements finds anything; the
        // erase destroys that element.
        if (&ge.element != element)
            continue;
        const CellMask& mask = ge.element.GetShape();
        for (int dc = 0; dc < 5; ++dc)
            for (int dr = 0; dr < 5; ++dr)
                if (mask[dc * 5 + dr])
                    if (CGridCell* cell = GetCell(ge.x + dc, ge.y + dr))
                        cell->mFree = true;
        mElements.erase(mElements.begin() + i);
        mIsFull = false;
        UpdateCompletion();
        return true;
    }
    return false;
}

CElement* CGrid::ElementAt(int x, int y)
{
    for (auto& ge : mElements)
        if (ge->element.HitTest(static_cast<float>(x), static_cast<float>(y), 0))
            return &ge->element;
    return nullptr;
}

void CGrid::UpdateCompletion()
{
    // Disabled cells are never taken, so occupied counts only enabled ones. 50 taken of 200
    // enabled gives a fraction of 0.25, not a percentage.
    int enabled = 0, occupied = 0;
    for (const auto& cell : mCells) {
        enabled += cell.mEnabled;
        occupied += !cell.mFree;
    }
    // A board without cells has nothing to fill; it counts as empty rather than dividing by zero.
    mCompletePercents = enabled > 0 ? static_cast<float>(occupied) / enabled : 0.0f;
    for (auto& gp : mPearls) {
        if (gp->mPearl.IsDead() || gp->mPearl.IsShown())
            continue;
        // Skips pearls whose threshold is not met and boards with no free cell, which also keeps
        // the modulo below from dividing by zero.
        if (gp->min_percent > mCompletePercents || occupied == enabled || enabled == 0)
            continue;
        gp->mPearl.SetShown(true);
        // Picks the n-th free enabled cell in index order; index 45 is column 2, row 5.
        int n = Olvarn::Rand() % (enabled - occupied);
        for (int i = 0; i < kCells; ++i) {
            const CGridCell& cell = mCells[i];
            if (!cell.mEnabled || !cell.mFree)
                continue;
            if (n-- == 0) {
                gp->x = i / kRows;
                gp->y = i % kRows;
                gp->mPearl.SetPosition(cell.mCenter);
                break;
            }
        }
    }
}

void CGrid::AddPearl()
{
    auto gp = std::make_unique<CGridPearl>();
    // The threshold is a fraction from 0.20 to 0.69. The pearl stays hidden until an
    // UpdateCompletion at or past it.
    gp->min_percent = (Olvarn::Rand() % 50 + 20) / 100.0f;
    mPearls.push_back(std::move(gp));
}

void CGrid::Update(float ms)
{
    // The background fade counts down only once FadeOutElements has started one, and stops at 0.
    if (mBackground.mFadeTotal != 0) {
        mBackground.mFadeLeft -= ms;
        if (mBackground.mFadeLeft < 0)
            mBackground.mFadeLeft = 0;
    }
    for (auto& ge : mElements)
        ge->element.Update(ms, ms);
    for (auto& gp : mPearls)
        if (!gp->mPearl.IsDead())
            gp->mPearl.Update(ms);
    // Dead pearls go after the updates, so one that dies this frame is dropped in the same frame.
    for (size_t i = 0; i < mPearls.size();)
        if (mPearls[i]->mPearl.IsDead())
            mPearls.erase(mPearls.begin() + i);
        else
            ++i;
    // Recomputed each update over enabled cells only, so the flag that RemoveElement clears is set
    // again here.
    mIsFull = true;
    for (const auto& cell : mCells)
        if (cell.mEnabled && cell.mFree)
            mIsFull = false;
    mBlinkTimer -= ms;
    // With no pieces the timer keeps falling, so a piece blinks at the first update that finds
    // one. The pause after a blink is always the full maximum.
    if (mBlinkTimer <= 0 && !mElements.empty()) {
        mElements[Olvarn::Rand() % mElements.size()]->element.AddBlink(static_cast<float>(gBlinkTime));
        mBlinkTimer = static_cast<float>(gMaxBlinkPause);
    }
}

void CGrid::FlashElementsInSequence(int first, int last)
{
    if (mElements.empty())
        return;
    // Delays run from first toward last without reaching it: four pieces with 0 and 400 give 0,
    // 100, 200 and 300.
    float step = static_cast<float>(last - first) / mElements.size();
    for (size_t i = 0; i < mElements.size(); ++i)
        mElements[i]->element.AddDelayedOnInsertEffect(first + i * step);
}

void CGrid::FadeOutElements(int ms)
{
    // The grid's own fade timer is set here and counted down in Update.
    mBackground.mFadeTotal = mBackground.mFadeLeft = static_cast<float>(ms);
    for (auto& ge : mElements)
        ge->element.FadeOut(ms);
}

} // namespace tilvan
