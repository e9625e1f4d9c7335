// How the play state, the level, the cursor and the fire are written to and read from a saved game:
// one row each, children first.
#include "play/PlaySave.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/CSaveSchema.h"
#include "data/SaveRanges.h"
#include "data/StartupRegistrations.h"
#include "play/CCursor.h"
#include "play/CFire.h"
#include "play/CLevel.h"
#include "play/CPlay.h"
#include "world/environment/CEnvironment.h"

namespace tilvan
{

using save::SaveReader;
using save::SaveWriter;

namespace
{

using save::CSaveSchema;

const CSaveSchema kPlay{"play", {"level", "cursor", "pause", "max_pause", "pause_k"}};
const CSaveSchema kLevel{
    "level",
    {"grid", "pipeline", "creator", "water", "fire", "environment", "state", "time_left", "level_num", "started"}};
const CSaveSchema kCursor{"cursor", {"state", "element", "pos", "image", "get_by_octopus"}};
const CSaveSchema kFire{"fire",
                        {"is_faded", "pos", "firepos", "rect", "delay", "image", "fireplace", "wood", "light_wood",
                         "is_light_wood", "is_bonus", "delay_time_left", "add_y"}};

save::CSaveObject* CreatePlay()
{
    return new CPlay(nullptr);
}

std::string RectText(const Olvarn::Rect& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%i %i %i %i", r.mX, r.mY, r.mWidth, r.mHeight);
    return text;
}

// Four whole numbers; a number past an int's range saturates (and so is out of the box's range).
Olvarn::Rect ParseRect(const std::string& text)
{
    int values[4] = {0, 0, 0, 0};
    const char* at = text.c_str();
    for (int& value : values) {
        char* end = nullptr;
        const long long read = std::strtoll(at, &end, 10);
        if (end == at)
            break;
        value = static_cast<int>(std::clamp<long long>(read, INT_MIN, INT_MAX));
        at = end;
    }
    return Olvarn::Rect(values[0], values[1], values[2], values[3]);
}

} // namespace

int CPlay::Save()
{
    return SaveWriter().WriteRow(kPlay.mElement, save::Child(*level), save::Child(*cursor), pause, max_pause, pause_k);
}

void CPlay::Load(int row)
{
    SaveReader().GetRow(kPlay.mElement, row, save::Child(*level), save::Child(*cursor), pause, max_pause, pause_k);
    // A slow-down counts down from its length, and pause_k is the share of the speed it leaves.
    save::RequireNumbers("slow-down", pause, max_pause, pause_k);
    max_pause = save::ClampClock(max_pause);
    pause = std::clamp(pause, 0.0f, max_pause);
    pause_k = std::clamp(pause_k, 0.0f, 1.0f);
    level->SetOwner(this);
    if (mPanel) {
        mPanel->Init();
        // The panel shows the bonus clock's tools only on a bonus level, as a begun level tells it.
        mPanel->SetBonusLevel(level->is_bonus());
    }
    cursor->Update(0, 0);
}

int CLevel::Save()
{
    return SaveWriter().WriteRow(kLevel.mElement, save::Child(grid), save::Child(pipeline), save::Child(creator),
                                 save::Child(water), save::Child(fire), save::Child(*environment), state, time_left,
                                 CPlayerInfo::Instance().level, started);
}

void CLevel::Load(int row)
{
    std::string gridRow, pipelineRow, creatorRow, waterRow, fireRow, environmentRow;
    int savedState = normal, levelNum = -1;
    float savedTimeLeft = 0;
    bool savedStarted = false;
    SaveReader().GetRow(kLevel.mElement, row, gridRow, pipelineRow, creatorRow, waterRow, fireRow, environmentRow,
                        savedState, savedTimeLeft, levelNum, savedStarted);
    // Nothing of a level the game does not have can be played on; the save is refused before any
    // part of the level is touched.
    const CLevelInfo* saved = GetLevelInfo(levelNum);
    if (!saved)
        throw std::runtime_error("the saved game is on level " + std::to_string(levelNum + 1) +
                                 ", which this game does not have");
    if (savedState < win || savedState > normal)
        throw std::runtime_error("the saved level is in the unknown state " + std::to_string(savedState));
    save::RequireNumbers("level time", savedTimeLeft);
    time_left = save::ClampClock(savedTimeLeft);
    save::LoadChildObject(gridRow, grid);
    save::LoadChildObject(pipelineRow, pipeline);
    save::LoadChildObject(creatorRow, creator);
    save::LoadChildObject(waterRow, water);
    save::LoadChildObject(fireRow, fire);
    save::LoadChildObject(environmentRow, *environment);
    definition = saved;
    state = savedState;
    started = savedStarted;
    // The effects of the end sequence are not saved: a level saved while it ended ends again.
    mWinning = state == win || (state == ending && grid.IsFull());
    if (definition->location)
        SetLayer(definition->location->level_z);
    water.SetNight(definition->location && definition->location->mNight);
    // The creator's tables and rates come from the definition and the player's record as loaded;
    // without them it would never make a piece.
    CPlayerInfo& player = CPlayerInfo::Instance();
    CCreatorPlayer view = player.CreatorView();
    creator.Restore(*definition, view);
    player.TakeCreatorFlags(view);
    mEffects.clear();
    if (definition->mBonus)
        if (auto& make = level_effects::LevelEffectMakers().mBonusClock)
            AddEffect(make(*this, definition->time * 1000));
    // A level saved during its start sequence goes on at once: the titles are not shown again.
    if (!started)
        Start();
}

int CCursor::Save()
{
    return SaveWriter().WriteRow(kCursor.mElement, state, save::Child(element), pos, save::Child(image),
                                 get_by_octopus);
}

void CCursor::Load(int row)
{
    int saved = free;
    std::string imageRow;
    bool byOctopus = false;
    SaveReader().GetRow(kCursor.mElement, row, saved, save::Child(element), pos, imageRow, byOctopus);
    save::RequirePlace(pos, "cursor position");
    if (saved != free && saved != element_state && saved != hammerfish && saved != pufferfish && saved != octopus &&
        saved != octopus_element)
        throw std::runtime_error("the saved cursor is in the unknown state " + std::to_string(saved));
    // The change sets the pointer and the tool's picture; the picture's clock and the octopus flag
    // are then the saved ones, which the change would have restarted or cleared.
    SetState(saved);
    save::LoadChildObject(imageRow, image);
    get_by_octopus = byOctopus;
}

int CFire::Save()
{
    return SaveWriter().WriteRow(kFire.mElement, is_faded, pos, firepos, RectText(rect), delay, save::Child(image),
                                 save::Child(fireplace), save::Child(wood), save::Child(light_wood), is_light_wood,
                                 is_bonus, delay_time_left, add_y);
}

void CFire::Load(int row)
{
    std::string rectText;
    SaveReader().GetRow(kFire.mElement, row, is_faded, pos, firepos, rectText, delay, save::Child(image),
                        save::Child(fireplace), save::Child(wood), save::Child(light_wood), is_light_wood, is_bonus,
                        delay_time_left, add_y);
    rect = ParseRect(rectText);
    // The fire's box is measured and hit-tested in whole pixels, corner plus size.
    save::RequireRange(rect.mX, -save::kMaxPixel, save::kMaxPixel, "fire box");
    save::RequireRange(rect.mY, -save::kMaxPixel, save::kMaxPixel, "fire box");
    save::RequireRange(rect.mWidth, 0, save::kMaxPixel, "fire box");
    save::RequireRange(rect.mHeight, 0, save::kMaxPixel, "fire box");
    save::RequirePlace(pos, "fire position");
    save::RequirePlace(firepos, "fire position");
    save::RequireNumbers("fire time", delay_time_left, add_y);
    save::RequireRange(delay, 0, static_cast<int>(save::kMaxMilliseconds), "fire delay");
    delay_time_left = std::clamp(delay_time_left, 0.0f, static_cast<float>(delay));
    // The fire rises by up to five pixels as it lights again.
    add_y = std::clamp(add_y, -5.0f, 0.0f);
    image.SetImage(FireConfig().image);
    mFireHovered = false;
    mWoodHovered = false;
    mPressed = false;
    mFireControl.SetPosition(static_cast<float>(rect.mX + rect.mWidth / 2),
                             static_cast<float>(rect.mY + rect.mHeight / 2));
    PlaceWoodControl();
}

void RegisterPlaySaveClasses()
{
    save::RegisterSchema<kCursor>(CCursor::kClassId);
    save::RegisterSchema<kFire>(CFire::kClassId);
    save::RegisterSchema<kLevel>(CLevel::kClassId);
    save::RegisterSchema<kPlay>(CPlay::kClassId, &CreatePlay);
}

void AddPlaySaveRegistrations(CStartupRegistrations& r)
{
    r.Add(EStartupStep::EnvironmentCursorFire, [] {
        save::RegisterSchema<kCursor>(CCursor::kClassId);
        save::RegisterSchema<kFire>(CFire::kClassId);
    });
    r.Add(EStartupStep::LevelAndLocationSaveClasses, [] { save::RegisterSchema<kLevel>(CLevel::kClassId); });
    r.Add(EStartupStep::PlaySaveClasses, [] { save::RegisterSchema<kPlay>(CPlay::kClassId, &CreatePlay); });
}

} // namespace tilvan
