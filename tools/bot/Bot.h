// The bot: a widget that, update by update, answers the game's windows, opens the levels asked for
// and plays them through the program's own input queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "AreaCheck.h"
#include "BenchMeter.h"
#include "BotOptions.h"
#include "platform/input/AppMessage.h"
#include "screens/ScreenQuery.h"
#include "widgets/Widget.h"

namespace tilvan
{
class CGameApp;
class CMapWindow;
class CPlay;
class CGameScreen;
} // namespace tilvan

namespace tilvan::bot
{

class AudioCapture;

class Bot : public Olvarn::Widget
{
public:
    Bot(CGameApp& app, Options options);

    void Update() override;
    // Left alone on the map it does nothing more: the game's own answer stands.
    int QuietUpdates() const override { return idle ? kQuietForever : 0; }

    bool allWon = true;
    int played = 0;
    // Set when the game's sound is written to a file.
    AudioCapture* capture = nullptr;
    // Levels played to their end: won, or lost with no try left.
    int LevelsFinished() const { return finished; }
    // The bot ended the session (--end-session) at a level's end.
    bool EndedSession() const { return sessionEnded; }
    // The level in play measured (bench runs only).
    BenchMeter meter;
    // The pictures drawn by areas checked against whole ones (--check-areas).
    AreaCheck areaCheck;

private:
    void Post(Olvarn::AppMessageKind kind, int x, int y, int64_t buttons = 0);
    void Click(int x, int y, bool right = false);
    void ClickCentre(Olvarn::Widget& widget);
    void Key(int key);
    void Leave();

    // The steps of an update, in order.
    void CaptureSound();
    void MeasureBench();
    // False when the bot moved itself above the game screen, to be updated after it from now on.
    bool CheckAreas(CGameScreen* screen);
    // On the map with nothing more to do (--idle-on-map): true once the bot lets the game be.
    bool IdleOnMap();
    // At a level's end with its box open (--end-session): true once the session is ended.
    bool EndSessionAtLevelEnd();
    // Where the game opens the first time a game state is seen: a continued game shows where it was kept.
    void NoteFirstState(CGameScreen& screen);
    bool StopWhenAsked();
    void Trace(CGameScreen* screen);
    void ReportEnd(CPlay& play);
    bool AnswerDialog();
    bool AnswerMenus();
    void OpenLevelFromMap();
    void PlayLevel(CPlay& play);
    bool StartOver();

    // A move in a level: tools first, then a piece picked, turned, placed or burnt.
    void PlayMove(CPlay& play);
    bool UseTools(CPlay& play);
    bool UseToolInHand(CPlay& play);
    bool PickTool(CPlay& play);
    void ChoosePiece(CPlay& play);
    void PlaceCarried(CPlay& play);
    void PressTool(int slot);
    void ClickButton(int id);
    void Finish(CPlay& play, bool won);
    void ExplainLoss(CPlay& play);

    CGameApp& app;
    ScreenQuery query;
    Options opt;
    int wait = 0;
    int updates = 0;
    int phase = 0; // 0 choose, 1 carrying: turning, 2 carrying: placing, 3 burning
    int targetRot = 0, targetC = 0, targetR = 0;
    bool reported = false;
    bool lostOnPurpose = false;
    bool quitting = false;
    // Given up on the level in play to try it again: the bot stops moving until the pipeline
    // overflows and the game offers another try.
    bool givingUp = false;
    // The level and try the random generator was last seeded for.
    int seededFor = -1;
    int levelStartUpdate = 0;
    // Losses of the level in play; levels won or given up.
    int tries = 0, finished = 0;
    // A board piece the octopus moves to mend small holes: where to lift it, and where it goes.
    struct Move {
        bool planned = false, lifted = false;
        int x = 0, y = 0, rot = 0, c = 0, r = 0;
    } move, smash;
    bool idle = false;
    bool sessionEnded = false;
    bool stateNoted = false;
};

} // namespace tilvan::bot
