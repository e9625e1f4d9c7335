// The start sequence's timetable: titles in, titles out (by time or by a click), then play.
#include "world/effects/CStartLevel.h"

#include <algorithm>

#include "data/CLevelInfo.h"
#include "graphics/Font.h"
#include "shell/GameServices.h"
#include "world/effects/CTitleDrop.h"
#include "world/effects/EffectConstants.h"

namespace tilvan::level_effects
{

// A link is held rather than the view itself. Update reads it each frame and ends the effect when
// it yields no view.
CStartLevel::CStartLevel(CLevelView& view) : level(view.GetLink()), mLevelNumber(view.GetLevelNumber()) {}

std::string CStartLevel::LevelTitle(int number)
{
    // GetLevelInfo takes a 0-based index: level 1 is entry 0.
    const CLevelInfo* info = GetLevelInfo(number - 1);
    return info && !info->name.Get().empty() ? info->name.Get() : kNoLevelTitle;
}

std::string CStartLevel::LocationTitle(int number)
{
    const CLevelInfo* info = GetLevelInfo(number - 1);
    // A level whose info has no location, or whose location has an empty name, gets the fallback
    // text.
    return info && info->location && !info->location->name.Get().empty() ? info->location->name.Get()
                                                                         : kNoLocationTitle;
}

std::shared_ptr<CTitleDrop> CStartLevel::DropTitle(const std::string& text, bool above)
{
    const CLevelStartConstants& c = LevelStartConstants();
    Olvarn::Font* font = services::FindFont(kFont);
    // Without the font, h is 0: the title starts at y 0 and both titles land exactly on
    // drop_coords.y.
    const float h = font ? float(font->Height()) : 0;
    auto drop = MakeTitleDrop(font);
    // The titles stack around drop_coords.y. With y 300 and h 40, the location title lands at 280
    // and the level title at 320.
    const float targetY = above ? c.drop_coords.y - h / 2 : c.drop_coords.y + h / 2;
    // Letters start one line height above the screen's top edge.
    drop->AddText(text, Olvarn::OlvarnVector2(c.drop_coords.x, -h), targetY, Olvarn::Color(255, 255, 255, 255),
                  c.start_vel, int(c.drop_time), int(c.drop_pause));
    return drop;
}

void CStartLevel::SendAway(int duration)
{
    const CLevelStartConstants& c = LevelStartConstants();
    sentAway = true;
    int longest = 0;
    // The effect waits for the slower of the two titles to leave. With the unshown drop, 10
    // letters, duration 500 and step 70 give 500 + 70 * 9 = 1130 ms.
    for (auto* title : {&locationTitle, &levelTitle})
        if (*title)
            longest = std::max(longest, (*title)->DropOut(c.start_vel, duration, int(c.drop_pause)));
    // A nonzero endTime is what Update takes as the sign that the titles are on their way out.
    endTime = elapsed + float(longest);
}

void CStartLevel::Update(float ms)
{
    CLevelView* view = *level;
    // A level loaded from a save has already started; a level that is gone has nothing to start.
    if (!view || view->HasStarted())
        finished = true;
    if (finished)
        return;
    const CLevelStartConstants& c = LevelStartConstants();
    elapsed += ms;
    // Each title is dropped once, on the first frame at or past its start time.
    if (!levelTitle && elapsed >= c.start_drop_level)
        levelTitle = DropTitle(LevelTitle(mLevelNumber), false);
    if (!locationTitle && elapsed >= c.start_drop_location)
        locationTitle = DropTitle(LocationTitle(mLevelNumber), true);
    // Without a click, the titles leave at start_drop_down, each letter taking the full drop_time.
    if (!sentAway && elapsed >= c.start_drop_down)
        SendAway(int(c.drop_time));
    if (endTime != 0 && elapsed >= endTime) {
        // finished is set before StartPlay, so play is started only once.
        finished = true;
        view->StartPlay();
    }
    // The title drops are updated even on the frame the effect finishes.
    for (auto* title : {&levelTitle, &locationTitle})
        if (*title)
            (*title)->Update(ms);
}

bool CStartLevel::MouseDown(int, int, int, CCursor&)
{
    if (finished)
        return false;
    const CLevelStartConstants& c = LevelStartConstants();
    // The threshold takes the later title's start plus the level-complete group's drop_time. With
    // the defaults this is 300 + 1500 = 1800 ms.
    const float threshold =
        std::max(c.start_drop_level, c.start_drop_location) + float(LevelCompleteConstants().drop_time);
    // Clicks before the titles settle, or after they were sent away, are not taken.
    if (elapsed < threshold || sentAway)
        return false;
    // A click sends the letters off in half the drop time: 500 ms becomes 250.
    SendAway(int(c.drop_time / 2));
    return true;
}

} // namespace tilvan::level_effects
