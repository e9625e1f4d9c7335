// The settings file: round trips, damaged files read value by value, atomic replacement.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/files/SettingsStore.h"
#include "support/Refusals.h"
#include "support/TempDir.h"

using Olvarn::SettingsStore;

namespace
{

// Copies each char of the string as one raw byte, so bytes above 0x7F such as "\x80\xff" keep
// their values in the test data.
std::vector<unsigned char> Bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Lays the value out as four bytes, lowest first: DWord(85) is {85, 0, 0, 0} and DWord(0xFFFFFFFF)
// is four 0xFF bytes.
std::vector<unsigned char> DWord(uint32_t v)
{
    // The cast keeps only the low eight bits of each shift, so v >> 8 of 0x12345678 gives 0x56.
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

} // namespace

// Each value kind must come back after a save and a fresh load with the same type and bytes. The
// cases cover data that is empty, at its largest, or holding CR/LF, percent signs and high bytes,
// and names holding a backslash, '=' or blanks.
TEST(SettingsStore, EveryTypeAndAwkwardNameSurvivesSaveAndLoad)
{
    testsupport::TempDir dir;
    struct Case {
        std::string name;
        uint32_t type;
        std::vector<unsigned char> data;
    };
    const std::vector<Case> cases = {
        {"MusicVolume", SettingsStore::kDWord, DWord(85)},
        {"PreferredX", SettingsStore::kDWord, DWord(0xFFFFFFFFu)},
        {"DemoJumpTime", SettingsStore::kString, Bytes("12:30 with blanks %percent\r\nand lines")},
        {"Empty", SettingsStore::kString, {}},
        {"Test3D\\RuntimeError", SettingsStore::kString, Bytes("\x80\xff caf\xe9")},
        {"name with = and blanks", SettingsStore::kBinary, {0, 1, 0xfe, 0xff}},
        {"EmptyBinary", SettingsStore::kBinary, {}},
    };
    // The folders a/b do not exist before this, so the Save asserted below must create them.
    SettingsStore out(dir.File("a/b/settings"));
    for (const Case& c : cases)
        out.Set(c.name, c.type, c.data.data(), c.data.size());
    ASSERT_TRUE(out.Save()) << out.LastError();

    testsupport::SaveFuzzSeed("settings", "every-type", dir.ReadFile("a/b/settings"));
    // A second store on the same path knows only what Save wrote, so the checks below test the
    // file and not memory.
    SettingsStore in(dir.File("a/b/settings"));
    in.Load();
    // Comparing the count catches extra or doubled entries: seven cases must give exactly seven
    // values.
    EXPECT_EQ(in.Values().size(), cases.size());
    for (const Case& c : cases) {
        SettingsStore::Value v;
        ASSERT_TRUE(in.Get(c.name, v)) << c.name;
        EXPECT_EQ(v.mType, c.type) << c.name;
        EXPECT_EQ(v.mData, c.data) << c.name;
    }
}

// A name set again under another spelling replaces the first value, and the stored key takes the
// latest spelling.
TEST(SettingsStore, NamesIgnoreCaseAndTakeTheNewestSpelling)
{
    // The path is never loaded or saved here, so only the in-memory map is exercised.
    SettingsStore store("/nonexistent/settings");
    auto v = DWord(1);
    store.Set("MusicVolume", SettingsStore::kDWord, v.data(), 4);
    v = DWord(2);
    store.Set("musicvolume", SettingsStore::kDWord, v.data(), 4);
    // One entry rather than two shows that the second Set matched the first name regardless of
    // case.
    ASSERT_EQ(store.Values().size(), 1u);
    EXPECT_EQ(store.Values().begin()->first, "musicvolume");
    SettingsStore::Value got;
    // An all-capitals lookup still finds the entry and returns the second value.
    EXPECT_TRUE(store.Get("MUSICVOLUME", got));
    EXPECT_EQ(got.mData, DWord(2));
}

// Each byte string is parsed directly and also loaded from a file. Both must keep only the
// readable values and give the same problem text.
TEST(SettingsStore, DamagedFilesGiveWhatCanBeReadAndNothingElse)
{
    const std::string header = "OlvarnSettings 1\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> present; // values that must be read
        const char* problem;              // what the player is told; "" for a file read whole
    };
    // Traced cases: 4294967296 is 2^32, one past the largest 32-bit value, so A is dropped and
    // only B is read. "dword B 8" has no line end, so it counts as cut even though it looks whole.
    // In "too few fields", the blank line and the line with an empty name between two blanks count
    // as damaged too, which gives 4.
    const std::vector<Case> cases = {
        {"empty file", "", {}, "it is empty"},
        {"garbage", "\x01\x02\xff garbage\n\n\n", {}, "no settings of this program"},
        {"another version", "OlvarnSettings 2\r\ndword A 1\r\n", {}, "no settings of this program"},
        {"header only", header, {}, ""},
        {"LF line ends", "OlvarnSettings 1\ndword A 1\n", {"A"}, ""},
        {"cut inside the last line", header + "dword A 1\r\ndword B 8", {"A"}, "1 line of it"},
        {"cut inside the header", "OlvarnSett", {}, "no settings of this program"},
        {"dword too large", header + "dword A 4294967296\r\ndword B 7\r\n", {"B"}, "1 line of it"},
        {"dword not a number", header + "dword A -1\r\ndword B 0x10\r\ndword C 12\r\n", {"C"}, "2 lines of it"},
        {"unknown kind", header + "qword A 1\r\nstring B x\r\n", {"B"}, "1 line of it"},
        {"bad hex", header + "binary A 0g\r\nbinary B 123\r\nbinary C 00ff\r\n", {"C"}, "2 lines of it"},
        {"bad escape", header + "string A %4\r\nstring B %zz\r\nstring C %41\r\n", {"C"}, "2 lines of it"},
        {"too many fields", header + "dword A 1 2\r\ndword B 2\r\n", {"B"}, "1 line of it"},
        {"too few fields", header + "dword A\r\ndword\r\n\r\ndword  5\r\n", {}, "4 lines of it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Presetting "stale" proves that Parse always writes the problem text, down to clearing it
        // to "" for a file read whole.
        std::string problem = "stale";
        SettingsStore::ValueMap values = SettingsStore::Parse(c.bytes, &problem);
        EXPECT_EQ(values.size(), c.present.size());
        for (const std::string& name : c.present)
            EXPECT_EQ(values.count(name), 1u) << name;
        // An empty expected problem needs an exactly empty result; otherwise the expected words
        // need only appear somewhere in the message.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // The file says the same as its bytes.
        testsupport::TempDir dir;
        dir.WriteFile("settings", c.bytes);
        SettingsStore store(dir.File("settings"));
        store.Load();
        // Load on the same bytes must report exactly what Parse reported.
        EXPECT_EQ(store.LoadProblem(), problem);
    }
    // Parse also works without a problem pointer, and "%41" decodes to the single byte 'A'.
    auto values = SettingsStore::Parse(header + "string C %41\r\n");
    EXPECT_EQ(values.at("C").mData, Bytes("A"));
}

// A file read with any damage is renamed aside to settings.damaged by the first Save and kept byte
// for byte. A good file and an empty file are left alone.
TEST(SettingsStore, AFileReadAsNoSettingsIsKeptAsideBeforeTheFirstWrite)
{
    const std::string header = "OlvarnSettings 1\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool keptAside;
    };
    const std::vector<Case> cases = {
        {"settings", header + "dword A 1\r\n", false},
        {"an empty file", "", false},
        {"garbage", "\x01\x02\xff garbage\n", true},
        {"one damaged line", header + "dword A 1\r\ndword B x\r\n", true},
        {"another version", "OlvarnSettings 2\r\ndword A 1\r\n", true},
        {"far too large", header + std::string(SettingsStore::kMaxFileBytes, '#') + "\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir.File("settings");
        dir.WriteFile("settings", c.bytes);
        SettingsStore store(path);
        store.Load();
        const auto b = Bytes("new");
        store.Set("B", SettingsStore::kString, b.data(), b.size());
        ASSERT_TRUE(store.Save()) << store.LastError();
        // The aside copy exists exactly when the loaded file was damaged.
        EXPECT_EQ(std::filesystem::exists(path + ".damaged"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(dir.ReadFile("settings.damaged"), c.bytes) << "kept as it was";
        }
        // Written once aside: a later save replaces the settings it wrote itself.
        store.Set("C", SettingsStore::kString, b.data(), b.size());
        ASSERT_TRUE(store.Save());
        // Moving aside happens only once per store: the second Save overwrites the file the first
        // Save wrote and makes no .damaged-2.
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged-2"));
        SettingsStore again(path);
        again.Load();
        // A fresh store sees both B and C, so the second Save kept the value written by the first.
        EXPECT_EQ(again.Values().count("B"), 1u);
        EXPECT_EQ(again.Values().count("C"), 1u);
    }
}

TEST(SettingsStore, OversizedValuesAreNotRead)
{
    // At two hex digits per byte, the binary line decodes to kMaxValueBytes + 1 bytes, one past
    // the limit. The string line is longer still, so both lines are refused and the map stays
    // empty.
    std::string big(2 * SettingsStore::kMaxValueBytes + 2, 'a');
    auto values = SettingsStore::Parse("OlvarnSettings 1\r\nbinary A " + big + "\r\nstring B " + big + "\r\n");
    EXPECT_TRUE(values.empty());
}

TEST(SettingsStore, SaveReplacesTheWholeFileAndLeavesNoTemporaryFiles)
{
    testsupport::TempDir dir;
    // The file ends inside "dword A 9" with no line end, so A is lost and the file counts as
    // damaged.
    dir.WriteFile("settings", "OlvarnSettings 1\r\ndword Old 1\r\ndword A 9");
    SettingsStore store(dir.File("settings"));
    store.Load();
    auto v = DWord(3);
    store.Set("New", SettingsStore::kDWord, v.data(), 4);
    ASSERT_TRUE(store.Save());
    // The whole file is rewritten: header, CRLF line ends, only New and Old, and New written
    // before Old although Old was loaded first.
    EXPECT_EQ(dir.ReadFile("settings"), "OlvarnSettings 1\r\ndword New 3\r\ndword Old 1\r\n");
    // Beside it only the cut file, kept as it was.
    std::vector<std::string> files;
    for (auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    // Only the new file and the damaged original remain; no temporary survives the rename.
    EXPECT_EQ(files, (std::vector<std::string>{"settings", "settings.damaged"}));
}

TEST(SettingsStore, TemporariesLeftByAKilledSaveGoAtTheNextSave)
{
    // A save killed before its rename leaves settings.olvarn-tmp.XXXXXX, which the next save
    // removes, old or new; every other name stays: the player's own copies look like "settings."
    // plus six letters or digits too. (A save still running holds a lock on its temporary.)
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        bool old;
        bool stays;
    };
    const Case cases[] = {
        {"settings.olvarn-tmp.a1B2c3", true, false},
        {"settings.olvarn-tmp.Zz9Yy8", true, false},
        {"settings.olvarn-tmp.q1w2e3", false, false},
        {"settings.a1B2c3", true, true},
        {"settings.backup", true, true},
        {"settings.old", true, true},
        {"settings.olvarn-tmp.a1B2c3.x", true, true},
        {"other.olvarn-tmp.a1B2c3", true, true},
        {"settings.olvarn-tmp.a-B2c3", true, true},
    };
    auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const Case& c : cases) {
        // Each file gets the same content, and those marked old are then dated an hour back.
        dir.WriteFile(c.name, "half a settings file");
        if (c.old)
            std::filesystem::last_write_time(dir.File(c.name), hourAgo);
    }
    SettingsStore store(dir.File("settings"));
    // A store that never loaded anything can still save, and that save sweeps the folder.
    ASSERT_TRUE(store.Save());
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), c.stays) << c.name;
    EXPECT_TRUE(std::filesystem::exists(dir.File("settings")));
}

