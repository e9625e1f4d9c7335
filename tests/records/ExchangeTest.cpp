// The texts exchanged with the score server: the submission byte for byte, the body, the reply
// with its bounds, and the server's reading of a submission.
#include <gtest/gtest.h>

#include <set>

#include "data/DataCodecs.h"
#include "records/RecordsExchange.h"
#include "support/TempDir.h"

using namespace tilvan;
using namespace tilvan::records;

namespace
{
// Sets only the fields the exchange reads; the rest keep the defaults of a new CRecord.
CRecord Result(const std::string& name, int score, uint64_t date, bool sent = false)
{
    CRecord r;
    r.name = name;
    r.score = score;
    r.mDate = date;
    r.mSended = sent;
    return r;
}

// A fixed clock, so ages come out as exact multiples of kMinuteTicks.
const uint64_t kNow = 133000000000000000ull;
} // namespace

TEST(Submission, TextOfQueueAndLocalTable)
{
    std::list<CRecord> queue = {Result("Ann", 700, kNow - 30 * kMinuteTicks), Result("Old", 600, kNow - 2 * kDayTicks),
                                Result("Fut", 50, kNow + 5)};
    queue.front().star_medal = 2;
    queue.front().fish_medal = 3;
    queue.front().sun_medal = 1;
    queue.front().mCrown = true;
    // Old, two days old, is dropped from the queue, and Fut's future date is moved to kNow.
    PruneQueue(queue, kNow);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue.back().mDate, kNow) << "a future date becomes now";

    std::vector<CRecord> local(10, CRecord::Placeholder("Player"));
    local[0] = Result("Bo", 900, kNow);
    local[1] = Result("Bo", 800, kNow);
    local[2] = Result("Cy", 100, kNow, true);
    std::string text = BuildSubmissionText(queue, local, kNow);
    // Each queued group is name, score, star, fish and sun medals, crown and age in minutes: Ann
    // gives 700, 2, 3, 1, 1, 30, and Fut's age is 0. The local groups lack the age line. Only Bo's
    // 900 follows the second count line, because Cy's result is marked sent and Bo's 800 is not
    // his best.
    EXPECT_EQ(text, "2\nAnn\n700\n2\n3\n1\n1\n30\nFut\n50\n0\n0\n0\n0\n0\n"
                    "3\nBo\n900\n0\n0\n0\n0\n");

    // Names go out in UTF-8; a result the server would refuse (from a hand-edited file) is left
    // out and does not hold back the others, and a name's next valid result stands in for it.
    std::list<CRecord> mixed = {Result("Zo\xEB", 70, kNow), Result("Neg", -5, kNow), Result("", 5, kNow)};
    std::vector<CRecord> odd(10, CRecord::Placeholder("Player"));
    odd[0] = Result("Bo", 900, kNow);
    odd[0].sun_medal = 1000;
    odd[1] = Result("Bo", 800, kNow);
    EXPECT_EQ(BuildSubmissionText(mixed, odd, kNow), "1\nZo\xC3\xAB\n70\n0\n0\n0\n0\n0\n2\nBo\n800\n0\n0\n0\n0\n");

    CSubmission read;
    // Parsing the text back recovers Ann's age of 30 and her crown, and a single best entry, Bo
    // with 900.
    ASSERT_TRUE(ParseSubmissionText(text, read));
    ASSERT_EQ(read.mQueued.size(), 2u);
    EXPECT_EQ(read.mQueued[0].mAgeMinutes, 30);
    EXPECT_TRUE(read.mQueued[0].mCrown);
    ASSERT_EQ(read.mBest.size(), 1u);
    EXPECT_EQ(read.mBest[0].mScore, 900);
}

