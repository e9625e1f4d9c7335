// The player's files as an attacker or a broken disk leaves them: numbers past the campaign, saved
// games pointing out of the game's folder, damaged saves beside good backups, files larger or longer
// than the game ever writes, and what the player is told about each.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RecordsFixture.h"
#include "data/CLevelInfo.h"
#include "data/DataCodecs.h"
#include "data/SaveFixtures.h"
#include "platform/files/Directories.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/LevelResult.h"
#include "records/RecordsExchange.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"
#include "support/Refusals.h"

using namespace tilvan;

namespace
{
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// symlink_status looks at a link itself, so a dangling link or a link to a device counts as
// present; std::filesystem::exists on the path alone would follow the link and call a dangling one
// absent.
bool Exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// A message as one line, however it was broken to fit its box.
std::string Unwrapped(std::string message)
{
    // The wrapper drops the blank where it breaks between words ("one two three four" becomes "one
    // two" and "three four" below), so a newline turned back into a blank lets a phrase split
    // across lines be found.
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

// A profiles file as stored from its plain rows.
std::string StoredProfiles(const std::string& profileRows, const std::string& list, const std::string& current = "Ann")
{
    // The rows and list are joined first and only then passed through XmlDataCrypt in place, so
    // the result is the stored form the readers load.
    std::string text = "<?xml version=\"1.0\"?>\n<data>\n" + profileRows + "<profiles all_profiles=\"" + list +
                       "\" current=\"" + Base64EncodeString(current) + "\"/>\n</data>";
    XmlDataCrypt(text);
    return text;
}

// A row with every attribute the writer gives: those in attributes as they stand there, the others
// as a new profile has them.
std::string ProfileRow(const std::string& attributes, const std::string& name = "Ann")
{
    // What the caller leaves out gets a new profile's values: no level, no save (number -1, empty
    // path), hints on, medals as a single blank, no crown.
    const std::pair<std::string, const char*> others[] = {
        {"max_level", "0"},  {"is_saved", "0"}, {"save_file_num", "-1"}, {"save_path", ""},
        {"show_hints", "1"}, {"medals", " "},   {"crown", "0"},
    };
    std::string row = "<profile name=\"" + Base64EncodeString(name) + "\" " + attributes;
    // A substring search decides what is given: ProfileRow("max_level=\"2\"") keeps that level and
    // appends the six others with their defaults.
    for (const auto& [attribute, value] : others)
        if (attributes.find(attribute + "=") == std::string::npos)
            row += " " + attribute + "=\"" + value + "\"";
    return row + "/>\n";
}

// The cases below take max_level 4 as the highest level that loads and 5 as one past the campaign.
class PlayerFilesTest : public CampaignFolder<5>
{
protected:
    // Ann's game saved as older, then as newer: the save holds newer and its backup older. The save's
    // path; "" when a save failed.
    static std::string SaveTwice(CProfiles& profiles, CProfile*& ann, savefixtures::Root& older,
                                 savefixtures::Root& newer)
    {
        // AddProfile returns nullptr when it refuses, as it does once the profiles are full; any
        // failure here returns the empty path, which callers assert against.
        ann = profiles.AddProfile("Ann", true);
        if (!ann || !profiles.SaveGame(older) || !profiles.SaveGame(newer))
            return std::string();
        // save_path is relative, such as "saves/0"; UserDataPath gives the file's place on disk.
        return records::UserDataPath(ann->save_path);
    }
};
} // namespace

TEST_F(PlayerFilesTest, ProfileNumbersOutsideTheGameMarkTheFileDamaged)
{
    const std::string path = SavesFile("profiles.xml");
    // The last good file, which each damaged one falls back to.
    const std::string good = StoredProfiles(ProfileRow("max_level=\"2\""), "0  ");
    // Each case damages one attribute of an otherwise complete row, or the list when list is
    // given.
    struct Case {
        const char* what;
        std::string attributes;
        // The writer's lists end in blanks; a list cut short of them, like the "medals cut" case,
        // counts as damage.
        std::string list = "0  ";
    } cases[] = {
        {"level far past the campaign", "max_level=\"2147483646\""},
        {"level one past the campaign", "max_level=\"5\""},
        {"negative level", "max_level=\"-3\""},
        {"medals of a level past the campaign", "medals=\"9 1  \""},
        {"medal bits the game has not", "medals=\"0 8  \""},
        {"save number below none", "save_file_num=\"-2\""},
        {"save number past any the game gives", "save_file_num=\"5000\" save_path=\"saves/5000\""},
        // One flipped bit or lost byte: never another number.
        {"a level with a flipped bit", "max_level=\"2/\""},
        {"a level of letters", "max_level=\"abc\""},
        {"a level past int", "max_level=\"4294967298\""},
        {"a level with a blank", "max_level=\"2 \""},
        {"a flag neither 0 nor 1", "is_saved=\"3\""},
        {"a crown of letters", "crown=\"yes\""},
        {"a save number of hex", "save_file_num=\"0x1\" save_path=\"saves/1\""},
        {"medals with a damaged number", "medals=\"0 3 4 $  \""},
        {"medals cut", "medals=\"0 3 4 4\""},
        {"a damaged list of profiles", "", "0 x  "},
    };
    // Each case starts from an empty folder holding only the bad file and the good backup, so
    // nothing from an earlier case is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mDir.Path());
        WriteBytes(path + ".bak", good);
        const std::string bad = StoredProfiles(ProfileRow(c.attributes), c.list);
        WriteBytes(path, bad);
        // A CProfiles made without arguments loads the file at once; the checks below read its
        // state straight after.
        CProfiles loaded;
        ASSERT_EQ(loaded.GetCount(), 1);
        // Only the backup has level 2, so this tells which copy was taken.
        EXPECT_EQ(loaded.GetProfile(0)->max_level, 2) << "the backup stands in";
        EXPECT_NE(loaded.LoadProblem().find("last good copy"), std::string::npos) << loaded.LoadProblem();
        // The damaged file is moved aside byte for byte, not rewritten.
        EXPECT_EQ(ReadBytes(path + ".damaged"), bad) << "kept for the player";
        // The next save keeps the last good copy as the backup.
        ASSERT_EQ(loaded.Save(), 0);
        EXPECT_EQ(ReadBytes(path + ".bak"), good);
    }
    // Without any good copy the damaged file is still kept, never written over.
    std::filesystem::remove_all(mDir.Path());
    const std::string flipped = StoredProfiles(ProfileRow("max_level=\"2/\""), "0  ");
    WriteBytes(path, flipped);
    {
        CProfiles none;
        EXPECT_EQ(none.GetCount(), 0);
        EXPECT_NE(none.LoadProblem().find("No good copy"), std::string::npos) << none.LoadProblem();
        none.AddProfile("New", true);
        ASSERT_EQ(none.Save(), 0);
    }
    // The save of the new profile left the moved-aside copy as it was.
    EXPECT_EQ(ReadBytes(path + ".damaged"), flipped);
    // The bounds themselves load.
    std::filesystem::remove_all(mDir.Path());
    // Values at the edge: level 4 where 5 is refused, and medals holding 7 and 4 where the cases
    // above refuse 8 and 9.
    WriteBytes(path, StoredProfiles(ProfileRow("max_level=\"4\" medals=\"0 7 4 0  \" save_file_num=\"-1\""), "0  "));
    CProfiles edge;
    ASSERT_EQ(edge.GetCount(), 1);
    EXPECT_EQ(edge.GetProfile(0)->max_level, 4);
    EXPECT_TRUE(edge.LoadProblem().empty());
}

