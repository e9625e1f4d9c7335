// How the bot reads the board: the cells around a cell, where a piece fits best, the small holes
// a tool could mend.
#pragma once

#include "board/CElement.h"
#include "board/CGrid.h"

namespace tilvan::bot
{

// The neighbours of a triangular cell: left, right, and the one across its flat edge.
int Neighbours(int c, int r, int out[3][2]);
bool Open(const CGrid& grid, int c, int r);
// Free cells that no neighbour can share a piece with: only a one-cell piece or the pufferfish fills
// them.
bool Isolated(const CGrid& grid, int c, int r);
// How good it is to put the shape with its origin on (c, r).
int PlacementScore(CGrid& grid, const CellMask& mask, int c, int r);
// The best place for the piece in any of its turns; false when it fits nowhere.
bool BestFit(CGrid& grid, const CElement& e, int& rot, int& col, int& row, int* scoreOut = nullptr);
// What the board's small holes cost: each free region of one to three cells, the smaller the dearer.
int HolesCost(const CGrid& grid);
// A board piece whose move elsewhere leaves the board's small holes cheaper: the octopus lifts it.
// The board is left as it was.
bool PlanOctopusMove(CGrid& grid, int& x, int& y, int& rot, int& col, int& row);
// A point on the smallest board piece that borders an isolated free cell; false when none does.
bool BreakBesideHole(CGrid& grid, int& x, int& y);
// A free cell for the pufferfish: an isolated one first, else, when anyCell, any.
bool PufferfishCell(CGrid& grid, bool anyCell, int& x, int& y);

} // namespace tilvan::bot
