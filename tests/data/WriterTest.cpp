// The "data" writer: exact layout, row numbering, escaping and whole-file replacement.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/CXmlDataReader.h"
#include "data/CXmlDataWriter.h"
#include "data/DataCodecs.h"
#include "data/UnsavedProgress.h"
#include "platform/Process.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{
// Every file starts with these 29 bytes when no encoding is given; with an encoding, the
// declaration gains an encoding attribute, as the second file in the first test shows.
const std::string kHeader = "<?xml version=\"1.0\"?>\n<data>\n";

// Element b gets attributes x, y and z in that order, and element a gets n; rows supply values by
// position in this order.
void Declare(CXmlDataWriter& writer)
{
    for (const char* a : {"x", "y", "z"})
        writer.DeclareAttribute("b", a);
    writer.DeclareAttribute("a", "n");
}
} // namespace

TEST(DataWriter, WritesRowsGroupedByElementWithTheirNumbers)
{
    testsupport::TempDir dir;
    CXmlDataWriter writer;
    Declare(writer);
    // The second argument selects the crypted form and the third an encoding name, empty for none.
    ASSERT_TRUE(writer.Open(dir.File("f.xml"), false, ""));
    EXPECT_TRUE(writer.IsOpen());
    // WriteRow returns the row's index within its element: 0 for the first b, 0 for the first a
    // and 1 for the second b.
    EXPECT_EQ(writer.WriteRow("b", 1), 0);
    EXPECT_EQ(writer.WriteRow("a", 2.5f), 0);
    EXPECT_EQ(writer.WriteRow("b", "t", true, CFloatPair{1, 0.0625f}), 1);
    // A row for an element with no declared attributes returns 0 and leaves no trace in the file.
    EXPECT_EQ(writer.WriteRow("undeclared", 1), 0);
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsOpen());
    // Rows are grouped by element with a before b, though b was declared first. Attributes without
    // a value are written empty, true becomes 1, and the float pair becomes "1. 6.25e-02 ".
    EXPECT_EQ(dir.ReadFile("f.xml"), kHeader + "\t<a n=\"2.5\"/>\n"
                                               "\t<b x=\"1\" y=\"\" z=\"\"/>\n"
                                               "\t<b x=\"t\" y=\"1\" z=\"1. 6.25e-02 \"/>\n"
                                               "</data>");
    EXPECT_EQ(kHeader.size(), 29u);

    // The next file starts again at row 0 and holds none of the first one's rows.
    ASSERT_TRUE(writer.Open(dir.File("g.xml"), false, "windows-1252"));
    EXPECT_EQ(writer.WriteRow("b", -3), 0);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(dir.ReadFile("g.xml"),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<data>\n\t<b x=\"-3\" y=\"\" z=\"\"/>\n</data>");
}

TEST(DataWriter, WritesAtLeastTwentyFiveDeclaredAttributes)
{
    testsupport::TempDir dir;
    CXmlDataWriter writer;
    // Thirty attributes are declared, more than the 25 that every row is filled to.
    for (int i = 0; i < 30; ++i)
        writer.DeclareAttribute("wide", "a" + std::to_string(i));
    ASSERT_TRUE(writer.Open(dir.File("w.xml"), false, ""));
    // Two values give 25 attributes (23 of them empty), 27 values give 27, and 32 values stop at
    // the 30 declared, so the extra two are dropped.
    writer.WriteRow("wide", 1, 2);
    writer.WriteRow("wide", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                    25, 26);
    writer.WriteRow("wide", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                    25, 26, 27, 28, 29, 30, 31);
    ASSERT_TRUE(writer.Close());
    std::string file = dir.ReadFile("w.xml");
    std::vector<size_t> counts;
    size_t start = 0;
    while ((start = file.find("<wide", start)) != std::string::npos) {
        size_t end = file.find("/>", start);
        // Counting '=' counts attributes only because every value here is digits or empty.
        counts.push_back(std::count(file.begin() + start, file.begin() + end, '='));
        start = end;
    }
    EXPECT_EQ(counts, (std::vector<size_t>{25, 27, 30}));
    EXPECT_NE(file.find("a1=\"2\" a2=\"\""), std::string::npos);
}

