// Board configuration from the property files: element types, creator and pearl settings, level checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/BoardConfig.h"
#include "board/CElementCreator.h"
#include "board/CGrid.h"
#include "board/CPearl.h"
#include "board/CPearlCreator.h"
#include "board/CPipeline.h"
#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/CPropertyLoader.h"
#include "data/CXmlDataReader.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{

// Fixture that gives each test empty element and level tables and a reader with every config
// section declared. The element types, level definitions and pearl cycle are class-wide state, so
// anything a test loads stays visible to the tests that run after it unless it is cleared.
struct BoardConfigTest : ::testing::Test {
    void SetUp() override
    {
        // The tables are cleared before the sections are declared, so a test never starts with
        // rows left behind by an earlier test.
        ClearElementTypes();
        CLevelDefinitions::Instance().Clear();
        DeclareElementConfig(reader);
        DeclareLevelSchema(reader);
        DeclarePearlConfig(reader);
        DeclareCreatorConfig(reader);
    }
    void TearDown() override
    {
        CLevelDefinitions::Instance().Clear();
        // The shipped config.xml sets the cycle to 3; putting it back to 1 keeps that value from
        // reaching later tests.
        CPearlCreator::SetCycle(1);
    }
    // Loads one file the way the property loader loads config.xml.
    void LoadConfig(const std::string& path)
    {
        reader.LoadFile(path);
        // Element types are loaded before levels and drop tables because those rows refer to
        // element types by number.
        LoadElementConfig(reader, nullptr);
        LoadLevels(reader, nullptr);
        LoadPearlConfig(reader);
        LoadCreatorConfig(reader);
        // The reader is emptied so that the next file is read without this file's rows.
        reader.Clear();
        // Checking happens only after every section is in, so a drop table can be compared against
        // the full list of element types.
        ValidateLevelData(); // as the loader does once every file is read
    }
    CXmlDataReader reader;
};

} // namespace

TEST_F(BoardConfigTest, ShippedConfigurationLoadsThroughTheDataReader)
{
    LoadConfig(testsupport::SourceDir() + "/data/properties/config.xml");
    // The shipped file defines 15 element types; the last one, index 14, is two cells wide.
    ASSERT_EQ(ElementTypes().size(), 15u);
    EXPECT_EQ(ElementTypes()[14].width, 2);
    EXPECT_EQ(ElementTypes()[0].mPositions, 3);
    EXPECT_GT(CElementCreator::Config().grid_full_percents, 0);
    EXPECT_EQ(CPearlCreator::GetCycle(), 3);
    EXPECT_GE(CLevelDefinitions::Instance().mDrops.size(), 1u);
    EXPECT_GE(CLevelDefinitions::Instance().mBonusDrops.size(), 1u);
}

TEST_F(BoardConfigTest, FaultyRowsAreNamed)
{
    // Two element types are declared, and drop rows number them from 1. In "1 2 3", entries 1 and
    // 2 are accepted and 3 is reported as past the end.
    const std::string types = "<element grid1=\"10000\" positions=\"1\" /><element grid1=\"11000\" positions=\"1\" />";
    struct Case {
        std::string rows;
        const char* needle;
    } cases[] = {
        {types + "<config_drop from_level=\"1\" elements=\"1 2 3 \" distribution=\"5 5 5 \" filter_max_repeat=\"1\" />",
         "config_drop row 0: element 3"},
        {types + "<config_drop from_level=\"1\" elements=\"1 \" distribution=\"5 \" filter_max_repeat=\"1\" />"
                 "<config_bonus_drop from_level=\"1\" elements=\"9 \" distribution=\"5 \" filter_max_repeat=\"1\" />",
         "config_bonus_drop row 0"},
        {types + "<element grid1=\"10000\" positions=\"0\" />", "element row 2"},
        {types + "<element grid1=\"00000\" positions=\"1\" />", "config.xml: element row 2: grid1 covers no cell"},
        {types + "<pearl_creator cycle=\"0\" />", "cycle must be at least 1"},
    };
    // Each case clears the tables and writes its own config.xml in a fresh temporary folder. This
    // keeps one case's rows from reaching the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        ClearElementTypes();
        CLevelDefinitions::Instance().Clear();
        testsupport::TempDir dir;
        dir.WriteFile("config.xml", "<?xml version=\"1.0\"?>\n<data>" + c.rows + "</data>");
        try {
            LoadConfig(dir.File("config.xml"));
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
        // The reader is cleared again here because a throw leaves LoadConfig before its own Clear
        // call runs.
        reader.Clear();
    }
}

