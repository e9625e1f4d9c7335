// The bot's moves in a level: the tools it takes and uses, the piece it picks, turns and places, and
// the pieces that fit nowhere it burns.
#include <cstdio>
#include <cstdlib>

#include "BoardReading.h"
#include "Bot.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "play/CPlay.h"
#include "screens/CInfoPanel.h"

namespace tilvan::bot
{

void Bot::ClickButton(int id)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (CInfoPanel::ButtonRect(id, x, y, w, h))
        Click(x + w / 2, y + h / 2);
}

void Bot::PressTool(int slot)
{
    ClickButton(CInfoPanel::ToolButtonId(slot));
    wait = 3;
}

// A tool in hand: use it or put it away.
bool Bot::UseToolInHand(CPlay& play)
{
    CPipeline& pipeline = play.Level().Pipeline();
    CGrid& grid = play.Level().Grid();
    CPlayerInfo& player = CPlayerInfo::Instance();
    const int state = play.Cursor().GetState();
    if (state == CCursor::pufferfish) {
        int x = 0, y = 0;
        if (player.GetBonusCount(kSlotPufferfish) > 0 && PufferfishCell(grid, grid.GetCompletion() > 0.9f, x, y))
            Click(x, y);
        else
            ClickButton(CInfoPanel::ToolButtonId(kSlotPufferfish));
    } else if (state == CCursor::hammerfish) {
        if (smash.planned && player.GetBonusCount(kSlotHammerfish) > 0) {
            smash.planned = false;
            Click(smash.x, smash.y);
        } else if (player.GetBonusCount(kSlotHammerfish) > 0 && !pipeline.GetElements().empty() &&
                   pipeline.is_nearly_full) {
            FPoint p = pipeline.GetElements().front()->element.GetPosition();
            Click(static_cast<int>(p.x), static_cast<int>(p.y));
        } else {
            ClickButton(CInfoPanel::ToolButtonId(kSlotHammerfish));
        }
    } else if (state == CCursor::octopus) {
        if (move.planned && player.GetBonusCount(kSlotOctopus) > 0) {
            Click(move.x, move.y);
            move.planned = false;
            move.lifted = true;
        } else {
            ClickButton(CInfoPanel::ToolButtonId(kSlotOctopus));
        }
    } else {
        return false;
    }
    wait = 3;
    return true;
}

// With the hand free: pearls for the fire, or the tool the board or the pipeline calls for.
bool Bot::PickTool(CPlay& play)
{
    CLevel& level = play.Level();
    CPipeline& pipeline = level.Pipeline();
    CGrid& grid = level.Grid();
    CPlayerInfo& player = CPlayerInfo::Instance();
    // A bigger fire burns sooner again: pearls go to the wood first.
    int next = player.fire_level + 1;
    if (player.fire_level < 3 && player.points >= get_fire_upgrade_cost(next)) {
        Olvarn::Rect wood = level.Fire().WoodRect();
        Click(wood.mX + wood.mWidth / 2, wood.mY + wood.mHeight / 2);
        wait = 3;
        return true;
    }
    // The snail when the pipeline runs full.
    if (player.GetBonusCount(kSlotSnail) > 0 && play.GetPause() <= 0 && pipeline.get_full_percents() > 0.7f) {
        PressTool(kSlotSnail);
        return true;
    }
    int x = 0, y = 0;
    // Late, with small holes no tool fills and pieces piling up, the octopus moves a board piece.
    if (player.GetBonusCount(kSlotOctopus) > 0 && player.GetBonusCount(kSlotPufferfish) == 0 &&
        grid.GetCompletion() > 0.95f && PlanOctopusMove(grid, move.x, move.y, move.rot, move.c, move.r)) {
        move.planned = true;
        if (std::getenv("BOT_TRACE"))
            std::fprintf(stderr, "  octopus: lift at %d %d, down at %d %d turn %d\n", move.x, move.y, move.c, move.r,
                         move.rot);
        PressTool(kSlotOctopus);
        return true;
    }
    if (player.GetBonusCount(kSlotPufferfish) > 0 && PufferfishCell(grid, grid.GetCompletion() > 0.9f, x, y)) {
        PressTool(kSlotPufferfish);
        return true;
    }
    if (player.GetBonusCount(kSlotHammerfish) > 0 && pipeline.is_nearly_full) {
        PressTool(kSlotHammerfish);
        return true;
    }
    // Nothing else mends a lone hole: the smallest board piece beside it is broken, and the hole
    // with that piece's cells is a place more pieces fit.
    if (player.GetBonusCount(kSlotHammerfish) > 0 && player.GetBonusCount(kSlotPufferfish) == 0 &&
        grid.GetCompletion() > 0.97f && BreakBesideHole(grid, smash.x, smash.y)) {
        smash.planned = true;
        PressTool(kSlotHammerfish);
        return true;
    }
    return false;
}

