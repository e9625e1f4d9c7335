// The score server's SQLite store.
#include "ScoreStore.h"

#include <sqlite3.h>

namespace scores
{

using tilvan::records::CSubmittedResult;
using tilvan::records::IsValidResult;

namespace
{
// Results of the best local tables carry no time: they are stored at time 0 (all time only).
constexpr int64_t kUnknownTime = 0;

class Statement
{
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &mStatement, nullptr); }
    ~Statement() { sqlite3_finalize(mStatement); }
    sqlite3_stmt* operator*() const { return mStatement; }
    explicit operator bool() const { return mStatement != nullptr; }

private:
    sqlite3_stmt* mStatement = nullptr;
};

void BindResult(sqlite3_stmt* s, const CSubmittedResult& r, int64_t playedAt)
{
    sqlite3_bind_text(s, 1, r.mName.data(), static_cast<int>(r.mName.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, r.mScore);
    sqlite3_bind_int(s, 3, r.mStarMedal);
    sqlite3_bind_int(s, 4, r.mFishMedal);
    sqlite3_bind_int(s, 5, r.mSunMedal);
    sqlite3_bind_int(s, 6, r.mCrown ? 1 : 0);
    sqlite3_bind_int64(s, 7, playedAt);
}
// The six values name, score, star, fish, sun, crown. A crown stored as anything but 0 or 1, or a
// number past int, reads as out of range.
CSubmittedResult ReadValues(sqlite3_value** values)
{
    CSubmittedResult r;
    const unsigned char* name = sqlite3_value_text(values[0]);
    r.mName.assign(name ? reinterpret_cast<const char*>(name) : "",
                   static_cast<size_t>(sqlite3_value_bytes(values[0])));
    auto number = [values](int column) {
        sqlite3_int64 v = sqlite3_value_int64(values[column]);
        return v < 0 || v > INT32_MAX ? -1 : static_cast<int>(v);
    };
    r.mScore = number(1);
    r.mStarMedal = number(2);
    r.mFishMedal = number(3);
    r.mSunMedal = number(4);
    const int crown = number(5);
    r.mCrown = crown == 1;
    if (crown != 0 && crown != 1)
        r.mScore = -1;
    return r;
}

CSubmittedResult ReadRow(sqlite3_stmt* s)
{
    sqlite3_value* values[6];
    for (int column = 0; column < 6; ++column)
        values[column] = sqlite3_column_value(s, column);
    return ReadValues(values);
}

// valid_result(name, score, star, fish, sun, crown) in SQL.
void ValidResultFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    sqlite3_result_int(context, IsValidResult(ReadValues(values)) ? 1 : 0);
}
} // namespace

ScoreStore::~ScoreStore()
{
    sqlite3_close(mDb);
}

bool ScoreStore::Exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    mError = message ? message : "database error";
    sqlite3_free(message);
    return false;
}

bool ScoreStore::Open(const std::string& path)
{
    if (sqlite3_open(path.c_str(), &mDb) != SQLITE_OK) {
        mError = mDb ? sqlite3_errmsg(mDb) : "cannot open the database";
        return false;
    }
    sqlite3_busy_timeout(mDb, 2000);
    return Exec("PRAGMA journal_mode=WAL;") && Exec("PRAGMA synchronous=NORMAL;") &&
           Exec("CREATE TABLE IF NOT EXISTS results (name TEXT NOT NULL, score INTEGER NOT NULL, "
                "star INTEGER NOT NULL, fish INTEGER NOT NULL, sun INTEGER NOT NULL, crown INTEGER NOT NULL, "
                "played_at INTEGER NOT NULL);") &&
           Exec("CREATE INDEX IF NOT EXISTS results_by_time ON results (played_at, score);") &&
           Exec("CREATE INDEX IF NOT EXISTS results_by_name ON results (name, score);") &&
           // Each name's best of all time and of the current day, ranked by an index: a table is
           // the first 100 entries of that index.
           Exec("CREATE TABLE IF NOT EXISTS best_global (name TEXT PRIMARY KEY, score INTEGER NOT NULL, "
                "star INTEGER NOT NULL, fish INTEGER NOT NULL, sun INTEGER NOT NULL, crown INTEGER NOT NULL, "
                "played_at INTEGER NOT NULL);") &&
           Exec("CREATE INDEX IF NOT EXISTS best_global_rank ON best_global (score DESC, played_at, name);") &&
           Exec("CREATE TABLE IF NOT EXISTS best_daily (day INTEGER NOT NULL, name TEXT NOT NULL, "
                "score INTEGER NOT NULL, star INTEGER NOT NULL, fish INTEGER NOT NULL, sun INTEGER NOT NULL, "
                "crown INTEGER NOT NULL, played_at INTEGER NOT NULL, PRIMARY KEY (day, name));") &&
           Exec("CREATE INDEX IF NOT EXISTS best_daily_rank ON best_daily (day, score DESC, played_at, name);") &&
           CheckReady();
}

