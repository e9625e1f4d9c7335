// The play state's clocks, the level's states in order, focus loss, birds and creatures in the
// level and the crab's catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <lua.hpp>

#include "PlayFixture.h"
#include "board/BoardFixture.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "data/StartupRegistrations.h"
#include "graphics/Image.h"
#include "play/CPlay.h"
#include "play/EventsHost.h"
#include "play/PlayHooks.h"
#include "play/PlayRegistrations.h"
#include "play/TestWater.h"
#include "resources/XMLParser.h"
#include "shell/ShellTestSupport.h"
#include "support/TempDir.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/AnimalConfig.h"
#include "world/environment/CEnvironment.h"

using namespace tilvan;
using playtest::PlayTest;

TEST_F(PlayTest, TheLevelFloatsItsPiecesOnTheWorldsWater)
{
    CLevel& level = play->Level();
    EXPECT_EQ(level.GetWaterLine(), level.Water().GetY());
    const int calm = level.Water().GetSurfaceY(100);
    EXPECT_GT(calm, level.Water().GetY()) << "the surface lies below the water line";
    // The water advances on the level's scaled clock.
    play->Level().Update(300, 1000);
    // The water's time equals the first of the two steps given to Update, 300 and not 1000, so
    // after one update from a fresh level it has taken exactly that one scaled step.
    EXPECT_FLOAT_EQ(level.Water().GetTime(), 300);
}

TEST_F(PlayTest, ABirdUnderAFreeCursorShowsTheHandAndIsCaughtOnceForItsScore)
{
    int fades = 0, scores = 0;
    auto& makers = level_effects::LevelEffectMakers();
    // The maker is swapped for a counter that adds no effect (an empty pointer), so the test can
    // count the catch's fade and check its 500 ms length.
    makers.mFadeImage = [&](const CImage&, FPoint, int ms) {
        EXPECT_EQ(ms, 500);
        ++fades;
        return level_effects::EffectPtr();
    };
    // Counts the floating score and checks it carries the bird kind's score of 250.
    makers.mFloatingScore = [&](int score, FPoint) {
        EXPECT_EQ(score, 250);
        ++scores;
        return level_effects::EffectPtr();
    };
    // One kind, so the spawned bird is this one: it flies between heights 100 and 200 and is worth
    // 250.
    CBirdKind kind;
    kind.mMiny = 100;
    kind.mMaxy = 200;
    kind.mDeltay = 50;
    kind.speed = 100;
    kind.score = 250;
    CBirdController::Kinds() = {kind};
    CLevel& level = play->Level();
    CCursor& cursor = play->Cursor();
    level.Birds().Spawn(0);
    ASSERT_EQ(level.Birds().Birds().size(), 1u);
    // The bird's hit area comes from its picture; a 40 by 30 picture gives the spawned bird a size
    // that the pointer can be over.
    Olvarn::Image picture;
    picture.mWidth = 40;
    picture.mHeight = 30;
    // Birds() hands out a const list, so the cast is needed to give the bird its picture and to
    // read IsFinished later.
    CBird& bird = const_cast<CBird&>(level.Birds().Birds().front());
    bird.GetImage().SetImage(&picture);
    const int x = int(bird.GetPosition().x), y = int(bird.GetPosition().y);

    EXPECT_TRUE(level.MouseMove(x, y, cursor)) << "the hand shows over a bird";
    EXPECT_FALSE(level.MouseMove(x + 100, y, cursor));
    cursor.SetState(CCursor::hammerfish);
    EXPECT_FALSE(level.MouseMove(x, y, cursor)) << "a tool in hand shows no hand";
    EXPECT_FALSE(level.MouseDown(x, y, 1, cursor)) << "nor catches";
    EXPECT_FALSE(bird.IsFinished());
    cursor.SetState(CCursor::free);

    const int before = CPlayerInfo::Instance().score;
    EXPECT_FALSE(level.MouseDown(x, y, -1, cursor)) << "the right button catches nothing";
    // The level has not been started, so this is the start sequence: the bird is still caught and
    // scores, but the click reports false because no piece can be taken then.
    EXPECT_FALSE(level.MouseDown(x, y, 1, cursor)) << "caught during the start sequence; no piece is taken then";
    EXPECT_EQ(CPlayerInfo::Instance().score - before, 250);
    EXPECT_TRUE(bird.IsFinished());
    // Start puts the level into play, so the next click could take pieces; it must still skip the
    // finished bird.
    level.Start();
    EXPECT_FALSE(level.MouseDown(x, y, 1, cursor)) << "a caught bird is not caught again";
    EXPECT_FALSE(level.MouseMove(x, y, cursor));
    EXPECT_EQ(fades, 1);
    EXPECT_EQ(scores, 1);
    EXPECT_EQ(CPlayerInfo::Instance().score - before, 250);
    // A caught bird stays in the list, finished, until the next level update removes it.
    level.Update(16, 16);
    EXPECT_TRUE(level.Birds().Birds().empty()) << "the caught bird leaves at the next step";

    // The makers and the bird kinds are global, so they are cleared here for the tests that
    // follow.
    makers.mFadeImage = nullptr;
    makers.mFloatingScore = nullptr;
    CBirdController::Kinds().clear();
}

