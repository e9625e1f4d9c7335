// The bot's reading of the board: neighbours, fits and their scores, holes and the tools' targets.
#include "BoardReading.h"

#include <utility>
#include <vector>

#include "play/CCursor.h"

namespace tilvan::bot
{

int Neighbours(int c, int r, int out[3][2])
{
    bool up = (c + r) % 2 == 0;
    out[0][0] = c - 1, out[0][1] = r;
    out[1][0] = c + 1, out[1][1] = r;
    out[2][0] = c, out[2][1] = up ? r + 1 : r - 1;
    return 3;
}

bool Open(const CGrid& grid, int c, int r)
{
    const CGridCell* cell = grid.GetCell(c, r);
    return cell && cell->mEnabled && cell->mFree;
}

// Free cells that no neighbour can share a piece with: only a one-cell piece or the pufferfish fills
// them.
bool Isolated(const CGrid& grid, int c, int r)
{
    if (!Open(grid, c, r))
        return false;
    int n[3][2];
    Neighbours(c, r, n);
    for (auto& d : n)
        if (Open(grid, d[0], d[1]))
            return false;
    return true;
}

// How good it is to put the shape with its origin on (c, r): edges against walls and pieces count,
// pockets of one or two cells that are left behind cost much, lower rows and the left come first.
int PlacementScore(CGrid& grid, const CellMask& mask, int c, int r)
{
    auto inMask = [&](int cc, int rr) {
        int dc = cc - c, dr = rr - r;
        return dc >= 0 && dc < 5 && dr >= 0 && dr < 5 && mask[static_cast<size_t>(dc * 5 + dr)];
    };
    auto open = [&](int cc, int rr) { return !inMask(cc, rr) && Open(grid, cc, rr); };
    int touch = 0, pockets = 0;
    for (int dc = 0; dc < 5; ++dc)
        for (int dr = 0; dr < 5; ++dr) {
            if (!mask[static_cast<size_t>(dc * 5 + dr)])
                continue;
            int n[3][2];
            Neighbours(c + dc, r + dr, n);
            for (auto& d : n) {
                if (inMask(d[0], d[1]))
                    continue;
                if (!open(d[0], d[1])) {
                    ++touch;
                    continue;
                }
                // An open neighbour that is left with no open neighbour, or with one that has no
                // other: a pocket.
                int m[3][2];
                Neighbours(d[0], d[1], m);
                int free = 0, fc = 0, fr = 0;
                for (auto& e : m)
                    if (open(e[0], e[1]))
                        ++free, fc = e[0], fr = e[1];
                if (free == 0) {
                    pockets += 8;
                } else if (free == 1) {
                    int k[3][2];
                    Neighbours(fc, fr, k);
                    int more = 0;
                    for (auto& e : k)
                        if (open(e[0], e[1]) && !(e[0] == d[0] && e[1] == d[1]))
                            ++more;
                    if (more == 0)
                        pockets += 2;
                }
            }
        }
    return touch * 100 - pockets * 180 + r * 6 - c;
}

// The best place for the piece in any of its turns; false when it fits nowhere.
bool BestFit(CGrid& grid, const CElement& e, int& rot, int& col, int& row, int* scoreOut)
{
    int best = -1000000;
    bool found = false;
    const auto& shapes = e.GetShapes();
    for (int k = 0; k < e.GetPositions(); ++k) {
        const CellMask& mask = shapes[static_cast<size_t>(k)];
        const float centreX = e.GetCenters()[static_cast<size_t>(k)].x;
        // The carried piece stops short of the info panel: an anchor further right cannot be reached.
        const float rightmost = CCursor::AnchorLimit(e, k);
        for (int c = -4; c < CGrid::kColumns; ++c)
            for (int r = -4; r < CGrid::kRows; ++r) {
                // A shape's origin snaps only onto cells of even column + row.
                if (((c + r) % 2 + 2) % 2 != 0 || !grid.Fits(mask, c, r))
                    continue;
                if (grid.GetOffset().x + c * 20 + centreX > rightmost)
                    continue;
                int score = PlacementScore(grid, mask, c, r);
                if (!found || score > best) {
                    best = score;
                    found = true;
                    rot = k, col = c, row = r;
                }
            }
    }
    if (scoreOut)
        *scoreOut = best;
    return found;
}

// What the board's small holes cost: each free region of one to three cells, the smaller the dearer.
int HolesCost(const CGrid& grid)
{
    std::vector<char> seen(CGrid::kCells, 0);
    int cost = 0;
    for (int c = 0; c < CGrid::kColumns; ++c)
        for (int r = 0; r < CGrid::kRows; ++r) {
            if (seen[static_cast<size_t>(c * CGrid::kRows + r)] || !Open(grid, c, r))
                continue;
            int size = 0;
            std::vector<std::pair<int, int>> todo{{c, r}};
            seen[static_cast<size_t>(c * CGrid::kRows + r)] = 1;
            while (!todo.empty() && size < 4) {
                auto [cc, rr] = todo.back();
                todo.pop_back();
                ++size;
                int n[3][2];
                Neighbours(cc, rr, n);
                for (auto& d : n)
                    if (Open(grid, d[0], d[1]) && !seen[static_cast<size_t>(d[0] * CGrid::kRows + d[1])]) {
                        seen[static_cast<size_t>(d[0] * CGrid::kRows + d[1])] = 1;
                        todo.emplace_back(d[0], d[1]);
                    }
            }
            cost += size == 1 ? 10 : size == 2 ? 4 : size == 3 ? 2 : 0;
        }
    return cost;
}

static void MarkCells(CGrid& grid, const CellMask& mask, int c, int r, bool free)
{
    for (int dc = 0; dc < 5; ++dc)
        for (int dr = 0; dr < 5; ++dr)
            if (mask[static_cast<size_t>(dc * 5 + dr)])
                if (CGridCell* cell = grid.GetCell(c + dc, r + dr))
                    cell->mFree = free;
}

// A board piece whose move elsewhere leaves the board's small holes cheaper: the octopus lifts it.
// The board is left as it was.
bool PlanOctopusMove(CGrid& grid, int& x, int& y, int& rot, int& col, int& row)
{
    const int before = HolesCost(grid);
    if (before == 0)
        return false;
    int best = before;
    bool found = false;
    for (const auto& ge : grid.GetElements()) {
        const CElement& e = ge->element;
        if (!e.GetType() || e.IsMoving())
            continue;
        const CellMask& own = e.GetShape();
        MarkCells(grid, own, ge->x, ge->y, true);
        const int turn = e.GetPositionIndex();
        for (int k = 0; k < e.GetPositions(); ++k) {
            const CellMask& mask = e.GetShapes()[static_cast<size_t>(k)];
            const float rightmost = CCursor::AnchorLimit(e, k);
            for (int c = -4; c < CGrid::kColumns; ++c)
                for (int r = -4; r < CGrid::kRows; ++r) {
                    if (((c + r) % 2 + 2) % 2 != 0 || (k == turn && c == ge->x && r == ge->y) || !grid.Fits(mask, c, r))
                        continue;
                    if (grid.GetOffset().x + c * 20 + e.GetCenters()[static_cast<size_t>(k)].x > rightmost)
                        continue;
                    MarkCells(grid, mask, c, r, false);
                    const int after = HolesCost(grid);
                    MarkCells(grid, mask, c, r, true);
                    if (after < best) {
                        best = after, found = true;
                        rot = k, col = c, row = r;
                        for (int i = 0; i < 25; ++i)
                            if (own[static_cast<size_t>(i)]) {
                                const CGridCell* cell = grid.GetCell(ge->x + i / 5, ge->y + i % 5);
                                x = static_cast<int>(cell->mCenter.x), y = static_cast<int>(cell->mCenter.y);
                                break;
                            }
                    }
                }
        }
        MarkCells(grid, own, ge->x, ge->y, false);
    }
    return found;
}

// A point on the smallest board piece that borders an isolated free cell; false when none does.
bool BreakBesideHole(CGrid& grid, int& x, int& y)
{
    size_t smallest = 0;
    for (const auto& ge : grid.GetElements()) {
        const CElement& e = ge->element;
        if (!e.GetType() || e.IsMoving())
            continue;
        const CellMask& mask = e.GetShape();
        size_t cells = 0;
        bool beside = false;
        const CGridCell* some = nullptr;
        for (int i = 0; i < 25; ++i) {
            if (!mask[static_cast<size_t>(i)])
                continue;
            ++cells;
            const int c = ge->x + i / 5, r = ge->y + i % 5;
            some = grid.GetCell(c, r);
            int n[3][2];
            Neighbours(c, r, n);
            for (auto& d : n)
                beside = beside || Isolated(grid, d[0], d[1]);
        }
        if (beside && some && (smallest == 0 || cells < smallest)) {
            smallest = cells;
            x = static_cast<int>(some->mCenter.x), y = static_cast<int>(some->mCenter.y);
        }
    }
    return smallest > 0;
}

bool PufferfishCell(CGrid& grid, bool anyCell, int& x, int& y)
{
    const CGridCell* fallback = nullptr;
    for (int c = 0; c < CGrid::kColumns; ++c)
        for (int r = 0; r < CGrid::kRows; ++r) {
            const CGridCell* cell = grid.GetCell(c, r);
            if (!cell || !cell->mEnabled || !cell->mFree)
                continue;
            if (Isolated(grid, c, r)) {
                x = static_cast<int>(cell->mCenter.x), y = static_cast<int>(cell->mCenter.y);
                return true;
            }
            if (!fallback)
                fallback = cell;
        }
    if (anyCell && fallback) {
        x = static_cast<int>(fallback->mCenter.x), y = static_cast<int>(fallback->mCenter.y);
        return true;
    }
    return false;
}

} // namespace tilvan::bot
