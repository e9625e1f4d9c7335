// The property loader: declarations and files in their fixed order, required and optional files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/CLevelInfo.h"
#include "data/CPropertyLoader.h"
#include "data/CXmlDataReader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{

// Every Declare and Load call of every test component lands here in call order. SetUp clears it so
// each test sees only its own calls, and Loads() drops the declare lines.
std::vector<std::string> gLog;

// Each test component notes its calls and the rows of its own element "t_<name>" it saw.
template <int N> struct Component {
    // Set<N> assigns this from the fixture's name table. Until then it is the empty string given
    // below, so the element read would be "t_".
    static const char* name;
    static void Declare(CXmlDataReader& reader)
    {
        gLog.push_back(std::string("declare ") + name);
        // One attribute "v" with an empty default: a row of "t_<name>" without v reads as "", and
        // a component with no rows logs only its bare name.
        reader.DeclareAttribute(std::string("t_") + name, "v", "");
    }
    static void Load(CXmlDataReader& reader, Olvarn::ResourceManager*)
    {
        std::string rows;
        // Reads every row of its own element in the current file. With no rows the log line is
        // just the name, as "pearls" is in the expected lists below.
        for (int i = 0; i < reader.GetRowCount(std::string("t_") + name); ++i) {
            std::string v;
            reader.GetRow(std::string("t_") + name, i, v);
            rows += " " + v;
            // The throw happens before the push_back below, so a rejecting component leaves no log
            // line. The rejection tests count on that absence.
            if (v == "throw")
                throw "rejected";
        }
        gLog.push_back(std::string(name) + rows);
    }
};
// A static member of a template needs one out-of-class definition, shared by every Component<N>.
template <int N> const char* Component<N>::name = "";

class PropertyLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLog.clear();
        // Level definitions live in a singleton that outlives a test. Clearing it here and in
        // TearDown keeps one test's levels out of the next test's counts.
        CLevelDefinitions::Instance().Clear();
        // Entry N names component N. The expected declare order in DeclaresEveryComponentInOrder
        // is this table read top to bottom, so the enum order and this order must agree.
        const char* names[] = {"element", "animals", "bonuses", "info",    "menuimages", "logo",
                               "map",     "pearls",  "birds",   "creator", "sun",        "gui"};
        Set<0>(names);
        // config.xml gives rows to element and sun plus a drop table with no from_level. data.xml
        // below adds a second drop table that starts at level 2.
        dir.WriteFile("properties/config.xml", "<data><t_element v='c'/><t_sun v='c'/>"
                                               "<config_drop elements='1 ' distribution='1 '/></data>");
        dir.WriteFile("properties/data.xml", "<data><t_element v='d'/><config_drop from_level='2' elements='2 ' "
                                             "distribution='1 '/></data>");
        // Full grids: a grid of another size is logged, and these tests count the log's lines.
        const std::string level = "<level location='A' grid='" + std::string(kGridCells - 1, '0') + "1'/>";
        // Two levels, so that GetLevelCount is 2 and each level can be matched to one of the two
        // drop tables.
        dir.WriteFile("properties/level_config.xml", "<data>" + level + level + "</data>");
    }
    void TearDown() override
    {
        // Empties every component slot, so the static Declare and Load functions registered by
        // this fixture are not left installed after the test.
        for (int i = 0; i < static_cast<int>(EPropertyComponent::Count); ++i)
            SetPropertyComponent(static_cast<EPropertyComponent>(i), {});
        CLevelDefinitions::Instance().Clear();
    }
    template <int N> void Set(const char* const* names)
    {
        // The if constexpr ends the recursion at Count. Without it, Set<N + 1> would be
        // instantiated without end.
        if constexpr (N < static_cast<int>(EPropertyComponent::Count)) {
            Component<N>::name = names[N];
            SetPropertyComponent(static_cast<EPropertyComponent>(N), {&Component<N>::Declare, &Component<N>::Load});
            Set<N + 1>(names);
        }
    }
    std::vector<std::string> Loads() const
    {
        std::vector<std::string> loads;
        // rfind with position 0 only matches at the start, so this is a prefix test that keeps the
        // Load lines.
        for (auto& line : gLog)
            if (line.rfind("declare ", 0) != 0)
                loads.push_back(line);
        return loads;
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(PropertyLoading, DeclaresEveryComponentInOrder)
{
    // Constructing the loader is enough to run every Declare, in slot order; no file is touched
    // until Load().
    CPropertyLoader loader(nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"declare element", "declare animals", "declare bonuses", "declare info",
                                              "declare menuimages", "declare logo", "declare map", "declare pearls",
                                              "declare birds", "declare creator", "declare sun", "declare gui"}));
    // The level element is in the schema though no test component declares it, so the loader
    // declares it itself.
    EXPECT_EQ(loader.Reader().Schema().count("level"), 1u);
    EXPECT_FALSE(loader.Reader().IsLoaded()) << "nothing is read yet";
}