TEST_F(PlayTest, ABirdInFrontOfAPieceIsCaughtAndThePieceTakenWithTheSameClick)
{
    CBirdKind kind;
    kind.mMiny = kind.mMaxy = 100;
    kind.speed = 100;
    kind.score = 40;
    CBirdController::Kinds() = {kind};
    CLevel& level = play->Level();
    // Started first, unlike the test above, so the click that catches the bird may also take a
    // piece.
    level.Start();
    level.Birds().Spawn(0);
    ASSERT_EQ(level.Birds().Birds().size(), 1u);
    // A bird wide enough to be in front of every point of the screen.
    Olvarn::Image picture;
    picture.mWidth = picture.mHeight = 4000;
    CBird& bird = const_cast<CBird&>(level.Birds().Birds().front());
    bird.GetImage().SetImage(&picture);
    // A piece in the pipeline under the bird; the click on its position must both catch the bird
    // (score 40) and move the piece into the cursor, emptying the pipeline.
    ASSERT_TRUE(level.Pipeline().AddElement(CElement(1, 0), 0, 0, true));
    const FPoint at = level.Pipeline().GetElements().front()->element.GetPosition();
    const int before = CPlayerInfo::Instance().score;

    EXPECT_TRUE(level.MouseDown(int(at.x), int(at.y), 1, play->Cursor()));
    EXPECT_TRUE(bird.IsFinished());
    EXPECT_EQ(CPlayerInfo::Instance().score - before, 40);
    EXPECT_EQ(play->Cursor().GetState(), CCursor::element_state);
    EXPECT_EQ(play->Cursor().Element().GetId(), 1);
    EXPECT_TRUE(level.Pipeline().GetElements().empty());
    CBirdController::Kinds().clear();
}

TEST_F(PlayTest, ACollectedBonusSetsItsCreatureFreeAboveThePiece)
{
    // The startup registrations are run because CollectBonusKind is called below.
    RunStartupRegistrations({&RegisterPlay});
    ClearBonusTable();
    // Rows are appended in kind order: the empty row, one row per kind from the pufferfish up to
    // the crab, then the crab row and after it the row the cases read as kBonusShark's.
    AddBonusRow("", 0, 0, 0, 0, 1, 0);
    for (int kind = kBonusPufferfish; kind < kBonusCrab; ++kind)
        AddBonusRow("", 0, 0, 0, 0, 1, 0);
    // The name "crab" matches the prototype's id below, so collecting this kind releases that
    // creature and adds 200 to the score.
    AddBonusRow("crab", 10, 0, 0, 200, 1, 0);
    AddBonusRow("nobody", 10, 0, 0, 300, 1, 0);
    ClearAnimalPrototypes();
    auto walker = std::make_unique<CCreeperMover>();
    walker->min_cycles = walker->max_cycles = 1;
    // The prototype is built from a creeper's controller, mover, rotater and thinker; "nobody"
    // gets none, so its row yields only its score.
    auto crab =
        std::make_unique<CAnimal>(EAnimalKind::Creeper, std::make_unique<CCreeperController>(), std::move(walker),
                                  std::make_unique<CRotater>(), std::make_unique<CThinker>());
    crab->id = "crab";
    AddAnimalPrototype(std::move(crab));

    CLevel& level = play->Level();
    const auto& animals = level.Environment().Aquarium().Animals();
    struct Case {
        int kind;
        size_t creatures;
        int score;
    } cases[] = {{kBonusCrab, 1, 200}, {kBonusShark, 1, 300}}; // nobody is no creature: only the score
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CElement piece(1, c.kind);
        piece.SetPosition(300, 400);
        const int before = CPlayerInfo::Instance().score;
        CollectBonusKind(piece);
        EXPECT_EQ(CPlayerInfo::Instance().score - before, c.score);
        // After both cases one creature exists, the crab from the first; the ASSERT also keeps the
        // front() reads below valid.
        ASSERT_EQ(animals.size(), c.creatures);
    }
    // Released 0.7 of the piece's picture centre above it (image centre 20 20 in the test types).
    EXPECT_EQ(animals.front()->id, "crab");
    EXPECT_FLOAT_EQ(animals.front()->pos.x, 300);
    // 0.7 of the picture centre's 20 is 14, so the crab appears at y 400 - 14 = 386, straight
    // above the piece at x 300.
    EXPECT_FLOAT_EQ(animals.front()->pos.y, 400 - 14);
    EXPECT_TRUE(animals.front()->visible);
    ClearAnimalPrototypes();
    ClearBonusTable();
}

