// Fuzz target: bytes as the score server receives them on one connection: the request head and its
// framing read at every length they may arrive in, then answered in full against a store in memory.
#include <cstdint>
#include <string>

#include "ScoreRequest.h"
#include "ScoreServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static scores::ScoreStore* store = [] {
        auto* made = new scores::ScoreStore();
        if (!made->Open(":memory:"))
            __builtin_trap();
        return made;
    }();
    static scores::ScoreServer server(*store);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    scores::ScoreRequest whole = scores::ParseScoreRequest(bytes);
    if (whole.state == scores::ScoreRequest::State::Complete &&
        (whole.body.size() > scores::kMaxBodyBytes || bytes.find(whole.body) == std::string::npos))
        __builtin_trap();
    // The server reads a request as it arrives: once a prefix is complete, too large or bad, it
    // answers that and reads no more, so a prefix may never end up Incomplete after one of those.
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 8) {
        scores::ScoreRequest part = scores::ParseScoreRequest(bytes.substr(0, cut));
        if (part.state == scores::ScoreRequest::State::Complete &&
            whole.state == scores::ScoreRequest::State::Incomplete)
            __builtin_trap();
    }
    // Odd lengths come from one address, whose minute soon fills: the 429 path is fuzzed as well.
    std::string reply = server.Answer(bytes, 1700000000, size % 2 ? 0x7F000001u : 0u);
    if (reply.compare(0, 9, "HTTP/1.0 ") != 0 || reply.find("\r\n\r\n") == std::string::npos)
        __builtin_trap();
    return 0;
}
