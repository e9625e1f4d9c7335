// tamberlo-scores: the score server the game's records window talks to.
// Usage: tamberlo-scores --port N --db FILE [--bind ADDRESS]
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ScoreServer.h"
#include "platform/Log.h"

namespace
{
// Set from the signal handler and by the ranking thread; Serve returns once it reads true.
std::atomic<bool> gStop{false};

void OnSignal(int)
{
    gStop = true;
}

int Usage()
{
    Olvarn::LogWrite(Olvarn::LogLevel::Error, "usage: tamberlo-scores --port N --db FILE [--bind ADDRESS]");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    int port = -1;
    std::string db;
    std::string address = "127.0.0.1";
    // Options come in pairs, and the loop reads only whole pairs; any unknown option name ends the
    // program with exit code 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--db")
            db = argv[i + 1];
        else if (option == "--bind")
            address = argv[i + 1];
        else
            return Usage();
    }
    // An even argc means a last option had no value, which the loop skipped: "--port 80 --db"
    // gives argc 4 and is refused here.
    if (argc % 2 == 0 || port < 0 || port > 65535 || db.empty())
        return Usage();
    scores::ScoreStore store;
    if (!store.Open(db)) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "cannot open %s: %s", db.c_str(), store.LastError().c_str());
        return 1;
    }
    scores::ScoreServer server(store);
    if (!server.Listen(address, port)) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "cannot listen on %s:%d", address.c_str(), port);
        return 1;
    }
    // Handlers go in only after Listen succeeds, so an interrupt before then ends the process the
    // default way.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Olvarn::LogWrite(Olvarn::LogLevel::Info, "tamberlo-scores listening on %s:%d", address.c_str(), server.Port());
    // A database from before the best tables is ranked while the port is open; submissions are
    // answered "503" until it is done.
    std::atomic<bool> rankingFailed{false};
    std::thread ranking;
    if (!store.Ready()) {
        Olvarn::LogWrite(Olvarn::LogLevel::Info, "ranking the stored results");
        ranking = std::thread([&] {
            if (store.RankStoredResults()) {
                Olvarn::LogWrite(Olvarn::LogLevel::Info, "stored results ranked");
                return;
            }
            Olvarn::LogWrite(Olvarn::LogLevel::Error, "cannot rank the stored results: %s", store.LastError().c_str());
            rankingFailed = true;
            // Stopping the server makes main return 1 instead of serving without ranked tables.
            gStop = true;
        });
    }
    server.Serve(gStop);
    // The thread holds references to store and rankingFailed, so it must finish before they go out
    // of scope.
    if (ranking.joinable())
        ranking.join();
    return rankingFailed ? 1 : 0;
}
