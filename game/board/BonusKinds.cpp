// The bonus table and the conversions between kinds, tool slots and cursor states.
#include "board/BonusKinds.h"

#include <cctype>

#include "board/CElement.h"
#include "core/Random.h"
#include "data/CXmlDataReader.h"

namespace tilvan
{

namespace
{

// Rows are indexed by bonus kind; gTotal is the sum of all chances, and each row owns a range of
// it.
std::vector<CBonusRow> gRows;
CBonusServices* gServices = nullptr;
int gTotal = 0;

const CBonusRow* RowOf(int kind)
{
    // No row for negative kinds, kinds above kBonusGoldy, or kinds without a loaded row.
    if (kind < 0 || kind > kBonusGoldy || kind >= static_cast<int>(gRows.size()))
        return nullptr;
    return &gRows[static_cast<size_t>(kind)];
}

} // namespace

int BonusTypeToSlot(int kind)
{
    // Only four kinds have a tool slot; every other kind, crab, shark and goldy among them,
    // answers kNoSlot.
    switch (kind) {
    case kBonusPufferfish:
        return kSlotPufferfish;
    case kBonusSnail:
        return kSlotSnail;
    case kBonusHammerfish:
        return kSlotHammerfish;
    case kBonusOctopus:
        return kSlotOctopus;
    default:
        return kNoSlot;
    }
}

int BonusSlotToType(int slot)
{
    switch (slot) {
    case kSlotPufferfish:
        return kBonusPufferfish;
    case kSlotSnail:
        return kBonusSnail;
    case kSlotHammerfish:
        return kBonusHammerfish;
    case kSlotOctopus:
        return kBonusOctopus;
    default:
        return kBonusNone;
    }
}

int CursorStateToSlot(int state)
{
    // The snail has a slot but no cursor state, so this mapping covers three slots; other states
    // answer -1, not kNoSlot.
    switch (state) {
    case kCursorHammerfish:
        return kSlotHammerfish;
    case kCursorPufferfish:
        return kSlotPufferfish;
    case kCursorOctopus:
        return kSlotOctopus;
    default:
        return -1;
    }
}

int SlotToCursorState(int slot)
{
    switch (slot) {
    case kSlotHammerfish:
        return kCursorHammerfish;
    case kSlotPufferfish:
        return kCursorPufferfish;
    case kSlotOctopus:
        return kCursorOctopus;
    default:
        return kCursorFree;
    }
}

int CursorStateToBonusKind(int state)
{
    int slot = CursorStateToSlot(state);
    // -1 for any state without a slot, kCursorFree among them; otherwise the slot's kind.
    return slot < 0 ? -1 : BonusSlotToType(slot);
}

void DeclareBonusConfig(CXmlDataReader& reader)
{
    // Every attribute is declared with an empty default, in the order LoadBonusConfig reads them.
    for (const char* name : {"animals", "chance", "cost", "count", "score", "from_level", "min_percent"})
        reader.DeclareAttribute("bonus", name, "");
}

void LoadBonusConfig(CXmlDataReader& reader)
{
    // Rows are added in file order, so the nth row becomes kind n.
    for (int i = 0, n = reader.GetRowCount("bonus"); i < n; ++i) {
        std::string animals;
        int chance = 0, cost = 0, count = 0, score = 0, fromLevel = 0;
        float minPercent = 0;
        reader.GetRow("bonus", i, animals, chance, cost, count, score, fromLevel, minPercent);
        AddBonusRow(animals, chance, cost, count, score, fromLevel, minPercent);
    }
}

void AddBonusRow(const std::string& animals, int chance, int cost, int count, int score, int fromLevel,
                 float minPercent)
{
    CBonusRow row;
    std::string word;
    // The added blank ends the last word: "crab, shark_1" gives "crab" and "shark_1"; commas and
    // blanks only separate.
    for (char c : animals + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else if (!word.empty()) {
            row.animals.push_back(word);
            word.clear();
        }
    }
    // A negative chance would make the ranges overlap; it counts as none.
    if (chance < 0)
        chance = 0;
    // Chances 5, 0 and 3 give ranges 0–4, 0–(-1) and 5–7 and a total of 8; a zero chance leaves an
    // empty range that no draw can hit.
    row.mLo = gTotal;
    gTotal += chance;
    row.mHi = gTotal - 1;
    // The file counts levels from one; 0 and 1 both become 0, 3 becomes 2.
    row.from_level = fromLevel - 1 < 0 ? 0 : fromLevel - 1;
    row.min_percent = minPercent;
    row.mCost = cost;
    row.count = count;
    row.score = score;
    gRows.push_back(row);
}

void ClearBonusTable()
{
    // The table and its total are cleared together so new rows start their ranges at zero.
    gRows.clear();
    gTotal = 0;
}

const std::vector<CBonusRow>& BonusTable()
{
    return gRows;
}

int BonusTotalChance()
{
    return gTotal;
}

int GetBonusCost(int kind)
{
    const CBonusRow* row = RowOf(kind);
    return row ? row->mCost : 0;
}

int GetBonusCount(int kind)
{
    const CBonusRow* row = RowOf(kind);
    return row ? row->count : 0;
}

int GetBonusScore(int kind)
{
    const CBonusRow* row = RowOf(kind);
    return row ? row->score : 0;
}

void SetBonusServices(CBonusServices* services)
{
    gServices = services;
}

int DrawBonusForNewPiece()
{
    // Without services a new piece never gets a bonus.
    return gServices ? PickRandomBonusKind(gServices->PlayerLevel(), gServices->PipelineFullness()) : kBonusNone;
}

void CollectBonusKind(const CElement& e)
{
    // Without services a collected bonus has no effect.
    if (gServices)
        gServices->Collect(e, e.GetBonusKind());
}

std::string DrawBonusAnimal(int kind)
{
    const CBonusRow* row = RowOf(kind);
    if (!row || row->animals.empty())
        return std::string();
    // Picks one of the row's animals by the random number modulo their count.
    return row->animals[static_cast<size_t>(Olvarn::Rand()) % row->animals.size()];
}

// A piece of type 0 never carries a bonus or an animal.
CBonus::CBonus(int typeId, int kind_) : mKind(typeId == 0 ? kBonusNone : kind_)
{
    if (typeId == 0)
        return;
    if (mKind == kBonusRandom)
        mKind = DrawBonusForNewPiece();
    animal = DrawBonusAnimal(mKind);
}

// A copy keeps the kind but draws its animal again, so a copy may show a different animal.
CBonus::CBonus(const CBonus& other) : mKind(other.mKind), animal(DrawBonusAnimal(other.mKind)) {}

int PickRandomBonusKind(int levelIndex, float fullness)
{
    if (gTotal <= 0)
        return kBonusNone;
    int result = kBonusNone;
    // Twenty draws, and the last one that lands in an allowed row wins; with a total of 8, r = 6
    // hits the 5–7 row, allowed only from its level on and once fullness reaches its share.
    for (int draw = 0; draw < 20; ++draw) {
        int r = Olvarn::Rand() % gTotal;
        for (size_t kind = 0; kind < gRows.size(); ++kind) {
            const CBonusRow& row = gRows[kind];
            if (r < row.mLo || r > row.mHi)
                continue;
            if (levelIndex >= row.from_level && row.min_percent <= fullness && kind <= kBonusGoldy)
                result = static_cast<int>(kind);
            break;
        }
    }
    return result;
}

} // namespace tilvan
