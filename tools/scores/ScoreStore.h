// The score server's results in SQLite (WAL journal): every submitted result, and the daily and
// global tables made from them, each name's best result once. Each name's best is kept up to date
// as results arrive, so reading a table costs the same with ten results stored or millions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "records/RecordsExchange.h"

struct sqlite3;

namespace scores
{

class ScoreStore
{
public:
    ScoreStore() = default;
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Opens or makes the database; false with the reason in LastError. A database made before the
    // best tables existed is not ready until RankStoredResults has ranked its results.
    bool Open(const std::string& path);
    bool Ready() const { return mReady.load(); }
    // Fills the best tables from the stored results (minutes for millions of them); may run on a
    // thread of its own while nothing else uses the store. Results out of range are left out.
    bool RankStoredResults();
    // Stores a submission received at now (seconds since 1970): the queued results at their
    // playing time, the best local results once each (they carry no time and count for all time).
    bool Add(const tilvan::records::CSubmission& submission, int64_t now);
    // The best result of each name since the start of now's UTC day, and of all time; best first.
    std::vector<tilvan::records::CSubmittedResult> Daily(int64_t now);
    std::vector<tilvan::records::CSubmittedResult> Global();
    const std::string& LastError() const { return mError; }

private:
    bool Exec(const char* sql);
    // Ready when the best tables are filled or there is nothing to fill them from.
    bool CheckReady();
    // Removes the daily bests of days before now's; they are never asked for again.
    bool DropPastDays(int64_t day);
    std::vector<tilvan::records::CSubmittedResult> Table(const char* sql, int64_t day);

    sqlite3* mDb = nullptr;
    int64_t mPrunedDay = -1;
    std::atomic<bool> mReady{false};
    std::string mError;
};

} // namespace scores
