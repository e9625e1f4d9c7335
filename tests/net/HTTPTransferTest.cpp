// HTTP transfers against a real server on the loopback: request bytes, reply framings, status
// codes, failures, abort and the exchange's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "demo/DemoSession.h"
#include "net/HTTPTransfer.h"
#include "net/LoopbackServer.h"

using namespace httptest;
using Olvarn::HTTPTransfer;

namespace
{

// Polls as an owner would; gives up after maxMs so a hung worker fails the test instead of hanging.
int WaitForResult(HTTPTransfer& transfer, int maxMs = 10000)
{
    // The deadline is fixed once, before the loop. Each pass reads the result and sleeps 5 ms, so
    // a worker that never finishes ends the wait after maxMs.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (transfer.GetResult() == HTTPTransfer::kRunning && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The result is read again here. If time ran out it is still kRunning, so the caller's
    // expectation fails with that value instead of the test hanging.
    return transfer.GetResult();
}

// Only the status line is shared. Each case appends its own headers and body.
const std::string kOkHead = "HTTP/1.1 200 OK\r\n";

// A demo without an application: a replay hands out one recorded result, a recording keeps what it
// is given.
class FakeSession : public Olvarn::DemoSession
{
public:
    // Install makes this object the session every transfer consults; the destructor clears it, so
    // later tests see no demo. Copying is deleted so that only one object installs and uninstalls.
    // The session has to exist before Post for the transfer to see it.
    explicit FakeSession(bool replays) : mReplays(replays) { Install(this); }
    ~FakeSession() { Install(nullptr); }
    FakeSession(const FakeSession&) = delete;
    FakeSession& operator=(const FakeSession&) = delete;

    bool ReplaysDemo() const override { return mReplays; }
    bool RecordsDemo() const override { return !mReplays; }
    // Every call logs the id it was asked about and hands back kDone with the content "recorded",
    // whatever the id.
    bool TakeHttpResult(int32_t transferId, int& result, std::string& content) override
    {
        mIds.push_back(transferId);
        result = HTTPTransfer::kDone;
        content = "recorded";
        return true;
    }
    // Each recording is kept as "result:content". A done transfer with body "ab" would give
    // "0:ab", since the cases below show done as result 0.
    bool RecordHttpResult(int32_t transferId, int result, const std::string& content) override
    {
        mIds.push_back(transferId);
        mRecorded.push_back(std::to_string(result) + ":" + content);
        return true;
    }
    std::string DescribeForCrashReport() override { return std::string(); }
    std::string SaveDemoForCrashReport() override { return std::string(); }

    // These fields are public so the tests can read what the transfer asked for and wrote.
    bool mReplays;
    std::vector<int32_t> mIds;
    std::vector<std::string> mRecorded;
};

} // namespace

// The body is sent as given, with no re-encoding: "name=a%20b&score=12" is 10 + 1 + 8 = 19 bytes,
// hence Content-Length: 19. The request is HTTP/1.0 with Connection: close, and Host carries no
// port.
TEST(HTTPTransferTest, FormPostSendsExactlyTheRequestBytes)
{
    LoopbackServer server({Send(kOkHead + "Content-Length: 2\r\n\r\nok")});
    HTTPTransfer transfer;
    transfer.Post(server.Url("/scores/submit.php"), "name=a%20b&score=12");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kDone);
    EXPECT_EQ(transfer.GetContent(), "ok");
    // The comparison covers the whole request, so header order, spelling and the blank line all
    // count.
    EXPECT_EQ(server.Request(), "POST /scores/submit.php HTTP/1.0\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "User-Agent: Mozilla/4.0 (compatible; brisvek)\r\n"
                                "Host: 127.0.0.1\r\n"
                                "Content-Length: 19\r\n"
                                "Connection: close\r\n"
                                "\r\n"
                                "name=a%20b&score=12");
}

TEST(HTTPTransferTest, RawRequestIsSentUnchanged)
{
    // The HTTP/1.1 version, the double blank and the trailing blank in X-Odd must all reach the
    // server byte for byte.
    const std::string request = "GET /x HTTP/1.1\r\nHost: anything\r\nX-Odd:  value \r\n\r\n";
    LoopbackServer server({Send(kOkHead + "Content-Length: 0\r\n\r\n")});
    HTTPTransfer transfer;
    transfer.SendRawRequest(server.Url(""), request);
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kDone);
    EXPECT_EQ(transfer.GetContent(), "");
    EXPECT_EQ(server.Request(), request);
}