TEST(SettingsStore, ASettingsPathThatIsNoRegularFileIsIgnoredAndTold)
{
    // A FIFO would block an ordinary open until a writer came; a folder cannot be read.
    testsupport::TempDir dir;
    // mkfifo creates the FIFO with owner read and write only.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder"));
    for (const char* name : {"fifo", "folder"}) {
        SCOPED_TRACE(name);
        SettingsStore store(dir.File(name));
        // Load must return without waiting for a writer, leave no values and report the path's
        // kind in both messages.
        store.Load();
        EXPECT_TRUE(store.Values().empty());
        EXPECT_NE(store.LastError().find("not a regular file"), std::string::npos);
        EXPECT_EQ(store.LoadProblem(), "it is not a regular file");
    }
    // A missing file is no damage.
    SettingsStore none(dir.File("none"));
    none.Load();
    EXPECT_EQ(none.LoadProblem(), "");
}

TEST(SettingsStore, AFileThatCannotBeReadIsToldAndKeptAsideBeforeTheFirstWrite)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("settings");
    dir.WriteFile("settings", "OlvarnSettings 1\r\ndword A 1\r\n");
    // With no permission bits the owner can no longer open the file for reading.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    SettingsStore store(path);
    store.Load();
    // The bits are restored right after Load, so the later Save can rename the original and the
    // test can read it back.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The rest only holds when the read was really refused, that is when A was not loaded.
    SKIP_UNLESS_REFUSED(!store.Values().count("A"), "the file stayed readable");
    EXPECT_NE(store.LoadProblem().find("could not be read"), std::string::npos) << store.LoadProblem();
    const auto b = Bytes("new");
    store.Set("B", SettingsStore::kString, b.data(), b.size());
    ASSERT_TRUE(store.Save()) << store.LastError();
    // MovedTo names the place the unreadable original was moved to.
    EXPECT_EQ(store.MovedTo(), path + ".damaged");
    EXPECT_EQ(dir.ReadFile("settings.damaged"), "OlvarnSettings 1\r\ndword A 1\r\n") << "the player's file is kept";
}

