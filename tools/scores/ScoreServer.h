// The score server's loop: every connection served on a thread of its own, up to a bound shared by
// all and a small share of it per client address, each read within its own deadline and bounded,
// each answered with the daily and global tables or an error status. A client past the bounds is
// read briefly and told to come back later; a slow client holds only itself, idle ones give their
// slots back early when slots run short, and nothing a client sends stops the server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScoreStore.h"
#include "platform/network/Listener.h"

namespace scores
{

class ScoreServer
{
public:
    explicit ScoreServer(ScoreStore& store) : mStore(store) {}

    // Listens on the dotted address and port; false when it cannot.
    bool Listen(const std::string& address, int port);
    int Port() const { return mListener.Port(); }
    // Serves until stop is set (looked at every 200 ms), then waits for the connections in hand.
    void Serve(const std::atomic<bool>& stop);

    // The whole HTTP response to the bytes of one request received at now (seconds since 1970) from
    // the client at that IPv4 address (0: a caller of its own, not limited).
    std::string Answer(const std::string& request, int64_t now, uint32_t client = 0);

    // How long one client may take to send its request (5 s unless set).
    void SetRequestDeadlineMs(int ms) { mRequestDeadlineMs = ms; }
    // How many connections are served at once (256 unless set), and how many of them one client
    // address may hold (16 unless set). One more is read briefly and told to come back later.
    void SetMaxConnections(int count) { mMaxConnections = count; }
    void SetMaxConnectionsPerClient(int count) { mMaxPerClient = count; }
    // What one client address may submit in a minute: requests and results (60 and 2000 unless
    // set; 0 lifts the bound). More is answered "429 Too Many Requests" and not stored.
    void SetClientLimits(int requestsPerMinute, int resultsPerMinute)
    {
        mRequestsPerMinute = requestsPerMinute;
        mResultsPerMinute = resultsPerMinute;
    }

private:
    struct ClientMinute {
        int64_t minute = 0;
        int requests = 0;
        int results = 0;
    };

    // A connection past the bounds: its request is read for a moment, then it is answered "503" and
    // drained, so the answer arrives instead of a reset. Held by the accepting thread alone.
    struct TurnedAway {
        std::unique_ptr<Olvarn::Socket> socket;
        uint32_t client = 0;
        std::string bytes;
        int64_t until = 0; // the end of reading, then of draining
        bool answered = false;
    };

    void HandleConnection(Olvarn::Socket& connection, uint32_t client);
    // A slot for the client, when one is free and the client holds fewer than its share.
    bool TakeSlot(uint32_t client);
    void ReleaseSlot(uint32_t client);
    bool SlotsShort() const;
    void TurnAway(std::unique_ptr<Olvarn::Socket> connection, uint32_t client);
    // One pass over the turned-away connections; false for one that is done with.
    bool ServeTurnedAway(TurnedAway& t, int64_t now);
    // Counts a submission against the client's minute; false when it goes past a bound.
    bool WithinLimits(uint32_t client, int64_t now, int results);

    ScoreStore& mStore;
    Olvarn::Listener mListener;
    int mRequestDeadlineMs = 5000;
    int mMaxConnections = 256;
    int mMaxPerClient = 16;
    int mRequestsPerMinute = 60;
    int mResultsPerMinute = 2000;

    // The store and the clients' counts are shared by the connections' threads.
    std::mutex mStoreLock;
    std::map<uint32_t, ClientMinute> mClients;
    std::mutex mActiveLock;
    std::condition_variable mActiveChanged;
    std::atomic<int> mActive{0};
    std::map<uint32_t, int> mSlotsOf;
    std::vector<TurnedAway> mTurnedAway;
    std::map<uint32_t, int> mTurnedAwayOf;
};

} // namespace scores
