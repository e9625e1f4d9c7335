// Every single flipped bit of a profiles and a records file the game wrote, and the damage a flip
// leaves in files from before their check sum: each is read to exactly what was written, or told
// with the last good copy (or all but a damaged result) used, never read as something else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "RecordsFixture.h"
#include "data/CLevelInfo.h"
#include "data/DataCodecs.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/LevelResult.h"
#include "support/FileBytes.h"
#include "support/LogCapture.h"

using namespace tilvan;

namespace
{
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The transform is its own inverse: stored bytes to plain text and back.
std::string Transformed(std::string bytes)
{
    XmlDataCrypt(bytes);
    return bytes;
}

// Replaces the one occurrence of from; the test fails when there is none.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A file as the writer gave it before files carried their check sum.
std::string WithoutSum(const std::string& plain)
{
    const size_t at = plain.find(" sum=\"");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? plain : plain.substr(0, at) + plain.substr(at + 15);
}

std::string Describe(CProfiles& profiles)
{
    std::ostringstream out;
    for (int i = 0; i < profiles.GetCount(); ++i) {
        const CProfile& p = *profiles.GetProfile(i);
        out << p.name << '|' << p.max_level << '|' << p.is_saved << '|' << p.save_file_num << '|' << p.save_path << '|'
            << p.show_hints << '|' << p.MedalsText() << '|' << p.mCrown << '\n';
    }
    out << "current " << (profiles.GetCurrentProfile() ? profiles.GetCurrentProfile()->name : "-");
    return out.str();
}

std::string Describe(const CRecord& r)
{
    std::ostringstream out;
    out << r.name << '|' << r.score << '|' << r.sun_medal << r.star_medal << r.fish_medal << '|' << r.mCrown
        << r.mSended << r.mGenerated << '|' << r.mDate << '\n';
    return out.str();
}

std::string Describe(const CRecords& records)
{
    std::string text = "local\n";
    for (const CRecord& r : records.mLocal)
        text += Describe(r);
    text += "last " + std::to_string(records.last_record) + "\nqueue\n";
    for (const CRecord& r : records.send_records)
        text += Describe(r);
    return text;
}

class FlippedBitTest : public CampaignFolder<10>
{
protected:
    // Three players' progress; older is the same before Ann's last level.
    static void FillProfiles(CProfiles& profiles, bool older)
    {
        CProfile* ann = profiles.AddProfile("Ann", false);
        ann->max_level = older ? 6 : 7;
        for (int level = 0; level < ann->max_level; ++level)
            ann->AddMedals(level, (level * 3 + 1) & 7);
        ann->save_file_num = 0;
        ann->save_path = CProfile::SavePathOf(0);
        ann->is_saved = true;
        ann->SetCrown();
        CProfile* bo = profiles.AddProfile("Bo", true);
        bo->max_level = 2;
        bo->AddMedals(0, CProfile::kSunMedal);
        bo->AddMedals(1, CProfile::kFishMedal | CProfile::kStarMedal);
        CProfile* cy = profiles.AddProfile("Cy", false);
        cy->show_hints = false;
    }

    // Local results, the latest highlighted, and two results still to send; older lacks the last.
    void FillRecords(CRecords& records, bool older)
    {
        CProfiles profiles(false);
        FillProfiles(profiles, older);
        uint64_t now = 133000000000000000ull;
        const struct {
            const char* who;
            int score;
        } results[] = {{"Ann", 1200}, {"Bo", 300}, {"Ann", 2500}, {"Cy", 40}, {"Bo", 900}};
        for (const auto& result : results) {
            if (older && result.score == 900)
                break;
            records.AddResult(*profiles.FindProfile(result.who), result.score, kLevels, now += 1000000);
        }
        // The first three went out; the rest wait.
        int sent = 0;
        for (auto it = records.send_records.begin(); it != records.send_records.end() && sent < 3; ++sent)
            it = records.send_records.erase(it);
    }

