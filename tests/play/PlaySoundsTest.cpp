// What the player hears in play: the right button and the wheel turning a carried piece, tools taken
// and used, the crab's landing.
#include <gtest/gtest.h>

#include "PlayFixture.h"
#include "board/BoardFixture.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "data/StartupRegistrations.h"
#include "graphics/Image.h"
#include "play/CPlay.h"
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

namespace
{

// Play with an application that keeps the sounds it is asked to play.
class HeardPlayTest : public PlayTest
{
protected:
    static constexpr int kTurn = 1, kOff = 2, kCrab = 3;
    HeardPlayTest()
    {
        resources.AddSound("SOUND_ELEMENT_ROTATION", kTurn);
        resources.AddSound("SOUND_BONUS_OFF", kOff);
        resources.AddSound("SOUND_BONUS_CRAB", kCrab);
    }
    shelltest::TestApp app;
    shelltest::TestResources resources;
};

} // namespace

TEST_F(HeardPlayTest, TheRightButtonTurnsACarriedPieceOrPutsTheToolAway)
{
    struct Case {
        const char* name;
        int state, stateAfter, rotationAfter;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"nothing in hand", CCursor::free, CCursor::free, 0, {}},
        {"a piece turns one step", CCursor::element_state, CCursor::element_state, 1, {kTurn}},
        {"a lifted piece turns too", CCursor::octopus_element, CCursor::octopus_element, 1, {kTurn}},
        {"the hammerfish is put away", CCursor::hammerfish, CCursor::free, 0, {kOff}},
        {"the pufferfish is put away", CCursor::pufferfish, CCursor::free, 0, {kOff}},
        {"the octopus is put away", CCursor::octopus, CCursor::free, 0, {kOff}},
    };
    CCursor& cursor = play->Cursor();
    CPlayerInfo::Instance().bonus_count = {1, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cursor.Reset();
        cursor.SetState(c.state);
        if (cursor.IsCarrying())
            cursor.SetElement(CElement(1, 0));
        app.mSounds.clear();
        // The play state gives the right button to the cursor before the listeners.
        play->MouseDown(500, 300, -1);
        // A second click while the piece still turns does nothing.
        play->MouseDown(500, 300, -2);
        cursor.Update(CElement::kTurnTime, CElement::kTurnTime);
        EXPECT_EQ(cursor.GetState(), c.stateAfter);
        EXPECT_EQ(cursor.Element().GetRotation(), c.rotationAfter);
        EXPECT_EQ(app.mSounds, c.sounds);
    }
}

TEST_F(HeardPlayTest, TheWheelTurnsOnlyACarriedPieceEitherWay)
{
    CCursor& cursor = play->Cursor();
    cursor.SetState(CCursor::element_state);
    cursor.SetElement(CElement(1, 0));
    // (wheel, rotation after the turn)
    const std::pair<int, int> steps[] = {{-1, 1}, {+1, 0}, {+1, 5}, {-3, 0}};
    for (auto [wheel, rotation] : steps) {
        play->MouseWheel(wheel);
        cursor.Update(CElement::kTurnTime, CElement::kTurnTime);
        EXPECT_EQ(cursor.Element().GetRotation(), rotation) << wheel;
    }
    EXPECT_EQ(app.mSounds, std::vector<int>(4, kTurn));
    cursor.SetState(CCursor::free);
    cursor.SetState(CCursor::hammerfish);
    app.mSounds.clear();
    play->MouseWheel(-1);
    EXPECT_TRUE(app.mSounds.empty()) << "a tool does not turn";
}

