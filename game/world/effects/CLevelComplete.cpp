// The end sequence's timetable: each one-shot step fires once its time has come, several in one
// update when they are due together.
#include "world/effects/CLevelComplete.h"

#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "data/CLevelInfo.h"
#include "graphics/Font.h"
#include "shell/GameServices.h"
#include "world/effects/CTitleDrop.h"
#include "world/effects/EffectConstants.h"

namespace tilvan::level_effects
{

// The text is chosen once, from the level's state when the sequence is made.
CLevelComplete::CLevelComplete(CLevelView& view) : mLevel(view.GetLink()), text(ChooseText(view)) {}

const CLocalizedText& CLevelComplete::ChooseText(CLevelView& view)
{
    const CLevelCompleteConstants& c = LevelCompleteConstants();
    // The last level's text is checked first, so it applies even when that level is a bonus level.
    if (view.GetLevelNumber() == GetLevelCount())
        return c.drop_win_text;
    const CGrid* grid = view.GetGrid();
    // A bonus level counts as timed out only if its grid is not full; a missing grid counts as not
    // full.
    if (view.IsBonusLevel() && view.GetRemainingTime() <= 0 && !(grid && grid->IsFull()))
        return c.drop_time_up_text;
    return c.drop_text;
}

void CLevelComplete::RunDueSteps(CLevelView& view)
{
    const CLevelCompleteConstants& c = LevelCompleteConstants();
    // Each flag is set before its step runs, so the step fires only once. Several steps due
    // together all run in the same update, in this order.
    if (!meltStarted && elapsed >= float(c.start_melt)) {
        meltStarted = true;
        view.MeltScenery(c.melt_time);
    }
    if (!fadeStarted && elapsed >= float(c.start_fade)) {
        fadeStarted = true;
        // A missing pipeline or grid still sets its flag, so that step is skipped for good.
        if (CPipeline* pipeline = view.GetPipeline())
            pipeline->FadeOut(c.fade_time);
    }
    if (!flashStarted && elapsed >= float(c.start_flash)) {
        flashStarted = true;
        if (CGrid* grid = view.GetGrid())
            grid->FlashElementsInSequence(c.min_flash_delay, c.max_flash_delay);
    }
    if (!gridFadeStarted && elapsed >= float(c.grid_fade_start)) {
        gridFadeStarted = true;
        if (CGrid* grid = view.GetGrid())
            grid->FadeOutElements(c.grid_fade_time);
    }
}

void CLevelComplete::Update(float ms)
{
    const CLevelCompleteConstants& c = LevelCompleteConstants();
    elapsed += ms;
    // Reaching complete_time marks the end, but the due steps still run this update.
    if (elapsed >= float(c.complete_time))
        finished = true;
    CLevelView* view = *mLevel;
    // Once the level is gone nothing more can be reached through it.
    if (!view) {
        finished = true;
        return;
    }
    RunDueSteps(*view);
    if (!dropText && elapsed >= float(c.start_drop)) {
        Olvarn::Font* font = services::FindFont(kFont);
        // The text starts one font height above 0 and drops to drop_coords.y; without a font it
        // starts at 0.
        const float h = font ? float(font->Height()) : 0;
        dropText = MakeTitleDrop(font);
        dropText->AddText(text.Get(), Olvarn::OlvarnVector2(c.drop_coords.x, -h), c.drop_coords.y,
                          Olvarn::Color(255, 255, 255, 255), c.start_vel, c.drop_time, c.drop_pause);
    }
    if (dropText)
        dropText->Update(ms);
}

bool CLevelComplete::MouseDown(int, int, int, CCursor&)
{
    // Before break_time the click is left for other listeners; after it, the click ends the
    // sequence and is taken.
    if (elapsed < float(LevelCompleteConstants().break_time))
        return false;
    finished = true;
    return true;
}

} // namespace tilvan::level_effects