    static std::string Written(const std::function<int(const std::string&)>& saveTo, const std::string& path)
    {
        EXPECT_GE(saveTo(path), 0);
        return ReadBytes(path);
    }
};

struct CSweep {
    int mTried = 0;
    int mTold = 0;
    int mHarmless = 0;
    int mSilent = 0;
};

std::string WithFlip(std::string bytes, size_t bit)
{
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    return bytes;
}

// Every bit of the file flipped in turn and parsed in memory: either the content is exactly what was
// written, or the parse refuses the file or tells what it left out (the file layer then tells the
// player and keeps the file).
CSweep SweepParse(const std::string& good, const std::string& want,
                  const std::function<records::EParsed(const std::string&, std::string&)>& parse)
{
    CSweep sweep;
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
        ++sweep.mTried;
        std::string content;
        if (parse(WithFlip(good, bit), content) != records::EParsed::Whole)
            ++sweep.mTold;
        else if (content == want)
            ++sweep.mHarmless;
        else {
            ++sweep.mSilent;
            ADD_FAILURE() << "byte " << bit / 8 << " bit " << bit % 8 << " read silently as\n" << content;
        }
    }
    return sweep;
}

// Flips spread over the whole file, each loaded from the player's folder beside the last good copy:
// the player is told, the last good copy stands, the damaged file is kept, and a save after it keeps
// the last good copy as the backup. (The file system makes every flip too slow to take here.)
template <typename Load>
void SweepFolder(const std::string& path, const std::string& good, const std::string& older,
                 const std::string& wantOlder, const Load& load)
{
    const size_t bits = good.size() * 8;
    constexpr size_t kSamples = 48;
    for (size_t bit = 0; bit < bits; bit += bits / kSamples) {
        SCOPED_TRACE("byte " + std::to_string(bit / 8) + " bit " + std::to_string(bit % 8));
        const std::string bad = WithFlip(good, bit);
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        WriteBytes(path, bad);
        WriteBytes(path + ".bak", older);
        std::string problem, content;
        const bool saved = load(problem, content);
        EXPECT_NE(problem.find("last good copy"), std::string::npos) << problem;
        EXPECT_EQ(content, wantOlder);
        EXPECT_EQ(ReadBytes(path + ".damaged"), bad) << "the damaged file is kept";
        EXPECT_TRUE(saved);
        EXPECT_EQ(ReadBytes(path + ".bak"), older) << "the last good copy stays the backup";
    }
}

} // namespace

TEST_F(FlippedBitTest, EveryFlippedBitOfAProfilesFileIsReadWholeOrTold)
{
    const std::string path = SavesFile("profiles.xml");
    CProfiles current(false), previous(false);
    FillProfiles(current, false);
    FillProfiles(previous, true);
    const std::string good = Written([&](const std::string& p) { return current.SaveTo(p); }, path);
    const std::string older = Written([&](const std::string& p) { return previous.SaveTo(p); }, path);
    testsupport::LogCapture quiet;
    const CSweep sweep = SweepParse(good, Describe(current), [](const std::string& bytes, std::string& content) {
        CProfiles parsed(false);
        if (!parsed.Parse(bytes))
            return records::EParsed::Refused;
        content = Describe(parsed);
        return records::EParsed::Whole;
    });
    EXPECT_EQ(sweep.mTried, static_cast<int>(good.size()) * 8);
    EXPECT_EQ(sweep.mSilent, 0);
    std::printf("profiles file of %zu bytes: %d flips, %d told, %d harmless, %d silent\n", good.size(), sweep.mTried,
                sweep.mTold, sweep.mHarmless, sweep.mSilent);
    SweepFolder(path, good, older, Describe(previous), [](std::string& problem, std::string& content) {
        CProfiles loaded;
        problem = loaded.LoadProblem();
        content = Describe(loaded);
        return loaded.Save() == 0;
    });
}

