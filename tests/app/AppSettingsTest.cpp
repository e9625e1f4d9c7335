// Settings under the application's key, the command line and numbered demo file names.
#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "AppTestSupport.h"
#include "graphics/D3DTester.h"
#include "platform/Process.h"
#include "platform/files/SettingsStore.h"
#include "support/TempDir.h"

using namespace Olvarn;
using apptest::CountingApp;

namespace
{

std::string SettingsFile(const std::string& key)
{
    return SettingsStore::PathForKey(key);
}

void WriteSettings(const std::string& key, const std::string& lines)
{
    std::filesystem::path path = SettingsFile(key);
    std::filesystem::create_directories(path.parent_path());
    // Writes the store's header line and then the given lines as they are, each line being "type
    // name value" ended by CRLF. Binary mode keeps the CRLF untranslated, and a caller may leave
    // the last line unended to test a cut line.
    std::ofstream(path, std::ios::binary) << "OlvarnSettings 1\r\n" << lines;
}

// Reads a value back through a fresh store loaded from disk, so it sees only what was actually
// written, not what an application holds in memory.
uint32_t StoredDWord(const std::string& key, const std::string& name)
{
    SettingsStore store(SettingsFile(key));
    store.Load();
    SettingsStore::Value v;
    // A missing value fails the test with its name, but the function still goes on and returns a
    // result.
    EXPECT_TRUE(store.Get(name, v)) << name;
    // A value of another type or length yields a fixed number instead of reading past the data, so
    // the caller's comparison fails.
    if (v.mType != SettingsStore::kDWord || v.mData.size() != 4)
        return 0xDEADBEEF;
    // Assembles the four bytes little-endian: {29, 0, 0, 0} gives 29 and {2, 1, 0, 0} gives 258.
    // The top byte is widened to uint32_t before its shift, so bit 31 is set on an unsigned value.
    return v.mData[0] | (v.mData[1] << 8) | (v.mData[2] << 16) | (uint32_t(v.mData[3]) << 24);
}

// Counts the whole-file writes of a key's settings file: each ends in a rename onto its name.
class SettingsWrites
{
public:
    // Watches the folder rather than the file, since a whole-file write ends by renaming onto the
    // file's name. The folder is created first so the watch can be set before the file exists.
    explicit SettingsWrites(const std::string& key) : mPath(SettingsFile(key))
    {
        std::filesystem::path path = mPath;
        std::filesystem::create_directories(path.parent_path());
        // Only events carrying this name are counted, since other files in the same folder may
        // also be renamed.
        mName = path.filename().string();
        // Non-blocking, so Take can drain the queue and stop when nothing is pending instead of
        // waiting.
        mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(mFd, 0);
        // With IN_MOVED_TO alone, plain writes into the file are not counted, only the rename that
        // completes a write.
        EXPECT_GE(inotify_add_watch(mFd, path.parent_path().c_str(), IN_MOVED_TO), 0);
    }
    ~SettingsWrites() { close(mFd); }

