// Serving the score requests.
#include "ScoreServer.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "ScoreRequest.h"
#include "platform/Log.h"

namespace scores
{

namespace
{
std::string Response(const char* status, const std::string& body, const char* extraHeaders = "")
{
    return std::string("HTTP/1.0 ") + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// After answering, what the client still sends is read and dropped for this long (or this much), so
// the answer is not destroyed by a reset when the connection closes with bytes unread.
constexpr int kDrainMs = 1000;
constexpr size_t kDrainBytes = 1024 * 1024;
// Clients remembered at most: past this, the entries of earlier minutes are forgotten.
constexpr size_t kMaxClients = 100000;
// The listener's queue of connections not yet accepted: a burst of connections waits there instead
// of being refused by the system.
constexpr int kBacklog = 4096;
// When three quarters of the slots are taken, a connection that has not sent its whole request
// within this time gives its slot back.
constexpr int kShortSlotsDeadlineMs = 500;
// A turned-away connection is read for this long (or until its request is whole), then answered and
// drained for as long again. At most this many are held at once, the client's share of them each.
constexpr int kTurnAwayReadMs = 500;
constexpr int kTurnAwayDrainMs = 500;
constexpr size_t kMaxTurnedAway = 256;
// How often the turned-away connections are looked at.
constexpr int kTurnAwayPassMs = 10;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// What one wait for a client's bytes brought: some bytes, nothing yet, its deadline, or the end.
enum class Received { Bytes, Again, TimedOut, Ended };

Received ReceiveBefore(Olvarn::Socket& connection, int64_t deadline, char* buffer, size_t size, long& got)
{
    int64_t left = deadline - SteadyMs();
    if (left <= 0)
        return Received::TimedOut;
    Olvarn::Socket::Wait wait = connection.WaitFor(true, false, static_cast<int>(left));
    if (wait == Olvarn::Socket::Wait::TimedOut)
        return Received::TimedOut;
    if (wait != Olvarn::Socket::Wait::Ready)
        return Received::Ended;
    got = connection.Receive(buffer, size);
    if (got == -2)
        return Received::Again;
    return got > 0 ? Received::Bytes : Received::Ended;
}

} // namespace

bool ScoreServer::Listen(const std::string& address, int port)
{
    Olvarn::SocketAddress at;
    at.mPort = port;
    if (!Olvarn::Socket::ParseDottedAddress(address, at.mAddress))
        return false;
    return mListener.Listen(at, kBacklog);
}

bool ScoreServer::TakeSlot(uint32_t client)
{
    std::lock_guard<std::mutex> lock(mActiveLock);
    int& held = mSlotsOf[client];
    if (mActive >= mMaxConnections || held >= mMaxPerClient) {
        if (held == 0)
            mSlotsOf.erase(client);
        return false;
    }
    ++held;
    ++mActive;
    return true;
}

void ScoreServer::ReleaseSlot(uint32_t client)
{
    // Notified under the lock: once Serve sees the count fall, the caller touches nothing more.
    std::lock_guard<std::mutex> lock(mActiveLock);
    if (--mSlotsOf[client] <= 0)
        mSlotsOf.erase(client);
    --mActive;
    mActiveChanged.notify_all();
}

bool ScoreServer::SlotsShort() const
{
    return mActive.load() * 4 >= mMaxConnections * 3;
}

bool ScoreServer::WithinLimits(uint32_t client, int64_t now, int results)
{
    if (client == 0)
        return true;
    const int64_t minute = now / 60;
    if (mClients.size() >= kMaxClients) {
        for (auto it = mClients.begin(); it != mClients.end();)
            it = it->second.minute != minute ? mClients.erase(it) : std::next(it);
    }
    ClientMinute& counts = mClients[client];
    if (counts.minute != minute)
        counts = ClientMinute{minute, 0, 0};
    // Refused requests count too: a client that keeps trying waits out its minute like any other.
    ++counts.requests;
    if (mRequestsPerMinute > 0 && counts.requests > mRequestsPerMinute)
        return false;
    if (mResultsPerMinute > 0 && counts.results + results > mResultsPerMinute)
        return false;
    counts.results += results;
    return true;
}

std::string ScoreServer::Answer(const std::string& bytes, int64_t now, uint32_t client)
{
    ScoreRequest request = ParseScoreRequest(bytes);
    switch (request.state) {
    case ScoreRequest::State::TooLarge:
        return Response("413 Payload Too Large", "too large\n");
    case ScoreRequest::State::Incomplete:
    case ScoreRequest::State::Bad:
        return Response("400 Bad Request", "bad request\n");
    case ScoreRequest::State::Complete:
        break;
    }
    if (request.method != "POST")
        return Response("405 Method Not Allowed", "POST the field Data\n");
    if (!mStore.Ready())
        return Response("503 Service Unavailable", "the tables are being ranked, try again later\n",
                        "Retry-After: 60\r\n");
    std::string text;
    tilvan::records::CSubmission submission;
    if (!tilvan::records::DecodeSubmissionBody(request.body, text) ||
        !tilvan::records::ParseSubmissionText(text, submission))
        return Response("400 Bad Request", "bad submission\n");
    std::lock_guard<std::mutex> lock(mStoreLock);
    if (!WithinLimits(client, now, static_cast<int>(submission.mQueued.size() + submission.mBest.size())))
        return Response("429 Too Many Requests", "too many submissions, try again in a minute\n",
                        "Retry-After: 60\r\n");
    if (!mStore.Add(submission, now)) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "Results not stored: %s", mStore.LastError().c_str());
        return Response("503 Service Unavailable", "try again later\n");
    }
    return Response("200 OK", tilvan::records::FormatRecordsReply(mStore.Daily(now), mStore.Global()));
}

