// The constants registry: groups over several files, handlers in name order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/CConstantsRegistry.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{
// Handlers append here in the order they run, so the test can compare the sequence.
std::vector<std::string> gCalls;
// A copy of the group most recently passed to the t_b handler.
CConstantsRegistry::Group gLastB;

void HandleB(CConstantsRegistry::Group& group)
{
    gCalls.push_back("t_b");
    gLastB = group;
}
void HandleA(CConstantsRegistry::Group& group)
{
    // Records the value of x the handler saw, showing which row for x won.
    gCalls.push_back("t_a:" + group["x"]);
}
void HandleAOther(CConstantsRegistry::Group&)
{
    gCalls.push_back("second handler");
}
} // namespace

TEST(Constants, FilesMergeAndEveryHandlerRunsAfterEachFile)
{
    // Registrars are static, so they register once with the singleton. The second one for "t_a"
    // never shows up in the calls, so only the first handler registered for a name runs.
    static CConstantsRegistrar b("t_b", &HandleB);
    static CConstantsRegistrar a("t_a", &HandleA);
    static CConstantsRegistrar again("t_a", &HandleAOther);
    testsupport::TempDir dir;
    // Within one file the later row for a name wins: x is 1, then 2, and the handler sees 2.
    dir.WriteFile("one.xml", "<data><constant group='t_a' name='x' value='1'/><constant group='t_a' name='x' "
                             "value='2'/><constant group='t_c' name='url' value='http://h/'/></data>");
    dir.WriteFile("two.xml", "<data><constant group='t_b' name='y' value='3'/><constant group='t_a' name='x' "
                             "value='4'/></data>");
    auto& registry = CConstantsRegistry::Instance();

    gCalls.clear();
    registry.Load(dir.File("one.xml"));
    // Other registrars in the program may also run on Load. This keeps only calls from this test's
    // handlers.
    auto mine = [] {
        std::vector<std::string> calls;
        for (auto& c : gCalls)
            if (c.rfind("t_", 0) == 0 || c == "second handler")
                calls.push_back(c);
        return calls;
    };
    // Name order; a handler whose group has no rows still runs, with an empty group.
    EXPECT_EQ(mine(), (std::vector<std::string>{"t_a:2", "t_b"}));
    // one.xml has no t_b rows, so its handler gets an empty group.
    EXPECT_TRUE(gLastB.empty());
    EXPECT_EQ(registry.Get("t_c", "url"), "http://h/");

    gCalls.clear();
    // two.xml sets x to 4, replacing the 2 from one.xml, while t_c/url from the first file stays.
    registry.Load(dir.File("two.xml"));
    EXPECT_EQ(mine(), (std::vector<std::string>{"t_a:4", "t_b"}));
    EXPECT_EQ(gLastB["y"], "3");
    EXPECT_EQ(registry.Get("t_c", "url"), "http://h/") << "values of earlier files stay";

    // A file that cannot be read changes nothing and calls no one.
    gCalls.clear();
    // The file is cut off before </data>. Its row with 9 is not applied, and no handler runs.
    dir.WriteFile("bad.xml", "<data><constant group='t_a' name='x' value='9'/>");
    registry.Load(dir.File("bad.xml"));
    registry.Load(dir.File("missing.xml"));
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(registry["t_a"]["x"], "4");

    int value = 7;
    // GetInt writes to its out parameter. An absent name sets it to 0 and, as the check after it
    // shows, adds an empty entry for that name to the group.
    registry.GetInt("t_b", "y", value);
    EXPECT_EQ(value, 3);
    registry.GetInt("t_b", "absent", value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(registry.Groups().at("t_b").count("absent"), 1u);
}

TEST(Constants, AnUnreadableConstantsFileIsLoggedAndChangesNothing)
{
    testsupport::TempDir dir;
    // The file ends inside an unfinished element, so none of its rows, not even the complete first
    // one, is kept.
    dir.WriteFile("broken.xml", "<data><constant group='t_log' name='x' value='1'/><constant");
    testsupport::LogCapture log;
    auto& registry = CConstantsRegistry::Instance();
    registry.Load(dir.File("broken.xml"));
    registry.Load(dir.File("missing.xml"));
    EXPECT_EQ(registry.Get("t_log", "x"), "");
    // One line per failed load. The broken file is named with a line number, the missing one with
    // "cannot be read".
    EXPECT_EQ(log.Lines(), 2u) << log.Text();
    EXPECT_NE(log.Text().find("broken.xml:1:"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("missing.xml: cannot be read"), std::string::npos) << log.Text();
}

TEST(Constants, AValueOfTheWrongTypeIsReportedWithItsRow)
{
    testsupport::TempDir dir;
    dir.WriteFile("typed.xml", "<data><constant group='t_typed' name='count' value='12'/>"
                               "<constant group='t_typed' name='speed' value='fast'/>"
                               "<constant group='t_typed' name='size' value='3.5'/>"
                               "<constant group='t_typed' name='ratio' value='0.25 '/></data>");
    auto& registry = CConstantsRegistry::Instance();
    registry.Load(dir.File("typed.xml"));
    // The capture starts after Load, so only messages from the getters are counted.
    testsupport::LogCapture log;
    int count = -1, size = -1;
    registry.GetInt("t_typed", "count", count);
    EXPECT_EQ(registry.GetFloat("t_typed", "ratio"), 0.25f);
    // "0.25 " with a trailing blank reads as a float without complaint. An absent name gives 0
    // silently.
    EXPECT_EQ(registry.GetFloat("t_typed", "absent"), 0.0f) << "an absent value reads as 0 without a word";
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(registry.GetFloat("t_typed", "speed"), 0.0f);
    registry.GetInt("t_typed", "size", size);
    EXPECT_EQ(count, 12);
    // "3.5" read as an int logs a warning and truncates to 3. Rows are numbered from 1 in file
    // order, so speed is row 2 and size row 3.
    EXPECT_EQ(size, 3);
    EXPECT_EQ(log.Lines(), 2u) << log.Text();
    EXPECT_NE(log.Text().find("typed.xml: constant row 2, t_typed/speed: \"fast\" is not a number"), std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("typed.xml: constant row 3, t_typed/size: \"3.5\" is not an integer; it reads as 3"),
              std::string::npos)
        << log.Text();
}