TEST(SettingsStore, AFailedRenameIsReportedAndLeavesNoTemporaryFile)
{
    // A folder where the file should be makes the final rename fail, even for root.
    testsupport::TempDir dir;
    // Writing settings/keep turns the settings path into a folder that holds a file.
    dir.WriteFile("settings/keep", "old");
    SettingsStore store(dir.File("settings"));
    auto v = DWord(2);
    store.Set("A", SettingsStore::kDWord, v.data(), 4);
    EXPECT_FALSE(store.Save());
    EXPECT_NE(store.LastError().find("settings"), std::string::npos);
    // The folder and its content stay untouched.
    EXPECT_EQ(dir.ReadFile("settings/keep"), "old");
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    // Only the settings folder remains, so the temporary was removed after the failed rename.
    EXPECT_EQ(files, 1);
}

TEST(SettingsStore, AFailedSaveIntoAFileInPlaceOfTheFolderIsReported)
{
    testsupport::TempDir dir;
    dir.WriteFile("blocker", "not a folder");
    // The parent "blocker" is a file, so no folder can be made there and Save must fail with some
    // message.
    SettingsStore store(dir.File("blocker/settings"));
    auto v = DWord(2);
    store.Set("A", SettingsStore::kDWord, v.data(), 4);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.LastError().empty());
}

TEST(SettingsStore, KeysMapToFoldersBelowTheConfigHome)
{
    // The test expects XDG_CONFIG_HOME to be set in its environment.
    std::string home = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsStore::PathForKey("Quendril\\Tamberlo"), home + "/Quendril/Tamberlo/settings");
    // The ".." parts, the empty part from the doubled backslash and the trailing "." all drop out,
    // so the key cannot reach above the config home.
    EXPECT_EQ(SettingsStore::PathForKey("..\\..\\etc\\\\x\\."), home + "/etc/x/settings");
    // A leading slash still lands below the config home.
    EXPECT_EQ(SettingsStore::PathForKey("/abs/key"), home + "/abs/key/settings");
}