// A queue longer than one submission carries: the oldest results the server takes go, in queue (score)
// order, with the results it would refuse; the rest waits.
TEST(Submission, ALongQueueGoesOutOldestFirst)
{
    std::list<CRecord> queue;
    // Best first, as the game queues them; the age runs against the score, every seventh the oldest.
    const int count = kMaxSubmittedResults + 30;
    for (int i = 0; i < count; ++i) {
        // Ages run with i, except that each multiple of 7 is at least 1000 minutes old, so those
        // are the oldest of all.
        uint64_t minutes = i % 7 == 0 ? 1000 + i : static_cast<uint64_t>(i);
        queue.push_back(Result("P" + std::to_string(i), 10000 - i, kNow - minutes * kMinuteTicks));
    }
    // The empty-named result scores 9996, the same as P4, so score order holds. It is also the
    // youngest, yet still leaves with the part, which is why the part holds one more than
    // kMaxSubmittedResults.
    queue.insert(std::next(queue.begin(), 5), Result("", 9996, kNow));
    std::list<CRecord> part = NextSubmissionPart(queue, kNow);
    ASSERT_EQ(part.size(), static_cast<size_t>(kMaxSubmittedResults) + 1);
    std::set<std::string> sent;
    int lastScore = INT32_MAX;
    for (const CRecord& r : part) {
        EXPECT_LE(r.score, lastScore) << "queue order";
        lastScore = r.score;
        sent.insert(r.name);
    }
    EXPECT_TRUE(sent.count("")) << "a result the server refuses leaves with the part";
    // The 30 left behind are the youngest: 1 to 34 minutes old, the multiples of 7 left out.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(sent.count("P" + std::to_string(i)) == 1, i % 7 == 0 || i > 34) << i;
    CSubmission read;
    ASSERT_TRUE(ParseSubmissionText(BuildSubmissionText(part, {}, kNow), read));
    // The refused result is dropped from the text, leaving exactly kMaxSubmittedResults queued
    // groups.
    EXPECT_EQ(read.mQueued.size(), static_cast<size_t>(kMaxSubmittedResults));

    // A queue the server takes whole goes whole.
    queue.resize(40);
    EXPECT_EQ(NextSubmissionPart(queue, kNow).size(), 40u);
}

// The body is "Data=", then the base64 of the text with each byte XORed with 0x3A, then CR LF.
TEST(Submission, BodyBytes)
{
    // 48 bytes give 64 base64 characters and a line break after them.
    std::string text(48, 'A');
    std::string body = EncodeSubmissionBody(text);
    ASSERT_EQ(body.size(), 5u + 64 + 2);
    EXPECT_EQ(body.substr(0, 5), "Data=");
    EXPECT_EQ(body.substr(body.size() - 2), "\r\n");
    // 'A' ^ 0x3A is '{'; "{{{" is "e3t7" in base64.
    EXPECT_EQ(body.substr(5, 8), "e3t7e3t7");

    std::string small = EncodeSubmissionBody("0\n0\n");
    std::string scrambled = "0\n0\n";
    for (char& c : scrambled)
        c ^= 0x3A;
    EXPECT_EQ(small, "Data=" + Base64EncodeString(scrambled));

    // The round trip includes base64's own symbols and a 0xFF byte.
    for (const std::string& sample : {text, std::string("0\n0\n"), std::string("1\nA+/=\n5\n\xff\n")}) {
        std::string back;
        ASSERT_TRUE(DecodeSubmissionBody(EncodeSubmissionBody(sample), back));
        EXPECT_EQ(back, sample);
    }
    std::string unused;
    // Decoding refuses a body without the Data= prefix, and one that reaches kMaxExchangeBytes.
    EXPECT_FALSE(DecodeSubmissionBody("Name=x", unused));
    EXPECT_FALSE(DecodeSubmissionBody("Data=" + std::string(kMaxExchangeBytes, 'A'), unused));
}

// The limits shown here are counts from 0 to 100, names up to 64 bytes in UTF-8, a crown of 0 or
// 1, and numbers that fit an int with nothing after them. Groups are read past what the count line
// says, as the first case shows.
TEST(Submission, ServerRefusesWhatItCannotHold)
{
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        size_t best;
    } cases[] = {
        {"groups read past the count line", "0\n9\na\n1\n0\n0\n0\n0\nb\n2\n0\n0\n0\n1\n", true, 2},
        {"a name in UTF-8", "0\n1\nZo\xC3\xAB\n1\n0\n0\n0\n0\n", true, 1},
        {"a name in Windows-1252", "0\n1\nZo\xEB\n1\n0\n0\n0\n0\n", false, 0},
        {"crown 2", "0\n1\na\n1\n0\n0\n0\n2\n", false, 0},
        {"count line alone", "0\n0\n", true, 0},
        {"queue count over 100", "101\n", false, 0},
        {"negative queue count", "-1\n", false, 0},
        {"name over 64 bytes", "0\n1\n" + std::string(65, 'n') + "\n1\n0\n0\n0\n0\n", false, 0},
        {"group cut short", "0\n1\na\n1\n", false, 0},
        {"number with garbage", "0\n1\na\n1x\n0\n0\n0\n0\n", false, 0},
        {"number beyond int", "0\n1\na\n99999999999\n0\n0\n0\n0\n", false, 0},
        {"empty", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSubmission s;
        EXPECT_EQ(ParseSubmissionText(c.text, s), c.ok);
        if (c.ok) {
            EXPECT_EQ(s.mBest.size(), c.best);
        }
    }
    std::string many = "0\n0\n";
    for (int i = 0; i < 101; ++i)
        many += "a\n1\n0\n0\n0\n0\n";
    CSubmission s;
    // 101 groups are refused even though the count line says 0, so the limit applies to the groups
    // actually read.
    EXPECT_FALSE(ParseSubmissionText(many, s));
}