    // The writes since the last call.
    int Take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        // With the descriptor non-blocking, read returns -1 once the queue is empty, which ends
        // the loop. Further reads pick up events that did not fit in one buffer.
        while ((n = read(mFd, buffer, sizeof buffer)) > 0) {
            // Events vary in size: each is the fixed header followed by len bytes of name, so the
            // walk steps over both.
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // len is zero for events about the watched folder itself, which carry no name to
                // compare.
                if (event->len > 0 && mName == event->name)
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    std::string mPath, mName;
    // Stays -1 until inotify_init1 succeeds.
    int mFd = -1;
};

// Records the switches instead of applying them.
struct SwitchApp : CountingApp {
    // Records instead of applying, so SplitCommandLine and ParseProcessCommandLine can be checked
    // by what they pass on, pair by pair and in order. Here an unknown switch is noted rather than
    // ending the process.
    void ApplyCommandLineSwitch(const std::string& name, const std::string& value) override
    {
        mSwitches.emplace_back(name, value);
    }
    std::vector<std::pair<std::string, std::string>> mSwitches;
};

} // namespace

// A key with no file: LoadSettings keeps the defaults and writes InProgress 1 at once. A later
// start that finds that mark treats the run as one that did not end normally.
TEST(Settings, AMissingFileKeepsTheDefaultsAndMarksTheRunInProgress)
{
    CountingApp app;
    app.Settings().SetKey("Quendril\\Fresh");
    app.LoadSettings();
    EXPECT_TRUE(app.Lifecycle().LoadedSettings());
    EXPECT_DOUBLE_EQ(app.Sound().MusicVolume(), 0.85);
    EXPECT_TRUE(app.DisplayControl().Mode().mWindowed);
    EXPECT_EQ(app.DisplayControl().Mode().mPreferredX, -1);
    // Graceful, because no earlier run left a mark behind.
    EXPECT_TRUE(app.Lifecycle().LastShutdownWasGraceful());
    EXPECT_EQ(StoredDWord("Quendril\\Fresh", "InProgress"), 1u);
}

TEST(Settings, StoredValuesAreReadWithTheirConversions)
{
    WriteSettings("Quendril\\Read", "dword MusicVolume 29\r\ndword SfxVolume 150\r\ndword Muted 7\r\n"
                                    "dword ScreenMode 1\r\ndword PreferredX 4294967286\r\ndword PreferredY 40\r\n"
                                    "dword CustomCursors 2\r\ndword WaitForVSync 1\r\ndword InProgress 1\r\n");
    CountingApp app;
    app.Settings().SetKey("Quendril\\Read");
    app.LoadSettings();
    // Volumes are stored as percents: 29 reads as 0.29.
    EXPECT_DOUBLE_EQ(app.Sound().MusicVolume(), 0.29);
    // 150 percent is above 100, so it reads as full volume.
    EXPECT_DOUBLE_EQ(app.Sound().SfxVolume(), 1.0); // clamped
    EXPECT_EQ(app.Sound().MuteCount(), 1);          // a flag, not a count
    EXPECT_FALSE(app.DisplayControl().Mode().mWindowed);
    // 4294967286 is 2^32 minus 10, read back as a signed 32-bit number: -10.
    EXPECT_EQ(app.DisplayControl().Mode().mPreferredX, -10);
    EXPECT_EQ(app.DisplayControl().Mode().mPreferredY, 40);
    // Any nonzero CustomCursors, here 2, turns custom cursors on.
    EXPECT_TRUE(app.Cursors().CustomEnabled());
    EXPECT_TRUE(app.Loop().WaitForVSync());
    // InProgress 1 was left by a run that never saved, so the last shutdown counts as not
    // graceful.
    EXPECT_FALSE(app.Lifecycle().LastShutdownWasGraceful());
}

TEST(Settings, StoredVolumesPastTheTopAreFullVolumeWhateverTheirTopBit)
{
    // Includes values with bit 31 set, 2147483648 and 4294967295, which must not read as negative
    // or silent. Every stored value above 100 reads as 1.0.
    struct Case {
        const char* stored;
        double volume;
    } cases[] = {{"0", 0.0},      {"29", 0.29},        {"100", 1.0},       {"101", 1.0},
                 {"100000", 1.0}, {"2147483648", 1.0}, {"4294967295", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The same key is rewritten on each pass; the stream truncates, so nothing carries over
        // from the previous case.
        WriteSettings("Quendril\\Loud",
                      std::string("dword MusicVolume ") + c.stored + "\r\ndword SfxVolume " + c.stored + "\r\n");
        CountingApp app;
        app.Settings().SetKey("Quendril\\Loud");
        app.LoadSettings();
        EXPECT_DOUBLE_EQ(app.Sound().MusicVolume(), c.volume);
        EXPECT_DOUBLE_EQ(app.Sound().SfxVolume(), c.volume) << "both read alike";
    }
}

TEST(Settings, ADamagedSettingsFileIsToldOnceWithWhereItWasKept)
{
    // "x" is not a number, so the SfxVolume line is damaged while MusicVolume is still read.
    WriteSettings("Quendril\\Damaged", "dword MusicVolume 29\r\ndword SfxVolume x\r\n");
    // The damaged file is moved aside under the settings file's name with ".damaged" added.
    const std::string damaged = SettingsFile("Quendril\\Damaged") + ".damaged";
    {
        CountingApp app;
        app.Settings().SetKey("Quendril\\Damaged");
        app.LoadSettings();
        EXPECT_DOUBLE_EQ(app.Sound().MusicVolume(), 0.29) << "what could be read is used";
        // TakeLoadProblem hands over the message and clears it, as the second call returning empty
        // shows.
        const std::string told = app.Settings().TakeLoadProblem();
        EXPECT_NE(told.find("1 line of it could not be read"), std::string::npos) << told;
        EXPECT_NE(told.find("back to their defaults"), std::string::npos) << told;
        // The start's own write kept the damaged file aside before replacing it.
        EXPECT_NE(told.find(damaged), std::string::npos) << told;
        EXPECT_TRUE(std::filesystem::exists(damaged));
        EXPECT_EQ(app.Settings().TakeLoadProblem(), "") << "told once";
    }
    // The file the program wrote in its place is whole: nothing to tell.
    CountingApp again;
    // This app finds only the file the first start rewrote, so it has nothing to report.
    again.Settings().SetKey("Quendril\\Damaged");
    again.LoadSettings();
    EXPECT_EQ(again.Settings().TakeLoadProblem(), "");
}

TEST(Settings, ValuesOfTheWrongTypeOrDamagedKeepTheirDefaultsOneByOne)
{
    // One failure per value: a string where a DWORD is wanted, a binary, a line without three
    // parts, and a final PreferredX line with no CRLF.
    WriteSettings("Quendril\\Mixed", "string MusicVolume 50\r\nbinary SfxVolume 32000000\r\ngarbage line\r\n"
                                     "dword ScreenMode 1\r\ndword PreferredX 12");
    CountingApp app;
    app.Settings().SetKey("Quendril\\Mixed");
    app.LoadSettings();
    // 0.85 is the default music volume; the string "50" is not taken as 50 percent.
    EXPECT_DOUBLE_EQ(app.Sound().MusicVolume(), 0.85);
    EXPECT_DOUBLE_EQ(app.Sound().SfxVolume(), 0.85);
    // ScreenMode 1, read correctly among the bad lines, turns windowed mode off.
    EXPECT_FALSE(app.DisplayControl().Mode().mWindowed);
    EXPECT_EQ(app.DisplayControl().Mode().mPreferredX, -1); // its line was cut
    // Saving rewrites the file from the application's state, so no unreadable line survives.
    app.SaveSettings();
    // The next save writes a whole, clean file.
    std::ifstream in(SettingsFile("Quendril\\Mixed"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Values come out in name order, one per line with CRLF. The default -1 of PreferredX and
    // PreferredY is written in its unsigned 32-bit form, 4294967295.
    EXPECT_EQ(text, "OlvarnSettings 1\r\ndword CustomCursors 0\r\ndword InProgress 0\r\ndword MusicVolume 85\r\n"
                    "dword Muted 0\r\ndword PreferredX 4294967295\r\ndword PreferredY 4294967295\r\n"
                    "dword ScreenMode 1\r\ndword SfxVolume 85\r\ndword WaitForVSync 0\r\n");
}

TEST(Settings, VolumesSurviveManySaveAndLoadRounds)
{
    // Each volume is set once, then loaded and saved four more times; a conversion that lost a
    // percent per round would drift.
    for (double volume : {0.0, 0.01, 0.29, 0.57, 0.85, 1.0}) {
        for (int round = 0; round < 5; ++round) {
            CountingApp app;
            app.Settings().SetKey("Quendril\\Drift");
            app.LoadSettings();
            if (round == 0)
                app.Sound().SetStoredMusicVolume(volume);
            app.SaveSettings();
        }
        // The expected percent is rounded to nearest. 0.57 * 100 is just below 57 as a double;
        // adding 0.5 gives about 57.49, which truncates to 57.
        EXPECT_EQ(StoredDWord("Quendril\\Drift", "MusicVolume"), static_cast<uint32_t>(volume * 100 + 0.5)) << volume;
    }
}

TEST(Settings, SavedValuesFollowTheApplicationState)
{
    CountingApp app;
    app.Settings().SetKey("Quendril\\Save");
    app.LoadSettings();
    // Changed in place on the mode, so SaveSettings must read the mode as it stands, not as it was
    // at load.
    app.DisplayControl().Mode().mWindowed = false;
    app.DisplayControl().Mode().mPreferredX = 120;
    app.Loop().SetWaitForVSync(true);
    // Mute(false) is the mute that gets saved; the later automatic Mute(true) does not change the
    // saved flag.
    app.Mute(false);
    app.Mute(true); // automatic mutes are not saved
    app.SaveSettings();
    EXPECT_EQ(StoredDWord("Quendril\\Save", "ScreenMode"), 1u);
    EXPECT_EQ(StoredDWord("Quendril\\Save", "PreferredX"), 120u);
    EXPECT_EQ(StoredDWord("Quendril\\Save", "WaitForVSync"), 1u);
    EXPECT_EQ(StoredDWord("Quendril\\Save", "Muted"), 1u);
    // SaveSettings clears the in-progress mark that LoadSettings set.
    EXPECT_EQ(StoredDWord("Quendril\\Save", "InProgress"), 0u);
    // Undoes the saved mute; the next save writes Muted 0.
    app.Unmute(false);
    app.SaveSettings();
    EXPECT_EQ(StoredDWord("Quendril\\Save", "Muted"), 0u);
}

TEST(Settings, ScreensaverModeLeavesInProgressAlone)
{
    WriteSettings("Quendril\\Saver", "dword InProgress 0\r\n");
    CountingApp app;
    app.Settings().SetKey("Quendril\\Saver");
    // Set before LoadSettings, which is where the mark would otherwise be written.
    app.Idle().SetScreenSaver(true);
    app.LoadSettings();
    // The stored 0 survives: a screen-saver run does not mark itself in progress.
    EXPECT_EQ(StoredDWord("Quendril\\Saver", "InProgress"), 0u);
}

TEST(Settings, TheRegistryKeyPropertyWinsAndAnEmptyKeyStoresNothing)
{
    CountingApp app;
    // LoadSettings takes the key from this property. The file exists afterwards because the load
    // writes its in-progress mark.
    app.SetStringProperty("RegistryKey", "Quendril\\FromProperty");
    app.LoadSettings();
    EXPECT_EQ(app.Settings().Key(), "Quendril\\FromProperty");
    EXPECT_TRUE(std::filesystem::exists(SettingsFile("Quendril\\FromProperty")));

    CountingApp keyless;
    // With no key set, writes and reads both report failure.
    EXPECT_FALSE(keyless.Settings().WriteString("X", "y"));
    std::string out;
    EXPECT_FALSE(keyless.Settings().ReadString("X", out));
}

TEST(Settings, SubKeyValuesStringsAndDeletion)
{
    CountingApp app;
    app.Settings().SetKey("Quendril\\Values");
    EXPECT_TRUE(app.Settings().WriteString("Test3D\\RuntimeError", "no device"));
    EXPECT_TRUE(app.Settings().WriteDWORD("Is3D", 1));
    std::string text;
    EXPECT_TRUE(app.Settings().ReadString("Test3D\\RuntimeError", text));
    EXPECT_EQ(text, "no device");
    bool on = false;
    EXPECT_TRUE(app.Settings().ReadBool("Is3D", on));
    EXPECT_TRUE(on);
    // ReadBool accepts only DWORD values; an existing string still fails.
    EXPECT_FALSE(app.Settings().ReadBool("Test3D\\RuntimeError", on)); // not a DWORD
    unsigned char small[2];
    // size goes in as the buffer's capacity, 2 bytes, which is less than the string needs, so the
    // read fails.
    uint32_t type = 0, size = sizeof(small);
    EXPECT_FALSE(app.Settings().ReadValue("Test3D\\RuntimeError", type, small, size)); // too small a buffer
    // Delete reaches the file, so the later object also finds no Is3D.
    app.Settings().Delete("Is3D");
    EXPECT_FALSE(app.Settings().ReadBool("Is3D", on));

    // No LoadSettings call here: reads through the key find what the first object wrote.
    CountingApp later; // a new object reads what the first wrote
    later.Settings().SetKey("Quendril\\Values");
    EXPECT_TRUE(later.Settings().ReadString("Test3D\\RuntimeError", text));
    EXPECT_FALSE(later.Settings().ReadBool("Is3D", on));
}

// A start that changes no setting writes none; every write that changes one still reaches the file,
// and a batch of changes is one write.
TEST(Settings, OnlyWritesThatChangeAValueRewriteTheFile)
{
    CountingApp app;
    app.Settings().SetKey("Quendril\\Writes");
    // The watch starts after the key is set and before any write, so Take counts only the steps
    // below.
    SettingsWrites writes("Quendril\\Writes");
    SettingsRegistry& settings = app.Settings();
    // The same application seen as a graphics host writes to the same store, with a raw type and
    // bytes.
    GraphicsHost& host = app;
    struct Step {
        const char* name;
        std::function<void()> run;
        int writes;
    };
    // Steps run in order on one store, each with the writes it should cause. The same bytes as a
    // string still count, because the type changes. A name differing only in case counts too, yet
    // deleting VOLUME later leaves no Volume, so both names reach one value. One more byte counts;
    // deleting an absent name writes nothing.
    const Step steps[] = {
        {"a new number", [&] { settings.WriteDWORD("Volume", 7); }, 1},
        {"the same number", [&] { settings.WriteDWORD("Volume", 7); }, 0},
        {"another number", [&] { settings.WriteDWORD("Volume", 8); }, 1},
        {"the same bytes as a string", [&] { settings.WriteString("Volume", std::string("\x08\0\0\0", 4)); }, 1},
        {"the name in another case", [&] { settings.WriteString("VOLUME", std::string("\x08\0\0\0", 4)); }, 1},
        {"the same string", [&] { settings.WriteString("VOLUME", std::string("\x08\0\0\0", 4)); }, 0},
        {"a longer string", [&] { settings.WriteString("VOLUME", std::string("\x08\0\0\0\0", 5)); }, 1},
        {"a value of the graphics host",
         [&] {
             // A new name and value written by the host: one write.
             host.WriteSetting("Test3D\\Version", SettingsStore::kDWord, {2, 0, 0, 0});
         },
         1},
        {"the same value of the graphics host",
         [&] {
             host.WriteSetting("Test3D\\Version", SettingsStore::kDWord, {2, 0, 0, 0});
         },
         0},
        {"deleting a value that is not there", [&] { settings.Delete("Missing"); }, 0},
        {"deleting a value", [&] { settings.Delete("VOLUME"); }, 1},
        {"a batch of changes",
         [&] {
             // A is written and then deleted inside the batch, so only B's change reaches the
             // file, in one write at EndBatch.
             settings.BeginBatch();
             settings.WriteDWORD("A", 1);
             settings.WriteDWORD("B", 2);
             settings.Delete("A");
             settings.EndBatch();
         },
         1},
        {"a batch that changes nothing",
         [&] {
             // B already holds 2, so the batch changes nothing and EndBatch writes nothing.
             settings.BeginBatch();
             settings.WriteDWORD("B", 2);
             settings.EndBatch();
         },
         0},
        {"a batch of the graphics host",
         [&] {
             // The host's batch groups a changed DWORD and a new string into one write.
             host.BeginSettingsBatch();
             host.WriteSetting("Test3D\\Version", SettingsStore::kDWord, {3, 0, 0, 0});
             host.WriteSetting("Test3D\\Warning", SettingsStore::kString, {'l', 'o', 'w'});
             host.EndSettingsBatch();
         },
         1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // Take drains the events since the previous step, so each step is counted on its own.
        EXPECT_EQ(writes.Take(), step.writes);
    }
    // What was written is what a new reader finds.
    EXPECT_EQ(StoredDWord("Quendril\\Writes", "B"), 2u);
    SettingsStore store(SettingsFile("Quendril\\Writes"));
    store.Load();
    SettingsStore::Value value;
    // Volume was deleted through the name VOLUME, so a fresh reader finds no value under it.
    EXPECT_FALSE(store.Get("Volume", value));
    ASSERT_TRUE(store.Get("Test3D\\Warning", value));
    EXPECT_EQ(std::string(value.mData.begin(), value.mData.end()), "low");
}

// The acceptance test stores its outcome in one write, and a second run with the same outcome stores
// nothing.
TEST(Settings, ARunThatChangesNoSettingWritesOnlyToMarkItselfInProgressAndToClearTheMark)
{
    // Each pass first lets one run create the file and save, so the run under test starts from a
    // file already in its saved state.
    for (bool screenSaver : {false, true}) {
        SCOPED_TRACE(screenSaver ? "a screen-saver run" : "a run");
        const std::string key = screenSaver ? "Quendril\\QuietSaver" : "Quendril\\Quiet";
        {
            CountingApp first;
            first.Settings().SetKey(key);
            first.LoadSettings();
            first.SaveSettings();
        }
        std::ifstream in(SettingsFile(key), std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Watching starts after the first run, so its writes are not counted.
        SettingsWrites writes(key);
        CountingApp app;
        app.Settings().SetKey(key);
        app.Idle().SetScreenSaver(screenSaver);
        app.LoadSettings();
        // The mark tells the next start whether this run ended normally; a screen saver sets none.
        EXPECT_EQ(writes.Take(), screenSaver ? 0 : 1);
        EXPECT_EQ(StoredDWord(key, "InProgress"), screenSaver ? 0u : 1u);
        app.SaveSettings();
        // Saving clears the mark: one write for a normal run, none for a screen saver, which set
        // no mark.
        EXPECT_EQ(writes.Take(), screenSaver ? 0 : 1);
        // A second save with nothing changed writes nothing.
        app.SaveSettings();
        EXPECT_EQ(writes.Take(), 0);
        std::ifstream after(SettingsFile(key), std::ios::binary);
        // After load and save the file's bytes equal those from before, value order included.
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
    }
}

TEST(Settings, TheHardware3DOutcomeIsOneWriteAndNoneWhenUnchanged)
{
    CountingApp app;
    app.Settings().SetKey("Quendril\\Outcome");
    SettingsWrites writes("Quendril\\Outcome");
    D3DCardFacts card;
    card.mDescription = "Example Graphics 3000";
    // With mMinVidMemory set to 64 below, this card fails the memory check, as the expected reason
    // shows.
    card.mVideoMemory = 1 << 20;
    const int expected[] = {1, 0};
    // Two runs with the same card: the first stores the outcome in one write, and the second finds
    // it already stored.
    for (int writesOfRun : expected) {
        D3DTester tester(&app);
        tester.mMinVidMemory = 64;
        tester.mRecVidMemory = 128;
        tester.Run(card, true);
        EXPECT_EQ(tester.mFailureReason, "Not enough video memory.");
        EXPECT_EQ(writes.Take(), writesOfRun);
    }
    SettingsStore store(SettingsFile("Quendril\\Outcome"));
    store.Load();
    SettingsStore::Value value;
    ASSERT_TRUE(store.Get("Test3D\\FailureReason", value));
    // Compared through c_str, so the comparison stops at the first NUL and a stored terminator
    // makes no difference.
    EXPECT_STREQ(std::string(value.mData.begin(), value.mData.end()).c_str(), "Not enough video memory.");
}

TEST(CommandLine, SplittingFollowsBlanksQuotesAndEquals)
{
    using Switches = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::string text;
        Switches expected;
    };
    // Quotes group blanks into one switch and are themselves dropped. A switch splits at the first
    // '=' into name and value, and in "-a=b=c" the later '=' is dropped from the value, giving
    // "bc". Runs of blanks, an empty line and a blank line give no switch.
    const std::vector<Case> cases = {
        {"-play -demofile=\"c:\\my demos\\a.dmo\"", {{"-play", ""}, {"-demofile", "c:\\my demos\\a.dmo"}}},
        {"-recnum=3", {{"-recnum", "3"}}},
        {"\"-demofile=a b\" -play", {{"-demofile", "a b"}, {"-play", ""}}},
        {"-play  -record", {{"-play", ""}, {"-record", ""}}},    // two blanks: no empty switch
        {"\"-play\" -record", {{"-play", ""}, {"-record", ""}}}, // blank after a closing quote
        {"-a=b=c", {{"-a", "bc"}}},
        {"-x= ", {{"-x", ""}}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SwitchApp app;
        // Each text is handed to SaveFuzzSeed under "cmdline", named by the hash of the text.
        testsupport::SaveFuzzSeed("cmdline", std::to_string(std::hash<std::string>()(c.text)), c.text);
        app.SplitCommandLine(c.text);
        EXPECT_EQ(app.mSwitches, c.expected) << c.text;
    }
}

TEST(CommandLine, TheProgramNameIsSkippedQuotedOrNot)
{
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // The first argument is skipped even when it holds a blank; later arguments with blanks stay
    // whole, as "-demofile=x y.dmo" shows.
    const std::vector<Case> cases = {
        {{"/opt/my game/tamberlo", "-play"}, {{"-play", ""}}},
        {{"tamberlo", "-screensaver", "-demofile=x y.dmo"}, {{"-screensaver", ""}, {"-demofile", "x y.dmo"}}},
        {{"tamberlo"}, {}},
    };
    for (const Case& c : cases) {
        // The process arguments are global, so they are reset after the loop and later tests do
        // not see these.
        Process::SetArguments(static_cast<int>(c.argv.size()), const_cast<char**>(c.argv.data()));
        SwitchApp app;
        app.ParseProcessCommandLine();
        EXPECT_TRUE(app.Lifecycle().CmdLineParsed());
        EXPECT_EQ(app.mSwitches, c.expected) << c.argv[0];
    }
    Process::SetArguments(0, nullptr);
}

TEST(CommandLine, KnownSwitchesSetTheirModes)
{
    CountingApp app;
    app.ApplyCommandLineSwitch("-record", "");
    EXPECT_TRUE(app.Demo().Recording());
    // -play after -record turns recording off: the two modes exclude each other.
    app.ApplyCommandLineSwitch("-play", "");
    EXPECT_TRUE(app.Demo().Playing());
    EXPECT_FALSE(app.Demo().Recording());
    // The demo file name is kept as given, backslash included.
    app.ApplyCommandLineSwitch("-demofile", "x\\y.dmo");
    EXPECT_EQ(app.Demo().FileName(), "x\\y.dmo");
    app.ApplyCommandLineSwitch("-screensaver", "");
    EXPECT_TRUE(app.Idle().IsScreenSaver());
}

TEST(CommandLineDeathTest, AnUnknownSwitchEndsTheProgramWithAFailure)
{
    // The threadsafe style runs the death test in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CountingApp app;
    // Switch names are case-sensitive: "-Play" is not "-play", and it ends the process with code 1
    // and a fatal message.
    EXPECT_EXIT(app.ApplyCommandLineSwitch("-Play", ""), testing::ExitedWithCode(1),
                "\\[FATAL ERROR\\] Invalid Command Line Param: -Play");
}

class DemoFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // Demo files are named relative to the current folder, so each test runs inside its own
        // temporary folder and TearDown restores the old one.
        mOld = std::filesystem::current_path();
        std::filesystem::current_path(mDir.Path());
        // Recordings begin with the demo magic; the numbered name with other content is a user's file.
        const std::string magic = "\x78\xEF\xBE\x42";
        // Numbered recordings 1 to 3, plus files with the magic but no number and one with another
        // prefix. With them present the next number is still 4, and other7.dmo survives.
        for (const char* name :
             {"olvarnapp1.dmo", "olvarnapp2.dmo", "olvarnapp3.dmo", "olvarnapp.dmo", "olvarnappx.dmo", "other7.dmo"})
            mDir.WriteFile(name, magic);
        // Without the magic, this file survives although its number is lower than every
        // recording's.
        mDir.WriteFile("olvarnapp0.dmo", "my notes");
    }
    void TearDown() override { std::filesystem::current_path(mOld); }
    bool Exists(const char* name) { return std::filesystem::exists(mDir.File(name)); }

    testsupport::TempDir mDir;
    std::filesystem::path mOld;
};

TEST_F(DemoFiles, RecordingNumberedDemosKeepsTheNewestOnceTheNewOneIsWritten)
{
    CountingApp app;
    // With 3 kept and 1, 2 and 3 on disk, the new recording takes 4. Once it is written the
    // oldest, 1, goes, and 2, 3 and 4 remain.
    app.ApplyCommandLineSwitch("-recnum", "3");
    EXPECT_TRUE(app.Demo().Recording());
    // The switch is read before the program stands in its own folder: it names and deletes nothing.
    EXPECT_TRUE(Exists("olvarnapp1.dmo"));
    // Naming and choosing files to delete wait for this call.
    app.Demo().ResolveFileName(true);
    EXPECT_EQ(app.Demo().FileName(), "olvarnapp4.dmo");
    EXPECT_TRUE(Exists("olvarnapp1.dmo"));

    // Deletion follows only a successful save.
    ASSERT_TRUE(app.SaveDemoFile());
    EXPECT_TRUE(Exists("olvarnapp4.dmo"));
    EXPECT_FALSE(Exists("olvarnapp1.dmo"));
    EXPECT_TRUE(Exists("olvarnapp2.dmo"));
    EXPECT_TRUE(Exists("other7.dmo"));
    // Lower in number, but not a recording of this program.
    EXPECT_TRUE(Exists("olvarnapp0.dmo"));
}

TEST_F(DemoFiles, ARecordingThatIsNotWrittenDeletesNothing)
{
    CountingApp app;
    app.ApplyCommandLineSwitch("-recnum", "1");
    app.Demo().ResolveFileName(true);
    // A folder that does not exist makes the save fail, and then no old recording is removed.
    app.Demo().SetFileName("no-such-folder/" + app.Demo().FileName());
    EXPECT_FALSE(app.SaveDemoFile());
    for (const char* name : {"olvarnapp1.dmo", "olvarnapp2.dmo", "olvarnapp3.dmo"})
        EXPECT_TRUE(Exists(name)) << name;
}

TEST_F(DemoFiles, RecordingWithRoomToSpareDeletesNothing)
{
    // 5 leaves room for the new file beside 1 to 3, and each of the other three values also
    // deletes nothing, as the check on olvarnapp1.dmo shows.
    for (const char* count : {"5", "", "0", "-2"}) {
        // Removes the previous pass's recording, so the name resolves to 4 again.
        std::filesystem::remove(mDir.File("olvarnapp4.dmo"));
        CountingApp app;
        app.ApplyCommandLineSwitch("-recnum", count);
        app.Demo().ResolveFileName(true);
        EXPECT_EQ(app.Demo().FileName(), "olvarnapp4.dmo") << count;
        ASSERT_TRUE(app.SaveDemoFile()) << count;
        EXPECT_TRUE(Exists("olvarnapp1.dmo")) << count;
    }
}

TEST_F(DemoFiles, PlayingNumberedDemosCountsBackFromTheNewest)
{
    struct Case {
        const char* index;
        const char* file;
    };
    // The lowest int counts as 0, the newest (it once overflowed taking one off).
    for (const Case& c : {Case{"1", "olvarnapp3.dmo"}, Case{"2", "olvarnapp2.dmo"}, Case{"0", "olvarnapp3.dmo"},
                          Case{"-2147483648", "olvarnapp3.dmo"}}) {
        // Counting back from the newest: 1 gives 3 and 2 gives 2, while 0 and the lowest int both
        // give the newest, 3.
        CountingApp app;
        app.ApplyCommandLineSwitch("-playnum", c.index);
        app.Demo().ResolveFileName(true);
        EXPECT_EQ(app.Demo().FileName(), c.file) << c.index;
        EXPECT_TRUE(app.Demo().Playing());
    }
}

TEST(DemoFileNames, NoNumberedFilesAnswerZeroAndARelativeDemoFileIsTakenFromTheStartFolder)
{
    testsupport::TempDir dir;
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    {
        // The apps go before the folder changes back: a recording app writes its demo as it goes.
        CountingApp app;
        // In an empty folder the last number is 0, so a recording with -recnum 2 takes number 1.
        EXPECT_EQ(DemoRecorder::LastFileNumber("olvarnapp", 5, true), 0);
        app.ApplyCommandLineSwitch("-recnum", "2");
        app.Demo().ResolveFileName(true);
        EXPECT_EQ(app.Demo().FileName(), "olvarnapp1.dmo");

        CountingApp named;
        named.ApplyCommandLineSwitch("-demofile", "sub/a.dmo");
        // With false, a relative name is made absolute under the current folder.
        named.Demo().ResolveFileName(false);
        EXPECT_EQ(std::filesystem::path(named.Demo().FileName()), std::filesystem::current_path() / "sub/a.dmo");
    }
    // Restores the folder only after the inner block has destroyed both apps.
    std::filesystem::current_path(old);
}