namespace
{
// A result replaces a name's best when it scores more, or as much earlier.
const char* const kUpsertGlobal =
    "INSERT INTO best_global VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (name) DO UPDATE SET "
    "score = excluded.score, star = excluded.star, fish = excluded.fish, sun = excluded.sun, "
    "crown = excluded.crown, played_at = excluded.played_at WHERE excluded.score > best_global.score OR "
    "(excluded.score = best_global.score AND excluded.played_at < best_global.played_at);";
const char* const kUpsertDaily =
    "INSERT INTO best_daily VALUES (?8, ?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (day, name) DO UPDATE SET "
    "score = excluded.score, star = excluded.star, fish = excluded.fish, sun = excluded.sun, "
    "crown = excluded.crown, played_at = excluded.played_at WHERE excluded.score > best_daily.score OR "
    "(excluded.score = best_daily.score AND excluded.played_at < best_daily.played_at);";

int64_t DayOf(int64_t time)
{
    return time >= 0 ? time / 86400 : -((-time + 86399) / 86400);
}

bool Step(sqlite3_stmt* s)
{
    bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return done;
}
} // namespace

bool ScoreStore::CheckReady()
{
    Statement any(mDb, "SELECT (SELECT COUNT(*) FROM best_global), EXISTS (SELECT 1 FROM results);");
    if (!any || sqlite3_step(*any) != SQLITE_ROW) {
        mError = sqlite3_errmsg(mDb);
        return false;
    }
    mReady = sqlite3_column_int64(*any, 0) != 0 || sqlite3_column_int(*any, 1) == 0;
    return true;
}

bool ScoreStore::RankStoredResults()
{
    if (mReady)
        return true;
    // Each name's best in one pass of the database's own sorting: row by row through the upserts
    // took a minute for a million results. Results stored before they were checked on arrival may
    // be anything: valid_result leaves them out.
    if (sqlite3_create_function(mDb, "valid_result", 6, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                ValidResultFunction, nullptr, nullptr) != SQLITE_OK) {
        mError = sqlite3_errmsg(mDb);
        return false;
    }
    const char* const day = "CASE WHEN played_at >= 0 THEN played_at / 86400 ELSE -((86399 - played_at) / 86400) END";
    const std::string valid = "valid_result(name, score, star, fish, sun, crown)";
    const std::string global =
        "INSERT INTO best_global SELECT name, score, star, fish, sun, crown, played_at FROM (SELECT *, ROW_NUMBER() "
        "OVER (PARTITION BY name ORDER BY score DESC, played_at, id) AS place FROM (SELECT rowid AS id, * FROM "
        "results WHERE " +
        valid + ")) WHERE place = 1;";
    // Results without a time count for all time only; past days are dropped at the next result.
    const std::string daily =
        "INSERT INTO best_daily SELECT day, name, score, star, fish, sun, crown, played_at FROM (SELECT *, "
        "ROW_NUMBER() OVER (PARTITION BY day, name ORDER BY score DESC, played_at, id) AS place FROM (SELECT rowid AS "
        "id, " +
        std::string(day) + " AS day, * FROM results WHERE played_at != 0 AND " + valid + ")) WHERE place = 1;";
    if (!Exec("BEGIN;"))
        return false;
    if (!Exec(global.c_str()) || !Exec(daily.c_str())) {
        Exec("ROLLBACK;");
        return false;
    }
    if (!Exec("COMMIT;"))
        return false;
    mReady = true;
    return true;
}