TEST_F(PropertyLoading, ReadsTheFilesInTheirOrder)
{
    dir.WriteFile("properties/animals.xml", "<data><t_animals v='a'/></data>");
    dir.WriteFile("properties/gui.xml", "<data><t_gui v='g'/></data>");
    dir.WriteFile("properties/mainmenu.xml", "<data/>");
    dir.WriteFile("properties/branches", "<data><t_logo v='b'/><constant group='t_branch' name='n' value='1'/></data>");
    CPropertyLoader loader(nullptr);
    loader.SetBaseFolder(dir.Path());
    // Each file feeds a fixed list of components in a fixed order, and each component in that list
    // runs even when the file has no rows for it. Missing optional files, such as offsets and
    // locations, add no entries.
    loader.Load();
    EXPECT_EQ(Loads(),
              (std::vector<std::string>{"element c", "pearls", "creator", "sun c", // config.xml
                                        "element d",                               // data.xml
                                        "animals a", "bonuses", "birds", // animals.xml (offsets, locations missing)
                                        "info", "gui g", "map",          // gui.xml
                                        "menuimages", "gui",             // mainmenu.xml
                                        "logo b", "menuimages"}));       // branches
    // Level rows of level_config.xml see the tables of config.xml and data.xml.
    ASSERT_EQ(GetLevelCount(), 2);
    const auto& drops = CLevelDefinitions::Instance().mDrops;
    // Pointer identity shows that level 0 got the first drop table and level 1 the table from
    // data.xml.
    EXPECT_EQ(GetLevelInfo(0)->drop_table, &drops[0]);
    EXPECT_EQ(GetLevelInfo(1)->drop_table, &drops[1]);
    // The shared reader is left cleared once Load returns.
    EXPECT_FALSE(loader.Reader().IsLoaded());
}

TEST_F(PropertyLoading, AMissingRequiredFileStopsTheLoad)
{
    // data.xml is required. Its absence stops Load with the reader's C string after config.xml's
    // four components, before level_config.xml is read.
    std::remove(dir.File("properties/data.xml").c_str());
    CPropertyLoader loader(nullptr);
    loader.SetBaseFolder(dir.Path());
    std::string error;
    try {
        loader.Load();
    } catch (const char* text) {
        error = text;
    }
    EXPECT_EQ(error, "Unable to load XML document into the parser");
    EXPECT_EQ(Loads(), (std::vector<std::string>{"element c", "pearls", "creator", "sun c"}));
    EXPECT_EQ(GetLevelCount(), 0) << "level_config.xml is not read";
}

TEST_F(PropertyLoading, AComponentThatRejectsAnOptionalFileSkipsOnlyTheRestOfIt)
{
    // info rejects gui.xml, so gui.xml's later components (gui, map) never run. The unterminated
    // animals.xml fails to parse, so animals never runs on it. mainmenu.xml is still read
    // afterwards.
    dir.WriteFile("properties/gui.xml", "<data><t_info v='throw'/></data>");
    dir.WriteFile("properties/mainmenu.xml", "<data><t_menuimages v='m'/></data>");
    dir.WriteFile("properties/animals.xml", "<data><t_animals v='broken'");
    CPropertyLoader loader(nullptr);
    loader.SetBaseFolder(dir.Path());
    loader.Load();
    std::vector<std::string> loads = Loads();
    // The single "gui" line can only come from mainmenu.xml, because gui.xml stopped at info.
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "gui"), 1) << "only mainmenu.xml's GUI descriptions run";
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "map"), 0);
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "animals broken"), 0);
    EXPECT_NE(std::find(loads.begin(), loads.end(), "menuimages m"), loads.end());
}

TEST_F(PropertyLoading, EachOptionalFileThatIsMissingOrRejectedLogsOneLine)
{
    dir.WriteFile("properties/gui.xml", "<data><t_info v='throw'/></data>");
    dir.WriteFile("properties/animals.xml", "<data>\n<t_animals v='broken'");
    dir.WriteFile("properties/mainmenu.xml", "<data/>");
    dir.WriteFile("properties/branches", "<data/>");
    // With offsets.xml and constants.xml present, the only missing optional file left is
    // locations.xml. The three expected lines are then gui.xml rejected, animals.xml's parse error
    // and locations.xml unreadable.
    dir.WriteFile("properties/offsets.xml", "<data/>");
    dir.WriteFile("properties/constants.xml", "<data/>");
    testsupport::LogCapture log;
    CPropertyLoader loader(nullptr);
    loader.SetBaseFolder(dir.Path());
    loader.Load();
    const std::string text = log.Text();
    // Only the property files count here: the string table's own first load may log about its file too.
    size_t propertyLines = 0;
    // Counts each occurrence of "properties\", the backslash form in which the loader names its
    // files in the log.
    for (size_t at = text.find("properties\\"); at != std::string::npos; at = text.find("properties\\", at + 1))
        ++propertyLines;
    EXPECT_EQ(propertyLines, 3u) << text;
    EXPECT_NE(text.find("properties\\gui.xml: rejected (the rest of the file is skipped)"), std::string::npos) << text;
    EXPECT_NE(text.find("properties\\animals.xml:2: "), std::string::npos) << text;
    EXPECT_NE(text.find("properties\\locations.xml: cannot be read"), std::string::npos) << text;
}

TEST_F(PropertyLoading, ARequiredFileWithBadLevelDataStopsTheLoad)
{
    // A three-cell grid is not a full grid. In this required file it raises std::runtime_error,
    // and the log line names the file.
    dir.WriteFile("properties/level_config.xml", "<data><level location='A' grid='000'/></data>");
    CPropertyLoader loader(nullptr);
    loader.SetBaseFolder(dir.Path());
    testsupport::LogCapture log;
    EXPECT_THROW(loader.Load(), std::runtime_error);
    EXPECT_NE(log.Text().find("level_config.xml: "), std::string::npos) << log.Text();
}

TEST_F(PropertyLoading, NoLevelAtAllStopsTheLoadNamingTheFile)
{
    // A level file with no level at all also stops the load, and the exception text names the
    // file.
    dir.WriteFile("properties/level_config.xml", "<data></data>");
    CPropertyLoader loader(nullptr);
    loader.SetBaseFolder(dir.Path());
    try {
        loader.Load();
        ADD_FAILURE() << "loaded with no level";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("level_config.xml: no level is defined"), std::string::npos) << e.what();
    }
}
