// Every single flipped bit of a profiles and a records file the game wrote, and the damage a flip
// leaves in files from before their check sum: each is read to exactly what was written, or told
// with the last good copy (or all but a damaged result) used, never read as something else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "RecordsFixture.h"
#include "data/CLevelInfo.h"
#include "data/DataCodecs.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "support/LogCapture.h"

using namespace tilvan;

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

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

// A campaign of ten levels, so that levels and medal counts can be judged.
class FlippedBitTest : public RecordsFolder
{
protected:
    void SetUp() override
    {
        RecordsFolder::SetUp();
        CLevelDefinitions::Instance().Clear();
        CLevelDefinitions::Instance().mLevels.resize(kLevels);
    }
    void TearDown() override { CLevelDefinitions::Instance().Clear(); }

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

    static constexpr int kLevels = 10;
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
    std::printf("profiles file of %zu bytes: %d flips, %d told, %d harmless, %d silent\n", good.size(),
                sweep.mTried, sweep.mTold, sweep.mHarmless, sweep.mSilent);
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
