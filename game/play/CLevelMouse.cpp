// The road of a click on the level: taking a piece from the pipeline, putting the carried piece into
// the board or back into the pipeline, and using the carried tool.
#include <algorithm>

#include "board/BonusKinds.h"
#include "data/CConstantsRegistry.h"
#include "play/CCursor.h"
#include "play/CLevel.h"
#include "shell/GameServices.h"

namespace tilvan
{

namespace
{

// Starts at 0, so nothing is scored when the "scores" table has no "get_element_in_air" value.
int AirScore()
{
    int score = 0;
    CConstantsRegistry::Instance().GetInt("scores", "get_element_in_air", score);
    return score;
}

} // namespace

void CLevel::ShowScore(int score, FPoint pos)
{
    if (auto& make = level_effects::LevelEffectMakers().mFloatingScore)
        AddEffect(make(score, pos));
}

// Only a piece taken while it is still falling scores: one already on the water or being put into
// the pipeline gets nothing. The number is shown above the cursor by the piece's image center, but
// never higher than y = 30; for example, cursor y 50 with center y 40 gives 10, which is shown at
// 30.
void CLevel::AddAirScore(const CElement& e, bool onWater, bool putBack, const CCursor& cursor)
{
    if (onWater || putBack)
        return;
    int score = AirScore();
    CPlayerInfo::Instance().AddScore(score, true);
    float y = std::max(30.0f, cursor.pos.y - e.GetImageCenter().y);
    ShowScore(score, FPoint(cursor.pos.x, y));
}

// Plays the use on the cursor first, then takes one tool from the slot and marks the slot as used.
void CLevel::UseTool(CCursor& cursor, int slot)
{
    cursor.UseBonus();
    SpendTool(slot);
}

void CLevel::SpendTool(int slot)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    player.AddBonusCount(slot, -1);
    player.SetBonusUsed(slot);
}

void CLevel::ShowCrabCatch(const CElement& e)
{
    const auto& makers = level_effects::LevelEffectMakers();
    if (makers.mSpread)
        AddEffect(makers.mSpread(e, 3000, 0.5f, 12));
    // A bonus kind worth 0 adds no score and shows no number; the splinters are shown either way.
    if (int s = GetBonusScore(e.GetBonusKind())) {
        CPlayerInfo::Instance().AddScore(s, true);
        ShowScore(s, e.GetPosition());
    }
}

// The move counts as handled only with an empty hand over a bird; the application cursor then
// becomes the hand (1).
bool CLevel::MouseMove(int x, int y, CCursor& cursor)
{
    constexpr int kHand = 1;
    if (cursor.GetState() != CCursor::free || !birds.FindBird(x, y))
        return false;
    services::SetAppCursor(kHand);
    return true;
}

void CLevel::CatchBird(int x, int y)
{
    CBird* bird = birds.FindBird(x, y);
    if (!bird)
        return;
    const FPoint at = bird->GetPosition();
    if (auto& make = level_effects::LevelEffectMakers().mFadeImage)
        AddEffect(make(bird->GetImage(), at, 500));
    ShowScore(bird->GetScore(), at);
    CPlayerInfo::Instance().AddScore(bird->GetScore(), true);
    bird->Hit();
}

bool CLevel::MouseDown(int x, int y, int clicks, CCursor& cursor)
{
    // Only single and double clicks are handled here.
    if (clicks != 1 && clicks != 2)
        return false;
    // A bird in front of a piece is caught first, even during the start sequence, and the click
    // goes on to the piece under it.
    if (cursor.GetState() == CCursor::free)
        CatchBird(x, y);
    // Clicks on pieces wait for the start sequence to end and are refused while the level is
    // ending.
    if (!started || state == ending)
        return false;
    CPlayerInfo& player = CPlayerInfo::Instance();
    switch (cursor.GetState()) {
    case CCursor::free: {
        CElement* e = pipeline.FindElementAt(x, y);
        if (!e)
            return false;
        // The carried copy, the water test and the air score all read the pipeline piece before
        // RemoveElement takes it out.
        cursor.SetState(CCursor::element_state);
        CElement carried(*e);
        carried.SetTremble(false);
        cursor.SetElement(carried);
        bool onWater = pipeline.IsInWater(e);
        AddAirScore(*e, onWater, pipeline.IsInserted(e), cursor);
        pipeline.RemoveElement(e, false, false);
        // The carried piece is told whether the grid has room for it anywhere and whether it came
        // off the water.
        bool fits = grid.CanPlaceAnywhere(cursor.Element());
        cursor.Element().NotifyPickedUp(fits, onWater);
        return true;
    }
    case CCursor::element_state:
    case CCursor::octopus_element:
        return DropCarried(x, y, cursor);
    case CCursor::pufferfish:
        // A tool cursor acts only while its slot still holds a tool; otherwise the click goes
        // unhandled.
        return player.GetBonusCount(kSlotPufferfish) > 0 && UsePufferfish(x, y, cursor);
    case CCursor::hammerfish:
        return player.GetBonusCount(kSlotHammerfish) > 0 && UseHammerfish(x, y, cursor);
    case CCursor::octopus:
        return player.GetBonusCount(kSlotOctopus) > 0 && UseOctopus(x, y, cursor);
    default:
        return false;
    }
}