TEST(DataWriter, ValuesRoundTripThroughEscaping)
{
    testsupport::TempDir dir;
    // Quotes, markup characters, an already escaped entity, whitespace controls, high and low
    // bytes, an empty value and a CDATA end must each come back unchanged.
    const std::string values[] = {
        "say \"hi\"", "a<b>&c", "&amp; stays", "tab\there",    "line\nbreak\r\n", "high \xE9\xFF bytes",
        "'single'",   "",       "]]>",         "\x01\x1F\x7F",
    };
    for (bool crypted : {false, true}) {
        SCOPED_TRACE(crypted);
        CXmlDataWriter writer;
        writer.DeclareAttribute("v", "text");
        writer.DeclareAttribute("v", "after");
        ASSERT_TRUE(writer.Open(dir.File("v.xml"), crypted, ""));
        // A fixed second value follows each test value, so a value that broke out of its attribute
        // would corrupt "end".
        for (const std::string& value : values)
            writer.WriteRow("v", value, "end");
        ASSERT_TRUE(writer.Close());

        std::string bytes = dir.ReadFile("v.xml");
        // A crypted file is turned back into plain XML by the same XmlDataCrypt call before
        // parsing.
        if (crypted)
            XmlDataCrypt(bytes);
        CXmlDataReader reader;
        reader.DeclareAttribute("v", "text", "");
        reader.DeclareAttribute("v", "after", "");
        reader.LoadFromMemory(bytes);
        ASSERT_EQ(reader.GetRowCount("v"), static_cast<int>(std::size(values)));
        for (int i = 0; i < reader.GetRowCount("v"); ++i) {
            std::string text, after;
            reader.GetRow("v", i, text, after);
            EXPECT_EQ(text, values[i]);
            EXPECT_EQ(after, "end") << "a value must never end its attribute early";
        }
    }
}

TEST(DataWriter, CryptedFileIsTheWholeFileTransformed)
{
    testsupport::TempDir dir;
    CXmlDataWriter writer;
    Declare(writer);
    ASSERT_TRUE(writer.Open(dir.File("c.xml"), true, ""));
    writer.WriteRow("a", 5);
    ASSERT_TRUE(writer.Close());
    std::string bytes = dir.ReadFile("c.xml");
    // The crypted bytes must contain no NUL, carriage return or 0x1A byte.
    for (char c : bytes)
        EXPECT_TRUE(c != '\0' && c != '\r' && c != '\x1A');
    XmlDataCrypt(bytes);
    // Once undone, the crypted file equals what a plain write would produce.
    EXPECT_EQ(bytes, kHeader + "\t<a n=\"5\"/>\n</data>");
}

TEST(DataWriter, MakesTheFolderAndReportsAFailedWrite)
{
    testsupport::TempDir dir;
    CXmlDataWriter writer;
    Declare(writer);
    // A missing folder is made.
    ASSERT_TRUE(writer.Open(dir.File("saves/deep/p.xml"), true, ""));
    ASSERT_TRUE(writer.Close());
    EXPECT_TRUE(std::filesystem::exists(dir.File("saves/deep/p.xml")));

    // A folder in the way of the file: the write fails, is reported, and leaves nothing behind.
    std::filesystem::create_directories(dir.File("saves/blocked.xml"));
    // Open still succeeds with a folder in the way; the failure only shows at Close.
    ASSERT_TRUE(writer.Open(dir.File("saves/blocked.xml"), true, ""));
    writer.WriteRow("a", 1);
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.LastError().empty());
    // The blocking folder is left as it was.
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("saves/blocked.xml")));

    // A folder that cannot be made: Open fails, rows are not stored, Close has nothing to do.
    dir.WriteFile("plainfile", "x");
    EXPECT_FALSE(writer.Open(dir.File("plainfile/sub/p.xml"), true, ""));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.WriteRow("a", 1), 0);
    // Close with nothing open reports success.
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(std::filesystem::exists(dir.File("plainfile/sub")));

    // Only the renamed file is left: no temporary files.
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.File("saves"))) {
        (void)e;
        ++entries;
    }
    // The two entries are the deep folder and the blocking blocked.xml folder; a third would be a
    // leftover temporary.
    EXPECT_EQ(entries, 2u);
}

TEST(DataWriter, AFileLeftOpenIsCompletedOnDestruction)
{
    testsupport::TempDir dir;
    {
        CXmlDataWriter writer;
        Declare(writer);
        ASSERT_TRUE(writer.Open(dir.File("left.xml"), false, ""));
        writer.WriteRow("a", 9);
    }
    // Destroying the writer finished the file, closing tag included.
    EXPECT_EQ(dir.ReadFile("left.xml"), kHeader + "\t<a n=\"9\"/>\n</data>");

    // Opening another file completes the first one too.
    CXmlDataWriter writer;
    Declare(writer);
    ASSERT_TRUE(writer.Open(dir.File("one.xml"), false, ""));
    writer.WriteRow("a", 1);
    ASSERT_TRUE(writer.Open(dir.File("two.xml"), false, ""));
    // one.xml is complete as soon as two.xml is opened, before any Close.
    EXPECT_EQ(dir.ReadFile("one.xml"), kHeader + "\t<a n=\"1\"/>\n</data>");
    writer.Close();
}

