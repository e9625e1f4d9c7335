// The score server on a loopback port, and the game's submission against it and against servers
// that are down, slow or answer garbage.
#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "ScoreRequest.h"
#include "ScoreServer.h"
#include "data/DataCodecs.h"
#include "platform/network/Listener.h"
#include "records/CProfile.h"
#include "records/CRecords.h"
#include "records/RecordsExchange.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{
// A score server of the test's own on a port the system picks.
class RunningServer
{
public:
    explicit RunningServer(int deadlineMs = 300) : mServer(mStore)
    {
        EXPECT_TRUE(mStore.Open(mDir.File("scores.db")));
        EXPECT_TRUE(mServer.Listen("127.0.0.1", 0));
        // Clients that never finish their request hold their connection no longer than this.
        mServer.SetRequestDeadlineMs(deadlineMs);
        mThread = std::thread([this] { mServer.Serve(mStop); });
    }
    ~RunningServer()
    {
        mStop = true;
        mThread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mServer.Port()) + "/any/path"; }
    scores::ScoreServer& Server() { return mServer; }
    std::string Database() const { return mDir.File("scores.db"); }

private:
    testsupport::TempDir mDir;
    scores::ScoreStore mStore;
    scores::ScoreServer mServer;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// A listener that answers each connection with fixed bytes after a pause (or never).
