// The effects' constants groups: reading, checking and the process-wide records.
#include "world/effects/EffectConstants.h"

#include <algorithm>
#include <cstdio>

#include "data/CStringTable.h"
#include "data/DataCodecs.h"

namespace tilvan
{

namespace
{

int Channel(int value)
{
    // Channel values out of range saturate: 300 reads as 255 and -5 as 0.
    return std::clamp(value, 0, 255);
}

// Values that a division or a remainder needs above a bound.
void RequireAbove(const char* group, const char* name, float value, float bound)
{
    // The negated test also rejects NaN, which compares false with everything.
    if (!(value > bound))
        throw CConstantsRegistry::Instance().BadValue(group, name, "must be above " + std::to_string(int(bound)));
}

void RequireNotBelow(const char* group, const char* name, float value, const char* other, float bound)
{
    // Equal values pass; only a value strictly below the other is rejected.
    if (value < bound)
        throw CConstantsRegistry::Instance().BadValue(group, name, std::string("must not be below ") + other);
}

} // namespace

bool ParseColorInto(const std::string& text, Olvarn::Color& color)
{
    int r = 0, g = 0, b = 0, a = 0;
    // %i also takes hex and octal prefixes ("0x10" is 16, "010" is 8). Text after the fourth
    // number is ignored.
    if (std::sscanf(text.c_str(), "%i %i %i %i", &r, &g, &b, &a) != 4)
        return false;
    // Channels are parsed into ints first, so each one can be clamped before the colour is built.
    color = Olvarn::Color(Channel(r), Channel(g), Channel(b), Channel(a));
    return true;
}

bool ParsePointInto(const std::string& text, Olvarn::OlvarnVector2& point)
{
    float x = 0, y = 0;
    // "12.5 40" gives (12.5, 40). A single number fails and the point keeps its old value.
    if (std::sscanf(text.c_str(), "%f %f", &x, &y) != 2)
        return false;
    point = Olvarn::OlvarnVector2(x, y);
    return true;
}

CFloatingScoreConstants& FloatingScoreConstants()
{
    // Each record is a function-local static, made on first use. It holds the struct's defaults
    // until its handler assigns it.
    static CFloatingScoreConstants values;
    return values;
}

CLevelStartConstants& LevelStartConstants()
{
    static CLevelStartConstants values;
    return values;
}

CLevelCompleteConstants& LevelCompleteConstants()
{
    static CLevelCompleteConstants values;
    return values;
}

CPearlEffectConstants& PearlEffectConstants()
{
    static CPearlEffectConstants values;
    return values;
}

CBonusEffectConstants& BonusEffectConstants()
{
    static CBonusEffectConstants values;
    return values;
}

void ReadFloatingScoreConstants(CConstantsRegistry::Group& group)
{
    // Values are built in a copy and assigned only after the checks pass, so a throw leaves the
    // live record as it was.
    CFloatingScoreConstants v = FloatingScoreConstants();
    v.amplitude = ParseInt(group["amplitude"]);
    v.mPeriod = ParseInt(group["period"]);
    v.vertical_vel = ParseInt(group["vertical_vel"]);
    // A colour that fails to parse keeps the record's previous colour.
    ParseColorInto(group["color"], v.color);
    v.time = ParseInt(group["time"]);
    v.font = group["font"];
    v.font_height = ParseInt(group["font_height"]);
    // The swing takes a remainder by the period and the fade divides by the life time.
    RequireAbove("floating_score", "period", float(v.mPeriod), 0);
    RequireAbove("floating_score", "time", float(v.time), 0);
    FloatingScoreConstants() = v;
}

void ReadLevelStartConstants(CConstantsRegistry::Group& group)
{
    // Times are parsed as floats here, unlike the level-complete group.
    CLevelStartConstants v = LevelStartConstants();
    v.start_drop_level = ParseFloat(group["start_drop_level"]);
    v.start_drop_location = ParseFloat(group["start_drop_location"]);
    v.drop_time = ParseFloat(group["drop_time"]);
    v.start_vel = ParseFloat(group["start_vel"]);
    v.drop_pause = ParseFloat(group["drop_pause"]);
    v.start_drop_down = ParseFloat(group["start_drop_down"]);
    // Unparsable drop_coords keep the previous point, at first (0, 0).
    ParsePointInto(group["drop_coords"], v.drop_coords);
    // The letters' fall divides by its time; a click halves it.
    RequireAbove("level_start_effect", "drop_time", v.drop_time, 1);
    // The assignment happens only if drop_time passed its check.
    LevelStartConstants() = v;
}

void ReadLevelCompleteConstants(CConstantsRegistry::Group& group)
{
    CLevelCompleteConstants v = LevelCompleteConstants();
    v.start_melt = ParseInt(group["start_melt"]);
    v.melt_time = ParseInt(group["melt_time"]);
    v.start_fade = ParseInt(group["start_fade"]);
    v.fade_time = ParseInt(group["fade_time"]);
    v.start_flash = ParseInt(group["start_flash"]);
    v.min_flash_delay = ParseInt(group["min_flash_delay"]);
    v.max_flash_delay = ParseInt(group["max_flash_delay"]);
    v.complete_time = ParseInt(group["complete_time"]);
    v.break_time = ParseInt(group["break_time"]);
    v.start_drop = ParseInt(group["start_drop"]);
    v.drop_time = ParseInt(group["drop_time"]);
    v.start_vel = ParseFloat(group["start_vel"]);
    v.drop_pause = ParseInt(group["drop_pause"]);
    // The three texts are localized on assignment rather than kept as raw strings.
    AssignLocalized(v.drop_text, group["drop_text"]);
    AssignLocalized(v.drop_win_text, group["drop_win_text"]);
    AssignLocalized(v.drop_time_up_text, group["drop_time_up_text"]);
    ParsePointInto(group["drop_coords"], v.drop_coords);
    v.grid_fade_start = ParseInt(group["grid_fade_start"]);
    v.grid_fade_time = ParseInt(group["grid_fade_time"]);
    // drop_time is the only value this group checks; the other times are taken as read.
    RequireAbove("level_complete_effect", "drop_time", float(v.drop_time), 0);
    LevelCompleteConstants() = v;
}

void ReadPearlEffectConstants(CConstantsRegistry::Group& group)
{
    CPearlEffectConstants v = PearlEffectConstants();
    // This group has no checks: a time of 0 is stored and reaches CPearlEffect's division by time.
    ParsePointInto(group["target_pos"], v.target_pos);
    v.time = ParseInt(group["time"]);
    v.image = group["image"];
    v.scale = ParseFloat(group["scale"]);
    // The record is replaced as a whole; a value that fails to parse keeps its previous value.
    PearlEffectConstants() = v;
}

void ReadBonusEffectConstants(CConstantsRegistry::Group& group)
{
    CBonusEffectConstants v = BonusEffectConstants();
    v.min_delay = ParseInt(group["min_delay"]);
    v.max_delay = ParseInt(group["max_delay"]);
    v.size_k = ParseFloat(group["size_k"]);
    v.min_scale = ParseFloat(group["min_scale"]);
    v.max_scale = ParseFloat(group["max_scale"]);
    v.min_flash_pause = ParseFloat(group["min_flash_pause"]);
    v.max_flash_pause = ParseFloat(group["max_flash_pause"]);
    v.flash_time = ParseFloat(group["flash_time"]);
    ParseColorInto(group["min_color"], v.min_color);
    ParseColorInto(group["max_color"], v.max_color);
    // A new sparkle's first pause is a remainder by max_delay; the pauses are drawn between the bounds.
    RequireAbove("bonus_effect", "max_delay", float(v.max_delay), 0);
    // max_delay is first checked to be above 0, then against min_delay: min 300 with max 250 is
    // rejected.
    RequireNotBelow("bonus_effect", "max_delay", float(v.max_delay), "min_delay", float(v.min_delay));
    // Equal pause bounds pass, giving the same pause every time.
    RequireNotBelow("bonus_effect", "max_flash_pause", v.max_flash_pause, "min_flash_pause", v.min_flash_pause);
    BonusEffectConstants() = v;
}

void RegisterEffectConstants()
{
    auto& registry = CConstantsRegistry::Instance();
    // Each group name maps to its handler; the same names appear in the handlers' error messages.
    registry.RegisterHandler("floating_score", &ReadFloatingScoreConstants);
    registry.RegisterHandler("level_start_effect", &ReadLevelStartConstants);
    registry.RegisterHandler("level_complete_effect", &ReadLevelCompleteConstants);
    registry.RegisterHandler("pearl_effect", &ReadPearlEffectConstants);
    registry.RegisterHandler("bonus_effect", &ReadBonusEffectConstants);
}

} // namespace tilvan