bool CLevel::DropCarried(int x, int y, CCursor& cursor)
{
    CElement& carried = cursor.Element();
    // A piece lifted by the octopus returns the cursor to the octopus once it is dropped, so a
    // second tool can be used; any other piece returns it to the empty hand.
    const int after = cursor.GetState() == CCursor::octopus_element ? CCursor::octopus : CCursor::free;
    int s = GetBonusScore(carried.GetBonusKind());
    bool pearlTaken = false, outside = false;
    if (grid.InsertElement(carried, &pearlTaken, &outside)) {
        FPoint at = carried.GetPosition();
        if (s != 0) {
            CPlayerInfo::Instance().AddScore(s, true);
            ShowScore(s, at);
        }
        // The pearl effect appears only when this insertion took the grid's pearl.
        if (pearlTaken)
            if (auto& make = level_effects::LevelEffectMakers().mPearl)
                AddEffect(make(at));
        cursor.SetState(after);
        cursor.EmptyElement();
        return true;
    }
    // A failed drop outside the grid and away from the fire goes back into the pipeline, though
    // never on a bonus level. The click still reports false even when the piece was put back.
    if (!is_bonus() && outside && !fire.Contains(x, y) && pipeline.InsertElementAt(carried, 90, 30)) {
        cursor.SetState(after);
        cursor.EmptyElement();
    }
    return false;
}

bool CLevel::UsePufferfish(int x, int y, CCursor& cursor)
{
    CGridCell* cell = grid.CellAtPoint(x, y);
    if (!cell || !cell->mEnabled || !cell->mFree)
        return false;
    CElement piece(14, 0);
    // Insertion snaps a shape 35 pixels below its anchor; the anchor goes that much higher so the
    // one-cell piece lands on the clicked cell.
    piece.SetPosition(cell->mCenter.x, cell->mCenter.y - 35);
    if (!cell->mUp)
        piece.StepRotation();
    bool pearlTaken = false;
    // The tool is spent only when the new piece actually went in; a refused insertion leaves the
    // count unchanged.
    if (!grid.InsertElement(piece, &pearlTaken))
        return false;
    if (pearlTaken)
        if (auto& make = level_effects::LevelEffectMakers().mPearl)
            AddEffect(make(cell->mCenter));
    UseTool(cursor, kSlotPufferfish);
    return true;
}

bool CLevel::UseHammerfish(int x, int y, CCursor& cursor)
{
    // A piece in the pipeline is hit before one in the grid behind it.
    CElement* e = pipeline.FindElementAt(x, y);
    CElement* g = e ? nullptr : grid.ElementAt(x, y);
    if (!e && !g)
        return false;
    // The splinters come from the hit piece before it is removed.
    if (auto& spread = level_effects::LevelEffectMakers().mSpread)
        AddEffect(spread(e ? *e : *g, 4000, 1.0f, -1));
    cursor.UseBonus();
    if (e) {
        if (int s = GetBonusScore(e->GetBonusKind())) {
            CPlayerInfo::Instance().AddScore(s, true);
            ShowScore(s, e->GetPosition());
        }
        // The piece's bonus is collected before the hammerfish is spent: a full slot that gains a tool
        // from it still ends one lower.
        pipeline.RemoveElement(e, false, true);
    } else {
        // A piece hit in the grid gives no bonus score.
        grid.RemoveElement(g);
    }
    SpendTool(kSlotHammerfish);
    return true;
}

bool CLevel::UseOctopus(int x, int y, CCursor& cursor)
{
    // A piece in the grid is lifted before one in the pipeline, and it earns no air score. The
    // tool is spent before the piece is taken.
    if (CElement* g = grid.ElementAt(x, y)) {
        UseTool(cursor, kSlotOctopus);
        cursor.SetState(CCursor::octopus_element);
        CElement lifted(*g);
        lifted.SetTremble(false);
        cursor.SetElement(lifted);
        grid.RemoveElement(g);
        return true;
    }
    CElement* e = pipeline.FindElementAt(x, y);
    if (!e)
        return false;
    // A pipeline piece scores for the air catch just as a hand pick-up does, using the same water
    // and inserted tests.
    AddAirScore(*e, pipeline.IsInWater(e), pipeline.IsInserted(e), cursor);
    UseTool(cursor, kSlotOctopus);
    cursor.SetState(CCursor::octopus_element);
    CElement lifted(*e);
    lifted.SetTremble(false);
    cursor.SetElement(lifted);
    pipeline.RemoveElement(e, false, false);
    return true;
}

} // namespace tilvan
