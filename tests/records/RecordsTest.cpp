// The record tables: entering results, medal counts, and the records file with odd contents.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "data/DataCodecs.h"
#include "records/CProfile.h"
#include "records/CRecords.h"

using namespace tilvan;

using RecordsTest = RecordsFolder;

namespace
{
// Takes the score column of a table, so the test can compare whole tables by score.
std::vector<int> Scores(const std::vector<CRecord>& table)
{
    std::vector<int> scores;
    for (const CRecord& r : table)
        scores.push_back(r.score);
    return scores;
}
} // namespace

TEST_F(RecordsTest, ResultsEnterInOrder)
{
    CRecords records("Player");
    CProfile ann("Ann"), bo("Bo");
    // Every place starts as a placeholder scoring 0, so a 0 only equals them and does not enter.
    // The call returns -1, but the result is still queued for sending.
    EXPECT_EQ(records.AddResult(ann, 0, 0, 1), -1) << "0 against placeholders";
    // AddResult returns the 1-based place gained. Bo's equal 500 goes behind Ann's as place 2;
    // Bo's 900 then takes place 1 and pushes both 500s down.
    EXPECT_EQ(records.AddResult(ann, 500, 0, 1), 1);
    EXPECT_EQ(records.AddResult(bo, 500, 0, 2), 2) << "behind the equal score";
    EXPECT_EQ(records.AddResult(bo, 900, 0, 3), 1);
    EXPECT_EQ(records.last_record, 1);
    ASSERT_EQ(records.mLocal.size(), 10u);
    EXPECT_EQ(records.mLocal[1].name, "Ann");
    EXPECT_EQ(records.mLocal[2].name, "Bo");
    EXPECT_TRUE(records.mLocal[3].mGenerated);
    EXPECT_EQ(records.mLocal[3].name, "Player");
    // The queue keeps every result in the order entered, including the 0 that took no place.
    ASSERT_EQ(records.send_records.size(), 4u);
    std::vector<int> queued;
    for (const CRecord& r : records.send_records)
        queued.push_back(r.score);
    EXPECT_EQ(queued, (std::vector<int>{900, 500, 500, 0}));

    // Seven results, 100 to 106, fill places 4 to 10. The tenth place then holds 100, and another
    // 100 does not displace it.
    for (int i = 0; i < 7; ++i)
        records.AddResult(ann, 100 + i, 0, 4);
    EXPECT_EQ(records.mLocal[9].score, 100);
    EXPECT_EQ(records.AddResult(ann, 100, 0, 5), -1) << "equal to the tenth";
    EXPECT_EQ(records.send_records.size(), 12u);

    // Clearing resets the local table to ten placeholders and last_record to -1. It leaves the
    // twelve queued results alone.
    records.ClearLocalRecords();
    EXPECT_EQ(records.last_record, -1);
    EXPECT_EQ(Scores(records.mLocal), std::vector<int>(10, 0));
    EXPECT_EQ(records.send_records.size(), 12u);
}

TEST_F(RecordsTest, MedalsAndCrownFromLevelResults)
{
    CProfile p("Ann");
    struct Level {
        int level;
        // bits is a mask of medal flags. AddMedals merges masks given for the same level, so level
        // 1 ends with star, sun and fish.
        int bits;
    } results[] = {{0, CProfile::kFishMedal},
                   {1, CProfile::kStarMedal | CProfile::kSunMedal},
                   {1, CProfile::kFishMedal},
                   {3, CProfile::kSunMedal},
                   {7, 7}};
    // Counting over levels 0, 1 and 3: fish on 0 and 1 gives 2, star on 1 gives 1, and sun on 1
    // and 3 gives 2.
    for (const Level& l : results)
        p.AddMedals(l.level, l.bits);
    p.SetCrown();
    CRecords records("Player", false);
    // Level 7 lies beyond the level list and does not count.
    ASSERT_EQ(records.AddResult(p, 10, 5, 1), 1);
    const CRecord& r = records.mLocal[0];
    EXPECT_EQ(r.fish_medal, 2);
    EXPECT_EQ(r.star_medal, 1);
    EXPECT_EQ(r.sun_medal, 2);
    EXPECT_TRUE(r.mCrown);
    // A new result has not yet been sent.
    EXPECT_FALSE(r.mSended);
    // Every level asked for is listed.
    EXPECT_EQ(p.mMedals.count(4), 1u);
}