TEST_F(PlayerFilesTest, ProfileNamesTheGameCouldNotGiveMarkTheFileDamaged)
{
    const std::string path = SavesFile("profiles.xml");
    const std::string good = StoredProfiles(ProfileRow("max_level=\"2\""), "0  ");
    const std::string huge(100000, 'A');
    // One byte past the limit that a name in the list below reaches exactly.
    const std::string oneTooLong(CProfile::kMaxNameLength + 1, 'n');
    std::string oneRowAsAll;
    // kMaxProfiles entries, all row 0: within the count the game keeps, yet the case expects the
    // file refused for naming one row many times.
    for (int i = 0; i < CProfiles::kMaxProfiles; ++i)
        oneRowAsAll += "0 ";
    struct Case {
        const char* what;
        std::string bad;
    } cases[] = {
        {"a name as long as the file", StoredProfiles(ProfileRow("", huge), "0  ", huge)},
        {"a name one byte too long", StoredProfiles(ProfileRow("", oneTooLong), "0  ", oneTooLong)},
        {"an empty name", StoredProfiles(ProfileRow("", ""), "0  ", "")},
        {"a control byte in the name", StoredProfiles(ProfileRow("", "An\nn"), "0  ", "")},
        {"two profiles of one name", StoredProfiles(ProfileRow("") + ProfileRow(""), "0 1  ")},
        {"one row listed as every profile", StoredProfiles(ProfileRow(""), oneRowAsAll + " ")},
        {"a current name as long as the file", StoredProfiles(ProfileRow(""), "0  ", huge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mDir.Path());
        WriteBytes(path + ".bak", good);
        WriteBytes(path, c.bad);
        CProfiles loaded;
        ASSERT_EQ(loaded.GetCount(), 1);
        EXPECT_EQ(loaded.GetProfile(0)->max_level, 2) << "the backup stands in";
        EXPECT_NE(loaded.LoadProblem().find("last good copy"), std::string::npos) << loaded.LoadProblem();
        // Compared as a truth: a failure would print the whole file.
        EXPECT_TRUE(ReadBytes(path + ".damaged") == c.bad) << "kept for the player";
        EXPECT_EQ(loaded.Save(), 0);
        // In the long-name cases a small file shows the name was not carried into the save.
        EXPECT_LT(std::filesystem::file_size(path), 1024u);
    }

    // Every name the dialogs let through loads as it was written.
    std::filesystem::remove_all(mDir.Path());
    // Names expected to round-trip byte for byte: one of exactly kMaxNameLength, a single blank,
    // two differing only in case, XML's special characters, a lone 0xF6 byte that is not UTF-8 by
    // itself, and multi-byte UTF-8.
    const std::vector<std::string> names = {
        "Player",
        std::string(CProfile::kMaxNameLength, 'n'),
        "Ann Lee",
        " ",
        "Ann",
        "ann",
        "J\xF6rg \"<&>\"",
        "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m",
        "\xE5\xB0\x8F\xE6\x9E\x97\xE3\x81\x95\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x99",
    };
    {
        // Each profile is added with true, and the checks below expect the last one added to be
        // current.
        CProfiles written(false);
        for (const std::string& name : names)
            ASSERT_NE(written.AddProfile(name, true), nullptr) << name;
        ASSERT_EQ(written.Save(), 0);
    }
    {
        CProfiles loaded;
        EXPECT_EQ(loaded.LoadProblem(), "");
        ASSERT_EQ(loaded.GetCount(), static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(loaded.GetProfile(static_cast<int>(i))->name, names[i]);
        ASSERT_NE(loaded.GetCurrentProfile(), nullptr);
        EXPECT_EQ(loaded.GetCurrentProfile()->name, names.back());
        // The file names no current profile once the current one is deleted.
        loaded.DeleteProfile(names.back());
        ASSERT_EQ(loaded.Save(), 0);
    }
    CProfiles withoutCurrent;
    EXPECT_EQ(withoutCurrent.LoadProblem(), "");
    EXPECT_EQ(withoutCurrent.GetCount(), static_cast<int>(names.size()) - 1);
    EXPECT_EQ(withoutCurrent.GetCurrentProfile(), nullptr);
}

TEST_F(PlayerFilesTest, ASavePathOutsideTheSavesIsDamageAndNoSaveIsWrittenOver)
{
    savefixtures::RegisterSaveFixtures();
    const std::string path = SavesFile("profiles.xml");
    // The victim lies outside the saves folder, so any write that followed a bad path would change
    // it.
    const std::string victim = mDir.Path() + "/victim";
    // The backup holds the save as number 0 at saves/0, the form the game writes.
    const std::string good =
        StoredProfiles(ProfileRow("max_level=\"2\" is_saved=\"1\" save_file_num=\"0\" save_path=\"saves/0\""), "0  ");
    // Each case names a save path the game does not write: outside the folder, absolute, another
    // of its own files, another number's, or a path with no number.
    struct Case {
        const char* what;
        std::string attributes;
    } cases[] = {
        {"a path out of the folder", "is_saved=\"1\" save_file_num=\"0\" save_path=\"../../../victim\""},
        {"an absolute path", "is_saved=\"1\" save_file_num=\"0\" save_path=\"" + victim + "\""},
        {"another file of the folder", "is_saved=\"1\" save_file_num=\"0\" save_path=\"saves/profiles.xml\""},
        {"a path that is not its number's", "is_saved=\"1\" save_file_num=\"0\" save_path=\"saves/1\""},
        {"a path without a number", "is_saved=\"1\" save_file_num=\"-1\" save_path=\"saves/0\""},
    };
    savefixtures::Root game = savefixtures::MakeGraph(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mDir.Path());
        // The victim and a save at number 0 are written fresh for each case, so the checks below
        // see whether either was written over.
        WriteBytes(victim, "the player's own document");
        WriteBytes(SavesFile("0"), "Ann's game");
        WriteBytes(path + ".bak", good);
        const std::string bad = StoredProfiles(ProfileRow(c.attributes), "0  ");
        WriteBytes(path, bad);
        {
            CProfiles profiles;
            // The bad path damages the whole profiles file, so the backup stands in.
            EXPECT_NE(profiles.LoadProblem().find("last good copy"), std::string::npos) << profiles.LoadProblem();
            ASSERT_NE(profiles.GetCurrentProfile(), nullptr);
            EXPECT_EQ(profiles.GetCurrentProfile()->save_path, "saves/0") << "the backup's save is offered";
            EXPECT_TRUE(profiles.GetCurrentProfile()->HasSavedGame());
            EXPECT_EQ(ReadBytes(path + ".damaged"), bad);
        }
        // With no good copy left, the save no profile names any more is not taken by a new game.
        WriteBytes(path, bad);
        std::filesystem::remove(path + ".bak");
        CProfiles profiles;
        EXPECT_NE(profiles.LoadProblem().find("No good copy"), std::string::npos) << profiles.LoadProblem();
        CProfile* ann = profiles.AddProfile("Ann", true);
        ASSERT_NE(ann, nullptr);
        // The file at saves/0 is named by no loaded profile, yet SaveGame passes over it and takes
        // number 1.
        ASSERT_TRUE(profiles.SaveGame(game));
        EXPECT_EQ(ann->save_path, "saves/1");
        EXPECT_EQ(ReadBytes(SavesFile("0")), "Ann's game");
        // Neither the save left behind nor the file outside the folder was written.
        EXPECT_EQ(ReadBytes(victim), "the player's own document");
    }
}

// The game's own forms of a save path load without a word; an emptied path is the number's own.
TEST_F(PlayerFilesTest, TheGamesOwnSavePathsLoadAsTheyStand)
{
    savefixtures::RegisterSaveFixtures();
    const std::string path = SavesFile("profiles.xml");
    savefixtures::Root game = savefixtures::MakeGraph(4);
    // offered is what HasSavedGame should say after loading, and path the save_path the profile
    // should then hold.
    struct Fine {
        const char* what;
        std::string attributes;
        bool offered;
        const char* path;
    } fine[] = {
        {"an emptied path", "is_saved=\"1\" save_file_num=\"3\" save_path=\"\"", true, "saves/3"},
        {"the game's own form", "is_saved=\"1\" save_file_num=\"3\" save_path=\"saves/3\"", true, "saves/3"},
        {"never saved", "is_saved=\"0\" save_file_num=\"-1\" save_path=\"\"", false, ""},
    };
    // Each row is the only file, with no backup, so a load problem here would mean the row itself
    // was refused.
    for (const Fine& c : fine) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(mDir.Path());
        WriteBytes(path, StoredProfiles(ProfileRow(c.attributes), "0  "));
        CProfiles profiles;
        EXPECT_EQ(profiles.LoadProblem(), "");
        CProfile* ann = profiles.GetCurrentProfile();
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(ann->HasSavedGame(), c.offered);
        EXPECT_EQ(ann->save_path, c.path);
        // A save after loading must land inside the saves folder, whichever form the path had.
        ASSERT_TRUE(profiles.SaveGame(game));
        // rfind from position 0 can only match at the start, so this checks that save_path begins
        // with "saves/".
        EXPECT_EQ(ann->save_path.rfind("saves/", 0), 0u) << ann->save_path;
        EXPECT_TRUE(Exists(records::UserDataPath(ann->save_path)));
    }
}