TEST(DataWriter, FilesNamedLikeTheSaveWithASuffixSurviveASave)
{
    // The player's own copies beside a save look like temporaries by name only; a save leaves them.
    testsupport::TempDir dir;
    const std::vector<std::string> keep = {"profiles.xml.backup", "profiles.xml.old123", "profiles.xml.orig00"};
    for (const std::string& name : keep)
        dir.WriteFile(name, "mine " + name);
    CXmlDataWriter writer;
    Declare(writer);
    ASSERT_TRUE(writer.Open(dir.File("profiles.xml"), false, ""));
    writer.WriteRow("a", 1);
    ASSERT_TRUE(writer.Close());
    // Each file with the save's name plus a suffix keeps its own contents.
    for (const std::string& name : keep) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(dir.File(name)));
        EXPECT_EQ(dir.ReadFile(name), "mine " + name);
    }
}

TEST(DataWriter, AFailedWriteIsToldOnceUntilAWriteWorksAgain)
{
    testsupport::TempDir dir;
    CXmlDataWriter writer;
    Declare(writer);
    std::filesystem::create_directories(dir.File("blocked.xml"));
    dir.WriteFile("plainfile", "x");
    // Each call opens, writes one row and returns Close's result; on blocked.xml that result is
    // false.
    auto write = [&](const std::string& name) {
        writer.Open(dir.File(name), true, "");
        writer.WriteRow("a", 1);
        return writer.Close();
    };
    // Whatever an earlier test left is told and forgotten.
    write("ok.xml");
    // Drains any pending message so the checks below start clean.
    save::TakeUnsavedProgressMessage();
    ASSERT_TRUE(write("ok.xml"));
    EXPECT_EQ(save::TakeUnsavedProgressMessage(), "");

    ASSERT_FALSE(write("blocked.xml"));
    const std::string told = save::TakeUnsavedProgressMessage();
    EXPECT_NE(told.find("could not be saved"), std::string::npos) << told;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 60u) << line;
    EXPECT_EQ(save::TakeUnsavedProgressMessage(), "") << "told once";
    ASSERT_FALSE(write("blocked.xml"));
    // A repeated failure with no success in between adds no new message.
    EXPECT_EQ(save::TakeUnsavedProgressMessage(), "") << "the same trouble again is not news";

    ASSERT_TRUE(write("ok.xml"));
    // A failed Open also counts as a failure that is told.
    EXPECT_FALSE(writer.Open(dir.File("plainfile/sub/p.xml"), true, ""));
    EXPECT_NE(save::TakeUnsavedProgressMessage(), "") << "news again after a good write";

    // A good write while a failure waits to be told does not hide it: the failed file is still old.
    ASSERT_TRUE(write("ok.xml"));
    ASSERT_FALSE(write("blocked.xml"));
    ASSERT_TRUE(write("ok.xml"));
    // The pending message outlives the good writes around the failure and is cleared only by
    // taking it.
    EXPECT_NE(save::TakeUnsavedProgressMessage(), "");
}

TEST(DataWriter, AWritePastTheFileSizeLimitFailsAndIsToldInsteadOfEndingTheProgram)
{
    testsupport::TempDir dir;
    dir.WriteFile("save.xml", "old");
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    // The limit and the signal's disposition are the process's: the write runs in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child installs the program's termination handler before lowering the limit, so the
        // parent can see whether going past the limit ends the child by a signal.
        Olvarn::Process::InstallTerminationHandler();
        // Files may not grow past 4096 bytes. 1000 rows of up to 14 bytes each, such as "\t<a
        // n=\"999\"/>\n", pass that limit well before the end.
        const rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(10);
        save::TakeUnsavedProgressMessage();
        CXmlDataWriter writer;
        Declare(writer);
        if (!writer.Open(dir.File("save.xml"), false, ""))
            _exit(11);
        for (int i = 0; i < 1000; ++i)
            writer.WriteRow("a", i);
        if (writer.Close())
            _exit(12);
        if (writer.LastError().find("File too large") == std::string::npos)
            _exit(13);
        // _exit skips the test framework's exit-time work in the child. The exit code tells which
        // step went wrong, and 0 means every step passed.
        _exit(save::TakeUnsavedProgressMessage().find("could not be saved") == std::string::npos ? 14 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal means that going past the limit killed the process instead of
    // failing the write.
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 limit, 11 open, 12 written, 13 reason, 14 not told";
    // The failed write left the old save untouched.
    EXPECT_EQ(dir.ReadFile("save.xml"), "old");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"save.xml"}) << "no temporary stays behind";
}