TEST_F(PlayTest, SnailSlowsTheScaledClockOnlyAndRampsInAndOut)
{
    play->Level().Start();
    // Factor 0.5 for 10000 ms: each 10 ms frame advances the scaled clock by 10 times the current
    // factor.
    play->AddPause(0.5f, 10000);
    // (ms already run, scaled step of the next 10 ms frame)
    const std::pair<int, float> table[] = {{0, 10.0f}, {500, 7.5f}, {1000, 5.0f}, {5000, 5.0f}, {9500, 7.5f}};
    int elapsed = 0;
    for (auto [at, scaled] : table) {
        // Runs whole 10 ms frames up to the table's time, then measures the next frame; the 0.11
        // tolerance allows for the ramp moving within that frame.
        while (elapsed < at) {
            play->UpdateF(10);
            elapsed += 10;
        }
        play->UpdateF(10);
        elapsed += 10;
        EXPECT_NEAR(play->LastScaledStep(), scaled, 0.11f) << "at " << at << " ms";
    }
    // Runs the pause out; the frame after it must be unscaled again.
    while (play->GetPause() > 0)
        play->UpdateF(10);
    play->UpdateF(10);
    EXPECT_FLOAT_EQ(play->LastScaledStep(), 10.0f);
}

TEST_F(PlayTest, PauseFactorIsClampedAndAnExtensionDoesNotRampInAgain)
{
    // A factor above 1 is clamped: with 3.0 the frame still scales to the full 10.
    play->AddPause(3.0f, 1000);
    play->UpdateF(10);
    EXPECT_FLOAT_EQ(play->LastScaledStep(), 10.0f);
    play->AddPause(-1.0f, 10000);
    // The factor -1 clamps to 0 and the time is added to what is left: 1000 - 10 + 10000 = 10990.
    EXPECT_FLOAT_EQ(play->GetPause(), 10990.0f);
    play->UpdateF(10);
    // Factor 0 and no second ramp-in: the frame is frozen.
    EXPECT_FLOAT_EQ(play->LastScaledStep(), 0.0f);
}

// One cell filled by one piece makes the grid full; the overflow flag is set in the same frame to
// show the win takes precedence.
TEST_F(PlayTest, AFullBoardWinsEvenWhenThePipelineOverflowsInTheSameFrame)
{
    OneCellBoard();
    play->Level().Start();
    ASSERT_TRUE(play->Level().Grid().InsertElement(PieceOnCell()));
    play->Level().Pipeline().is_full = true;
    play->UpdateF(10);
    EXPECT_EQ(play->Level().get_state(), CLevel::ending);
    EXPECT_TRUE(play->Level().is_winning());
    // The ending state lasts one frame here before the level becomes won.
    play->UpdateF(10);
    EXPECT_EQ(play->Level().get_state(), CLevel::win);
}

