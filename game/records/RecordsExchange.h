// The texts exchanged with the score server: the submission the game sends, its body, and the
// server's reply with the daily and global tables. Pure functions on bytes, shared by the game and
// the score server.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "board/CPlayerInfo.h"
#include "records/CRecord.h"

namespace tilvan
{
namespace records
{

// Bounds every reader of these texts holds to, whatever the other side sends.
constexpr size_t kMaxExchangeBytes = 64 * 1024;
constexpr int kMaxTableEntries = 100;
// The most queued results one submission carries. The server refuses a submission with more; the
// game sends a longer queue over several, the oldest results first.
constexpr int kMaxSubmittedResults = 100;
constexpr size_t kMaxNameBytes = 64;
// The values a result can hold, as the game makes them: the score a game reaches, medal counts of
// two digits (more than the game has levels), and the age of a queued result, under a day.
constexpr int kMaxResultScore = CPlayerInfo::kMaxScore;
constexpr int kMaxMedalCount = 99;
constexpr int kMaxAgeMinutes = 24 * 60;
// One day and one minute in 100-nanosecond units.
constexpr uint64_t kDayTicks = 864000000000ull;
constexpr uint64_t kMinuteTicks = 600000000ull;
constexpr unsigned char kSubmissionKey = 0x3A;

// Queued results dated in the future get the time now; those a day old or older are dropped.
void PruneQueue(std::list<CRecord>& queue, uint64_t now);

// The part of the (pruned) queue the next submission carries, in queue order: its oldest results the
// server takes, at most kMaxSubmittedResults of them (a result nearer its day's end goes out before
// it expires), and every result the server would refuse, which is never sent and leaves the queue
// with the part.
std::list<CRecord> NextSubmissionPart(const std::list<CRecord>& queue, uint64_t now);

// The submission text: the queued results with their age in minutes, then the count of distinct
// local names and the best unsent local result of each name. Lines end with "\n". A result the
// server would refuse (a hand-edited file's) is left out, so it cannot hold back the others.
std::string BuildSubmissionText(const std::list<CRecord>& queue, const std::vector<CRecord>& local, uint64_t now);
// "Data=" and the text XORed with the key in base64 with its line breaks, sent as it stands (the
// server reads the raw body; a form decoder would turn '+' into a blank).
std::string EncodeSubmissionBody(const std::string& text);

// Fills the first entries of daily and global from a reply, line by line; entries past a count keep
// what they held. Only a whole score table is taken: a reply over 64 KiB, a count outside 0..100, a
// line missing or left over, a number that is not one or out of its range, or a name the game could
// not have entered changes nothing (false). A CR before a line's end is dropped; names are read
// from UTF-8 into the game's characters.
bool ParseRecordsReply(const std::string& reply, std::vector<CRecord>& daily, std::vector<CRecord>& global);

// Names travel in UTF-8 (the game's own characters are Windows-1252). A name is one the game could
// have entered: valid UTF-8 of 1 to 20 characters, each with a Windows-1252 byte, no control
// character, not blanks only.
bool IsValidExchangeName(const std::string& utf8);
std::string NameToExchange(const std::string& cp1252);

// The server's side.
struct CSubmittedResult {
    std::string mName;
    int mScore = 0;
    int mStarMedal = 0;
    int mFishMedal = 0;
    int mSunMedal = 0;
    bool mCrown = false;
    // Minutes since the result was played; 0 for the best local results.
    int mAgeMinutes = 0;
};

// A result with a valid name and every value in the range the game produces (the age included).
bool IsValidResult(const CSubmittedResult& r);

struct CSubmission {
    std::vector<CSubmittedResult> mQueued;
    std::vector<CSubmittedResult> mBest;
};

// The text of a body: "Data=" (the first field of that name when several are sent), base64 with
// line breaks and blanks skipped, then the key undone. False when there is no such field or the
// body is over 64 KiB.
bool DecodeSubmissionBody(const std::string& body, std::string& text);
// The results of a submission text: N, N seven-line groups, the count line, then six-line groups to
// the end of the text whatever the count says. False for N outside 0..kMaxSubmittedResults, more than
// 100 groups,
// a group cut short, or a result that is not valid (IsValidResult).
bool ParseSubmissionText(const std::string& text, CSubmission& submission);
// The reply to the game: the daily and global tables, at most 100 entries each.
std::string FormatRecordsReply(const std::vector<CSubmittedResult>& daily, const std::vector<CSubmittedResult>& global);

} // namespace records
} // namespace tilvan
