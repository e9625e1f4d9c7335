// Level definitions: grids, shared locations, drop tables by level, and rows rejected at load.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/CDataError.h"
#include "data/CLevelInfo.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{

// The definitions are a singleton. Clearing them before and after each test keeps levels from
// leaking between tests.
class Levels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLevelDefinitions::Instance().Clear();
        DeclareLevelSchema(reader);
    }
    void TearDown() override { CLevelDefinitions::Instance().Clear(); }

    // The rows are wrapped in <data>, saved as a fuzz seed named after the test plus a counter,
    // then loaded. A second Load adds to what is already defined.
    void Load(const std::string& rows)
    {
        reader.LoadFromMemory("<data>" + rows + "</data>");
        testsupport::SaveFuzzSeed("datafile",
                                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                                      std::to_string(++seeds),
                                  "<data>" + rows + "</data>");
        LoadLevels(reader, nullptr);
    }

    CXmlDataReader reader;
    int seeds = 0;
};

// A level row with the name L and the given grid text. The default grid "1" enables only the first
// cell. extra is pasted in unquoted, so it must be whole attributes.
std::string Level(const std::string& location, const std::string& extra = "", const std::string& grid = "1")
{
    return "<level location='" + location + "' name='L' grid='" + grid + "' " + extra + "/>";
}

} // namespace

TEST_F(Levels, GridTextRunsRowByRow)
{
    std::string grid;
    for (int row = 0; row < kGridRows; ++row) {
        std::string line(kGridColumns, '0');
        if (row == 1)
            line[2] = '1';
        grid += line + "\r\n";
    }
    // Each text line is kGridColumns characters plus CR and LF, so this offset is the first
    // character of the second line.
    grid[kGridColumns + 2 + 0] = '0';
    // Line 2, column 3 of the text: its breaks are skipped.
    grid[(kGridColumns + 2) + 2] = '1';
    // These four cells come after all kGridRows lines, past the 800th cell.
    grid += "1111";
    Load(Level("A", "offx='1.5' offy='-2' bonus='1' time='30' color='7'", grid));
    const CLevelInfo* level = GetLevelInfo(0);
    ASSERT_NE(level, nullptr);
    // Arguments go column then row, so (2, 1) is the cell set in the second line.
    EXPECT_TRUE(level->IsCell(2, 1));
    int cells = 0;
    for (bool cell : level->grid)
        cells += cell;
    EXPECT_EQ(cells, 1) << "after the 800th cell the text is ignored";
    EXPECT_EQ(level->mOffx, 1.5f);
    EXPECT_EQ(level->mOffy, -2.0f);
    EXPECT_TRUE(level->mBonus);
    EXPECT_EQ(level->time, 30);
    // mNumber counts levels from 1.
    EXPECT_EQ(level->mNumber, 1);
    // An index below 0 or at the count gives null.
    EXPECT_EQ(GetLevelInfo(-1), nullptr);
    EXPECT_EQ(GetLevelInfo(GetLevelCount()), nullptr);
}

TEST_F(Levels, ConsecutiveLevelsShareALocation)
{
    // The last A is not next to the first two, so it opens a third location. Locations are
    // numbered 1 to 3.
    Load(Level("A") + Level("A") + Level("B") + Level("A"));
    ASSERT_EQ(GetLocationCount(), 3);
    EXPECT_EQ(GetLevelInfo(0)->location, GetLevelInfo(1)->location);
    EXPECT_NE(GetLevelInfo(1)->location, GetLevelInfo(3)->location);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetLocationInfo(i)->mNumber, i + 1);
    EXPECT_EQ(GetLevelInfo(3)->mNumber, 4);

    // Rows of a later file refer to locations and levels by 1-based number; out of range is skipped.
    Load("<location_image location='0' image='X'/><location_image location='3' image='IMG' pos='1 2 ' z='4' "
         "max_level='9'/><location_config location='2' level_z='5' fire_pos='3 4 ' min_fish_y='10' max_fish_y='20'/>"
         "<path location='1' path='p1'/><path location='4' path='lost'/>"
         "<config_element_creation level='2' time='1.5' speed='2' gravity='0.5'/>"
         "<config_element_creation level='99' time='1'/>");
    // Location numbers are 1-based, so location='3' lands at index 2 and location='2' at index 1.
    // Rows naming 0, 4 or level 99 are skipped.
    const CLocationInfo* third = GetLocationInfo(2);
    ASSERT_EQ(third->images.size(), 1u);
    EXPECT_EQ(third->images[0].image, "IMG");
    EXPECT_EQ(third->images[0].pos.mY, 2.0f);
    EXPECT_EQ(third->images[0].max_level, 9);
    EXPECT_EQ(GetLocationInfo(1)->level_z, 5);
    EXPECT_EQ(GetLocationInfo(1)->fire_pos.mX, 3.0f);
    EXPECT_EQ(GetLocationInfo(1)->max_fish_y, 20);
    EXPECT_EQ(GetLocationInfo(0)->mPaths, (std::vector<std::string>{"p1"}));
    EXPECT_EQ(GetLevelInfo(1)->creation_time, 1.5f);
    EXPECT_EQ(GetLevelInfo(1)->mGravity, 0.5f);
    EXPECT_EQ(GetLevelInfo(0)->creation_time, 0.0f);
}