bool Bot::UseTools(CPlay& play)
{
    if (UseToolInHand(play))
        return true;
    if (play.Cursor().GetState() != CCursor::free || play.Level().is_bonus())
        return false;
    return PickTool(play);
}

// The piece with the best place among those floating (and the bonus level's row on screen) is
// picked; one that fits nowhere goes to the fire when the fire is ready.
void Bot::ChoosePiece(CPlay& play)
{
    CLevel& level = play.Level();
    CPipeline& pipeline = level.Pipeline();
    CGrid& grid = level.Grid();
    CElement* chosen = nullptr;
    int bestScore = 0;
    auto consider = [&](CElement& e) {
        if (!e.GetType())
            return;
        FPoint p = e.GetPosition();
        if (p.x < 12 || p.x > 860)
            return;
        int rot = 0, c = 0, r = 0, score = 0;
        if (BestFit(grid, e, rot, c, r, &score) && (!chosen || score > bestScore)) {
            chosen = &e;
            bestScore = score;
        }
    };
    // Pieces that fit nowhere now never will: the board only fills. The oldest of them feeds the fire.
    CElement* unfit = nullptr;
    for (const auto& pe : pipeline.GetElements()) {
        if (!pe->in_water || pe->element.IsMoving())
            continue;
        CElement* before = chosen;
        int rot = 0, c = 0, r = 0;
        consider(pe->element);
        if (chosen == before && !unfit && pe->element.GetType() && !BestFit(grid, pe->element, rot, c, r))
            unfit = &pe->element;
    }
    for (CElement& e : pipeline.GetBonusElements())
        consider(e);
    phase = 1;
    const bool fireReady = !level.is_bonus() && level.Fire().DelayTimeLeft() <= 0;
    if (unfit && fireReady && (!chosen || pipeline.get_full_percents() > 0.4f)) {
        chosen = unfit;
        phase = 3;
    }
    if (!chosen) {
        phase = 0;
        return;
    }
    FPoint p = chosen->GetPosition();
    Click(static_cast<int>(p.x), static_cast<int>(p.y));
    phase = 0;
    wait = 2;
}

// The carried piece: burnt, turned to its target turn, then moved over its cell and dropped.
void Bot::PlaceCarried(CPlay& play)
{
    CLevel& level = play.Level();
    CCursor& cursor = play.Cursor();
    CElement& carried = cursor.Element();
    if (phase == 3) {
        Olvarn::Rect fire = level.Fire().GetRect();
        if (level.Fire().DelayTimeLeft() > 0)
            return;
        Click(fire.mX + fire.mWidth / 2, fire.mY + fire.mHeight / 2);
        phase = 0;
        wait = 2;
        return;
    }
    if (phase == 1) {
        if (carried.IsRotating())
            return;
        if (carried.GetPositionIndex() != targetRot) {
            int x = static_cast<int>(cursor.pos.x), y = static_cast<int>(cursor.pos.y);
            Click(x, y, true);
            wait = 1;
            return;
        }
        phase = 2;
    }
    // The anchor that snaps the shape's origin onto the target cell.
    FPoint centre = carried.GetCenter();
    FPoint off = level.Grid().GetOffset();
    int x = static_cast<int>(off.x + targetC * 20 + centre.x + 0.5f);
    int y = static_cast<int>(off.y + targetR * 35 + centre.y - 35 + 0.5f);
    // The carried piece follows the mouse at the next update; the drop goes where it is then.
    if (phase == 2) {
        Post(Olvarn::AppMessageKind::MouseMove, x, y);
        phase = 4;
        wait = 2;
        return;
    }
    if (std::getenv("BOT_TRACE"))
        std::fprintf(stderr, "  update %d: drop at %d %d, piece at %.1f %.1f, mouse %.1f %.1f rot %d\n", updates, x, y,
                     carried.GetPosition().x, carried.GetPosition().y, cursor.pos.x, cursor.pos.y,
                     carried.GetRotation());
    Click(x, y);
    phase = 0;
    wait = 2;
}

void Bot::PlayMove(CPlay& play)
{
    CCursor& cursor = play.Cursor();
    if (phase == 0 && cursor.IsCarrying()) {
        // A piece in hand: where it goes, or the fire.
        if (move.lifted && cursor.GetState() == CCursor::octopus_element) {
            targetRot = move.rot, targetC = move.c, targetR = move.r;
            move.lifted = false;
            phase = 1;
            return;
        }
        move.lifted = false;
        phase = BestFit(play.Level().Grid(), cursor.Element(), targetRot, targetC, targetR) ? 1 : 3;
        return;
    }
    if (phase == 0) {
        if (UseTools(play))
            return;
        if (cursor.GetState() == CCursor::free)
            ChoosePiece(play);
        return;
    }
    if (!cursor.IsCarrying()) {
        phase = 0;
        return;
    }
    PlaceCarried(play);
}

} // namespace tilvan::bot