bool ScoreStore::DropPastDays(int64_t day)
{
    if (day == mPrunedDay)
        return true;
    Statement drop(mDb, "DELETE FROM best_daily WHERE day < ?1;");
    if (!drop)
        return false;
    sqlite3_bind_int64(*drop, 1, day);
    if (!Step(*drop))
        return false;
    mPrunedDay = day;
    return true;
}

bool ScoreStore::Add(const tilvan::records::CSubmission& submission, int64_t now)
{
    if (!Exec("BEGIN;"))
        return false;
    const int64_t today = DayOf(now);
    Statement queued(mDb, "INSERT INTO results VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);");
    // A best local result is usually also queued, or was sent before: stored once per name and score.
    Statement best(mDb, "INSERT INTO results SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 WHERE NOT EXISTS "
                        "(SELECT 1 FROM results WHERE name = ?1 AND score = ?2);");
    Statement global(mDb, kUpsertGlobal);
    Statement daily(mDb, kUpsertDaily);
    bool ok = queued && best && global && daily && DropPastDays(today);
    for (const CSubmittedResult& r : submission.mQueued) {
        if (!ok)
            break;
        int64_t age = r.mAgeMinutes < 0 ? 0 : r.mAgeMinutes;
        int64_t playedAt = now - age * 60;
        BindResult(*queued, r, playedAt);
        BindResult(*global, r, playedAt);
        ok = Step(*queued) && Step(*global);
        // Only today's table is ever read: a result played on an earlier day counts for all time.
        if (ok && DayOf(playedAt) == today) {
            BindResult(*daily, r, playedAt);
            sqlite3_bind_int64(*daily, 8, today);
            ok = Step(*daily);
        }
    }
    for (const CSubmittedResult& r : submission.mBest) {
        if (!ok)
            break;
        BindResult(*best, r, kUnknownTime);
        ok = Step(*best);
        if (ok && sqlite3_changes(mDb) > 0) {
            BindResult(*global, r, kUnknownTime);
            ok = Step(*global);
        }
    }
    if (!ok) {
        mError = sqlite3_errmsg(mDb);
        Exec("ROLLBACK;");
        return false;
    }
    return Exec("COMMIT;");
}

std::vector<CSubmittedResult> ScoreStore::Table(const char* sql, int64_t day)
{
    std::vector<CSubmittedResult> table;
    Statement s(mDb, sql);
    if (!s)
        return table;
    if (sqlite3_bind_parameter_count(*s) > 0)
        sqlite3_bind_int64(*s, 1, day);
    // Rows an earlier server stored unchecked are passed over: the game takes only a valid table.
    while (table.size() < static_cast<size_t>(tilvan::records::kMaxTableEntries) && sqlite3_step(*s) == SQLITE_ROW) {
        CSubmittedResult r = ReadRow(*s);
        if (IsValidResult(r))
            table.push_back(std::move(r));
    }
    return table;
}

std::vector<CSubmittedResult> ScoreStore::Daily(int64_t now)
{
    return Table("SELECT name, score, star, fish, sun, crown FROM best_daily WHERE day = ?1 "
                 "ORDER BY score DESC, played_at, name;",
                 DayOf(now));
}

std::vector<CSubmittedResult> ScoreStore::Global()
{
    return Table("SELECT name, score, star, fish, sun, crown FROM best_global "
                 "ORDER BY score DESC, played_at, name;",
                 0);
}

} // namespace scores
