// The bot's command line.
#include "BotOptions.h"

#include <cstdio>
#include <cstdlib>

namespace tilvan::bot
{

namespace
{

// Reads "N" or "N-M". The first number comes from strtol; the last equals the first unless a dash
// follows it. The range holds only when it starts at 1 or more, does not run backwards and the
// text is used to its end. "2-5" gives 2 and 5. "5-2" fails. "3x" fails, since end is left on the
// x. An empty text fails, as strtol reads 0.
bool ParseRange(const char* text, int& first, int& last)
{
    char* end = nullptr;
    first = static_cast<int>(std::strtol(text, &end, 10));
    last = first;
    if (end && *end == '-')
        last = static_cast<int>(std::strtol(end + 1, &end, 10));
    return first >= 1 && last >= first && end && *end == '\0';
}

} // namespace

// A switch that takes a value takes the next argument with it. Such a switch given as the last
// argument fails the i + 1 < argc test and falls through to the usage line.
int ParseOptions(int argc, char** argv, Options& opt)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--levels" && i + 1 < argc) {
            if (!ParseRange(argv[++i], opt.first, opt.last)) {
                std::fprintf(stderr, "tamberlo-bot: --levels takes N or N-M\n");
                return 2;
            }
        } else if (a == "--seed" && i + 1 < argc) {
            // Text that is not a number seeds with 0, and the seed still counts as given.
            opt.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
            opt.seeded = true;
        } else if (a == "--show") {
            opt.show = true;
        } else if (a == "--record" && i + 1 < argc) {
            opt.record = argv[++i];
        } else if (a == "--stop-after" && i + 1 < argc) {
            // Text that is not a number gives 0, which means the bot never leaves on its own.
            opt.stopAfter = std::atoi(argv[++i]);
        } else if (a == "--bench") {
            opt.bench = true;
        } else if (a == "--paced") {
            opt.paced = true;
        } else if (a == "--idle-on-map") {
            opt.idleOnMap = true;
        } else if (a == "--retry") {
            opt.retry = true;
        } else if (a == "--lose") {
            opt.lose = true;
        } else if (a == "--end-session") {
            opt.endSession = true;
        } else if (a == "--unsaved-end") {
            // The unsaved end is a kind of session end, so it turns that on too.
            opt.endSession = true;
            opt.unsavedEnd = true;
        } else if (a == "--check-areas") {
            opt.checkAreas = true;
        } else if (a == "--check-redraw") {
            opt.checkRedraw = true;
        } else if (a == "--audio" && i + 1 < argc) {
            opt.audio = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: tamberlo-bot [--levels N-M] [--seed N] [--show] [--lose] [--retry] [--bench "
                "[--paced]] [--idle-on-map] [--end-session] [--unsaved-end] [--record FILE] [--stop-after UPDATES] "
                "[--audio FILE.wav] [--check-areas] [--check-redraw]\n");
            return 2;
        }
    }
    // Only an unknown switch or a bad range returns 2; -1 means every argument was taken.
    return -1;
}

} // namespace tilvan::bot