class FakeServer
{
public:
    FakeServer(std::string reply, int pauseMs) : mReply(std::move(reply)), mPauseMs(pauseMs)
    {
        EXPECT_TRUE(mListener.Listen(Olvarn::SocketAddress{0x7F000001u, 0}));
        mThread = std::thread([this] {
            while (!mStop) {
                Olvarn::Socket c;
                if (!mListener.Accept(c, 50))
                    continue;
                char buffer[4096];
                c.WaitFor(true, false, 500);
                c.Receive(buffer, sizeof buffer);
                for (int waited = 0; waited < mPauseMs && !mStop; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                c.Send(mReply.data(), mReply.size());
            }
        });
    }
    ~FakeServer()
    {
        mStop = true;
        mThread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mListener.Port()) + "/"; }

private:
    Olvarn::Listener mListener;
    std::string mReply;
    int mPauseMs;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

const uint64_t kNow = SystemTimeTicks();

CRecordsSubmission::EState RunSubmission(CRecords& records, const std::string& url, int deadlineMs = 3000)
{
    records.mSubmission.SetDeadlineMs(deadlineMs);
    records.mSubmission.Start(records, url, kNow);
    for (int i = 0; i < 1000; ++i) {
        CRecordsSubmission::EState state = records.mSubmission.Poll(records);
        if (state != CRecordsSubmission::EState::Running)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return records.mSubmission.State();
}

std::string PostRequest(const std::string& body)
{
    return "POST /scores HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Post(scores::ScoreServer& server, const std::string& body, int64_t now = 1700000000, uint32_t client = 0)
{
    return server.Answer(PostRequest(body), now, client);
}

std::string StatusLine(const std::string& response)
{
    return response.substr(0, response.find("\r\n"));
}

// A submission text of results, each "name score" queued age minutes ago.
std::string Submission(const std::vector<std::tuple<std::string, int, int>>& queued)
{
    std::string text = std::to_string(queued.size()) + "\n";
    for (const auto& [name, score, age] : queued)
        text += name + "\n" + std::to_string(score) + "\n0\n0\n0\n0\n" + std::to_string(age) + "\n";
    return records::EncodeSubmissionBody(text + "0\n");
}

std::unique_ptr<Olvarn::Socket> Connect(int port)
{
    auto s = std::make_unique<Olvarn::Socket>();
    EXPECT_TRUE(s->Create());
    s->StartConnect(Olvarn::SocketAddress{0x7F000001u, port});
    EXPECT_EQ(s->WaitFor(false, true, 2000), Olvarn::Socket::Wait::Ready);
    return s;
}

// A loopback address standing for another machine: 127.0.0.(2 + i).
uint32_t Other(int i)
{
    return 0x7F000002u + static_cast<uint32_t>(i);
}

// A connection from a loopback address of its own (127.0.0.x stands for another machine).
std::unique_ptr<Olvarn::Socket> ConnectFrom(uint32_t from, int port)
{
    auto s = std::make_unique<Olvarn::Socket>();
    if (!s->Create() || !s->BindLocal(from) || !s->StartConnect(Olvarn::SocketAddress{0x7F000001u, port}))
        s->Close();
    return s;
}

// Sends everything (reading nothing back meanwhile) and then reads to the end or the time limit.
std::string Exchange(Olvarn::Socket& s, const std::string& bytes, int timeoutMs)
{
    size_t sent = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reply;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        if (sent < bytes.size()) {
            long n = s.Send(bytes.data() + sent, bytes.size() - sent);
            if (n < 0)
                break;
            sent += static_cast<size_t>(n);
        }
        if (s.WaitFor(true, false, 20) != Olvarn::Socket::Wait::Ready)
            continue;
        long got = s.Receive(buffer, sizeof buffer);
        if (got == -2)
            continue;
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    return reply;
}
} // namespace

TEST(ScoreServer, GameSubmitsAndReadsTheTables)
{
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    RunningServer server;
    CRecords records("Player", false);
    CProfile ann("Ann+/=");
    ann.SetCrown();
    // Earlier today, also in the first minutes of a UTC day (ticks count whole days from midnight).
    const uint64_t earlier = kNow - std::min<uint64_t>(5 * records::kMinuteTicks, kNow % records::kDayTicks);
    records.AddResult(ann, 700, 0, earlier);
    records.AddResult(ann, 300, 0, kNow);
    ASSERT_EQ(RunSubmission(records, server.Url()), CRecordsSubmission::EState::Succeeded);
    EXPECT_TRUE(records.send_records.empty());
    EXPECT_TRUE(records.mLocal[0].mSended);
    EXPECT_EQ(records.mDaily[0].name, "Ann+/=") << "the raw body keeps '+'";
    EXPECT_EQ(records.mDaily[0].score, 700);
    EXPECT_TRUE(records.mDaily[0].mCrown);
    EXPECT_TRUE(records.mDaily[1].mGenerated) << "one entry per name";
    EXPECT_EQ(records.mGlobal[0].score, 700);

    // A second player; the tables come back best first.
    CProfile bo("Bo");
    records.AddResult(bo, 900, 0, kNow);
    ASSERT_EQ(RunSubmission(records, server.Url()), CRecordsSubmission::EState::Succeeded);
    EXPECT_EQ(records.mDaily[0].name, "Bo");
    EXPECT_EQ(records.mDaily[1].name, "Ann+/=");
}

// Every result the server stored: name (UTF-8) and score.
std::multiset<std::pair<std::string, int>> StoredResults(const std::string& database)
{
    std::multiset<std::pair<std::string, int>> stored;
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name, score FROM results;", -1, &rows, nullptr) == SQLITE_OK)
        while (sqlite3_step(rows) == SQLITE_ROW)
            stored.emplace(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)), sqlite3_column_int(rows, 1));
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return stored;
}

