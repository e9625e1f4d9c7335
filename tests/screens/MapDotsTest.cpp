// The level map's dots from whatever progress the profile and the player hold: a number past the
// campaign or below its start shows the dots the map has and never reads past them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "CountingStateHost.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "records/CProfiles.h"
#include "screens/CMapWindow.h"
#include "shell/ShellTestSupport.h"
#include "support/TempDir.h"

using namespace tilvan;

using Host = screenstest::CountingStateHost;

// Profile and player levels far outside the four-level campaign, down to INT_MIN and up to
// INT_MAX, must give at most the four configured dots with the first unlit one where clamping puts
// it.
TEST(MapDots, ProgressOutsideTheCampaignStaysInsideTheDots)
{
    testsupport::TempDir dir;
    // Set before the app is made, so profile data for this test goes under a temporary directory.
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    shelltest::TestApp app;
    shelltest::TestResources resources;
    CLevelDefinitions::Instance().Clear();
    CLevelDefinitions::Instance().mLevels.resize(4);
    // One dot per level; the third field marks the big dots, here 0 and 3.
    MapConfig().dots = {{10, 10, true}, {20, 10, false}, {30, 10, false}, {40, 10, true}};
    CProfiles& profiles = CProfiles::Instance();
    CProfile* profile = profiles.AddProfile("Dot", true);
    ASSERT_NE(profile, nullptr);
    // newGame picks the start-of-game map. firstOff is the index of the first dot that is off, or
    // the dot count when none is: a new game with max_level 0 gives 1, 3 or more gives 4, and any
    // negative gives 0.
    struct Case {
        const char* what;
        bool newGame;
        int maxLevel, playerLevel;
        size_t dots;
        int firstOff;
    } cases[] = {
        {"start of the game", true, 0, 0, 4, 1},
        {"last level reached", true, 3, 0, 4, 4},
        {"profile far past the campaign", true, INT_MAX - 1, 0, 4, 4},
        {"profile at the largest number", true, INT_MAX, 0, 4, 4},
        {"profile before the first level", true, -5, 0, 4, 0},
        {"profile at the smallest number", true, INT_MIN, 0, 4, 0},
        {"player far past the campaign", false, 0, INT_MAX - 1, 4, 4},
        {"player before the first level", false, 0, -7, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile->max_level = c.maxLevel;
        CPlayerInfo::Instance().Reset();
        CPlayerInfo::Instance().level = c.playerLevel;
        Host host;
        CMapWindow map(&host, c.newGame);
        map.Activate();
        ASSERT_LE(map.Dots().size(), c.dots);
        // Starting at the size makes "no dot off" read as 4, matching the fully unlocked cases.
        int firstOff = static_cast<int>(map.Dots().size());
        for (size_t i = 0; i < map.Dots().size(); ++i)
            if (map.Dots()[i].off) {
                firstOff = static_cast<int>(i);
                break;
            }
        EXPECT_EQ(firstOff, c.firstOff);
        map.Deactivate();
    }
    // The profile, dots and levels are global, so each is cleared for later tests.
    profiles.DeleteProfile("Dot");
    MapConfig().dots.clear();
    CLevelDefinitions::Instance().Clear();
}
