// The cursor on the board: the click road, where a carried piece lands on the widest board and is
// shown, and the tools taken and put back.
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
#include "screens/PatternPaint.h"
#include "screens/WholeRedraw.h"
#include "shell/CHint.h"
#include "shell/CHintRegistry.h"
#include "shell/ShellTestSupport.h"
#include "support/TempDir.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/AnimalConfig.h"
#include "world/environment/CEnvironment.h"

using namespace tilvan;
using playtest::PlayTest;

TEST_F(PlayTest, ClickRoad)
{
    OneCellBoard();
    CElement piece = PieceOnCell();
    FPoint at = piece.GetPosition();
    struct Case {
        const char* name;
        bool started;
        int cursorState;
        int clicks;
        int toolCount;
        bool taken;
        int stateAfter;
    };
    const Case cases[] = {
        {"right button", true, CCursor::free, -1, 0, false, CCursor::free},
        {"before the start", false, CCursor::element_state, 1, 0, false, CCursor::element_state},
        {"nothing in the pipeline", true, CCursor::free, 1, 0, false, CCursor::free},
        {"piece dropped on its cell", true, CCursor::element_state, 1, 0, true, CCursor::free},
        {"lifted piece dropped", true, CCursor::octopus_element, 2, 0, true, CCursor::octopus},
        {"pufferfish without uses", true, CCursor::pufferfish, 1, 0, false, CCursor::pufferfish},
        {"hammerfish on nothing", true, CCursor::hammerfish, 1, 1, false, CCursor::hammerfish},
        {"octopus on nothing", true, CCursor::octopus, 1, 1, false, CCursor::octopus},
    };
    for (const Case& c : cases) {
        play = std::make_unique<CPlay>(nullptr);
        OneCellBoard();
        if (c.started)
            play->Level().Start();
        CPlayerInfo::Instance().bonus_count = {c.toolCount, c.toolCount, c.toolCount, c.toolCount};
        CCursor& cursor = play->Cursor();
        cursor.SetState(c.cursorState);
        if (cursor.IsCarrying())
            cursor.SetElement(piece);
        bool taken = play->Level().MouseDown(static_cast<int>(at.x), static_cast<int>(at.y), c.clicks, cursor);
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(cursor.GetState(), c.stateAfter) << c.name;
    }
}

namespace
{

// The rows named tag of a shipped "data" property file.
std::vector<AttributeRow> ShippedRows(const std::string& file, const std::string& tag)
{
    Olvarn::XMLParser parser;
    EXPECT_TRUE(parser.OpenFile(testsupport::SourceDir() + "/data/properties/" + file)) << file;
    std::vector<AttributeRow> rows;
    Olvarn::XMLElement e;
    while (parser.NextElement(&e))
        if (e.mType == Olvarn::XMLElement::TYPE_START && e.mValue == tag)
            rows.push_back(e.mAttributes);
    return rows;
}

} // namespace

// On the campaign's widest board every piece, in every turn, can be carried onto a place that takes
// the board's rightmost column and dropped there.
TEST_F(PlayTest, EveryPieceLandsOnTheRightmostCellsOfTheWidestBoard)
{
    ClearElementTypes();
    LoadElementTypes(ShippedRows("config.xml", "element"), ShippedRows("offsets.xml", "element_offset"));
    // The board with the most cells in the grid's last column (rows of 40 flags, one row per
    // blank-separated word).
    const int lastColumn = CGrid::kColumns - 1;
    std::array<bool, CGrid::kCells> enabled{};
    FPoint offset;
    int mostOnTheRight = 0;
    for (const AttributeRow& level : ShippedRows("level_config.xml", "level")) {
        std::array<bool, CGrid::kCells> cells{};
        int onTheRight = 0, row = 0, column = 0;
        for (char ch : level.at("grid")) {
            if (ch == ' ') {
                ++row, column = 0;
                continue;
            }
            if (ch == '1') {
                cells[static_cast<size_t>(column * CGrid::kRows + row)] = true;
                onTheRight += column == lastColumn;
            }
            ++column;
        }
        if (onTheRight > mostOnTheRight) {
            mostOnTheRight = onTheRight, enabled = cells;
            offset = FPoint(std::stof(level.at("offx")), std::stof(level.at("offy")));
        }
    }
    ASSERT_GT(mostOnTheRight, 1) << "the campaign has boards as wide as the grid";
    CGrid& grid = play->Level().Grid();
    grid.Configure(offset, enabled);
    play->Level().Start();
    CCursor& cursor = play->Cursor();
    for (int type = 0; type < static_cast<int>(ElementTypes().size()); ++type) {
        CElement piece(type, 0);
        for (int k = 0; k < piece.GetPositions(); ++k) {
            piece.SetRotation(k);
            const CellMask& mask = piece.GetShape();
            int maskRight = 0;
            for (int i = 0; i < 25; ++i)
                if (mask[static_cast<size_t>(i)])
                    maskRight = std::max(maskRight, i / 5);
            // The topmost place whose cells reach the last column (shape origins lie on up cells).
            const int c = lastColumn - maskRight;
            int r = c % 2;
            while (r < CGrid::kRows && !grid.Fits(mask, c, r))
                r += 2;
            ASSERT_LT(r, CGrid::kRows) << "type " << type << " turn " << k;
            cursor.SetState(CCursor::element_state);
            cursor.SetElement(piece);
            // The mouse right of the board: the carried piece follows it as far as it may.
            FPoint centre = piece.GetCenter();
            cursor.pos = FPoint(offset.x + c * 20 + centre.x, offset.y + r * 35 + centre.y - 35);
            cursor.Update(0, 0);
            const int x = static_cast<int>(cursor.pos.x), y = static_cast<int>(cursor.pos.y);
            EXPECT_TRUE(play->Level().MouseDown(x, y, 1, cursor)) << "type " << type << " turn " << k;
            EXPECT_EQ(cursor.GetState(), CCursor::free) << "type " << type << " turn " << k;
            if (!grid.GetElements().empty()) {
                const CGridElement& placed = *grid.GetElements().back();
                EXPECT_EQ(placed.x, c) << "type " << type << " turn " << k;
                grid.RemoveElement(&placed.element);
            }
            cursor.SetState(CCursor::free);
        }
    }
}