// Two profiles naming one save: the first keeps it, the second would only write over it.
TEST_F(PlayerFilesTest, TwoProfilesNamingOneSaveLeaveItToTheFirst)
{
    // Rows for Ann and Bo, both holding save number 2 at saves/2.
    WriteBytes(SavesFile("profiles.xml"),
               StoredProfiles(ProfileRow("is_saved=\"1\" save_file_num=\"2\" save_path=\"saves/2\"") +
                                  ProfileRow("is_saved=\"1\" save_file_num=\"2\" save_path=\"saves/2\"", "Bo"),
                              "0 1  "));
    CProfiles shared;
    ASSERT_EQ(shared.GetCount(), 2);
    EXPECT_TRUE(shared.GetProfile(0)->HasSavedGame());
    // The second profile loses the save, and its number goes back to -1, the value of no save.
    EXPECT_FALSE(shared.GetProfile(1)->HasSavedGame());
    EXPECT_EQ(shared.GetProfile(1)->save_file_num, -1);
}

TEST_F(PlayerFilesTest, ADamagedSaveFallsBackToItsBackupAndNothingIsDeleted)
{
    savefixtures::RegisterSaveFixtures();
    savefixtures::Root older = savefixtures::MakeGraph(6), newer = savefixtures::MakeGraph(7);
    newer.title = "the newer game";
    CProfiles profiles(false);
    CProfile* ann = nullptr;
    const std::string path = SaveTwice(profiles, ann, older, newer);
    ASSERT_FALSE(path.empty());
    const std::string goodBackup = ReadBytes(path + ".bak");
    // Only the first 100 bytes stay, so the save no longer parses while its backup still does.
    const std::string cut = ReadBytes(path).substr(0, 100);
    WriteBytes(path, cut);

    savefixtures::Root restored;
    std::string problem;
    ASSERT_TRUE(profiles.LoadGame(restored, &problem));
    EXPECT_TRUE(restored == older) << "the last good save";
    // The message names both the fallback and where the damaged copy went.
    EXPECT_NE(problem.find("last good copy"), std::string::npos) << problem;
    EXPECT_NE(problem.find(".damaged"), std::string::npos) << problem;
    EXPECT_EQ(ReadBytes(path + ".damaged"), cut);
    EXPECT_EQ(ReadBytes(path + ".bak"), goodBackup);
    EXPECT_TRUE(ann->HasSavedGame()) << "the game goes on from the backup";
    savefixtures::Root again;
    // A second load, with no message asked for, still gives the older game.
    ASSERT_TRUE(profiles.LoadGame(again));
    EXPECT_TRUE(again == older);

    // Neither copy loads: nothing is offered, and nothing the player had is removed.
    WriteBytes(path, "broken");
    WriteBytes(path + ".bak", "broken too");
    savefixtures::Root none;
    problem.clear();
    EXPECT_FALSE(profiles.LoadGame(none, &problem));
    EXPECT_FALSE(ann->HasSavedGame());
    EXPECT_NE(problem.find("No good copy"), std::string::npos) << problem;
    // ".damaged" already holds the cut save, so this copy goes to ".damaged-2" and the earlier one
    // is kept, as the last check shows.
    EXPECT_EQ(ReadBytes(path + ".damaged-2"), "broken");
    EXPECT_EQ(ReadBytes(path + ".bak"), "broken too");
    EXPECT_EQ(ReadBytes(path + ".damaged"), cut);
}