void ScoreServer::HandleConnection(Olvarn::Socket& connection, uint32_t client)
{
    std::string bytes;
    const int64_t start = SteadyMs();
    const int64_t deadline = start + mRequestDeadlineMs;
    char buffer[16384];
    bool timedOut = false;
    for (;;) {
        ScoreRequest::State state = ParseScoreRequest(bytes).state;
        if (state != ScoreRequest::State::Incomplete)
            break;
        // Waited in slices, so a connection learns that the slots ran short while it waits.
        const int64_t until = SlotsShort() ? std::min(deadline, start + kShortSlotsDeadlineMs) : deadline;
        long got = 0;
        Received r = ReceiveBefore(connection, std::min(until, SteadyMs() + 100), buffer, sizeof buffer, got);
        if (r == Received::TimedOut && SteadyMs() < until)
            continue;
        if (r == Received::TimedOut)
            timedOut = true;
        if (r == Received::Again)
            continue;
        if (r != Received::Bytes)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    std::string reply = timedOut && !bytes.empty()
                            ? Response("408 Request Timeout", "the request did not arrive in time\n")
                            : Answer(bytes, static_cast<int64_t>(std::time(nullptr)), client);
    if (timedOut && bytes.empty()) {
        connection.Close(); // an idle connection is simply closed, its slot free at once
        return;
    }
    size_t sent = 0;
    const int64_t sendDeadline = SteadyMs() + mRequestDeadlineMs;
    while (sent < reply.size() && SteadyMs() < sendDeadline) {
        if (connection.WaitFor(false, true, 200) != Olvarn::Socket::Wait::Ready)
            continue;
        long n = connection.Send(reply.data() + sent, reply.size() - sent);
        if (n < 0)
            break;
        sent += static_cast<size_t>(n);
    }
    connection.FinishSending();
    const int64_t drainEnd = SteadyMs() + kDrainMs;
    size_t drained = 0;
    while (drained < kDrainBytes) {
        long got = 0;
        Received r = ReceiveBefore(connection, drainEnd, buffer, sizeof buffer, got);
        if (r == Received::Again)
            continue;
        if (r != Received::Bytes)
            break;
        drained += static_cast<size_t>(got);
    }
    connection.Close();
}

void ScoreServer::TurnAway(std::unique_ptr<Olvarn::Socket> connection, uint32_t client)
{
    // Past these bounds the connection is closed at once: one address cannot hold the server's
    // descriptors by connecting faster than it is answered.
    int& held = mTurnedAwayOf[client];
    if (mTurnedAway.size() >= kMaxTurnedAway || held >= mMaxPerClient) {
        if (held == 0)
            mTurnedAwayOf.erase(client);
        return;
    }
    ++held;
    TurnedAway t;
    t.socket = std::move(connection);
    t.client = client;
    t.until = SteadyMs() + kTurnAwayReadMs;
    mTurnedAway.push_back(std::move(t));
}

bool ScoreServer::ServeTurnedAway(TurnedAway& t, int64_t now)
{
    char buffer[16384];
    for (;;) {
        long got = t.socket->Receive(buffer, sizeof buffer);
        if (got == -2)
            break;
        if (got == 0 && !t.answered && !t.bytes.empty()) {
            t.until = now; // a request followed by the end of sending is answered at once
            break;
        }
        if (got <= 0)
            return false; // the client hung up or failed: nothing to answer
        if (t.answered)
            continue; // drained: dropped unread
        t.bytes.append(buffer, static_cast<size_t>(got));
        if (ParseScoreRequest(t.bytes).state != ScoreRequest::State::Incomplete)
            break;
    }
    if (t.answered)
        return now < t.until;
    if (now < t.until && ParseScoreRequest(t.bytes).state == ScoreRequest::State::Incomplete)
        return true;
    std::string busy = Response("503 Service Unavailable", "busy, try again later\n", "Retry-After: 5\r\n");
    // A short answer on a fresh connection fits the socket's buffer whole.
    t.socket->Send(busy.data(), busy.size());
    t.socket->FinishSending();
    t.answered = true;
    t.until = now + kTurnAwayDrainMs;
    return true;
}

void ScoreServer::Serve(const std::atomic<bool>& stop)
{
    int64_t lastPass = 0;
    while (!stop.load()) {
        const int64_t now = SteadyMs();
        if (now - lastPass >= kTurnAwayPassMs) {
            lastPass = now;
            for (size_t i = 0; i < mTurnedAway.size();) {
                if (ServeTurnedAway(mTurnedAway[i], now)) {
                    ++i;
                    continue;
                }
                if (--mTurnedAwayOf[mTurnedAway[i].client] <= 0)
                    mTurnedAwayOf.erase(mTurnedAway[i].client);
                mTurnedAway[i] = std::move(mTurnedAway.back());
                mTurnedAway.pop_back();
            }
        }
        auto connection = std::make_unique<Olvarn::Socket>();
        Olvarn::SocketAddress peer;
        const int waitMs = mTurnedAway.empty() ? 200 : kTurnAwayPassMs;
        if (!mListener.Accept(*connection, waitMs, &peer)) {
            // A refused accept (no descriptors left) is retried after a pause, not in a busy loop.
            if (SteadyMs() - now < waitMs / 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(kTurnAwayPassMs));
            continue;
        }
        const uint32_t client = peer.mAddress;
        if (!TakeSlot(client)) {
            TurnAway(std::move(connection), client);
            continue;
        }
        std::thread([this, socket = std::move(connection), client]() mutable {
            HandleConnection(*socket, client);
            socket.reset();
            ReleaseSlot(client);
        }).detach();
    }
    mTurnedAway.clear();
    mTurnedAwayOf.clear();
    std::unique_lock<std::mutex> lock(mActiveLock);
    mActiveChanged.wait(lock, [this] { return mActive == 0; });
}

} // namespace scores