namespace
{

// Notes which parts of a level have advanced, in the order they did, within one update. The parts
// with a control record (the grid's and the pipeline's pieces, the fire, a bird) say so through the
// hold hook of a hovered record; the effects through an effect of their own; the creator, the
// scenery and the water are seen to have moved on by whichever of those speaks next.
struct UpdateRecorder {
    // Must be set before Begin and Heard, which read the level's creator, scenery and water.
    CLevel* level = nullptr;
    // Maps each hovered control id to the part that owns it; ids missing from the map are noted as
    // "control N".
    std::map<int, std::string> partOfControl;
    float creatorTime = 0, waterTime = 0;
    int meltAlpha = 0;
    // Each part appears once, at the first moment it was seen to advance.
    std::vector<std::string> order;
    // Runs when the pipeline speaks, so that it overflows within the frame.
    std::function<void()> onPipeline;

    // Takes the snapshot the silent parts are compared with; it must run after all setup and just
    // before the update.
    void Begin()
    {
        creatorTime = level->Creator().GetTimeLeft();
        waterTime = level->Water().GetTime();
        meltAlpha = level->Environment().Location().MeltAlpha();
        order.clear();
    }
    void Note(const std::string& part)
    {
        if (std::find(order.begin(), order.end(), part) == order.end())
            order.push_back(part);
    }
    // The silent parts are checked before noting the speaker, so one that moved is placed ahead of
    // the part that spoke after it.
    void Heard(const std::string& part)
    {
        if (level->Creator().GetTimeLeft() != creatorTime)
            Note("creator");
        if (level->Environment().Location().MeltAlpha() != meltAlpha)
            Note("environment");
        if (level->Water().GetTime() != waterTime)
            Note("water");
        Note(part);
        // Runs after "pipeline" is noted, so the overflow it causes happens during the pipeline's
        // own step.
        if (part == "pipeline" && onPipeline)
            onPipeline();
    }
    void HeardControl(int id)
    {
        auto it = partOfControl.find(id);
        Heard(it == partOfControl.end() ? "control " + std::to_string(id) : it->second);
    }
};

class RecordingEffect : public level_effects::CLevelEffect
{
public:
    explicit RecordingEffect(UpdateRecorder& r) : recorder(r) {}
    // Each effect update reports "effects".
    void Update(float) override { recorder.Heard("effects"); }
    void Draw(Olvarn::Graphics&) override {}

private:
    UpdateRecorder& recorder;
};

int RecordHold(lua_State* L)
{
    // The recorder's address is the closure's first upvalue, set when "record" is registered; the
    // first Lua argument is the control id.
    auto* recorder = static_cast<UpdateRecorder*>(lua_touserdata(L, lua_upvalueindex(1)));
    recorder->HeardControl(int(luaL_checkinteger(L, 1)));
    // No values are returned to Lua.
    return 0;
}

// Marks each record of that id as hovered with no hold delay, which the test relies on to make the
// part call on_mouse_hold during its own update step.
void Hover(int id)
{
    for (lua_private::control_id* record : CHintRegistry::Instance().Controls())
        if (record->id == id) {
            record->mHovered = true;
            record->mHoldDelay = 0;
        }
}

} // namespace

