// tamberlo-scores-bench: load on the score server over loopback (127.0.0.0/8 only). For each count of
// stored results it starts a server on a fresh port, lets N clients submit one result per request
// for a bounded number of requests and time, and prints requests per second and latencies; then the
// same with idle connections held open beside them.
// With --flood it measures instead how honest clients from other loopback addresses (127.0.1.x) fare
// while one address (127.0.0.1) holds idle connections and reopens others as soon as they close.
// Usage: tamberlo-scores-bench [--clients N] [--requests PER_CLIENT] [--sizes 0,10000,1000000] [--db FILE]
//        tamberlo-scores-bench --flood [--idle 1000] [--reconnecting 300] [--honest 500] [--db FILE]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "ScoreServer.h"
#include "records/RecordsExchange.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr uint32_t kLoopback = 0x7F000001u;
// No run goes on longer than this, whatever the counts asked for.
constexpr int kMaxSecondsPerRun = 30;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Body(uint32_t& seed, int results)
{
    std::string text = std::to_string(results) + "\n";
    for (int i = 0; i < results; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += "p" + std::to_string(seed % 200000) + "\n" + std::to_string(seed % 100000) + "\n0\n0\n0\n0\n0\n";
    }
    std::string body = tilvan::records::EncodeSubmissionBody(text + "0\n");
    return "POST /scores HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request over a new connection (from a loopback address of its own when from is not 0); its
// latency in ms, or -1 when it was not answered 200.
double Request(int port, const std::string& request, uint32_t from = 0)
{
    Clock::time_point start = Clock::now();
    Olvarn::Socket s;
    if (!s.Create() || (from != 0 && !s.BindLocal(from)) || !s.StartConnect(Olvarn::SocketAddress{kLoopback, port}) ||
        s.WaitFor(false, true, 5000) != Olvarn::Socket::Wait::Ready || s.ConnectFailed())
        return -1;
    size_t sent = 0;
    std::string reply;
    char buffer[8192];
    while (MsSince(start) < 10000) {
        if (sent < request.size()) {
            long n = s.Send(request.data() + sent, request.size() - sent);
            if (n < 0)
                return -1;
            sent += static_cast<size_t>(n);
        }
        if (s.WaitFor(true, false, 50) != Olvarn::Socket::Wait::Ready)
            continue;
        long got = s.Receive(buffer, sizeof buffer);
        if (got == -2)
            continue;
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    return reply.compare(0, 15, "HTTP/1.0 200 OK") == 0 ? MsSince(start) : -1;
}

void Preload(scores::ScoreStore& store, long long& stored, long long target, uint32_t& seed, int64_t now)
{
    Clock::time_point start = Clock::now();
    long long before = stored;
    while (stored < target) {
        tilvan::records::CSubmission submission;
        for (int i = 0; i < 100 && stored < target; ++i, ++stored) {
            seed = seed * 1103515245u + 12345u;
            tilvan::records::CSubmittedResult r;
            r.mName = "p" + std::to_string(seed % 200000);
            r.mScore = static_cast<int>(seed % 100000);
            // Spread over the last two days: some count for today, all for all time.
            r.mAgeMinutes = static_cast<int>((seed >> 8) % 2880);
            submission.mQueued.push_back(r);
        }
        if (!store.Add(submission, now)) {
            std::fprintf(stderr, "preload failed: %s\n", store.LastError().c_str());
            std::exit(1);
        }
    }
    if (stored > before)
        std::printf("stored %lld results more in %.1f s\n", stored - before, MsSince(start) / 1000);
}

void Run(scores::ScoreStore& store, const char* what, long long stored, int clients, int perClient, int idle)
{
    scores::ScoreServer server(store);
    // Every client here is 127.0.0.1: neither its submissions nor its connections are bounded.
    server.SetClientLimits(0, 0);
    server.SetMaxConnectionsPerClient(1 << 20);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        std::exit(1);
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.Serve(stop); });
    std::vector<Olvarn::Socket> held(static_cast<size_t>(idle));
    for (Olvarn::Socket& s : held)
        if (s.Create())
            s.StartConnect(Olvarn::SocketAddress{kLoopback, server.Port()});
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<int> failed{0};
    Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            uint32_t seed = 77u + static_cast<uint32_t>(c);
            for (int i = 0; i < perClient && MsSince(start) < kMaxSecondsPerRun * 1000.0; ++i) {
                double ms = Request(server.Port(), Body(seed, 1));
                if (ms < 0)
                    ++failed;
                else
                    latencies[static_cast<size_t>(c)].push_back(ms);
            }
        });
    for (std::thread& t : threads)
        t.join();
    double seconds = MsSince(start) / 1000;
    std::vector<double> all;
    for (const auto& list : latencies)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    for (Olvarn::Socket& s : held)
        s.Close();
    stop = true;
    serving.join();
    if (all.empty()) {
        std::printf("%-26s %9lld stored: no request answered (%d failed)\n", what, stored, failed.load());
        return;
    }
    std::printf("%-26s %9lld stored: %6zu answered, %d failed, %7.0f requests/s, median %6.2f ms, p99 %7.2f ms, "
                "slowest %7.2f ms\n",
                what, stored, all.size(), failed.load(), all.size() / seconds, all[all.size() / 2],
                all[std::min(all.size() - 1, all.size() * 99 / 100)], all.back());
}
// Keeps count connections from 127.0.0.1 to the server open, opening again each one it closes
// (counted in reopened), until done or kMaxSecondsPerRun.
void KeepReconnecting(const Olvarn::SocketAddress& to, int count, const std::atomic<bool>& done,
                      std::atomic<long>& reopened)
{
    std::vector<Olvarn::Socket> own(static_cast<size_t>(count));
    for (Olvarn::Socket& s : own)
        if (s.Create())
            s.StartConnect(to);
    char buffer[512];
    Clock::time_point start = Clock::now();
    while (!done && MsSince(start) < kMaxSecondsPerRun * 1000.0) {
        for (Olvarn::Socket& s : own) {
            if (s.WaitFor(true, false, 0) != Olvarn::Socket::Wait::Ready)
                continue;
            long got = s.Receive(buffer, sizeof buffer);
            if (got == 0 || got == -1) {
                if (s.Create())
                    s.StartConnect(to);
                ++reopened;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The latencies of count honest submissions from 127.0.1.x, eight at a time, in order from the
// fastest; failed counts those not answered 200. Bounded by kMaxSecondsPerRun.
std::vector<double> HonestRequests(int port, int count, std::atomic<int>& failed)
{
    constexpr int kHonestThreads = 8;
    std::vector<std::vector<double>> latencies(kHonestThreads);
    std::atomic<int> next{0};
    Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kHonestThreads; ++c)
        threads.emplace_back([&, c] {
            uint32_t seed = 991u + static_cast<uint32_t>(c);
            for (int i = next++; i < count && MsSince(start) < kMaxSecondsPerRun * 1000.0; i = next++) {
                // 200 addresses, a few submissions each: well inside one address's minute.
                const uint32_t from = 0x7F000100u + static_cast<uint32_t>(i % 200) + 1;
                double ms = Request(port, Body(seed, 1), from);
                if (ms < 0)
                    ++failed;
                else
                    latencies[static_cast<size_t>(c)].push_back(ms);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<double> all;
    for (const auto& list : latencies)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    return all;
}

// Honest submissions from 127.0.1.x while 127.0.0.1 holds idle connections and reopens others as
// they close. Bounded: the honest clients stop after their count or kMaxSecondsPerRun.
int Flood(scores::ScoreStore& store, int idleCount, int reconnecting, int honest)
{
    scores::ScoreServer server(store);
    if (!server.Listen("127.0.0.1", 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.Serve(stop); });
    const Olvarn::SocketAddress to{kLoopback, server.Port()};
    std::vector<Olvarn::Socket> idle(static_cast<size_t>(idleCount));
    for (Olvarn::Socket& s : idle)
        if (s.Create())
            s.StartConnect(to);
    std::atomic<bool> honestDone{false};
    std::atomic<long> reopened{0};
    std::thread reopening([&] { KeepReconnecting(to, reconnecting, honestDone, reopened); });
    // Let the flood settle before the honest clients come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::atomic<int> failed{0};
    const std::vector<double> all = HonestRequests(server.Port(), honest, failed);
    honestDone = true;
    reopening.join();
    for (Olvarn::Socket& s : idle)
        s.Close();
    stop = true;
    serving.join();
    const int tried = static_cast<int>(all.size()) + failed.load();
    const long inTime = std::count_if(all.begin(), all.end(), [](double ms) { return ms <= 1000; });
    std::printf("flood: %d idle and %d reconnecting connections from 127.0.0.1 (%ld reopened)\n", idleCount,
                reconnecting, reopened.load());
    std::printf("honest clients from 127.0.1.x: %ld of %d answered 200 within 1 s (%.1f%%), %zu answered at all",
                inTime, tried, tried ? 100.0 * inTime / tried : 0.0, all.size());
    if (!all.empty())
        std::printf(", median %.2f ms, p99 %.2f ms, slowest %.2f ms", all[all.size() / 2],
                    all[std::min(all.size() - 1, all.size() * 99 / 100)], all.back());
    std::printf("\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    int clients = 8, perClient = 250;
    int idle = 1000, reconnecting = 300, honest = 500;
    bool flood = false;
    std::string sizes = "0,10000,1000000", db = "/tmp/tamberlo-scores-bench.db";
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--flood") {
            flood = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        ++i;
        if (option == "--idle")
            idle = std::max(0, std::min(5000, std::atoi(argv[i])));
        else if (option == "--reconnecting")
            reconnecting = std::max(0, std::min(2000, std::atoi(argv[i])));
        else if (option == "--honest")
            honest = std::max(1, std::min(10000, std::atoi(argv[i])));
        else if (option == "--clients")
            clients = std::max(1, std::min(64, std::atoi(argv[i])));
        else if (option == "--requests")
            perClient = std::max(1, std::min(100000, std::atoi(argv[i])));
        else if (option == "--sizes")
            sizes = argv[i];
        else if (option == "--db")
            db = argv[i];
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
    scores::ScoreStore store;
    if (!store.Open(db)) {
        std::fprintf(stderr, "cannot open %s: %s\n", db.c_str(), store.LastError().c_str());
        return 1;
    }
    if (flood) {
        int result = Flood(store, idle, reconnecting, honest);
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((db + suffix).c_str());
        return result;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    long long stored = 0;
    uint32_t seed = 1;
    std::printf("%d clients, %d requests each (one result per request), loopback\n", clients, perClient);
    for (size_t at = 0; at < sizes.size();) {
        size_t comma = sizes.find(',', at);
        long long target =
            std::atoll(sizes.substr(at, comma == std::string::npos ? std::string::npos : comma - at).c_str());
        at = comma == std::string::npos ? sizes.size() : comma + 1;
        Preload(store, stored, target, seed, now);
        long long before = stored;
        Run(store, "plain", stored, clients, perClient, 0);
        stored += static_cast<long long>(clients) * perClient;
        Run(store, "with 50 idle connections", stored, clients, perClient, 50);
        stored += static_cast<long long>(clients) * perClient;
        std::printf("  rows before %lld, after %lld (at most; failed requests store nothing)\n", before, stored);
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
    return 0;
}