// A FIFO, an endless device or a huge file in the save's place is damaged like a save that does not
// parse: it is moved aside at once and the last good save goes on; a folder there is left alone.
TEST_F(PlayerFilesTest, WhatIsNoSaveInASavesPlaceIsDamagedAndTheBackupGoesOn)
{
    namespace fs = std::filesystem;
    savefixtures::RegisterSaveFixtures();
    savefixtures::Root older = savefixtures::MakeGraph(6), newer = savefixtures::MakeGraph(7);
    newer.title = "the newer game";
    struct Case {
        const char* what;
        // put creates the case's object at the save's path; captureless lambdas convert to this
        // function pointer.
        void (*put)(const std::string& path);
        // movedAside says whether the object should end up at ".damaged" with the backup back in
        // the save's place.
        bool movedAside;
    } cases[] = {
        {"a FIFO nobody writes", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"a link to an endless device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, true},
        {"a file larger than any save",
         [](const std::string& path) {
             WriteBytes(path, "x");
             fs::resize_file(path, records::kMaxPlayerFileBytes + 1);
         },
         true},
        {"a link to nothing", [](const std::string& path) { fs::create_symlink(path + ".gone", path); }, true},
        {"a folder", [](const std::string& path) { fs::create_directory(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mDir.Path());
        CProfiles profiles(false);
        CProfile* ann = nullptr;
        const std::string path = SaveTwice(profiles, ann, older, newer);
        ASSERT_FALSE(path.empty());
        const std::string goodBackup = ReadBytes(path + ".bak");
        // The real save is removed first so put can create its object at the same path.
        fs::remove(path);
        c.put(path);

        savefixtures::Root restored;
        std::string problem;
        // Started before LoadGame, so the check after it covers the whole load, including any open
        // of the FIFO or device.
        const auto start = std::chrono::steady_clock::now();
        // The last good save goes on in every case, also where the damaged one stays in its place.
        EXPECT_TRUE(profiles.LoadGame(restored, &problem));
        // Newlines become blanks, as Unwrapped does, so phrases broken across lines are found.
        std::replace(problem.begin(), problem.end(), '\n', ' ');
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "never waited on";
        EXPECT_EQ(ReadBytes(path + ".bak"), goodBackup) << "the backup is kept";
        EXPECT_TRUE(restored == older) << "the last good save";
        EXPECT_NE(problem.find("last good copy"), std::string::npos) << problem;
        EXPECT_TRUE(ann->HasSavedGame());
        if (c.movedAside) {
            EXPECT_TRUE(Exists(path + ".damaged")) << "kept for the player";
            // symlink_status keeps a link from passing as a file: the save's place must now hold a
            // plain file, not the link or FIFO put there.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_EQ(ReadBytes(path), goodBackup) << "the backup is the save again";
            problem.clear();
            savefixtures::Root again;
            ASSERT_TRUE(profiles.LoadGame(again, &problem));
            EXPECT_TRUE(again == older);
            // With the backup back in place, the second load finds a good save and has nothing to
            // report.
            EXPECT_TRUE(problem.empty()) << "the player is told once: " << problem;
        } else {
            // The folder cannot be moved aside, and the message says so while the backup's game
            // still loads.
            EXPECT_NE(problem.find("could not be moved"), std::string::npos) << problem;
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << "left where it is";
            EXPECT_FALSE(Exists(path + ".damaged"));
        }
    }

    // The save alone gone is no damage: nothing is offered and the player is told nothing.
    fs::remove_all(mDir.Path());
    CProfiles profiles(false);
    CProfile* ann = profiles.AddProfile("Ann", true);
    ASSERT_TRUE(profiles.SaveGame(older));
    fs::remove(records::UserDataPath(ann->save_path));
    savefixtures::Root none;
    std::string problem;
    EXPECT_FALSE(profiles.LoadGame(none, &problem));
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_FALSE(ann->HasSavedGame());
    EXPECT_FALSE(Exists(records::UserDataPath(ann->save_path) + ".damaged"));
}

TEST_F(PlayerFilesTest, WhatTheGameNeverWritesIsRefusedAndNeverOverwritten)
{
    const std::string path = SavesFile("profiles.xml");
    // Larger than any profiles file: a sparse file costs the disk nothing.
    WriteBytes(path, "");
    // One byte over the limit; the empty write first creates the file that resize_file extends
    // without writing data.
    std::filesystem::resize_file(path, records::kMaxPlayerFileBytes + 1);
    {
        CProfiles profiles;
        EXPECT_EQ(profiles.GetCount(), 0);
        EXPECT_NE(profiles.LoadProblem().find("profiles.xml.damaged"), std::string::npos) << profiles.LoadProblem();
        profiles.AddProfile("New", true);
        ASSERT_EQ(profiles.Save(), 0);
    }
    // The moved-aside file keeps its full size, untouched by the save that followed.
    EXPECT_EQ(std::filesystem::file_size(path + ".damaged"), records::kMaxPlayerFileBytes + 1);

    // A list naming one row far more often than the game keeps profiles.
    std::string list;
    // i runs to kMaxProfiles inclusive, one entry more than the count limit.
    for (int i = 0; i <= CProfiles::kMaxProfiles; ++i)
        list += "0 ";
    const std::string longList = StoredProfiles(ProfileRow(""), list + " ");
    WriteBytes(path, longList);
    // With no backup to fall back to, the refused list leaves zero profiles.
    std::filesystem::remove(path + ".bak");
    CProfiles refused;
    EXPECT_EQ(refused.GetCount(), 0);
    EXPECT_FALSE(refused.LoadProblem().empty());
    // ".damaged" already holds the oversized file, so this one goes to ".damaged-2".
    EXPECT_EQ(ReadBytes(path + ".damaged-2"), longList);
    // The limit itself: exactly kMaxProfiles profiles can be added, and the next AddProfile
    // returns nullptr.
    CProfiles full(false);
    for (int i = 0; i < CProfiles::kMaxProfiles; ++i)
        ASSERT_NE(full.AddProfile("p" + std::to_string(i), false), nullptr);
    EXPECT_EQ(full.AddProfile("one more", false), nullptr);
}

TEST_F(PlayerFilesTest, AFileThatCouldNotBeMovedAsideIsNeverWrittenOver)
{
    const std::string path = SavesFile("profiles.xml");
    WriteBytes(path, "x");
    std::filesystem::resize_file(path, records::kMaxPlayerFileBytes + 1);
    const auto folder = std::filesystem::path(path).parent_path();
    // Without the owner's write bit, renaming a file out of the folder fails, so the oversized
    // file cannot be moved aside.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    // Constructed while the folder is read-only; this is where the move is tried.
    CProfiles stuck;
    // Write permission goes back at once, before any assertion can end the test, so the folder can
    // still be cleaned up.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // Where permission bits are not enforced for the user running the test, the move succeeds and
    // the test is skipped rather than failed.
    SKIP_UNLESS_REFUSED(!Exists(path + ".damaged"), "the folder stayed writable");
    EXPECT_NE(Unwrapped(stuck.LoadProblem()).find("could not be moved aside"), std::string::npos)
        << stuck.LoadProblem();
    stuck.AddProfile("New", true);
    // Save refuses with -1, and the oversized file keeps its size, so it was not written over.
    EXPECT_EQ(stuck.Save(), -1);
    EXPECT_EQ(std::filesystem::file_size(path), records::kMaxPlayerFileBytes + 1);
}

TEST_F(PlayerFilesTest, BackupsStandInForFilesThatCannotBeMovedAsideAndNothingIsWritten)
{
    const std::string profilesPath = SavesFile("profiles.xml");
    const std::string recordsPath = SavesFile("records.xml");
    {
        CProfiles profiles(false);
        profiles.AddProfile("Ann", true)->max_level = 3;
        // SaveTo writes straight to the backup's name, so no main file exists yet.
        ASSERT_GE(profiles.SaveTo(profilesPath + ".bak"), 0);
        CRecords records("P", false);
        // A single result of 500, so the records backup can be told by its first row.
        records.AddResult(*profiles.GetCurrentProfile(), 500, kLevels, 1);
        ASSERT_GE(records.SaveTo(recordsPath + ".bak"), 0);
    }
    const std::string profilesBackup = ReadBytes(profilesPath + ".bak");
    const std::string recordsBackup = ReadBytes(recordsPath + ".bak");
    // A folder in a file's place cannot be read nor moved aside.
    std::filesystem::create_directories(profilesPath);
    std::filesystem::create_directories(recordsPath);

    CProfiles profiles;
    CRecords records("P");
    // Both load from their backups: level 3 and the score of 500.
    ASSERT_EQ(profiles.GetCount(), 1);
    EXPECT_EQ(profiles.GetProfile(0)->max_level, 3);
    EXPECT_EQ(records.mLocal[0].score, 500);
    for (const std::string& problem : {Unwrapped(profiles.LoadProblem()), Unwrapped(records.LoadProblem())}) {
        EXPECT_NE(problem.find("last good copy"), std::string::npos) << problem;
        EXPECT_NE(problem.find("will not be kept"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("No good copy"), std::string::npos) << problem;
    }
    // With the main files stuck, neither may be written: CanWrite is false and each save returns
    // -1 or false.
    EXPECT_FALSE(profiles.CanWrite());
    EXPECT_FALSE(records.CanWrite());
    EXPECT_EQ(profiles.Save(), -1);
    EXPECT_EQ(records.Save(), -1);
    EXPECT_FALSE(records::SavePlayerFiles(profiles, records));
    EXPECT_TRUE(std::filesystem::is_directory(profilesPath));
    EXPECT_TRUE(std::filesystem::is_directory(recordsPath));
    EXPECT_EQ(ReadBytes(profilesPath + ".bak"), profilesBackup);
    EXPECT_EQ(ReadBytes(recordsPath + ".bak"), recordsBackup);

    // Without a backup nothing stands in, and the message says so.
    std::filesystem::remove(profilesPath + ".bak");
    CProfiles none;
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_FALSE(none.CanWrite());
    const std::string problem = Unwrapped(none.LoadProblem());
    EXPECT_NE(problem.find("No good copy"), std::string::npos) << problem;
    EXPECT_NE(problem.find("will not be written over"), std::string::npos) << problem;
}

TEST_F(PlayerFilesTest, AnOverlongRecordNameIsCutAndItsResultKept)
{
    const std::string huge(200000, 'A');
    const std::string longest(records::kMaxNameBytes, 'L');
    auto record = [](const std::string& name, int score) {
        return "<record name=\"" + Base64EncodeString(name) + "\" score=\"" + std::to_string(score) +
               "\" sun_medal=\"0\" star_medal=\"0\" fish_medal=\"0\" crown=\"0\" sended=\"0\" date_low=\"0\" "
               "date_high=\"0\" generated=\"0\"/>\n";
    };
    // Rows 0 to 2 form the table, the long name first by score; row 3 repeats the long name as the
    // only queued result.
    std::string text = "<?xml version=\"1.0\"?>\n<data>\n" + record(huge, 30) + record(longest, 20) +
                       record("Ann", 10) + record(huge, 30) +
                       "<records local=\"0 1 2  \" last_record=\"-1\" send_records=\"3  \"/>\n</data>";
    XmlDataCrypt(text);
    WriteBytes(SavesFile("records.xml"), text);
    {
        CRecords records("P");
        EXPECT_EQ(records.LoadProblem(), "");
        // The name is cut to kMaxNameBytes, and the compare shows the kept part is the original's
        // start.
        EXPECT_EQ(records.mLocal[0].name.size(), records::kMaxNameBytes);
        EXPECT_EQ(huge.compare(0, records.mLocal[0].name.size(), records.mLocal[0].name), 0);
        EXPECT_EQ(records.mLocal[0].score, 30);
        EXPECT_EQ(records.mLocal[1].name, longest);
        EXPECT_EQ(records.mLocal[2].name, "Ann");
        ASSERT_EQ(records.send_records.size(), 1u);
        EXPECT_EQ(records.send_records.front().name.size(), records::kMaxNameBytes);
        ASSERT_EQ(records.Save(), 0);
    }
    // After saving, the file is far smaller than the 200000-byte names, so the cut names are what
    // was written.
    EXPECT_LT(std::filesystem::file_size(SavesFile("records.xml")), 16u * 1024);
}

namespace
{

const char kRecordsHeader[] = "<?xml version=\"1.0\"?>\n<data>\n";

// A row with every attribute the writer gives: those in attributes as they stand there, the others 0.
std::string RecordRow(const std::string& name, const std::string& attributes)
{
    // Attributes not given are written as 0: RecordRow("Cy", "score=\"10\"") yields score 10 and
    // every other attribute 0.
    const char* others[] = {"score",  "sun_medal", "star_medal", "fish_medal", "crown",
                            "sended", "date_low",  "date_high",  "generated"};
    std::string row = "<record name=\"" + Base64EncodeString(name) + "\" " + attributes;
    for (const std::string attribute : others)
        if (attributes.find(attribute + "=") == std::string::npos)
            row += " " + attribute + "=\"0\"";
    return row + "/>\n";
}

// A stored records file: rows 0 and 2 are good; row 1 holds the given values. The queue holds the
// three again, as rows 3 to 5.
std::string RecordsWithRow(const std::string& bad, const std::string& local = "0 1 2  ",
                           const std::string& queue = "3 4 5  ")
{
    // Ann scores 30 with sun_medal 5 and Cy 10; the row under test sits between them.
    std::string rows =
        RecordRow("Ann", "score=\"30\" sun_medal=\"5\"") + RecordRow("Bad", bad) + RecordRow("Cy", "score=\"10\"");
    // The rows are written twice, giving indices 0 to 5; the default lists give 0 to 2 to the
    // table and 3 to 5 to the queue.
    std::string text = kRecordsHeader + rows + rows + "<records local=\"" + local +
                       "\" last_record=\"3\" send_records=\"" + queue + "\"/>\n</data>";
    XmlDataCrypt(text);
    return text;
}

} // namespace

// One bad result costs that result: the rest of the table and the queue stand, and no backup is
// needed.
TEST_F(PlayerFilesTest, ADamagedRecordCostsOnlyItsOwnRow)
{
    // kept says whether the row under test should survive; the rows around it stay either way.
    struct Case {
        const char* what;
        std::string bad;
        bool kept;
    } cases[] = {
        {"a sound row", "score=\"20\" crown=\"1\" sended=\"0\" date_low=\"-5\" date_high=\"7\"", true},
        {"medals of every level", "score=\"20\" star_medal=\"5\"", true},
        {"more medals than levels", "score=\"20\" sun_medal=\"6\"", false},
        {"a negative count", "score=\"20\" fish_medal=\"-1\"", false},
        {"a score with a flipped bit", "score=\"2/\"", false},
        {"a score of letters", "score=\"abc\"", false},
        {"a score past any game's", "score=\"2000000000\"", false},
        {"a negative score", "score=\"-20\"", false},
        {"a flag neither 0 nor 1", "score=\"20\" crown=\"2\"", false},
        {"a damaged date", "score=\"20\" date_low=\"12x\"", false},
        {"a date half past 32 bits", "score=\"20\" date_high=\"4294967296\"", false},
    };
    // The cases mark edges: 5 medals load and 6 are refused, a negative date_low loads while a
    // negative score or count is refused, and date_high 4294967296 is one past the largest 32-bit
    // value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Parse succeeds in every case: only the bad row is dropped.
        CRecords records("P", false);
        ASSERT_TRUE(records.Parse(RecordsWithRow(c.bad)));
        std::vector<std::string> names;
        // Generated rows fill the table to kLocalSize and are left out of the names compared.
        for (const CRecord& r : records.mLocal)
            if (!r.mGenerated)
                names.push_back(r.name);
        const std::vector<std::string> expected =
            c.kept ? std::vector<std::string>{"Ann", "Bad", "Cy"} : std::vector<std::string>{"Ann", "Cy"};
        EXPECT_EQ(names, expected);
        EXPECT_EQ(records.mLocal.size(), static_cast<size_t>(CRecords::kLocalSize));
        // The bad row's copy in the queue goes with it.
        EXPECT_EQ(records.send_records.size(), expected.size());
        // A row left out moved the ones behind it: the highlight names none.
        EXPECT_EQ(records.last_record, c.kept ? 3 : -1);
    }

    // A damaged highlight costs only the highlight.
    std::string text = kRecordsHeader + RecordRow("Ann", "score=\"30\"") +
                       "<records local=\"0  \" last_record=\"1x\" send_records=\" \"/>\n</data>";
    XmlDataCrypt(text);
    CRecords highlight("P", false);
    ASSERT_TRUE(highlight.Parse(text));
    EXPECT_EQ(highlight.mLocal[0].name, "Ann");
    // The damaged last_record falls back to -1 while the row itself stays.
    EXPECT_EQ(highlight.last_record, -1);
}

// Only damage to the lists that hold the records file together, or a queue longer than the game
// keeps, makes the whole file damaged.
TEST_F(PlayerFilesTest, DamagedListsOrAnOverlongQueueDamageTheWholeRecordsFile)
{
    // Each case damages the lists, not a row: a stray character in the local list, a queue list
    // without its closing blanks, and index 2 named by both lists.
    struct Whole {
        const char* what;
        std::string text;
    } wholes[] = {
        {"a damaged local list", RecordsWithRow("score=\"20\"", "0 1$2  ")},
        {"a cut queue list", RecordsWithRow("score=\"20\"", "0 1 2  ", "3 4 5")},
        {"a row in both lists", RecordsWithRow("score=\"20\"", "0 1 2  ", "2 4 5  ")},
    };
    for (const Whole& c : wholes) {
        SCOPED_TRACE(c.what);
        CRecords records("P", false);
        EXPECT_FALSE(records.Parse(c.text));
    }

    std::string longQueue;
    // One entry more than kMaxQueued, with the local list left empty.
    for (int i = 0; i <= CRecords::kMaxQueued; ++i)
        longQueue += "0 ";
    CRecords tooLong("P", false);
    EXPECT_FALSE(tooLong.Parse(RecordsWithRow("score=\"20\"", " ", longQueue + " ")));

    // The game itself keeps no more than that: the lowest results wait no longer.
    CRecords records("P", false);
    CProfile ann("Ann");
    // Scores 0 to kMaxQueued + 4 are added; the queue keeps kMaxQueued of them, so the five
    // lowest, 0 to 4, are dropped and the back holds 5.
    for (int i = 0; i < CRecords::kMaxQueued + 5; ++i)
        records.AddResult(ann, i, kLevels, 1);
    ASSERT_EQ(records.send_records.size(), static_cast<size_t>(CRecords::kMaxQueued));
    EXPECT_EQ(records.send_records.back().score, 5);
}

// Every write of the profiles goes the one way of the group, whoever asks for it, and a write that
// fails says so once: in one log line, and as a failure.
TEST_F(PlayerFilesTest, AFailedWriteIsLoggedOnceWhicheverRouteAsksForIt)
{
    namespace fs = std::filesystem;
    const std::string profilesPath = SavesFile("profiles.xml");
    const std::string recordsPath = SavesFile("records.xml");
    // The two ways a write of the profiles can be asked for; each returns true on success.
    struct Route {
        const char* what;
        bool (*write)(CProfiles& profiles, CRecords& records);
    } routes[] = {
        {"both files", [](CProfiles& p, CRecords& r) { return records::SavePlayerFiles(p, r); }},
        {"the profiles alone", [](CProfiles& p, CRecords&) { return p.Save() == 0; }},
    };
    // A folder at the name beside the file, ".next", or at the file's own place; each block should
    // make the write fail.
    struct Block {
        const char* what;
        std::string folder;
    } blocks[] = {
        {"the file cannot be written beside its place", profilesPath + ".next"},
        {"a folder holds the file's place", profilesPath},
    };
    for (const Route& route : routes) {
        for (const Block& block : blocks) {
            SCOPED_TRACE(std::string(route.what) + ", " + block.what);
            fs::remove_all(mDir.Path());
            CProfiles profiles(false);
            profiles.AddProfile("Ann", true);
            CRecords records("P", false);
            // A first group write succeeds, so the records file exists and its bytes can be
            // compared afterwards.
            ASSERT_TRUE(records::SavePlayerFiles(profiles, records));
            const std::string before = ReadBytes(recordsPath);
            profiles.AddProfile("Bo", true);
            // For the folder in the file's place the file written above is removed first, since
            // create_directories throws when a file already holds the name.
            if (block.folder == profilesPath)
                fs::remove(profilesPath);
            fs::create_directories(block.folder);
            // Placed after the setup, so only the write under test is counted in the log.
            testsupport::LogCapture log;
            EXPECT_FALSE(route.write(profiles, records));
            EXPECT_EQ(log.Lines(), 1u) << log.Text();
            // On the group route the records stay as they were although only the profiles were
            // blocked; on the other route they are not touched at all.
            EXPECT_EQ(ReadBytes(recordsPath), before) << "a group is written whole or not at all";
            EXPECT_FALSE(Exists(recordsPath + ".next"));
            EXPECT_FALSE(Exists(records::PlayerFilesMarker()));
        }
    }
    // Written, the profiles alone leave their backup as the group does.
    fs::remove_all(mDir.Path());
    CProfiles profiles(false);
    profiles.AddProfile("Ann", true);
    ASSERT_EQ(profiles.Save(), 0);
    const std::string first = ReadBytes(profilesPath);
    profiles.AddProfile("Bo", true);
    testsupport::LogCapture log;
    // A successful save logs nothing, and the backup holds the file as it was before this save.
    ASSERT_EQ(profiles.Save(), 0);
    EXPECT_EQ(log.Lines(), 0u) << log.Text();
    EXPECT_EQ(ReadBytes(profilesPath + ".bak"), first);
    EXPECT_FALSE(Exists(profilesPath + ".next"));
    EXPECT_FALSE(Exists(records::PlayerFilesMarker()));
}

TEST(PlayerFileMessages, LinesFitTheBox)
{
    // Each text and the lines expected at width 10: words stay whole where they fit, a longer word
    // is cut every 10 characters, a path also breaks after each "/", and the empty line between
    // paragraphs is kept.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", {"short"}},
        {"one two three four", {"one two", "three four"}},
        {"kept as /home/someone/.local/share/Tamberlo/saves/profiles.xml.damaged.",
         {"kept as", "/home/", "someone/", ".local/", "share/", "Tamberlo/", "saves/", "profiles.x", "ml.damaged",
          "."}},
        {"abcdefghijklmnopqrstuvw", {"abcdefghij", "klmnopqrst", "uvw"}},
        {"two\n\nparagraphs", {"two", "", "paragraphs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        // getline splits at each newline and drops it, giving the lines as wrapped.
        std::istringstream in(WrapMessageText(c.text, 10));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
    records::CPlayerFileRead read;
    // A backup message with a 200-character folder name: no line may pass 60 characters, yet the
    // path must survive whole.
    read.mResult = records::EPlayerFile::FromBackup;
    read.mMovedTo = "/home/" + std::string(200, 'x') + "/saves/3.damaged";
    const std::string message = records::DamagedFileMessage(read, records::EPlayerFileKind::SavedGame);
    std::istringstream in(message);
    for (std::string line; std::getline(in, line);)
        EXPECT_LE(line.size(), 60u) << line;
    std::string joined = message;
    // Newlines are removed here rather than turned into blanks as Unwrapped does, since a break
    // inside a long word adds no blank.
    joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
    EXPECT_NE(joined.find(read.mMovedTo), std::string::npos) << "the whole path, only broken into lines";
    records::CPlayerFileRead fine;
    fine.mResult = records::EPlayerFile::Loaded;
    EXPECT_EQ(records::DamagedFileMessage(fine, records::EPlayerFileKind::Profiles), "");
}