TEST_F(FlippedBitTest, EveryFlippedBitOfARecordsFileIsReadWholeOrTold)
{
    const std::string path = SavesFile("records.xml");
    CRecords current("Player", false), previous("Player", false);
    FillRecords(current, false);
    FillRecords(previous, true);
    ASSERT_EQ(current.send_records.size(), 2u);
    ASSERT_FALSE(current.send_records.front().mSended);
    const std::string good = Written([&](const std::string& p) { return current.SaveTo(p); }, path);
    const std::string older = Written([&](const std::string& p) { return previous.SaveTo(p); }, path);
    testsupport::LogCapture quiet;
    const CSweep sweep = SweepParse(good, Describe(current), [](const std::string& bytes, std::string& content) {
        CRecords parsed("Player", false);
        int dropped = 0;
        if (!parsed.Parse(bytes, &dropped))
            return records::EParsed::Refused;
        content = Describe(parsed);
        return dropped > 0 ? records::EParsed::InPart : records::EParsed::Whole;
    });
    EXPECT_EQ(sweep.mTried, static_cast<int>(good.size()) * 8);
    EXPECT_EQ(sweep.mSilent, 0);
    std::printf("records file of %zu bytes: %d flips, %d told, %d harmless, %d silent\n", good.size(), sweep.mTried,
                sweep.mTold, sweep.mHarmless, sweep.mSilent);
    SweepFolder(path, good, older, Describe(previous), [](std::string& problem, std::string& content) {
        CRecords loaded("Player");
        problem = loaded.LoadProblem();
        content = Describe(loaded);
        return loaded.Save() == 0;
    });
}

// Files from before the check sum are read by the writer's rules alone: whatever it always writes,
// absent, repeated or out of order, is damage.
TEST_F(FlippedBitTest, AProfilesFileWithoutItsSumIsReadByTheWritersRules)
{
    CProfiles current(false);
    FillProfiles(current, false);
    const std::string plain = WithoutSum(
        Transformed(Written([&](const std::string& p) { return current.SaveTo(p); }, SavesFile("profiles.xml"))));
    {
        CProfiles old(false);
        ASSERT_TRUE(old.Parse(Transformed(plain))) << "a file from before the sum still loads";
        EXPECT_EQ(Describe(old), Describe(current));
    }
    std::string millionPairs;
    for (int level = 0; level < 1000000; ++level)
        millionPairs += std::to_string(level) + " 1 ";
    const struct {
        const char* what;
        const char* from;
        std::string to;
    } cases[] = {
        {"an attribute's name with a flipped bit", "max_level=\"7\"", "max_lewel=\"7\""},
        {"the medals' name", "medals=\"0 4", "medahs=\"0 4"},
        {"the saved flag's name", "is_saved=\"1\"", "is_sawed=\"1\""},
        {"the list's name", "all_profiles=", "all_profilas="},
        {"a profile's element name", "<profile name=\"Q3k=\"", "<profide name=\"Q3k=\""},
        {"the list's element name", "<profiles ", "<prgfiles "},
        {"a listed row the file lacks", "all_profiles=\"0 1 2  \"", "all_profiles=\"0 1 3  \""},
        {"a row listed twice", "all_profiles=\"0 1 2  \"", "all_profiles=\"0 1 1  \""},
        {"a row the list leaves out", "all_profiles=\"0 1 2  \"", "all_profiles=\"0 1  \""},
        {"an empty list", "all_profiles=\"0 1 2  \"", "all_profiles=\"\""},
        {"a level's medals twice", "medals=\"0 4 1 3  \"", "medals=\"0 4 0 3  \""},
        {"levels out of order", "medals=\"0 4 1 3  \"", "medals=\"1 3 0 4  \""},
        {"a digit turned blank", "medals=\"0 4 1 3  \"", "medals=\"0 4   3  \""},
        {"an unpaired number", "medals=\"0 4 1 3  \"", "medals=\"0 4 1  \""},
        {"a million medal pairs", "medals=\" \"", "medals=\"" + millionPairs + " \""},
        {"an empty number", "max_level=\"2\"", "max_level=\"\""},
        {"a name's base64 the encoder never writes", "name=\"Qm8=\"", "name=\"Qm9=\""},
        {"a current profile the file lacks", "current=\"Qm8=\"", "current=\"Q28=\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        CProfiles parsed(false);
        EXPECT_FALSE(parsed.Parse(Transformed(Replaced(plain, c.from, c.to))));
        EXPECT_EQ(parsed.GetCount(), 0);
    }
}

// The sum itself: a flip in it, or the attribute in a form the writer never gives, is damage too.
TEST_F(FlippedBitTest, ASumThatDiffersOrIsNotTheWritersRefusesTheFile)
{
    CProfiles current(false);
    FillProfiles(current, false);
    const std::string plain =
        Transformed(Written([&](const std::string& p) { return current.SaveTo(p); }, SavesFile("profiles.xml")));
    const size_t at = plain.find("<data sum=\"");
    ASSERT_NE(at, std::string::npos);
    const std::string sum = plain.substr(at + 11, 8);
    std::string upper = sum;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string otherDigit = sum.substr(0, 7) + (sum[7] == '0' ? '1' : '0');
    const struct {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"another digit", sum, otherDigit},
        {"in capitals", "sum=\"" + sum, "sum=\"" + (upper == sum ? otherDigit : upper)},
        {"a short sum", "sum=\"" + sum, "sum=\"" + sum.substr(1)},
        {"another attribute's name", "<data sum=", "<data sun="},
        {"content changed under a good sum", "max_level=\"7\"", "max_level=\"6\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        CProfiles parsed(false);
        EXPECT_FALSE(parsed.Parse(Transformed(Replaced(plain, c.from, c.to))));
        EXPECT_NE(log.Text().find("check sum"), std::string::npos) << log.Text();
    }
}

TEST_F(FlippedBitTest, ARecordsFileWithoutItsSumIsReadByTheWritersRules)
{
    CRecords current("Player", false);
    FillRecords(current, false);
    const std::string plain = WithoutSum(
        Transformed(Written([&](const std::string& p) { return current.SaveTo(p); }, SavesFile("records.xml"))));
    {
        CRecords old("Player", false);
        int dropped = -1;
        ASSERT_TRUE(old.Parse(Transformed(plain), &dropped));
        EXPECT_EQ(dropped, 0);
        EXPECT_EQ(Describe(old), Describe(current));
    }
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"a listed row the file lacks", "send_records=\"10 11  \"", "send_records=\"10 15  \""},
        {"a row in both lists", "send_records=\"10 11  \"", "send_records=\"10 9  \""},
        {"a row no list names", "send_records=\"10 11  \"", "send_records=\"10  \""},
        {"an empty list", "send_records=\"10 11  \"", "send_records=\"\""},
        {"the tables' element name", "<records ", "<recorDs "},
        {"a list's name", "local=", "lgcal="},
        {"a row's element name", "<record name=\"Q3k=\" score=\"40\"", "<recorf name=\"Q3k=\" score=\"40\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        CRecords parsed("Player", false);
        EXPECT_FALSE(parsed.Parse(Transformed(Replaced(plain, c.from, c.to))));
        EXPECT_TRUE(parsed.send_records.empty());
    }
}