// A queue longer than one submission carries reaches the game's own server over successive
// submissions, the oldest part each time: every try is taken, a failed one keeps the queue, and each
// result arrives once.
TEST(ScoreServer, ALongQueueDrainsOverSuccessiveSubmissions)
{
    testsupport::TempDir home;
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    const size_t perTry = static_cast<size_t>(records::kMaxSubmittedResults);
    const struct {
        int queued;
        int tries;
    } cases[] = {{100, 1}, {101, 2}, {CRecords::kMaxQueued, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued);
        RunningServer server;
        CRecords records("Player", false);
        // Names as long as the game takes, of characters three bytes long in UTF-8: the largest bodies.
        std::vector<CProfile> players;
        for (char letter : {'A', 'B', 'C', 'D', 'E'})
            players.emplace_back(std::string(CProfile::kMaxNameLength - 1, '\x80') + letter);
        std::multiset<std::pair<std::string, int>> played;
        const uint64_t spacing = 23 * 60 * records::kMinuteTicks / static_cast<uint64_t>(c.queued);
        uint64_t youngest = 0;
        for (int i = 0; i < c.queued; ++i) {
            // Played over the last 23 hours; the scores, and so the queue's order, run across the ages.
            CProfile& player = players[static_cast<size_t>(i) % players.size()];
            const int score = records::kMaxResultScore - (i * 37) % c.queued;
            youngest = kNow - static_cast<uint64_t>(c.queued - i) * spacing;
            records.AddResult(player, score, 0, youngest);
            played.emplace(records::NameToExchange(player.name), score);
        }
        ASSERT_EQ(records.send_records.size(), static_cast<size_t>(c.queued));

        FakeServer down("HTTP/1.0 503 Service Unavailable\r\n\r\n", 0);
        EXPECT_EQ(RunSubmission(records, down.Url()), CRecordsSubmission::EState::Failed);
        EXPECT_EQ(records.send_records.size(), static_cast<size_t>(c.queued)) << "a failed try keeps the queue";
        EXPECT_FALSE(records.mLocal[0].mSended);

        int tries = 0;
        while (!records.send_records.empty() && tries < 20) {
            const size_t before = records.send_records.size();
            ASSERT_EQ(RunSubmission(records, server.Url()), CRecordsSubmission::EState::Succeeded) << "try " << tries;
            ++tries;
            EXPECT_EQ(records.send_records.size(), before - std::min(before, perTry));
            // The best local results go with the last part only.
            EXPECT_EQ(records.mLocal[0].mSended, records.send_records.empty());
            if (records.send_records.size() == 1) {
                EXPECT_EQ(records.send_records.front().mDate, youngest) << "the youngest waits";
            }
        }
        EXPECT_EQ(tries, c.tries);
        EXPECT_EQ(StoredResults(server.Database()), played) << "each result stored once";
        EXPECT_EQ(records.mGlobal[0].score, records::kMaxResultScore);
    }
}

