// Paths, text conversion, message-box answers and termination requests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/TextEncoding.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"
#include "platform/input/EventPump.h"
#include "support/TempDir.h"

using namespace Olvarn;

// ToNative turns every backslash into a slash. Resolve matches each part of the path against what
// exists, ignoring case, and returns the spelling found on disk.
TEST(Paths, BackslashPathsReachTheFileWhateverItsCase)
{
    testsupport::TempDir dir;
    dir.WriteFile("Properties/Resources.XML", "x");
    EXPECT_EQ(Paths::ToNative("a\\b/c\\d"), "a/b/c/d");
    EXPECT_EQ(Paths::Resolve(dir.Path() + "\\properties\\resources.xml"), dir.File("Properties/Resources.XML"));
    EXPECT_EQ(Paths::Resolve(dir.Path() + "\\Properties\\Resources.XML"), dir.File("Properties/Resources.XML"));
    // A missing file keeps the asked name, so the caller's error names what it asked for.
    EXPECT_EQ(Paths::Resolve(dir.Path() + "\\properties\\missing.xml"), dir.Path() + "/properties/missing.xml");
}

// XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_CACHE_HOME must be set when the tests run, since a null
// from getenv cannot build these strings.
TEST(Paths, UserFoldersFollowTheEnvironment)
{
    EXPECT_EQ(Paths::ConfigHome(), std::getenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(Paths::RuntimeDir(), std::getenv("XDG_RUNTIME_DIR"));
    std::string saved = std::getenv("XDG_CACHE_HOME");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(Paths::CacheHome(), std::string(std::getenv("HOME")) + "/.cache");
    // A relative XDG_CACHE_HOME is passed over just like an unset one, and HOME/.cache is used
    // instead.
    setenv("XDG_CACHE_HOME", "relative/not/allowed", 1);
    EXPECT_EQ(Paths::CacheHome(), std::string(std::getenv("HOME")) + "/.cache");
    // The saved value is put back so the tests after this one see the starting environment.
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

// With HOME and the XDG folders unset, the folders come from the effective user's password entry.
// The same holds when HOME is relative or empty.
TEST(Paths, WithoutHomeAndXdgTheUsersFoldersComeFromThePasswordDatabase)
{
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string home = user->pw_dir;
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    std::vector<std::pair<std::string, std::string>> saved;
    // Only variables that were set are saved, so the restore at the end sets those again and
    // leaves the others unset.
    for (const char* name : names)
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
    for (const char* name : names)
        unsetenv(name);
    // A relative HOME is no home either.
    for (const char* relativeHome : {static_cast<const char*>(nullptr), "relative/home", ""}) {
        SCOPED_TRACE(relativeHome ? relativeHome : "(unset)");
        if (relativeHome)
            setenv("HOME", relativeHome, 1);
        EXPECT_EQ(Paths::ConfigHome(), home + "/.config");
        EXPECT_EQ(Paths::DataHome(), home + "/.local/share");
        EXPECT_EQ(Paths::CacheHome(), home + "/.cache");
    }
    // The loop may have left HOME relative or empty. Clearing it first means a HOME that began
    // unset is unset again after the restore.
    unsetenv("HOME");
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
}

// Backslash paths are accepted, every missing level is made, and a path that already exists still
// succeeds. A regular file in the way makes it fail.
TEST(Paths, MakeFoldersMakesEveryLevel)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(Paths::MakeFolders(dir.Path() + "\\x\\y\\z"));
    EXPECT_TRUE(Paths::MakeFolders(dir.Path() + "/x/y/z"));
    dir.WriteFile("file", "");
    EXPECT_FALSE(Paths::MakeFolders(dir.File("file/sub")));
}

// The marker is found either beside the program or, for a program in a bin folder, in
// share/<program name> under that prefix. The companion file is <data folder>/<program
// name><suffix>. So "other" under prefix/bin has no share/other and gets nothing. A bare name or
// an empty program also gives empty strings.
TEST(Paths, TheDataSetIsFoundBesideTheProgramOrInItsInstalledShareFolder)
{
    testsupport::TempDir dir;
    const std::string marker = "properties\\resources.xml";
    Paths::MakeFolders(dir.File("build/properties"));
    Paths::MakeFolders(dir.File("prefix/bin"));
    Paths::MakeFolders(dir.File("prefix/share/game/properties"));
    Paths::MakeFolders(dir.File("bare/bin"));
    dir.WriteFile("build/properties/resources.xml", "<x/>");
    dir.WriteFile("prefix/share/game/properties/resources.xml", "<x/>");
    dir.WriteFile("build/game.version", "1\n");
    dir.WriteFile("prefix/share/game/game.version", "2\n");
    struct Case {
        const char* program;
        const char* dataFolder;
        const char* version;
    } cases[] = {
        {"build/game", "build", "build/game.version"},
        {"prefix/bin/game", "prefix/share/game", "prefix/share/game/game.version"},
        // Another program of the same prefix has no data set of its own there.
        {"prefix/bin/other", "", ""},
        {"bare/bin/game", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string program = dir.File(c.program);
        // An empty string in the table stands for "no data set", and it is compared as an empty
        // result rather than as a path.
        std::string expectedData = *c.dataFolder ? dir.File(c.dataFolder) : "";
        std::string expectedVersion = *c.version ? dir.File(c.version) : "";
        EXPECT_EQ(Paths::DataFolderFor(program, marker), expectedData);
        EXPECT_EQ(Paths::CompanionFile(program, ".version", marker), expectedVersion);
    }
    EXPECT_EQ(Paths::DataFolderFor("game", marker), "");
    EXPECT_EQ(Paths::CompanionFile("", ".version", marker), "");
}

// The output string is replaced, not appended to, and NUL and CR bytes survive. The cap is
// inclusive: a file of exactly the cap reads, and one byte more fails and leaves the output empty.
// An empty file with cap 0 succeeds.
TEST(Directories, WholeFilesAreReadWithTheirBytesUpToTheCallersCap)
{
    testsupport::TempDir dir;
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, 'x');
    dir.WriteFile("data.bin", bytes);
    dir.WriteFile("empty.bin", "");
    std::string read = "stale";
    ASSERT_TRUE(Olvarn::ReadWholeFile(dir.File("data.bin"), read, bytes.size()));
    EXPECT_EQ(read, bytes);
    ASSERT_TRUE(Olvarn::ReadWholeFile(dir.File("empty.bin"), read, 0));
    EXPECT_TRUE(read.empty());
    read = "stale";
    EXPECT_FALSE(Olvarn::ReadWholeFile(dir.File("data.bin"), read, bytes.size() - 1));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(Olvarn::ReadWholeFile(dir.File("missing.bin"), read, 1000));
}

// Each entry must fail within 5 seconds and leave the output empty. A FIFO with no writer could
// block an open, a link to /dev/zero never ends, the sparse file claims more than the 64 MiB cap,
// and a folder is not a regular file.
TEST(Directories, WhatIsNoRegularFileOrTooLargeFailsAtOnce)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.File("zero").c_str()), 0);
    // Sparse: 20 GB claimed, nothing on disk.
    {
        int fd = ::open(dir.File("sparse").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // 20 << 30 is 21474836480 bytes, far above the 64 MiB (64 << 20) cap used below.
        ASSERT_EQ(::ftruncate(fd, off_t{20} << 30), 0);
        ::close(fd);
    }
    ::mkdir(dir.File("folder").c_str(), 0700);
    const std::pair<const char*, std::string> cases[] = {
        {"a FIFO nobody writes", dir.File("fifo")},
        {"a link to an endless device", dir.File("zero")},
        {"a sparse file over the cap", dir.File("sparse")},
        // A folder opens like a file and claims a size it does not have.
        {"a folder", dir.File("folder")},
    };
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        auto start = std::chrono::steady_clock::now();
        std::string read = "stale";
        EXPECT_FALSE(Olvarn::ReadWholeFile(path, read, 64u << 20));
        EXPECT_TRUE(read.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// Any directory entry counts as taken, including a FIFO and a link whose target is gone, so the
// link itself is checked and not followed. Only an empty path gives false.
TEST(Directories, APathIsTakenByAnythingButNothing)
{
    testsupport::TempDir dir;
    dir.WriteFile("file", "x");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("broken-link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    const std::pair<const char*, bool> cases[] = {
        {"file", true}, {"fifo", true}, {"broken-link", true}, {"folder", true}, {"gone", false},
    };
    for (const auto& [name, taken] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Olvarn::PathTaken(dir.File(name)), taken);
    }
}

TEST(TextEncoding, Windows1252AndUtf8ConvertBothWays)
{
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80 \x99 \x9f", "\xe2\x82\xac \xe2\x84\xa2 \xc5\xb8"},
        {"\xff", "\xc3\xbf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
    // Every character of 0x80..0x9F that Windows-1252 has, both ways, and the five holes.
    for (int byte = 0x80; byte < 0xA0; ++byte) {
        SCOPED_TRACE(byte);
        const std::string one(1, static_cast<char>(byte));
        // A zero code point marks a byte with no character. Cp1252ToUtf8 writes the same
        // three-byte sequence for each such byte, and every other byte must survive the round
        // trip.
        if (Cp1252CodePoint(static_cast<unsigned char>(byte)) == 0) {
            EXPECT_EQ(Cp1252ToUtf8(one), "\xef\xbf\xbd");
            continue;
        }
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one);
    }
    // Only 0x80 to 0x9F differ from Latin-1: 0x80 is U+20AC and 0x9F is U+0178, while 0xE9 stands
    // for itself.
    EXPECT_EQ(Cp1252CodePoint(0x80), 0x20ACu);
    EXPECT_EQ(Cp1252CodePoint(0x9F), 0x0178u);
    EXPECT_EQ(Cp1252CodePoint(0xE9), 0xE9u);

    // What has no Windows-1252 byte, and broken or overlong UTF-8, become one '?' each.
    const std::vector<Case> refused = {
        {"?", "\xe4\xb8\xad"},     // a Chinese letter
        {"?", "\xf0\x9f\x98\x80"}, // an emoji
        {"?\xf3"
         "d?",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba"},     // Polish letters: only the o with acute is there
        {"?", "\xc2\x81"}, // U+0081, a control code, not the byte 0x81
        {"?|", "\xc3|"},   // a lead byte without its continuation
        {"?", "\xe2\x82"}, // cut short at the end
        {"?", "\xff"},
        {"?", "\xbf"},      // a lone continuation byte
        {"??", "\xc0\x80"}, // an overlong NUL never becomes a NUL
        {"??", "\xc1\xbc"}, // nor an overlong '<' a '<'
        {"???", "\xe0\x80\xbc"},
        {"???", "\xed\xa0\x80"},      // a surrogate
        {"????", "\xf4\x90\x80\x80"}, // past U+10FFFF
    };
    // Each unencodable character, and each byte of a broken, overlong, surrogate or out-of-range
    // sequence, becomes one '?'. Overlong forms are never decoded, and U+0081 does not become the
    // unmapped byte 0x81.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

// With no display, Show writes "[Title] text" to stderr and returns DefaultAnswer. The
// default-button bits choose the answer, and a default past the last button falls back to the
// first: OK with DEFBUTTON2 answers IDOK.
TEST(MessageBox, HeadlessBoxesAnswerWithTheirDefaultButton)
{
    struct Case {
        int flags;
        int answer;
    };
    const std::vector<Case> cases = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OK | MB_DEFBUTTON2, IDOK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBox::DefaultAnswer(c.flags), c.answer) << c.flags;
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox::Show("text", "Title", c.flags, nullptr), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Title] text\n");
    }
}