// One update advances the creator, the effects, the scenery, the grid, the water, the fire, the
// pipeline and the birds in that order, and only then asks whether the level has ended, so the end
// check sees everything this frame did: an overflow during the pipeline's step ends the level in the
// same frame, and a full grid wins over it.
TEST_F(PlayTest, AnUpdateAdvancesTheLevelsPartsInOrderAndThenChecksTheEnd)
{
    // The script routes on_mouse_hold to the C function "record"; main and on_bird_created do
    // nothing.
    playtest::EventsHost host("function main() end\n"
                              "function on_mouse_hold(id, x, y, flag) record(id) end\n"
                              "function on_bird_created(id, x, y) end\n");
    UpdateRecorder recorder;
    // Pushes the recorder's address and wraps RecordHold around it as its one upvalue, then
    // exposes it to Lua as the global "record".
    lua_pushlightuserdata(host.State(), &recorder);
    lua_pushcclosure(host.State(), RecordHold, 1);
    lua_setglobal(host.State(), "record");
    CBirdKind kind;
    kind.mMiny = 100;
    kind.mMaxy = 200;
    kind.mDeltay = 50;
    kind.speed = 100;
    CBirdController::Kinds() = {kind};

    struct Case {
        const char* name;
        bool gridFull;
        int state;
        bool winning;
    } cases[] = {{"an overflow loses", false, CLevel::ending, false},
                 {"a full grid wins over an overflow", true, CLevel::ending, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh play state per case, so the first case's level, effect and end state do not
        // carry into the second.
        play = std::make_unique<CPlay>(nullptr);
        CLevel& level = play->Level();
        // Two cells; the piece takes the first, and the second too when the grid is to be full.
        std::array<bool, CGrid::kCells> enabled{};
        enabled[0] = true;
        // When the grid is to be full only cell 0 is enabled, and the one piece fills the board;
        // otherwise cell 2 stays empty.
        enabled[2] = c.gridFull ? false : true;
        level.Grid().Configure(FPoint(100, 100), enabled);
        level.Start();
        // The grid finds itself full at its own step in the frame, before the pipeline overflows.
        ASSERT_TRUE(level.Grid().InsertElement(PieceOnCell()));
        ASSERT_FALSE(level.Grid().IsFull());
        // The pipeline piece gives the pipeline a control record to speak through.
        ASSERT_TRUE(level.Pipeline().AddElement(CElement(0, 0), 0, 0, true));
        level.Birds().Spawn(0);
        ASSERT_EQ(level.Birds().Birds().size(), 1u);
        // The creator counts down towards its next piece, the scenery melts, the water waves.
        level.Creator().SetTimeLeft(5000);
        level.MeltScenery(1000);
        level.AddEffect(std::make_shared<RecordingEffect>(recorder));

        // Assigned rather than replaced, since the effects added to levels keep a reference to
        // this same object.
        recorder = UpdateRecorder{};
        recorder.level = &level;
        const int gridPiece = level.Grid().GetElements().front()->element.GetControlId();
        const int pipelinePiece = level.Pipeline().GetElements().front()->element.GetControlId();
        recorder.partOfControl = {
            {gridPiece, "grid"}, {pipelinePiece, "pipeline"}, {CONTROL_FIRE, "fire"}, {CBird::kControlId, "birds"}};
        // Every part with a record is hovered, so each calls the hook once in its own step.
        for (int id : {gridPiece, pipelinePiece, int(CONTROL_FIRE), CBird::kControlId})
            Hover(id);
        // Sets the overflow mid-frame, after the grid's step but before the end check.
        recorder.onPipeline = [&level] { level.Pipeline().is_full = true; };
        recorder.Begin();
        play->Level().Update(10, 10);
        EXPECT_EQ(recorder.order, (std::vector<std::string>{"creator", "effects", "environment", "grid", "water",
                                                            "fire", "pipeline", "birds"}));
        EXPECT_EQ(level.Grid().IsFull(), c.gridFull);
        EXPECT_EQ(level.get_state(), c.state);
        EXPECT_EQ(level.is_winning(), c.winning);
    }
    CBirdController::Kinds().clear();
}

TEST_F(PlayTest, AnOverflowLosesAndTheSlowDownStopsSlowing)
{
    OneCellBoard();
    play->Level().Start();
    play->AddPause(0.5f, 10000);
    for (int i = 0; i < 150; ++i)
        play->UpdateF(10);
    // 150 frames (1500 ms) pass the 1000 ms ramp-in, so the factor is 0.5 and a frame scales to 5.
    ASSERT_FLOAT_EQ(play->LastScaledStep(), 5.0f);
    play->Level().Pipeline().is_full = true;
    play->UpdateF(10);
    EXPECT_EQ(play->Level().get_state(), CLevel::ending);
    play->UpdateF(10);
    EXPECT_EQ(play->Level().get_state(), CLevel::lose);
    // The snail's clock is gone: after "try again" the panel shows none.
    EXPECT_FLOAT_EQ(play->GetPause(), 0);
    play->UpdateF(10);
    EXPECT_FLOAT_EQ(play->LastScaledStep(), 10.0f);
}

namespace
{

// A level effect that runs for a number of updates.
class CountedEffect : public level_effects::CLevelEffect
{
public:
    explicit CountedEffect(int updates) : left(updates) {}
    // Counts down one per update and reports finished on the last one: CountedEffect(1) finishes
    // on its first update.
    void Update(float) override { finished = --left <= 0; }
    void Draw(Olvarn::Graphics&) override {}

private:
    int left;
};

} // namespace

// The states a level passes through, noted as they change, frame by frame: none may be skipped.
TEST_F(PlayTest, ALevelWalksItsStatesInOrder)
{
    struct Case {
        const char* name;
        bool win;
        int effectUpdates;
        std::vector<int> states;
        int endingFrames;
    };
    const int b = CLevel::before_start, n = CLevel::normal, d = CLevel::danger, e = CLevel::ending;
    const Case cases[] = {
        {"a loss without running effects", false, 0, {b, n, d, n, e, CLevel::lose}, 1},
        {"a loss waits for the running effects", false, 3, {b, n, d, n, e, CLevel::lose}, 3},
        {"a win clears the running effects", true, 3, {b, n, d, n, e, CLevel::win}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play = std::make_unique<CPlay>(nullptr);
        OneCellBoard();
        CLevel& level = play->Level();
        // Starts with the state before any frame; frame() then adds a state only when it differs
        // from the last seen, and counts the frames that end in ending.
        std::vector<int> seen{level.get_state()};
        int endingFrames = 0;
        auto frame = [&] {
            play->UpdateF(10);
            endingFrames += level.get_state() == CLevel::ending;
            if (level.get_state() != seen.back())
                seen.push_back(level.get_state());
        };
        // A frame before Start leaves the level before_start.
        frame();
        level.Start();
        seen.push_back(level.get_state());
        frame();
        // A nearly full pipeline moves the level to danger; clearing the flag returns it to
        // normal.
        level.Pipeline().is_nearly_full = true;
        frame();
        level.Pipeline().is_nearly_full = false;
        frame();
        // The effect needs effectUpdates + 1 updates; per the cases, a loss stays in ending 3
        // frames for 3, while a win leaves after 1 whatever runs.
        level.AddEffect(std::make_shared<CountedEffect>(c.effectUpdates + 1));
        if (c.win)
            ASSERT_TRUE(level.Grid().InsertElement(PieceOnCell()));
        else
            level.Pipeline().is_full = true;
        // Ten frames are enough for every case to reach its final state.
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_EQ(seen, c.states);
        EXPECT_EQ(endingFrames, c.endingFrames);
        EXPECT_EQ(level.is_winning(), c.win);
    }
}

TEST_F(PlayTest, LosingFocusOpensThePauseMenuAtTheNextTick)
{
    play->Level().Start();
    // The play state turns inactive at once, but the menu opens only on the next Update, through
    // the panel's button, which the fixture's panel records.
    play->LostFocus();
    EXPECT_TRUE(play->IsInactive());
    play->Update();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], CPlay::kMenuButton);
    play->GotFocus();
    // With focus back, a further Update presses nothing.
    play->Update();
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(PlayTest, TheCrabsCatchBurstsIntoSplintersAndShowsItsBonusScore)
{
    struct Spread {
        int lifeMs;
        float factor;
        int maxCount;
    };
    std::vector<Spread> spreads;
    std::vector<int> scores;
    auto& makers = level_effects::LevelEffectMakers();
    // The makers are global, so they are copied here and restored at the end.
    const auto saved = makers;
    // The spread maker records its arguments and returns no effect.
    makers.mSpread = [&](const CElement&, int lifeMs, float factor, int maxCount) {
        spreads.push_back({lifeMs, factor, maxCount});
        return nullptr;
    };
    makers.mFloatingScore = [&](int score, FPoint) {
        scores.push_back(score);
        return nullptr;
    };
    ClearBonusTable();
    AddBonusRow("", 0, 0, 0, 0, 1, 0);
    AddBonusRow("pufferfish", 10, 2, 1, 100, 5, 0.5f);
    const int before = CPlayerInfo::Instance().score;

    // A piece without a bonus still bursts into splinters but gives no score.
    play->Level().ShowCrabCatch(CElement(1, kBonusNone));
    play->Level().ShowCrabCatch(CElement(1, kBonusPufferfish));

    ASSERT_EQ(spreads.size(), 2u);
    // The burst lasts 3000 ms with factor 0.5 and at most 12 splinters, none of which comes from
    // the pufferfish row.
    EXPECT_EQ(spreads[0].lifeMs, 3000);
    EXPECT_EQ(spreads[0].factor, 0.5f);
    EXPECT_EQ(spreads[0].maxCount, 12);
    EXPECT_EQ(scores, std::vector<int>{100}) << "only a piece with a bonus scores";
    // The pufferfish row's score of 100 is added to the player's score as well as shown.
    EXPECT_EQ(CPlayerInfo::Instance().score, before + 100);
    makers = saved;
    ClearBonusTable();
}
