// Three levels on one location with a fire, the saved-game tests' and fuzz target's world: an
// ordinary level, a bonus level and the last level. Each grid is the first columns of its first rows.
#pragma once

#include "data/CLevelInfo.h"

namespace testsupport
{

struct SavedGameLevelShape {
    int seconds = 1;
    int creationMs = 600;
    int columns = 3;
    int rows = 5;
};

inline constexpr float kSavedGameLevelOffset = 100;

inline void MakeSavedGameLevels(const SavedGameLevelShape& shape)
{
    using namespace tilvan;
    CLevelDefinitions& defs = CLevelDefinitions::Instance();
    defs.Clear();
    CLocationInfo& location = defs.mLocations.emplace_back();
    location.mNumber = 1;
    location.fire_pos = CFloatPair{820, 520};
    CDropTable& drops = defs.mDrops.emplace_back();
    drops.mRanges = {{1, 0, 9}, {2, 10, 19}};
    drops.total = 20;
    drops.filter_max_repeat = 2;
    for (int i = 0; i < 3; ++i) {
        CLevelInfo& level = defs.mLevels.emplace_back();
        level.mNumber = i + 1;
        level.mBonus = i == 1;
        level.time = shape.seconds;
        level.mOffx = kSavedGameLevelOffset;
        level.mOffy = kSavedGameLevelOffset;
        level.speed = 0.5f;
        level.mGravity = 0.001f;
        level.creation_time = shape.creationMs;
        level.location = &defs.mLocations[0];
        level.drop_table = &drops;
        for (int c = 0; c < shape.columns; ++c)
            for (int r = 0; r < shape.rows; ++r)
                level.grid[c * kGridRows + r] = true;
    }
}

} // namespace testsupport