TEST(ScoreServer, DownSlowOrGarbage)
{
    struct Case {
        const char* what;
        std::string reply;
        int pauseMs;
        CRecordsSubmission::EState state;
    } cases[] = {
        {"slow", "HTTP/1.0 200 OK\r\n\r\n0\n0\n", 2000, CRecordsSubmission::EState::Failed},
        {"error status", "HTTP/1.0 500 Oops\r\n\r\n", 0, CRecordsSubmission::EState::Failed},
        {"not HTTP", "\x01\x02garbage", 0, CRecordsSubmission::EState::Failed},
        // A "200" that is not the score server's table keeps the queue for the next attempt.
        {"captive portal", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>Sign in</body></html>", 0,
         CRecordsSubmission::EState::Failed},
        {"random body", "HTTP/1.0 200 OK\r\n\r\n\x7f\x01zq\n\n", 0, CRecordsSubmission::EState::Failed},
        {"empty body", "HTTP/1.0 200 OK\r\n\r\n", 0, CRecordsSubmission::EState::Failed},
        {"count too large", "HTTP/1.0 200 OK\r\n\r\n99999\nEvil\n1\n", 0, CRecordsSubmission::EState::Failed},
        {"table cut short", "HTTP/1.0 200 OK\r\n\r\n1\nEvil\n5\n", 0, CRecordsSubmission::EState::Failed},
        {"hostile medals", "HTTP/1.0 200 OK\r\n\r\n1\nEvil\n5\n2147483647\n0\n0\n1\n0\n", 0,
         CRecordsSubmission::EState::Failed},
        {"table and a page", "HTTP/1.0 200 OK\r\n\r\n0\n0\n<html></html>", 0, CRecordsSubmission::EState::Failed},
        {"empty tables", "HTTP/1.0 200 OK\r\n\r\n0\n0\n", 0, CRecordsSubmission::EState::Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer fake(c.reply, c.pauseMs);
        CRecords records("Player", false);
        CProfile ann("Ann");
        records.AddResult(ann, 700, 0, kNow);
        EXPECT_EQ(RunSubmission(records, fake.Url(), 500), c.state);
        // Whatever came back, the tables keep their placeholders.
        EXPECT_TRUE(records.mDaily[0].mGenerated);
        EXPECT_EQ(records.send_records.size(), c.state == CRecordsSubmission::EState::Failed ? 1u : 0u);
    }
    // Nothing listening.
    uint16_t freePort;
    {
        Olvarn::Listener probe;
        ASSERT_TRUE(probe.Listen(Olvarn::SocketAddress{0x7F000001u, 0}));
        freePort = static_cast<uint16_t>(probe.Port());
    }
    CRecords records("Player", false);
    CProfile ann("Ann");
    records.AddResult(ann, 700, 0, kNow);
    EXPECT_EQ(RunSubmission(records, "http://127.0.0.1:" + std::to_string(freePort) + "/"),
              CRecordsSubmission::EState::Failed);
    EXPECT_EQ(records.send_records.size(), 1u);
    // No url, no server: fails at once, the queue stays.
    EXPECT_EQ(RunSubmission(records, ""), CRecordsSubmission::EState::Failed);
    EXPECT_EQ(records.send_records.size(), 1u);
}

TEST(ScoreServer, RefusesWhatItCannotHold)
{
    testsupport::TempDir dir;
    scores::ScoreStore store;
    ASSERT_TRUE(store.Open(dir.File("s.db")));
    scores::ScoreServer server(store);
    auto status = [](const std::string& response) { return response.substr(0, response.find("\r\n")); };
    std::string longName = "0\n1\n" + std::string(65, 'n') + "\n1\n0\n0\n0\n0\n";
    std::string tooMany = "101\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        {"body over 64 KiB", "POST / HTTP/1.0\r\nContent-Length: 70000\r\n\r\n", "HTTP/1.0 413 Payload Too Large"},
        {"head over 8 KiB", "POST / HTTP/1.0\r\n" + std::string(9000, 'x'), "HTTP/1.0 413 Payload Too Large"},
        {"cut short", "POST / HTTP/1.0\r\nContent-Length: 10\r\n\r\nData", "HTTP/1.0 400 Bad Request"},
        {"not HTTP", std::string("\0\1\2\3\r\n\r\n", 8), "HTTP/1.0 400 Bad Request"},
        {"two lengths", "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.0 400 Bad Request"},
        {"get", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.0 405 Method Not Allowed"},
        {"name over 64 bytes",
         "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(records::EncodeSubmissionBody(longName).size()) +
             "\r\n\r\n" + records::EncodeSubmissionBody(longName),
         "HTTP/1.0 400 Bad Request"},
        {"count over 100",
         "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(records::EncodeSubmissionBody(tooMany).size()) +
             "\r\n\r\n" + records::EncodeSubmissionBody(tooMany),
         "HTTP/1.0 400 Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(status(server.Answer(c.request, 1700000000)), c.status);
    }
    // Groups are read to the end whatever the count line says.
    std::string reply = Post(server, records::EncodeSubmissionBody("0\n1\nA\n5\n0\n0\n0\n0\nB\n9\n0\n0\n0\n1\n"));
    EXPECT_EQ(status(reply), "HTTP/1.0 200 OK");
    EXPECT_NE(reply.find("\r\n\r\n0\n2\nB\n9\n0\n0\n0\n1\nA\n5\n"), std::string::npos) << reply;
}

TEST(ScoreServer, SurvivesGarbageOnTheWire)
{
    RunningServer server;
    uint32_t seed = 34;
    for (int i = 0; i < 30; ++i) {
        Olvarn::Socket s;
        ASSERT_TRUE(s.Create());
        s.StartConnect(Olvarn::SocketAddress{0x7F000001u, server.Server().Port()});
        ASSERT_EQ(s.WaitFor(false, true, 2000), Olvarn::Socket::Wait::Ready);
        std::string junk(1 + i * 97, '\0');
        for (char& c : junk) {
            seed = seed * 214013u + 2531011u;
            c = static_cast<char>(seed >> 16);
        }
        if (i % 3 == 0)
            junk = "POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\n" + junk;
        s.Send(junk.data(), junk.size());
        // Half the clients hang up at once.
        if (i % 2)
            continue;
        s.WaitFor(true, false, 2000);
    }
    CRecords records("Player", false);
    CProfile ann("Ann");
    records.AddResult(ann, 10, 0, kNow);
    EXPECT_EQ(RunSubmission(records, server.Url()), CRecordsSubmission::EState::Succeeded);
}

TEST(ScoreServer, KeepsAnsweringWithIdleSocketsOpen)
{
    // Idle clients from five other addresses get the full default deadline, longer than the game
    // waits in this test.
    RunningServer server(5000);
    std::vector<std::unique_ptr<Olvarn::Socket>> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(ConnectFrom(Other(i % 5), server.Server().Port()));
        ASSERT_EQ(idle.back()->WaitFor(false, true, 2000), Olvarn::Socket::Wait::Ready);
        // Some send half a head and stop.
        if (i % 2)
            idle.back()->Send("POST / HTTP/1.0\r\nContent-Le", 27);
    }
    CRecords records("Player", false);
    CProfile ann("Ann");
    records.AddResult(ann, 10, 0, kNow);
    EXPECT_EQ(RunSubmission(records, server.Url(), 2000), CRecordsSubmission::EState::Succeeded);
    EXPECT_EQ(records.mDaily[0].name, "Ann");
}

TEST(ScoreServer, OverLongRequestsGetAReadableAnswer)
{
    RunningServer server(2000);
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"head with no end", "POST / HTTP/1.0\r\nX-Filler: " + std::string(200000, 'x')},
        {"body past the bound", "POST / HTTP/1.0\r\nContent-Length: 300000\r\n\r\n" + std::string(300000, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Olvarn::Socket> s = Connect(server.Server().Port());
        std::string reply = Exchange(*s, c.request, 4000);
        EXPECT_EQ(StatusLine(reply), "HTTP/1.0 413 Payload Too Large");
        EXPECT_NE(reply.find("\r\n\r\ntoo large\n"), std::string::npos) << reply;
    }
    // A request that never ends is told so at its deadline; one that never starts is just closed.
    RunningServer quick(200);
    std::unique_ptr<Olvarn::Socket> half = Connect(quick.Server().Port());
    EXPECT_EQ(StatusLine(Exchange(*half, "POST / HTTP/1.0\r\n", 2000)), "HTTP/1.0 408 Request Timeout");
    std::unique_ptr<Olvarn::Socket> silent = Connect(quick.Server().Port());
    EXPECT_EQ(Exchange(*silent, "", 2000), "");
}

TEST(ScoreServer, BoundsWhatOneClientSubmitsPerMinute)
{
    testsupport::TempDir dir;
    scores::ScoreStore store;
    ASSERT_TRUE(store.Open(dir.File("s.db")));
    scores::ScoreServer server(store);
    const uint32_t alice = 0x0A000001u, bob = 0x0A000002u;
    const int64_t minute = 1700000040; // the start of a minute
    const std::string one = Submission({{"A", 5, 0}});
    const std::string three = Submission({{"A", 5, 0}, {"A", 6, 0}, {"A", 7, 0}});

    // Requests: three a minute.
    server.SetClientLimits(3, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StatusLine(Post(server, one, minute + i, alice)), "HTTP/1.0 200 OK");
    std::string refused = Post(server, one, minute + 59, alice);
    EXPECT_EQ(StatusLine(refused), "HTTP/1.0 429 Too Many Requests");
    EXPECT_NE(refused.find("Retry-After: 60\r\n"), std::string::npos);
    EXPECT_EQ(StatusLine(Post(server, one, minute + 59, bob)), "HTTP/1.0 200 OK") << "another client";
    EXPECT_EQ(StatusLine(Post(server, one, minute + 60, alice)), "HTTP/1.0 200 OK") << "the next minute";

    // Results: five a minute; a refused submission stores nothing.
    server.SetClientLimits(0, 5);
    const int64_t later = minute + 600;
    EXPECT_EQ(StatusLine(Post(server, three, later, alice)), "HTTP/1.0 200 OK");
    EXPECT_EQ(
        StatusLine(Post(server, Submission({{"Evil", 999, 0}, {"Evil", 998, 0}, {"Evil", 997, 0}}), later, alice)),
        "HTTP/1.0 429 Too Many Requests");
    EXPECT_EQ(store.Global()[0].mName, "A");
    // Callers of the server's own (no address) are not counted.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StatusLine(Post(server, three, later)), "HTTP/1.0 200 OK");
}

TEST(ScoreServer, TablesKeepEachNamesBest)
{
    testsupport::TempDir dir;
    const int64_t now = 1700000000; // 22:13 UTC
    const int64_t today = now - now % 86400;
    {
        scores::ScoreStore store;
        ASSERT_TRUE(store.Open(dir.File("s.db")));
        scores::ScoreServer server(store);
        // Age in minutes: 1400 minutes ago was yesterday.
        ASSERT_EQ(StatusLine(
                      Post(server, Submission({{"Ann", 50, 1400}, {"Ann", 30, 0}, {"Bo", 40, 5}, {"Cy", 40, 1}}), now)),
                  "HTTP/1.0 200 OK");
        // A lower score later does not replace a name's best; an equal one later ranks behind.
        ASSERT_EQ(StatusLine(Post(server, Submission({{"Bo", 10, 0}}), now)), "HTTP/1.0 200 OK");
        auto names = [](const std::vector<records::CSubmittedResult>& table) {
            std::string text;
            for (const auto& r : table)
                text += r.mName + ":" + std::to_string(r.mScore) + " ";
            return text;
        };
        EXPECT_EQ(names(store.Daily(now)), "Bo:40 Cy:40 Ann:30 ");
        EXPECT_EQ(names(store.Global()), "Ann:50 Bo:40 Cy:40 ");
        EXPECT_EQ(names(store.Daily(today + 86400)), "") << "a new day starts empty";
    }
    // A database written before the best tables existed holds only the results: they are ranked
    // when it is opened.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("old.db").c_str(), &db), SQLITE_OK);
    const std::string rows = "CREATE TABLE results (name TEXT NOT NULL, score INTEGER NOT NULL, star INTEGER NOT NULL, "
                             "fish INTEGER NOT NULL, sun INTEGER NOT NULL, crown INTEGER NOT NULL, played_at INTEGER "
                             "NOT NULL); INSERT INTO results VALUES ('Old', 70, 1, 0, 0, 1, 0), ('Day', 20, 0, 0, 0, "
                             "0, " +
                             std::to_string(today + 10) + "), ('Day', 60, 0, 0, 0, 0, " + std::to_string(today - 10) +
                             "), ('Huge', 2147483647, 0, 0, 0, 0, 0), ('Medals', 90, -7, 0, 0, 0, 0), "
                             "('Crown', 90, 0, 0, 0, 7, 0), (CAST(x'ff41' AS TEXT), 90, 0, 0, 0, 0, 0), "
                             "('', 90, 0, 0, 0, 0, 0);";
    ASSERT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    scores::ScoreStore old;
    ASSERT_TRUE(old.Open(dir.File("old.db")));
    // Until they are ranked, submissions are told to come back (the port is open meanwhile).
    EXPECT_FALSE(old.Ready());
    scores::ScoreServer ranking(old);
    EXPECT_EQ(StatusLine(Post(ranking, Submission({{"New", 5, 0}}), now)), "HTTP/1.0 503 Service Unavailable");
    ASSERT_TRUE(old.RankStoredResults());
    EXPECT_TRUE(old.Ready());
    std::vector<records::CSubmittedResult> global = old.Global();
    ASSERT_EQ(global.size(), 2u);
    EXPECT_EQ(global[0].mName, "Old");
    EXPECT_TRUE(global[0].mCrown);
    EXPECT_EQ(global[1].mScore, 60);
    std::vector<records::CSubmittedResult> daily = old.Daily(now);
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_EQ(daily[0].mScore, 20);
    // A best entry an earlier server stored unchecked is not served.
    ASSERT_EQ(sqlite3_open(dir.File("old.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO best_global VALUES ('Evil', 2147483647, 0, 0, 0, 0, 0);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(old.Global().size(), 2u);
}

TEST(ScoreServer, RefusesResultsTheGameCannotMake)
{
    testsupport::TempDir dir;
    scores::ScoreStore store;
    ASSERT_TRUE(store.Open(dir.File("s.db")));
    scores::ScoreServer server(store);
    // One queued result: name, score, star, fish, sun, crown, age.
    auto queued = [](const std::string& name, const std::string& numbers) {
        return records::EncodeSubmissionBody("1\n" + name + "\n" + numbers + "\n0\n");
    };
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"star medals past int", queued("Ann", "5\n2147483647\n0\n0\n0\n0")},
        {"negative fish medals", queued("Ann", "5\n0\n-2147483647\n0\n0\n0")},
        {"a hundred sun medals", queued("Ann", "5\n0\n0\n100\n0\n0")},
        {"negative score", queued("Ann", "-5\n0\n0\n0\n0\n0")},
        {"score past what a game reaches", queued("Ann", "1000000001\n0\n0\n0\n0\n0")},
        {"crown 7", queued("Ann", "5\n0\n0\n0\n7\n0")},
        {"negative age", queued("Ann", "5\n0\n0\n0\n0\n-1")},
        {"age over a day", queued("Ann", "5\n0\n0\n0\n0\n1441")},
        {"empty name", queued("", "5\n0\n0\n0\n0\n0")},
        {"blank name", queued("   ", "5\n0\n0\n0\n0\n0")},
        {"NUL in the name", queued(std::string("An\0n", 4), "5\n0\n0\n0\n0\n0")},
        {"CR in the name", queued("An\rn", "5\n0\n0\n0\n0\n0")},
        {"tab in the name", queued("An\tn", "5\n0\n0\n0\n0\n0")},
        {"right-to-left override", queued("\xE2\x80\xAEnnA", "5\n0\n0\n0\n0\n0")},
        {"invalid UTF-8", queued("Zo\xEB", "5\n0\n0\n0\n0\n0")},
        {"overlong UTF-8 '<'", queued("\xC0\xBC", "5\n0\n0\n0\n0\n0")},
        {"21 characters", queued(std::string(21, 'n'), "5\n0\n0\n0\n0\n0")},
        {"a bad best local result",
         records::EncodeSubmissionBody("0\n1\nAnn\n5\n0\n0\n0\n0\nEvil\n5\n0\n0\n0\n0\n-1\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusLine(Post(server, c.body)), "HTTP/1.0 400 Bad Request");
    }
    EXPECT_TRUE(store.Global().empty()) << "nothing of a refused submission is stored";
    // What the game makes passes: 20 characters of Windows-1252 in UTF-8, the highest values.
    const std::string zoe = "Zo\xC3\xAB \xE2\x82\xAC" + std::string(15, 'n');
    EXPECT_EQ(StatusLine(Post(server, queued(zoe, "1000000000\n99\n99\n99\n1\n1440"))), "HTTP/1.0 200 OK");
    ASSERT_EQ(store.Global().size(), 1u);
    EXPECT_EQ(store.Global()[0].mName, zoe);
}

namespace
{
// One honest submission from an address; the status line of its answer ("" for none in time).
std::string SubmitFrom(uint32_t from, int port, const std::string& name)
{
    std::unique_ptr<Olvarn::Socket> s = ConnectFrom(from, port);
    if (!s->IsOpen() || s->WaitFor(false, true, 2000) != Olvarn::Socket::Wait::Ready || s->ConnectFailed())
        return "";
    return StatusLine(Exchange(*s, PostRequest(Submission({{name, 10, 0}})), 3000));
}
} // namespace

TEST(ScoreServer, IdleConnectionsFromOneAddressLeaveRoomForOthers)
{
    RunningServer server(5000);
    const int port = server.Server().Port();
    // More idle connections from 127.0.0.1 than the server has slots, each opened again as soon as
    // the server closes it.
    std::vector<std::unique_ptr<Olvarn::Socket>> idle;
    for (int i = 0; i < 300; ++i)
        idle.push_back(Connect(port));
    std::atomic<bool> done{false};
    std::thread reopening([&] {
        std::vector<std::unique_ptr<Olvarn::Socket>> own;
        for (int i = 0; i < 50; ++i)
            own.push_back(Connect(port));
        char byte;
        for (int round = 0; round < 2000 && !done; ++round) {
            for (auto& s : own)
                if (s->WaitFor(true, false, 0) == Olvarn::Socket::Wait::Ready && s->Receive(&byte, 1) <= 0)
                    s = ConnectFrom(0x7F000001u, port);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int answered = 0;
    for (int i = 0; i < 20; ++i)
        answered += SubmitFrom(Other(i), port, "Hon" + std::to_string(i)) == "HTTP/1.0 200 OK" ? 1 : 0;
    done = true;
    reopening.join();
    EXPECT_EQ(answered, 20);
}

TEST(ScoreServer, AClientPastTheSlotsReadsItsBusyAnswer)
{
    RunningServer server(5000);
    server.Server().SetMaxConnections(2);
    const int port = server.Server().Port();
    std::vector<std::unique_ptr<Olvarn::Socket>> holders;
    for (int i = 0; i < 2; ++i) {
        holders.push_back(ConnectFrom(Other(i), port));
        ASSERT_EQ(holders.back()->WaitFor(false, true, 2000), Olvarn::Socket::Wait::Ready);
        holders.back()->Send("POST / HTTP/1.0\r\n", 17); // busy, not idle: kept for its deadline
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::unique_ptr<Olvarn::Socket> late = ConnectFrom(Other(5), port);
    ASSERT_EQ(late->WaitFor(false, true, 2000), Olvarn::Socket::Wait::Ready);
    // A request long enough to be still arriving when the server has made up its mind: closed with
    // it unread, the connection would be reset and the answer lost.
    std::string request = PostRequest(Submission({{"Late", 10, 0}}) + "&pad=" + std::string(60000, 'p'));
    std::string reply = Exchange(*late, request, 3000);
    EXPECT_EQ(StatusLine(reply), "HTTP/1.0 503 Service Unavailable");
    EXPECT_NE(reply.find("\r\n\r\nbusy, try again later\n"), std::string::npos) << reply;
}

TEST(ScoreServer, IdleConnectionsGiveTheirSlotsBackWhenSlotsRunShort)
{
    // Every slot held by an idle connection from an address of its own, far from its deadline.
    RunningServer server(5000);
    server.Server().SetMaxConnections(4);
    const int port = server.Server().Port();
    std::vector<std::unique_ptr<Olvarn::Socket>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(ConnectFrom(Other(i), port));
        ASSERT_EQ(idle.back()->WaitFor(false, true, 2000), Olvarn::Socket::Wait::Ready);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(SubmitFrom(Other(10), port, "Ann"), "HTTP/1.0 200 OK");
}