// A result whose row does not read costs that result alone; the player is told, at every start that
// reads it, and a copy of the file it came from is kept. The file stays in place until a save
// replaces it, and never becomes the backup: the backup stays the last good copy, whether the save
// writes the records alone or the group with the profiles.
TEST_F(FlippedBitTest, AResultThatDoesNotReadCostsOnlyItselfAndItsFileIsKept)
{
    const std::string path = SavesFile("records.xml");
    CRecords current("Player", false), previous("Player", false);
    FillRecords(current, false);
    FillRecords(previous, true);
    const std::string older = Written([&](const std::string& p) { return previous.SaveTo(p); }, path);
    const std::string plain =
        WithoutSum(Transformed(Written([&](const std::string& p) { return current.SaveTo(p); }, path)));
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"an attribute's name", "score=\"40\"", "scope=\"40\""},
        {"a value the game never writes", "score=\"40\"", "score=\"4o\""},
        {"a name's base64 the encoder never writes", "name=\"Q3k=\"", "name=\"Q3l=\""},
    };
    const struct {
        const char* what;
        bool (*save)(CRecords& records);
    } routes[] = {
        {"the records alone", [](CRecords& r) { return r.Save() == 0; }},
        {"with the profiles",
         [](CRecords& r) {
             CProfiles profiles;
             return records::SavePlayerFiles(profiles, r);
         }},
    };
    CRecords expected("Player", false);
    FillRecords(expected, false);
    expected.send_records.pop_back();
    for (const auto& route : routes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route.what) + ", " + c.what);
            std::filesystem::remove_all(mDir.Path());
            // Cy's queued result of 40 is the one damaged: its row is the last of its text.
            std::string damaged = plain;
            const size_t at = damaged.rfind(c.from);
            ASSERT_NE(at, std::string::npos);
            damaged.replace(at, std::strlen(c.from), c.to);
            const std::string bad = Transformed(damaged);
            WriteBytes(path, bad);
            WriteBytes(path + ".bak", older);
            testsupport::LogCapture log;
            // A start that ends before any save, then one that saves: each is told, each finds the
            // same file in place and the one copy of it.
            for (int start = 0; start < 2; ++start) {
                CRecords loaded("Player");
                EXPECT_NE(loaded.LoadProblem().find("left out"), std::string::npos) << loaded.LoadProblem();
                EXPECT_NE(loaded.LoadProblem().find("records.xml.damaged"), std::string::npos) << loaded.LoadProblem();
                EXPECT_EQ(Describe(loaded), Describe(expected));
                EXPECT_EQ(ReadBytes(path), bad) << "the file stays as it was until a save";
                EXPECT_EQ(ReadBytes(path + ".damaged"), bad) << "the file it came from is kept";
                EXPECT_FALSE(std::filesystem::exists(path + ".damaged-2"));
                EXPECT_EQ(ReadBytes(path + ".bak"), older);
                if (start == 1) {
                    ASSERT_TRUE(route.save(loaded));
                }
            }
            EXPECT_EQ(ReadBytes(path + ".bak"), older) << "the backup stays the last good copy";
            EXPECT_EQ(ReadBytes(path + ".damaged"), bad);
            const std::string saved = ReadBytes(path);
            CRecords again("Player");
            EXPECT_EQ(again.LoadProblem(), "") << "what the save wrote reads whole";
            EXPECT_EQ(Describe(again), Describe(expected));
            // The file in place now read whole: the next save keeps it as the backup again.
            ASSERT_TRUE(route.save(again));
            EXPECT_EQ(ReadBytes(path + ".bak"), saved);
        }
    }
}