// A carried piece is shown where a click sets it, not a row above.
TEST_F(PlayTest, ACarriedPieceIsShownWhereAClickSetsIt)
{
    OneCellBoard();
    play->Level().Start();
    CCursor& cursor = play->Cursor();
    const CElement piece = PieceOnCell();
    cursor.SetState(CCursor::element_state);
    cursor.SetElement(piece);
    cursor.pos = piece.GetPosition();
    cursor.Update(0, 0);
    const FPoint shown = cursor.DrawnCarriedPosition();
    ASSERT_TRUE(play->Level().MouseDown(static_cast<int>(cursor.pos.x), static_cast<int>(cursor.pos.y), 1, cursor));
    const CGrid& grid = play->Level().Grid();
    ASSERT_EQ(grid.GetElements().size(), 1u);
    const FPoint placed = grid.GetElements().back()->element.GetTargetPosition();
    EXPECT_FLOAT_EQ(placed.x, shown.x);
    EXPECT_FLOAT_EQ(placed.y, shown.y);
}

// A bubble a script gives a piece in the pipeline stays on the piece as the player takes it, carries it
// about and drops it, and as it slides onto its cells.
TEST_F(PlayTest, AHintedPieceKeepsItsBubbleWhenCarriedAndPlaced)
{
    OneCellBoard();
    play->Level().Start();
    CPipeline& pipeline = play->Level().Pipeline();
    CElement piece(0, 0);
    auto hint = std::make_shared<CHint>(400, 300, 200, 44, "Take me!", false, false, 300, 2500, false);
    ASSERT_GE(CHintRegistry::Instance().AddHint(piece.GetControlId(), hint), 0);
    ASSERT_TRUE(pipeline.AddElement(piece, 0, 0, true));
    auto expectPointsAt = [&](FPoint at) {
        EXPECT_EQ(hint->mAnchorX, float(int(at.x)));
        EXPECT_EQ(hint->mAnchorY, float(int(at.y)));
    };
    const FPoint inPipeline = pipeline.GetElements().back()->element.GetPosition();
    expectPointsAt(inPipeline);

    CCursor& cursor = play->Cursor();
    cursor.pos = inPipeline;
    ASSERT_TRUE(play->Level().MouseDown(int(inPipeline.x), int(inPipeline.y), 1, cursor));
    ASSERT_TRUE(cursor.IsCarrying());
    for (FPoint to : {FPoint(250.6f, 180.3f), FPoint(131.2f, 140.9f)}) {
        cursor.pos = to;
        cursor.Update(10, 10);
        SCOPED_TRACE(testing::Message() << to.x << "," << to.y);
        EXPECT_NEAR(cursor.Element().GetPosition().x, to.x, 0.01f);
        expectPointsAt(to);
    }

    const FPoint onCell = PieceOnCell().GetPosition();
    const FPoint drop(onCell.x + 6.4f, onCell.y - 9.3f);
    cursor.pos = drop;
    cursor.Update(10, 10);
    ASSERT_TRUE(play->Level().MouseDown(int(drop.x), int(drop.y), 1, cursor));
    CGrid& grid = play->Level().Grid();
    ASSERT_EQ(grid.GetElements().size(), 1u);
    const CElement& placed = grid.GetElements().back()->element;
    ASSERT_TRUE(placed.IsMoving());
    for (int step = 0; placed.IsMoving() && step < 100; ++step) {
        grid.Update(10);
        SCOPED_TRACE(step);
        expectPointsAt(placed.GetPosition());
    }
    EXPECT_FALSE(placed.IsMoving());
    expectPointsAt(placed.GetTargetPosition());
    CHintRegistry::Instance().Reset();
}

