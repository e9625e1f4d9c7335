// The player's files survive the program being killed at any moment: a child saves in a loop and is
// killed with SIGKILL; after each kill the file loads whole, the old version or the new.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>

#include "RecordsFixture.h"
#include "data/SaveFixtures.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/LevelResult.h"
#include "records/PlayerFiles.h"

using namespace tilvan;

namespace
{
// Runs save(n) in a child until it is killed at a varying moment, then check() must hold.
void KillWhileSaving(const std::function<void(int)>& save, const std::function<void()>& check, int kills)
{
    uint32_t seed = 2026;
    for (int i = 0; i < kills; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 1;; ++n)
                save(n);
        }
        seed = seed * 1103515245u + 12345u;
        long micros = 200 + (seed >> 16) % 4000;
        timespec pause{0, micros * 1000};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        SCOPED_TRACE("kill " + std::to_string(i));
        check();
        if (::testing::Test::HasFailure())
            return;
    }
}
} // namespace

using KillDuringSave = RecordsFolder;

TEST_F(KillDuringSave, ProfilesFile)
{
    {
        CProfiles first;
        first.AddProfile("n0", true);
        ASSERT_EQ(first.Save(), 0);
    }
    KillWhileSaving(
        [](int n) {
            CProfiles profiles(false);
            for (int i = 0; i < 40; ++i)
                profiles.AddProfile("n" + std::to_string(n % 2), true);
            profiles.Save();
        },
        [] {
            CProfiles loaded;
            EXPECT_TRUE(loaded.LoadProblem().empty());
            ASSERT_NE(loaded.GetCurrentProfile(), nullptr);
            EXPECT_TRUE(loaded.GetCount() == 1 || loaded.GetCount() == 40);
        },
        60);
}

TEST_F(KillDuringSave, RecordsFile)
{
    {
        CRecords first("P", false);
        ASSERT_EQ(first.Save(), 0);
    }
    KillWhileSaving(
        [](int n) {
            CRecords records("P", false);
            CProfile p("x");
            for (int i = 0; i < 60; ++i)
                records.AddResult(p, n % 2 ? 1000 + i : 1, 0, 1);
            records.Save();
        },
        [] {
            CRecords loaded("P");
            EXPECT_TRUE(loaded.LoadProblem().empty());
            int score = loaded.mLocal[0].score;
            EXPECT_TRUE(score == 0 || score == 1 || score == 1059) << score;
        },
        60);
}

TEST_F(KillDuringSave, SavedGame)
{
    savefixtures::RegisterSaveFixtures();
    savefixtures::Root versions[2] = {savefixtures::MakeGraph(30), savefixtures::MakeGraph(31)};
    versions[1].title = "the newer game";
    CProfiles profiles(false);
    CProfile* p = profiles.AddProfile("Ann", true);
    ASSERT_TRUE(profiles.SaveGame(versions[0]));
    KillWhileSaving([&](int n) { profiles.SaveGame(versions[n % 2]); },
                    [&] {
                        savefixtures::Root loaded;
                        ASSERT_TRUE(p->LoadGame(loaded));
                        EXPECT_TRUE(loaded == versions[0] || loaded == versions[1]);
                    },
                    60);
}

// Leaving a game: the game is saved into the profile and then both player files are written, as the
// game screen does when it closes. After any kill, a save that is in place is offered, and what is
// offered loads.
TEST_F(KillDuringSave, LeavingAGame)
{
    savefixtures::RegisterSaveFixtures();
    savefixtures::Root versions[2] = {savefixtures::MakeGraph(20), savefixtures::MakeGraph(21)};
    versions[1].title = "the newer game";
    {
        CProfiles first(false);
        first.AddProfile("Ann", true);
        ASSERT_EQ(first.Save(), 0);
    }
    KillWhileSaving(
        [&](int n) {
            // Each round starts from the player's files as they are, like a new run of the game; every
            // other round ends the game, which drops the save, so every save is a profile's first.
            CProfiles profiles;
            CRecords records("P");
            if (n % 2 == 0) {
                profiles.GetCurrentProfile()->DeleteSavedGame();
                profiles.Save();
                return;
            }
            profiles.SaveGame(versions[n % 4 / 2]);
            records::SavePlayerFiles(profiles, records);
        },
        [&] {
            CProfiles loaded;
            EXPECT_TRUE(loaded.LoadProblem().empty()) << loaded.LoadProblem();
            CProfile* ann = loaded.GetCurrentProfile();
            ASSERT_NE(ann, nullptr);
            for (int number = 0; number < 3; ++number) {
                savefixtures::Root game;
                const bool inPlace = save::LoadSaveFile(records::UserDataPath("saves/" + std::to_string(number)),
                                                        game) == save::ESaveLoad::Loaded;
                if (inPlace) {
                    EXPECT_TRUE(ann->HasSavedGame() && ann->save_file_num == number)
                        << "the save " << number << " is in place but not offered";
                }
            }
            if (ann->HasSavedGame()) {
                savefixtures::Root game;
                if (ann->LoadGame(game)) {
                    EXPECT_TRUE(game == versions[0] || game == versions[1]);
                }
            }
        },
        150);
}

// A level's end: the profile's progress and the level's result in the records are written together,
// so after any kill either both show the level or neither does.
TEST_F(KillDuringSave, EndingALevel)
{
    {
        CProfiles first(false);
        first.AddProfile("Ann", true);
        CRecords records("P", false);
        ASSERT_TRUE(records::SavePlayerFiles(first, records));
    }
    KillWhileSaving(
        [](int n) {
            CProfiles profiles;
            CRecords records("P");
            records::CLevelOutcome outcome;
            outcome.mLevelCount = 1000;
            // Each level ended raises the progress by one and queues one result.
            outcome.mLevelIndex = profiles.GetCurrentProfile()->max_level;
            outcome.mScore = 100 + n;
            records::EnterLevelResult(profiles, records, outcome, 1);
            records::SavePlayerFiles(profiles, records);
        },
        [] {
            CProfiles profiles;
            CRecords records("P");
            EXPECT_TRUE(profiles.LoadProblem().empty()) << profiles.LoadProblem();
            EXPECT_TRUE(records.LoadProblem().empty()) << records.LoadProblem();
            ASSERT_NE(profiles.GetCurrentProfile(), nullptr);
            EXPECT_EQ(static_cast<size_t>(profiles.GetCurrentProfile()->max_level), records.send_records.size())
                << "the progress and the results queued went apart";
        },
        60);
}