// The save after a read in part killed at any moment: a group the kill left to finish is finished at
// the next start without making the file read in part the backup.
TEST_F(FlippedBitTest, ASaveAfterAReadInPartKilledAnywhereKeepsTheBackup)
{
    const std::string path = SavesFile("records.xml");
    CRecords current("Player", false), previous("Player", false);
    FillRecords(current, false);
    FillRecords(previous, true);
    const std::string older = Written([&](const std::string& p) { return previous.SaveTo(p); }, path);
    const std::string bad = Transformed(
        Replaced(WithoutSum(Transformed(Written([&](const std::string& p) { return current.SaveTo(p); }, path))),
                 "score=\"40\"", "scope=\"40\""));
    testsupport::LogCapture quiet;
    CRecords expected("Player", false);
    int dropped = 0;
    ASSERT_TRUE(expected.Parse(bad, &dropped));
    ASSERT_EQ(dropped, 1);
    uint32_t seed = 74;
    int finished = 0;
    for (int kill = 0; kill < 60; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        std::filesystem::remove_all(mDir.Path());
        WriteBytes(path, bad);
        WriteBytes(path + ".bak", older);
        // The kill lands within the save, or soon after: the child says when the read is done.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CRecords loaded("Player");
            (void)!write(ready[1], "r", 1);
            loaded.Save();
            for (;;)
                pause();
        }
        close(ready[1]);
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        seed = seed * 1103515245u + 12345u;
        const timespec wait{0, static_cast<long>((seed >> 16) % 8000) * 1000};
        nanosleep(&wait, nullptr);
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        finished += std::filesystem::exists(records::PlayerFilesMarker());
        CRecords after("Player");
        EXPECT_EQ(Describe(after), Describe(expected));
        EXPECT_EQ(ReadBytes(path + ".bak"), older) << "the file read in part never becomes the backup";
        if (after.LoadProblem().empty())
            EXPECT_EQ(ReadBytes(path + ".damaged"), bad) << "replaced only once a copy was kept";
        else
            EXPECT_EQ(ReadBytes(path), bad);
    }
    std::printf("%d of 60 kills left the group for the next start to finish\n", finished);
}