TEST_F(Levels, DropTablesBuildRangesAndFollowTheLevel)
{
    // Weights 50, 30 and 20 make ranges 0 to 49, 50 to 79 and 80 to 99. from_level is stored
    // 0-based, so '5' becomes 4.
    Load("<config_drop from_level='1' elements='1 2 3 ' distribution='50 30 20 ' filter_max_repeat='2'/>"
         "<config_drop from_level='5' elements='1 2 3' distribution='50 30 20' />"
         "<config_drop from_level='10' elements='4 ' distribution='5 6 '/>"
         "<config_bonus_drop from_level='0' elements='7 ' distribution='1 '/>");
    const auto& drops = CLevelDefinitions::Instance().mDrops;
    ASSERT_EQ(drops.size(), 3u);
    ASSERT_EQ(drops[0].mRanges.size(), 3u);
    EXPECT_EQ(drops[0].mRanges[2].mElement, 3);
    EXPECT_EQ(drops[0].mRanges[2].mFirst, 80);
    EXPECT_EQ(drops[0].mRanges[2].mLast, 99);
    EXPECT_EQ(drops[0].total, 100);
    EXPECT_EQ(drops[0].filter_max_repeat, 2);
    EXPECT_EQ(drops[1].mRanges.size(), 2u) << "without the final blanks the last numbers are not taken";
    EXPECT_EQ(drops[1].total, 80);
    // The second row lacks the final blanks, so element 3 and weight 20 are not read, leaving 50 +
    // 30 = 80.
    EXPECT_EQ(drops[1].from_level, 4);
    EXPECT_EQ(drops[2].total, 5) << "extra weights are ignored";

    std::string rows;
    for (int i = 0; i < 11; ++i)
        rows += Level("A", i == 10 ? "bonus='1'" : "");
    Load(rows);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Each level uses the last table whose from_level is at or below its index: 0 to 3 the
        // first, 4 to 8 the second, from 9 the third.
        const CDropTable* expected = i < 4 ? &drops[0] : i < 9 ? &drops[1] : &drops[2];
        EXPECT_EQ(GetLevelInfo(i)->drop_table, expected);
    }
    // The bonus level takes the bonus table instead, whatever its index.
    EXPECT_EQ(GetLevelInfo(10)->drop_table, &CLevelDefinitions::Instance().mBonusDrops[0]);
}

TEST_F(Levels, LevelsBeforeAnyDropTableHaveNone)
{
    Load(Level("A") + "<config_drop from_level='1' elements='1 ' distribution='1 '/>");
    EXPECT_EQ(GetLevelInfo(0)->drop_table, nullptr) << "a file's drop rows come after its level rows";
}

TEST_F(Levels, BadRowsAreRejectedNamingTheirPlace)
{
    struct Case {
        const char* name;
        std::string rows;
        std::string error;
    } cases[] = {
        {"fewer weights than elements", "<config_drop elements='1 2 ' distribution='5 '/>",
         "data: config_drop row 1, distribution: Elements size is greater then distribution size!"},
        {"board offset far off the screen", Level("A", "offx='1e30'"),
         "data: level row 1, offx: the board offset lies past 4096 pixels"},
        {"board offset not a number", Level("A") + Level("A", "offx='5' offy='nan'"),
         "data: level row 2, offy: the board offset lies past 4096 pixels"},
        {"weights adding up to 0",
         "<config_drop elements='1 ' distribution='3 '/><config_drop elements='1 2 ' distribution='0 0 '/>",
         "data: config_drop row 2, distribution: the weights add up to 0"},
        {"bonus table without weights", "<config_bonus_drop/>",
         "data: config_bonus_drop row 1, distribution: the weights add up to 0"},
        {"grid without a cell", Level("A") + Level("A", "", "0000 x"),
         "data: level row 2, grid: no cell of the grid is enabled"},
        {"weights past the int range", "<config_drop elements='1 2 ' distribution='2147483647 1 '/>",
         "data: config_drop row 1, distribution: the weights add up past the int range"},
    };
    // If a case throws nothing, error stays empty and the comparison fails. Row numbers in the
    // messages count rows of each tag separately.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLevelDefinitions::Instance().Clear();
        std::string error;
        try {
            Load(c.rows);
        } catch (const CDataError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // Every table still stored has a positive total, so a rejected table is not kept.
        for (const CDropTable& table : CLevelDefinitions::Instance().mDrops)
            EXPECT_GT(table.total, 0);
    }
}

// A grid of the wrong size is still loaded. Only a warning is logged, naming how many cells it
// gave.
TEST_F(Levels, AGridOfAnotherSizeIsReadAndReported)
{
    struct Case {
        const char* name;
        std::string grid;
        const char* warning; // null: nothing to say
    } cases[] = {
        {"full", std::string(kGridCells - 1, '0') + "1", nullptr},
        {"short", "0101", "data: level row 1, grid: gives 4 cells of the 800 (20 rows of 40)"},
        {"long", std::string(kGridCells, '1') + "11", "data: level row 1, grid: gives 802 cells of the 800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLevelDefinitions::Instance().Clear();
        testsupport::LogCapture log;
        Load(Level("A", "", c.grid));
        ASSERT_EQ(GetLevelCount(), 1);
        if (c.warning)
            EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        else
            EXPECT_EQ(log.Text().find("grid:"), std::string::npos) << log.Text();
    }
    // After the loop the long grid is loaded. Its last in-range cell, column kGridColumns - 1 of
    // row kGridRows - 1, is set.
    EXPECT_TRUE(GetLevelInfo(0)->IsCell(kGridColumns - 1, kGridRows - 1)) << "the cells given are read";
}