TEST_F(BoardConfigTest, LevelValuesAreCheckedBeforeAGameStarts)
{
    LoadConfig(testsupport::SourceDir() + "/data/properties/config.xml");
    CLevelInfo level;
    level.mNumber = 3;
    level.speed = 40;
    level.mGravity = 10;
    // A creation time of 0 must be rejected by both ValidateLevelData and the creator's Begin, and
    // the Begin message names level 3.
    level.creation_time = 0; // would make a piece every update
    level.drop_table = &CLevelDefinitions::Instance().mDrops.front();
    CLevelDefinitions::Instance().mLevels.push_back(level);
    EXPECT_THROW(ValidateLevelData(), std::runtime_error);
    CCreatorPlayer player;
    CElementCreator creator(nullptr, nullptr);
    try {
        creator.Begin(level, player);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("level 3"), std::string::npos);
    }
    // Changing the stored copy to 2000 makes the same level pass, which shows that the creation
    // time alone caused the rejection.
    CLevelDefinitions::Instance().mLevels.back().creation_time = 2000;
    EXPECT_NO_THROW(ValidateLevelData());
}

TEST_F(BoardConfigTest, LevelRowsOfEveryFileAreCheckedOnceAllFilesAreRead)
{
    // Levels and tables in a file read after config.xml were never checked before.
    const std::string creation = "<config_element_creation level='1' time='1500' speed='40' gravity='10'/>";
    const struct {
        const char* name;
        std::string levelRows;
        // Each row gives the case name, the contents of level_config.xml, and the error text
        // expected from the whole load.
        std::string needle; // empty: accepted
    } cases[] = {
        {"valid level", "<level location='A' grid='1'/>" + creation, ""},
        {"no creation values", "<level location='A' grid='1'/>",
         "level_config.xml: level row 0: creation time must be above 0"},
        {"second row falls upwards",
         "<level location='A' grid='1'/><level location='A' grid='1'/>" + creation +
             "<config_element_creation level='2' time='1500' speed='-1' gravity='10'/>",
         "level_config.xml: level row 1: fall speed"},
        {"bonus table naming no element type",
         "<config_bonus_drop from_level='1' elements='99 ' distribution='5 '/><level location='A' grid='1' "
         "bonus='1'/>" +
             creation,
         "level_config.xml: config_bonus_drop row 0: element 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearElementTypes();
        CLevelDefinitions::Instance().Clear();
        testsupport::TempDir dir;
        // The loader reads from a properties folder holding the shipped config.xml, an empty
        // data.xml and the case's level_config.xml. A failure anywhere is therefore reported under
        // that file's name.
        std::filesystem::create_directories(dir.File("properties"));
        std::filesystem::copy_file(testsupport::SourceDir() + "/data/properties/config.xml",
                                   dir.File("properties/config.xml"));
        dir.WriteFile("properties/data.xml", "<data/>");
        dir.WriteFile("properties/level_config.xml", "<data>" + c.levelRows + "</data>");
        RegisterBoardProperties();
        CPropertyLoader loader(nullptr);
        loader.SetBaseFolder(dir.Path());
        std::string error;
        try {
            loader.Load();
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Every property component is reset to empty so that this case's registrations don't reach
        // the next case.
        for (int i = 0; i < static_cast<int>(EPropertyComponent::Count); ++i)
            SetPropertyComponent(static_cast<EPropertyComponent>(i), {});
        if (c.needle.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.needle), std::string::npos) << error;
    }
}

TEST_F(BoardConfigTest, ConstantsReachTheBoard)
{
    // Registration connects the constant groups to the board, so loading the file sets the grid
    // blink times and the bonus element velocity.
    RegisterBoardProperties();
    testsupport::TempDir dir;
    dir.WriteFile("constants.xml", "<?xml version=\"1.0\"?>\n<data>"
                                   "<constant group=\"grid_blink\" name=\"blink_time\" value=\"300\" />"
                                   "<constant group=\"grid_blink\" name=\"max_blink_pause\" value=\"4000\" />"
                                   "<constant group=\"bonus_level\" name=\"element_vel\" value=\"-35.5\" />"
                                   "</data>");
    CConstantsRegistry::Instance().Load(dir.File("constants.xml"));
    EXPECT_EQ(CGrid::BlinkTime(), 300);
    EXPECT_EQ(CGrid::MaxBlinkPause(), 4000);
    EXPECT_FLOAT_EQ(CPipeline::BonusElementVelocity(), -35.5f);
    // The values are set back to 500, 10000 and 0 so that later tests don't run with this file's
    // constants.
    CGrid::SetBlinkConstants(500, 10000);
    CPipeline::SetBonusElementVelocity(0);
}