// Each reply is played by a real server; only a 200 reply read to its proper end is result 0.
TEST(HTTPTransferTest, RepliesEndInTheirResults)
{
    struct Case {
        const char* name;
        std::vector<ServerStep> script;
        int result;
        std::string content;
    };
    // Results are as the table gives them: 0 for a complete 200 reply, 3 or 4 for other statuses,
    // and 6 for a malformed or cut reply. Content stays empty whenever the result is not 0, even
    // for the 404 that sends "nope". WaitClose keeps the server's side open, so those replies must
    // end by their length or last chunk. In the chunked case, chunk "A" is hex 10, the length of
    // "pedia in c", so 4 + 10 bytes give "Wikipedia in c".
    const std::vector<Case> cases = {
        {"length, server keeps the connection open",
         {Send(kOkHead + "Content-Length: 5\r\n\r\nhello"), WaitClose()},
         0,
         "hello"},
        {"length, head and body in pieces",
         {Send("HTTP/1.1 20"), Pause(30), Send("0 OK\r\nContent-Len"), Pause(30), Send("gth: 5\r\n\r\nhe"), Pause(30),
          Send("llo")},
         0,
         "hello"},
        {"header names in any case", {Send(kOkHead + "content-LENGTH: 3\r\n\r\nabc"), WaitClose()}, 0, "abc"},
        {"chunked, chunks 4 and A",
         {Send(kOkHead + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n"), Pause(30),
          Send("A\r\npedia in c\r\n0\r\n\r\n"), WaitClose()},
         0,
         "Wikipedia in c"},
        {"chunked with extensions and a trailer",
         {Send(kOkHead + "transfer-encoding: Chunked\r\n\r\n3;name=v\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n")},
         0,
         "abc"},
        {"close-delimited", {Send("HTTP/1.0 200 OK\r\nServer: t\r\n\r\nto the end")}, 0, "to the end"},
        {"status 404", {Send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope")}, 3, ""},
        {"status 302", {Send("HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n")}, 4, ""},
        {"status 500 not yet followed by headers", {Send("HTTP/1.1 500 Oops\r\n"), WaitClose()}, 4, ""},
        {"closed before the status line", {}, 6, ""},
        {"status line cut short", {Send("HTTP/1.1")}, 6, ""},
        {"status line without three digits", {Send("HTTP/1.1 20\r\n\r\n")}, 6, ""},
        {"not HTTP", {Send("SSH-2.0-OpenSSH\r\n")}, 6, ""},
        {"headers never end", {Send(kOkHead + "Content-Length: 5\r\n")}, 6, ""},
        {"body shorter than its length", {Send(kOkHead + "Content-Length: 10\r\n\r\nhello")}, 6, ""},
        {"chunked without the last chunk", {Send(kOkHead + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n")}, 6, ""},
        {"chunk data not followed by a line end",
         {Send(kOkHead + "Transfer-Encoding: chunked\r\n\r\n2\r\nabXY0\r\n\r\n")},
         6,
         ""},
        {"chunk size beyond any limit",
         {Send(kOkHead + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF1\r\n")},
         6,
         ""},
    };
    // Each case gets a fresh server and transfer. SCOPED_TRACE names the failing case in the
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.script);
        HTTPTransfer transfer;
        transfer.Post(server.Url(), "x=1");
        EXPECT_EQ(WaitForResult(transfer), c.result);
        EXPECT_EQ(transfer.GetContent(), c.content);
        // Reset after a finished transfer must bring it back to kIdle.
        transfer.Reset();
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
    }
}

TEST(HTTPTransferTest, AbortEndsAWaitOnASilentServer)
{
    // A script holding only WaitClose never answers, so the transfer can only end by Abort.
    LoopbackServer server({WaitClose()});
    HTTPTransfer transfer;
    transfer.Post(server.Url(), "x=1");
    // The 150 ms pause shows the transfer is still running with no content before Abort is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kRunning);
    EXPECT_EQ(transfer.GetContent(), "");
    auto start = std::chrono::steady_clock::now();
    transfer.Abort();
    EXPECT_EQ(WaitForResult(transfer, 2000), HTTPTransfer::kAborted);
    // WaitUntilDone waits for the worker, so the time measured includes the worker's whole exit,
    // not just the result flip.
    transfer.WaitUntilDone();
    // One wait slice, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Aborting has to close the socket, not just stop reading.
    EXPECT_TRUE(server.ClientClosed());
}

TEST(HTTPTransferTest, SilentServerRunsIntoTheDeadline)
{
    LoopbackServer server({WaitClose()});
    HTTPTransfer transfer;
    // With a 300 ms deadline and a silent server, the transfer ends in kSocketError well inside
    // the 5 s wait and closes the connection.
    transfer.SetDeadlineMs(300);
    transfer.Post(server.Url(), "x=1");
    EXPECT_EQ(WaitForResult(transfer, 5000), HTTPTransfer::kSocketError);
    EXPECT_TRUE(server.ClientClosed());
}

TEST(HTTPTransferTest, BodyAboveTheLimitFails)
{
    // With no length, the body runs to the close: its 100 bytes pass the 64-byte limit, so the
    // transfer fails and keeps no content.
    LoopbackServer server({Send(kOkHead + "\r\n" + std::string(100, 'z'))});
    HTTPTransfer transfer;
    Olvarn::HttpResponseParser::Limits limits;
    limits.mMaxBodyBytes = 64;
    transfer.SetLimits(limits);
    transfer.Post(server.Url(), "x=1");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kSocketError);
    EXPECT_EQ(transfer.GetContent(), "");
}

TEST(HTTPTransferTest, ConnectionFailuresHaveTheirResults)
{
    HTTPTransfer transfer;
    // ClosedPort gives a port where nothing listens, so the connection is refused.
    transfer.Post("http://127.0.0.1:" + std::to_string(httptest::LoopbackServer::ClosedPort()) + "/", "x=1");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kConnectFailed);
    // An empty host resolves to nothing, without asking any name server.
    transfer.Post("http://:80/", "x=1");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kHostNotFound);
    // A port that is no number cannot be connected to.
    transfer.Post("http://127.0.0.1:http/", "x=1");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kConnectFailed);
    // A URL that would smuggle header lines into the form request is not sent at all.
    LoopbackServer server({Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
    // The path carries CR LF header lines, so the transfer refuses to send it. The next Post to
    // the same server then shows the server received only the clean request.
    transfer.Post(server.Url("/a HTTP/1.0\r\nX-Evil: 1\r\n\r\n"), "x=1");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kSendFailed);
    transfer.Post(server.Url("/ok"), "x=1");
    EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kDone);
    // rfind with position 0 is a starts-with test on the request the server saw.
    EXPECT_EQ(server.Request().rfind("POST /ok HTTP/1.0\r\n", 0), 0u);
}

TEST(HTTPTransferTest, UrlSplitsIntoHostPortAndPath)
{
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
    };
    // Without a scheme the text is still split. A missing port gives 80 and a missing path gives
    // "/". The query stays in the path. A port that is empty or out of range, like 99999, gives 0.
    const Case cases[] = {
        {"http://scores.example:8080/a/b", "scores.example", 8080, "/a/b"},
        {"scores.example", "scores.example", 80, "/"},
        {"http://scores.example", "scores.example", 80, "/"},
        {"http://10.0.0.1/x?y=1", "10.0.0.1", 80, "/x?y=1"},
        {"host:99999/", "host", 0, "/"},
        {"host:/p", "host", 0, "/p"},
        {"", "", 80, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string host, path;
        // Port starts at -1 so each case proves SplitUrl writes it.
        int port = -1;
        HTTPTransfer::SplitUrl(c.url, host, port, path);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
    }
}

TEST(HTTPTransferTest, EveryStartedTransferTakesTwoIds)
{
    HTTPTransfer transfer;
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
    int first = transfer.GetTransferId();
    // ParseUrl alone moves the id forward by two and the state to kRunning, without any network
    // traffic in this test.
    transfer.ParseUrl("http://127.0.0.1/");
    EXPECT_EQ(transfer.GetTransferId(), first + 2);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kRunning);
    transfer.Reset();
    // Reset takes one more id, three past the first in all.
    EXPECT_EQ(transfer.GetTransferId(), first + 3);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
}

// The transfer sees the demo through the installed session alone: a replay answers the recorded
// reply; a recording writes the running state and the reply, cut to what a demo holds.
TEST(HTTPTransferTest, ADemoSessionReplaysOrRecordsTheReply)
{
    {
        // Nothing listens there: only the recorded reply can make the transfer done.
        FakeSession replay(true);
        HTTPTransfer transfer;
        // Port 1 has no listener here, so only the session's recorded reply can make the result
        // kDone.
        transfer.Post("http://127.0.0.1:1/x", "a=1");
        transfer.WaitUntilDone();
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kDone);
        EXPECT_EQ(transfer.GetContent(), "recorded");
        ASSERT_FALSE(replay.mIds.empty());
        // The first id the session was asked about is the transfer's current id.
        EXPECT_EQ(replay.mIds.front(), transfer.GetTransferId());
    }
    {
        // The body is 10 bytes longer than kMaxRecordedContent. The transfer's content is expected
        // cut to kMaxRecordedContent, while the session's last recording holds "0:" plus the whole
        // body.
        const std::string body(HTTPTransfer::kMaxRecordedContent + 10, 'b');
        LoopbackServer server({Send(kOkHead + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)});
        FakeSession recording(false);
        HTTPTransfer transfer;
        transfer.Post(server.Url("/x"), "a=1");
        EXPECT_EQ(WaitForResult(transfer), HTTPTransfer::kDone);
        EXPECT_EQ(transfer.GetContent(), body.substr(0, HTTPTransfer::kMaxRecordedContent));
        ASSERT_FALSE(recording.mRecorded.empty());
        EXPECT_EQ(recording.mRecorded.back(), "0:" + body);
    }
}
