// The string table: "$N" expansion, missing ids, base64 files, load failures, first use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "RunSelf.h"
#include "data/CStringTable.h"
#include "data/DataCodecs.h"
#include "platform/files/Paths.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace tilvan;

TEST(StringTable, ExpandsReferencesInOnePass)
{
    // These three entries feed the cases below; entry 3 itself holds a reference, so "$3." shows
    // whether expansion runs again over the text it has just inserted.
    CStringTable table;
    table.Set(1, "A");
    table.Set(12, "B");
    table.Set(3, "$1");
    // Each case pairs an input with its expected output. The cases show that one character after a
    // reference's digits is dropped ("$12 x" gives "Bx", "$12$1" gives "B1") and that "$$" yields
    // one "$". A missing or overflowing id gives nothing, and a lone trailing "$" vanishes.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"$12", "B"},  {"$12 x", "Bx"},    {"$12$1", "B1"},   {"$$5", "$5"},
        {"5$$", "5$"}, {"$9 x", "x"},      {"$xy", "y"},      {"ab$", "ab"},
        {"$3.", "$1"}, {"plain", "plain"}, {"$1\xE9z", "Az"}, {"$99999999999999999999 x", "x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The free function and the member are held to the same expected text for every case.
        EXPECT_EQ(ExpandStringRefs(c.in, table), c.out);
        EXPECT_EQ(table.Expand(c.in), c.out);
    }
}

TEST(StringTable, MissingIdsShareOneAnswer)
{
    CStringTable table;
    table.Set(1, "A");
    EXPECT_EQ(table.GetString(1), "A");
    // A missing id returns a reference to one shared message rather than a fresh string, so this
    // reference is kept to watch it change.
    const std::string& first = table.GetString(99);
    EXPECT_EQ(first, "String \"$99\" has not found!");
    table.GetString(98);
    // Looking up 98 rewrote the text behind the earlier reference, so a caller must copy the
    // message before the next missing lookup.
    EXPECT_EQ(first, "String \"$98\" has not found!");
}

TEST(StringTable, LoadsPlainAndBase64Files)
{
    testsupport::TempDir dir;
    dir.WriteFile("plain.xml",
                  "<data><text id='1' text='one'/><text id='2' text='two'/><text id='1' text='uno'/></data>");
    // After the <base64/> marker, texts are decoded, so the '&' and the high byte reach the table
    // without XML escaping.
    dir.WriteFile("coded.xml", "<data><base64/><text id='5' text='" + Base64EncodeString("caf\xE9 & more") +
                                   "'/><text id='6' text='" + Base64EncodeString(std::string("ab\0cd", 5)) +
                                   "'/></data>");
    CStringTable table;
    table.Load(dir.File("plain.xml"));
    EXPECT_EQ(table.GetString(1), "uno") << "a later row replaces an earlier one";
    EXPECT_EQ(table.GetString(2), "two");
    table.Load(dir.File("coded.xml"));
    EXPECT_EQ(table.GetString(5), "caf\xE9 & more");
    // The decoded value has a NUL after "ab", and only the part before it is kept.
    EXPECT_EQ(table.GetString(6), "ab");
}

TEST(StringTable, BadBase64IsLoggedOncePerText)
{
    testsupport::TempDir dir;
    dir.WriteFile("coded.xml", "<data><base64/><text id='5' text='" + Base64EncodeString("fine") +
                                   "'/><text id='7' text='not*base64!'/><text id='8' text='QUJDR'/></data>");
    testsupport::LogCapture log;
    CStringTable table;
    table.Load(dir.File("coded.xml"));
    EXPECT_EQ(table.GetString(5), "fine");
    // Exactly two lines: the valid text 5 logs nothing and each bad text logs once.
    EXPECT_EQ(log.Lines(), 2u) << log.Text();
    EXPECT_NE(log.Text().find("coded.xml: text 7 is not valid base64"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("coded.xml: text 8 is not valid base64"), std::string::npos) << log.Text();
}

TEST(StringTable, ALoadFailureIsReportedAndKeepsTheTable)
{
    testsupport::TempDir dir;
    dir.WriteFile("other.xml", "<other/>");
    std::vector<std::string> reports;
    // The reporter is process-wide. It is reset below so that no later test calls this lambda
    // after the captured vector is gone.
    CStringTable::SetFailureReporter([&](const std::string& text) { reports.push_back(text); });
    CStringTable table;
    table.Set(1, "A");
    table.Load(dir.File("missing.xml"));
    table.Load(dir.File("other.xml"));
    CStringTable::SetFailureReporter(nullptr);
    EXPECT_EQ(reports, (std::vector<std::string>{"Unable to load XML document into the parser",
                                                 "Unable to locate 'data' XML node"}));
    // Neither failed load cleared or added entries.
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.GetString(1), "A");
}

// The global table reads the program's own "properties/strings.xml" at its first use, wherever the
// program was started from.
TEST(StringTable, GlobalTableLoadsOnFirstUseFromTheProgramsFolder)
{
    testsupport::TempDir dir;
    dir.WriteFile("properties/strings.xml", "<data><text id='7' text='seven'/></data>");
    dir.WriteFile("elsewhere/properties/strings.xml", "<data><text id='7' text='wrong'/></data>");
    // The check runs in a fresh copy of the test program, filtered to the child test below and
    // given the folder, so there the global table has not been used yet.
    EXPECT_EQ(testsupport::RunSelf("StringTableFirstUse.*", dir.Path()), 0);

    EXPECT_EQ(StringTablePath(), Olvarn::Paths::DataFolder() + "/properties/strings.xml");
}

TEST(StringTableFirstUse, LoadsFromTheProgramsFolderNotTheCurrentOne)
{
    const char* folder = testsupport::ChildTestValue();
    // Without a value from the parent, the child test has nothing to check and is skipped in a
    // normal run.
    if (!folder)
        GTEST_SKIP() << "run by GlobalTableLoadsOnFirstUseFromTheProgramsFolder";
    // The current folder now holds the decoy file whose text 7 is "wrong", so a load relative to
    // it would fail the checks below.
    ASSERT_EQ(chdir((std::string(folder) + "/elsewhere").c_str()), 0);
    // Stands for the program's folder, which the test program does not share with the data.
    SetStringTableFolder(folder);
    // This is the global table's first use in the child, and it is what triggers the load.
    EXPECT_EQ(Localize("$7"), "seven");
    EXPECT_EQ(GetStringTable().GetString(7), "seven");
    CLocalizedText text;
    // The space after "$7" is dropped along with the reference, giving "<seven>".
    AssignLocalized(text, "<$7 >");
    EXPECT_EQ(text.Get(), "<seven>");
    // Compares plain text with the expanded form of a reference.
    EXPECT_TRUE(EqualsLocalized("seven", "$7"));
}