// A tool whose last use is spent is put away at the cursor's next update, unless it holds a piece.
TEST_F(HeardPlayTest, UsingATool)
{
    OneCellBoard();
    CLevel& level = play->Level();
    level.Start();
    CCursor& cursor = play->Cursor();
    CPlayerInfo& player = CPlayerInfo::Instance();
    const FPoint cell = level.Grid().GetCell(0, 0)->mCenter;
    auto placePiece = [&] {
        ASSERT_TRUE(level.Grid().InsertElement(PieceOnCell()));
        level.Grid().Update(2000);
    };
    auto click = [&] { return level.MouseDown(int(cell.x), int(cell.y), 1, cursor); };

    struct Case {
        int uses;
        int stateAfterUpdate;
    } hammerCases[] = {{2, CCursor::hammerfish}, {1, CCursor::free}};
    for (const Case& c : hammerCases) {
        SCOPED_TRACE(c.uses);
        player.bonus_count = {0, 0, c.uses, 0};
        player.bonus_used = {};
        cursor.SetState(CCursor::hammerfish);
        placePiece();
        app.mSounds.clear();
        EXPECT_TRUE(click());
        EXPECT_EQ(player.GetBonusCount(kSlotHammerfish), c.uses - 1);
        EXPECT_TRUE(player.bonus_used[kSlotHammerfish]);
        EXPECT_EQ(cursor.GetState(), CCursor::hammerfish) << "the tool stays in hand after a use";
        cursor.Update(16, 16);
        EXPECT_EQ(cursor.GetState(), c.stateAfterUpdate);
        EXPECT_EQ(app.mSounds, c.stateAfterUpdate == CCursor::free ? std::vector<int>{kOff} : std::vector<int>{});
        cursor.Reset();
    }

    // The octopus's last use lifts a piece: it is kept until the piece is set down again.
    player.bonus_count = {0, 0, 0, 1};
    cursor.SetState(CCursor::octopus);
    placePiece();
    EXPECT_TRUE(click());
    EXPECT_EQ(player.GetBonusCount(kSlotOctopus), 0);
    // The cursor follows the mouse, which holds the piece a row above where it lay (a carried piece
    // hangs below the pointer).
    const FPoint lifted = cursor.Element().GetPosition();
    app.GetWidgetManager()->mLastMouseX = int(lifted.x);
    app.GetWidgetManager()->mLastMouseY = int(lifted.y) - CElement::kRowHeight;
    cursor.Update(16, 16);
    EXPECT_EQ(cursor.GetState(), CCursor::octopus_element);
    ASSERT_TRUE(level.MouseDown(int(cursor.pos.x), int(cursor.pos.y), 1, cursor));
    EXPECT_EQ(cursor.GetState(), CCursor::octopus);
    cursor.Update(16, 16);
    EXPECT_EQ(cursor.GetState(), CCursor::free);
}

// A tool chosen while the last one's strike still plays shows its own picture from the start, frozen;
// put away, it leaves at once and the pointer comes back, instead of lingering until the old strike
// would have ended.
TEST_F(HeardPlayTest, ChoosingAToolStartsItsPictureAfreshSoPuttingItAwayShowsThePointer)
{
    for (const char* id : {"IMAGE_GUI_CURSOR_HAMMERFISH", "IMAGE_GUI_CURSOR_PUFFERFISH"})
        resources.Animate(resources.AddImage(id, 160, 40, 4, 1), 4, 100);
    CCursor& cursor = play->Cursor();
    CPlayerInfo::Instance().bonus_count = {1, 0, 1, 0};
    cursor.SetState(CCursor::hammerfish);
    cursor.UseBonus();
    cursor.Update(150, 150);
    ASSERT_TRUE(cursor.Image().IsAnimatingOnce());
    ASSERT_EQ(services::AppCursor(), 5);

    cursor.SetState(CCursor::pufferfish);
    EXPECT_EQ(cursor.Image().GetId(), "IMAGE_GUI_CURSOR_PUFFERFISH");
    EXPECT_FALSE(cursor.Image().IsAnimatingOnce());
    EXPECT_EQ(cursor.Image().GetTime(), 0);
    EXPECT_TRUE(cursor.Image().GetFlags() & CImage::STOP_ANIMATION);
    cursor.RightClick(0, 0);
    EXPECT_EQ(cursor.GetState(), CCursor::free);
    EXPECT_EQ(cursor.Image().GetImage(), nullptr);
    EXPECT_EQ(services::AppCursor(), 0);

    // A strike of the tool in hand still plays to its end when the tool is put away.
    cursor.SetState(CCursor::hammerfish);
    cursor.UseBonus();
    cursor.RightClick(0, 0);
    EXPECT_EQ(cursor.Image().GetId(), "IMAGE_GUI_CURSOR_HAMMERFISH");
    cursor.Update(400, 400);
    cursor.Update(10, 10);
    EXPECT_EQ(cursor.Image().GetImage(), nullptr);
    EXPECT_EQ(services::AppCursor(), 0);
}

TEST_F(HeardPlayTest, TheCrabsLandingIsHeardOnceWhenItChangedPieces)
{
    InstallPlayEvents();
    CPipeline& pipe = play->Level().Pipeline();
    ASSERT_TRUE(pipe.AddElement(CElement(1, 0), 10, 0, true));
    pipe.Update(10);
    pipe.CollectWaterBonuses();
    EXPECT_EQ(app.mSounds, std::vector<int>{kCrab});
    pipe.CollectWaterBonuses();
    EXPECT_EQ(app.mSounds, std::vector<int>{kCrab}) << "nothing left to change: silent";
    SetBoardEvents(nullptr);
}