// SDL is sent to X11 at an address nobody serves, so opening the box fails. Show must then log a
// non-empty reason, still print the text line, and return the default, IDNO.
TEST(MessageBox, ABoxThatCannotOpenLogsWhyAndAnswersWithItsDefault)
{
    // A real video driver with no server behind it: SDL cannot open the box.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? value : "", value != nullptr});
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", "127.0.0.1:6543.0", 1);
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    const int answer = MessageBox::Show("text", "Title", MB_YESNO | MB_DEFBUTTON2, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    // The environment is restored before any assertion, so an ASSERT that returns early cannot
    // leave it changed for later tests.
    for (const Saved& s : saved)
        s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
    EXPECT_EQ(answer, IDNO);
    const std::string reason = "cannot show a message box: ";
    const size_t at = log.find(reason);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log[at + reason.size()], '\n') << "the reason is given: " << log;
    EXPECT_NE(log.find("[Title] text\n"), std::string::npos) << log;
}

// With the handler installed, one SIGTERM turns into exactly one EndSession record on the next
// Poll, and a further Poll adds no second one.
TEST(Process, ATerminationSignalBecomesOneEndSessionRecord)
{
    Process::InstallTerminationHandler();
    EventPump pump;
    std::vector<AppMessage> records;
    pump.Poll(nullptr, records);
    EXPECT_TRUE(records.empty());
    raise(SIGTERM);
    pump.Poll(nullptr, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mKind, AppMessageKind::EndSession);
    pump.Poll(nullptr, records);
    EXPECT_EQ(records.size(), 1u);
}