// The branches of the road that change the board, the pipeline or a tool count.
TEST_F(PlayTest, ClickRoadToolsAndPutBack)
{
    struct Case {
        const char* name;
        int cursorState;
        bool pieceOnBoard;
        bool clickLeftOfBoard;
        bool taken;
        int stateAfter;
        int toolsLeft;
        size_t boardPiecesAfter;
        size_t pipelinePiecesAfter;
    };
    const Case cases[] = {
        {"hammerfish breaks a board piece", CCursor::hammerfish, true, false, true, CCursor::hammerfish, 0, 0, 0},
        {"octopus lifts a board piece", CCursor::octopus, true, false, true, CCursor::octopus_element, 0, 0, 0},
        {"pufferfish on a taken cell", CCursor::pufferfish, true, false, false, CCursor::pufferfish, 1, 1, 0},
        // The click still goes on to the fire and the effects: the level does not take it.
        {"a drop left of the board goes back to the pipeline", CCursor::element_state, false, true, false,
         CCursor::free, 1, 0, 1},
        {"a lifted piece dropped left of the board keeps the octopus", CCursor::octopus_element, false, true, false,
         CCursor::octopus, 1, 0, 1},
    };
    for (const Case& c : cases) {
        play = std::make_unique<CPlay>(nullptr);
        OneCellBoard();
        play->Level().Start();
        CPlayerInfo::Instance().bonus_count = {1, 1, 1, 1};
        CElement piece = PieceOnCell();
        if (c.pieceOnBoard) {
            ASSERT_TRUE(play->Level().Grid().InsertElement(piece)) << c.name;
            // The piece slides onto its cells first.
            play->Level().Grid().Update(2000);
        }
        CCursor& cursor = play->Cursor();
        cursor.SetState(c.cursorState);
        if (cursor.IsCarrying())
            cursor.SetElement(piece);
        // Over the piece's cell, or far to the left of the board (which starts at x = 100).
        FPoint at =
            c.clickLeftOfBoard ? FPoint(20, piece.GetPosition().y) : play->Level().Grid().GetCell(0, 0)->mCenter;
        if (cursor.IsCarrying())
            cursor.Element().SetPosition(at.x, at.y);
        bool taken = play->Level().MouseDown(static_cast<int>(at.x), static_cast<int>(at.y), 1, cursor);
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(cursor.GetState(), c.stateAfter) << c.name;
        int slot = c.cursorState == CCursor::hammerfish   ? kSlotHammerfish
                   : c.cursorState == CCursor::pufferfish ? kSlotPufferfish
                                                          : kSlotOctopus;
        EXPECT_EQ(CPlayerInfo::Instance().GetBonusCount(slot), c.toolsLeft) << c.name;
        EXPECT_EQ(play->Level().Grid().GetElements().size(), c.boardPiecesAfter) << c.name;
        EXPECT_EQ(play->Level().Pipeline().GetElements().size(), c.pipelinePiecesAfter) << c.name;
    }
}

// The tool's picture, drawn from a widget of one pixel at the screen's corner, on a screen drawn by
// parts as the game draws it: it shows wherever the pointer is, and where it was is shown again when
// it moves or is put away, as a whole redraw of the same state shows.
TEST(PlayCursorPicture, TheToolFollowsThePointerOnAScreenDrawnByParts)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    screenstest::Paint(resources.AddImage("IMAGE_GUI_CURSOR_PUFFERFISH", 40, 36), 5, false);
    CPlayerInfo::Instance().Reset();
    CPlayerInfo::Instance().bonus_count = {3, 3, 3, 3};
    Olvarn::WidgetManager& manager = *app.GetWidgetManager();
    {
        screenstest::LevelScreen screen(manager, 0xFF000000u);
        CCursor cursor;
        auto frameMatchesWholeRedraw = [&](const char* what) {
            const screenstest::PixelDiff diff = screen.AgainstWholeRedraw();
            EXPECT_EQ(diff.count, 0u) << what << ": first at " << diff.x << "," << diff.y;
        };
        auto pointAt = [&](int x, int y) {
            manager.mLastMouseX = x;
            manager.mLastMouseY = y;
            cursor.Update(10, 10);
        };
        frameMatchesWholeRedraw("before");
        cursor.SetState(CCursor::pufferfish);
        pointAt(300, 200);
        frameMatchesWholeRedraw("the tool chosen");
        pointAt(310, 204);
        frameMatchesWholeRedraw("a small move");
        pointAt(900, 500);
        frameMatchesWholeRedraw("over the panel's side");
        cursor.SetState(CCursor::free);
        pointAt(900, 500);
        frameMatchesWholeRedraw("the tool put away");
    }
    CPlayerInfo::Instance().Reset();
}
