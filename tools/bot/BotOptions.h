// What the bot is asked to do: the levels, the seed, and how it plays and measures them, from its
// command line.
#pragma once

#include <string>

namespace tilvan::bot
{

constexpr int kMaxTries = 3;

struct Options {
    int first = 1, last = 3;
    unsigned seed = 1;
    bool seeded = false, show = false, lose = false;
    // After a loss the level is tried again (up to kMaxTries times) instead of ending the run.
    bool retry = false;
    // Measure the frames of the level in play: every update drawn, the wall time between updates kept.
    bool bench = false;
    // Measured with every present waiting for the screen's refresh in real time, as a player's
    // would; otherwise the run goes at full speed, on the same clock and so through the same game.
    bool paced = false;
    // A recording of the game the bot plays, for the program to replay (tamberlo -play -demofile=...).
    std::string record;
    // Updates after which the bot leaves, level won or not (0: never); keeps recordings short.
    int stopAfter = 0;
    // A WAV file the game's sound is written to, one update's worth of frames per update.
    std::string audio;
    // Once on the level map, the bot lets the game be: for measuring the map left alone.
    bool idleOnMap = false;
    // At the first level's end, with its box or window open, the bot ends the session (a
    // termination signal, as a logout sends) instead of answering: the game must end and keep
    // the game for "continue".
    bool endSession = false;
    // With endSession: no file may grow from the signal on, so the save at the session's end fails.
    bool unsavedEnd = false;
    // After every update the game screen is drawn by the areas its state said changed and whole,
    // and the two pictures compared.
    bool checkAreas = false;
    // Every frame presented is compared with a whole draw of every widget (the program's redraw check);
    // a frame that differs fails the run.
    bool checkRedraw = false;
};

// The bot's switches; 2 (and a usage line) for one it does not know, -1 when all were taken.
int ParseOptions(int argc, char** argv, Options& opt);

} // namespace tilvan::bot