TEST(Reply, FillsTheAnnouncedEntries)
{
    std::vector<CRecord> daily(100, CRecord::Placeholder("P")), global(100, CRecord::Placeholder("P"));
    daily[0].mSended = true;
    daily[0].mDate = 77;
    std::vector<CSubmittedResult> top = {{"Ann", 900, 1, 2, 3, true}, {"Bo", 800, 0, 0, 0, false}};
    std::string reply = FormatRecordsReply(top, {});
    // The reply lists the daily count and its groups, then the global count, here 0. Each group is
    // name, score, three medals and a crown of 1 or 0.
    EXPECT_EQ(reply, "2\nAnn\n900\n1\n2\n3\n1\nBo\n800\n0\n0\n0\n0\n0\n");
    ASSERT_TRUE(ParseRecordsReply(reply, daily, global));
    EXPECT_EQ(daily[0].name, "Ann");
    EXPECT_EQ(daily[0].fish_medal, 2);
    EXPECT_TRUE(daily[0].mCrown);
    // Filled rows lose the generated mark; their date and sent flag are kept. Rows past the
    // announced count stay generated, as does the empty global table.
    EXPECT_FALSE(daily[0].mGenerated);
    EXPECT_EQ(daily[0].mDate, 77u) << "date and sent flag stay";
    EXPECT_TRUE(daily[0].mSended);
    EXPECT_EQ(daily[1].score, 800);
    EXPECT_TRUE(daily[2].mGenerated);
    EXPECT_TRUE(global[0].mGenerated);
}

TEST(Reply, BoundsAndDamage)
{
    struct Case {
        const char* what;
        std::string reply;
        bool ok;
        std::string firstName;
        int firstScore;
    } cases[] = {
        {"CR LF lines", "1\r\nAnn\r\n5\r\n0\r\n0\r\n0\r\n1\r\n0\r\n", true, "Ann", 5},
        {"last line without its end", "1\nAnn\n5\n0\n0\n0\n1\n0", true, "Ann", 5},
        {"empty lines after the tables", "1\nAnn\n5\n0\n0\n0\n1\n0\n\n\r\n", true, "Ann", 5},
        {"a name in UTF-8 read as the game's characters", "1\nZo\xC3\xAB\n5\n0\n0\n0\n0\n0\n", true, "Zo\xEB", 5},
        // Anything but a whole table of values the game makes is refused and changes nothing.
        {"short reply", "2\nAnn\n5\n", false, "P", 0},
        {"no global count", "1\nAnn\n5\n0\n0\n0\n1\n", false, "P", 0},
        {"huge name", "1\n" + std::string(300, 'n') + "\n5\n0\n0\n0\n0\n0\n", false, "P", 0},
        {"name with a control character", "1\nA\x1B[2J\n5\n0\n0\n0\n0\n0\n", false, "P", 0},
        {"name in Windows-1252", "1\nZo\xEB\n5\n0\n0\n0\n0\n0\n", false, "P", 0},
        {"score past int", "1\nA\n99999999999999999999\n0\n0\n0\n0\n0\n", false, "P", 0},
        {"negative score", "1\nA\n-1\n0\n0\n0\n0\n0\n", false, "P", 0},
        {"ten-digit medals", "1\nA\n5\n2147483647\n0\n0\n0\n0\n", false, "P", 0},
        {"crown 7", "1\nA\n5\n0\n0\n0\n7\n0\n", false, "P", 0},
        {"number with a tail", "1\nA\n5 points\n0\n0\n0\n0\n0\n", false, "P", 0},
        {"daily count over 100", "101\n", false, "P", 0},
        {"global count over 100", "0\n1000000\n", false, "P", 0},
        {"negative count", "-5\n", false, "P", 0},
        {"over 64 KiB", "0\n0\n" + std::string(kMaxExchangeBytes, '\n'), false, "P", 0},
        {"a web page", "<html>oops</html>", false, "P", 0},
        {"empty", "", false, "P", 0},
        {"tables and more", "0\n0\nextra\n", false, "P", 0},
    };
    // Each case starts from fresh placeholder tables. A refused reply must leave daily[0] as the
    // placeholder "P" with score 0, so any change on failure shows up here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CRecord> daily(100, CRecord::Placeholder("P")), global(100, CRecord::Placeholder("P"));
        EXPECT_EQ(ParseRecordsReply(c.reply, daily, global), c.ok);
        EXPECT_EQ(daily[0].name, c.firstName);
        EXPECT_EQ(daily[0].score, c.firstScore);
    }
}