// Arguments are joined with single spaces. Any argument holding a blank, the program path
// included, is wrapped in double quotes.
TEST(Process, TheCommandLineQuotesTheProgramAndArgumentsWithBlanks)
{
    const char* argv[] = {"/opt/my game/tamberlo", "-play", "-demofile=a b.dmo"};
    Process::SetArguments(3, const_cast<char**>(argv));
    EXPECT_EQ(Process::CommandLine(), "\"/opt/my game/tamberlo\" -play \"-demofile=a b.dmo\"");
}

// A line end is added only when the text lacks one. The starting minimum already drops Debug, and
// raising it to Error drops Warning. The level is set back to Info and the output back to null so
// later tests are unaffected.
TEST(Log, LinesAtOrAboveTheMinimumLevelReachTheChosenOutputEachWithOneLineEnd)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Olvarn::SetLogOutput(out);
    Olvarn::LogWrite(Olvarn::LogLevel::Info, "plain %d", 1);
    Olvarn::LogWrite(Olvarn::LogLevel::Error, "ended %s\n", "already");
    Olvarn::LogWrite(Olvarn::LogLevel::Debug, "below the minimum");
    Olvarn::SetLogLevel(Olvarn::LogLevel::Error);
    Olvarn::LogWrite(Olvarn::LogLevel::Warning, "filtered");
    Olvarn::LogWrite(Olvarn::LogLevel::Error, "kept");
    Olvarn::SetLogLevel(Olvarn::LogLevel::Info);
    Olvarn::SetLogOutput(nullptr);
    // The writes left the file position at the end, so it is rewound before reading the text back.
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text, "plain 1\nended already\nkept\n");
}