TEST_F(RecordsTest, FileRoundTrip)
{
    // A name with a quote, <, & and > and a byte above 0x7F must survive the file's escaping
    // unchanged.
    const std::string odd = "J\xF6rg \"<&>\" x";
    {
        CRecords records("Player");
        CProfile a(odd);
        // The file stores the date as date_low and date_high. These values set bits in both
        // halves, including the top bit of the low half.
        records.AddResult(a, 300, 0, 0xFFFFFFFF80000001ull);
        records.AddResult(a, 200, 0, 0x123456789ull);
        ASSERT_EQ(records.Save(), 0);
    }
    CRecords loaded("Player");
    EXPECT_EQ(Scores(loaded.mLocal), (std::vector<int>{300, 200, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(loaded.mLocal[0].name, odd);
    EXPECT_EQ(loaded.mLocal[0].mDate, 0xFFFFFFFF80000001ull);
    EXPECT_EQ(loaded.mLocal[1].mDate, 0x123456789ull);
    // The second result took place 2, and last_record keeps that place across the save and load.
    EXPECT_EQ(loaded.last_record, 2);
    ASSERT_EQ(loaded.send_records.size(), 2u);
    EXPECT_EQ(loaded.send_records.front().score, 300);
}

TEST_F(RecordsTest, OddFilesGiveTenSortedEntries)
{
    const std::string header = "<?xml version=\"1.0\"?>\n<data>\n";
    // Rows as the writer gives them, every attribute present.
    auto row = [](int score) {
        // Names are stored Base64-encoded in the file; each row carries a distinct score.
        return "<record name=\"" + Base64EncodeString("n" + std::to_string(score)) + "\" score=\"" +
               std::to_string(score) +
               "\" sun_medal=\"0\" star_medal=\"0\" fish_medal=\"0\" crown=\"0\" sended=\"0\" date_low=\"0\" "
               "date_high=\"0\" generated=\"0\"/>\n";
    };
    // local lists the row indices in table order; last_record is the place to highlight.
    auto tables = [](const std::string& local, int last) {
        return "<records local=\"" + local + "\" last_record=\"" + std::to_string(last) +
               "\" send_records=\" \"/>\n</data>";
    };
    struct Case {
        const char* what;
        std::string text;
        bool parses;
        std::vector<int> scores;
        int last;
    } cases[] = {
        {"short and unsorted",
         header + row(5) + row(50) + row(20) + tables("0 1 2  ", 2),
         true,
         {50, 20, 5, 0, 0, 0, 0, 0, 0, 0},
         -1},
        {"too long is cut",
         header + row(1) + row(2) + row(3) + row(4) + row(5) + row(6) + row(7) + row(8) + row(9) + row(10) + row(11) +
             tables("0 1 2 3 4 5 6 7 8 9 10  ", 11),
         true,
         {11, 10, 9, 8, 7, 6, 5, 4, 3, 2},
         -1},
        {"sorted keeps its last record",
         header + row(9) + row(3) + tables("0 1  ", 2),
         true,
         {9, 3, 0, 0, 0, 0, 0, 0, 0, 0},
         2},
        {"empty local list keeps the placeholders", header + tables(" ", 4), true, std::vector<int>(10, 0), -1},
        {"a listed row naming nobody", header + row(5) + row(50) + row(20) + tables("0 1 2 7  ", 2), false, {}, 0},
        {"no records row", header + row(9) + "</data>", false, {}, 0},
        {"garbage", "\x7f\x45LF", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecords records("P", false);
        std::string stored = c.text;
        // Parse takes the stored form, so the plain text is run through XmlDataCrypt first.
        XmlDataCrypt(stored);
        ASSERT_EQ(records.Parse(stored), c.parses);
        // A file that fails to parse has no table to check.
        if (!c.parses)
            continue;
        EXPECT_EQ(Scores(records.mLocal), c.scores);
        EXPECT_EQ(records.last_record, c.last);
    }
}
