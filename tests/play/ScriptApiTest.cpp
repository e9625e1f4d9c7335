// What the events script reads of the game: the functions over the player's record and the
// properties of pieces, bonuses and the cursor, each against the state it reads.
#include <gtest/gtest.h>

#include <functional>

#include "board/BoardFixture.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "play/CCursor.h"
#include "play/EventsHost.h"

using namespace tilvan;

namespace
{

// Each test here starts from a reset player record and a bonus table holding exactly one row per
// kind from 0 through kBonusGoldy, so any cost a script reads comes from a known row.
class ScriptApiTest : public ::testing::Test
{
protected:
    // The table is cleared before the rows are added, so the loop's rows are the only ones, with
    // kind k at row k.
    void SetUp() override
    {
        boardtest::LoadTestTypes();
        CPlayerInfo::Instance().Reset();
        ClearBonusTable();
        // Costs 0 to 70 by kind, so a kind read as another answers another cost.
        for (int kind = 0; kind <= kBonusGoldy; ++kind)
            AddBonusRow("", 1, kind * 10, 0, 0, 0, 0);
    }
    // The record is a process-wide instance, so it is reset here as well as in SetUp; whatever a
    // test sets does not outlast that test.
    void TearDown() override
    {
        ClearBonusTable();
        CPlayerInfo::Instance().Reset();
    }
};

} // namespace

TEST_F(ScriptApiTest, PlayerFunctionsReadTheRecord)
{
    // The script only defines an empty main; each Eval below runs an expression in the same Lua
    // state, against whatever the record holds at that moment.
    playtest::EventsHost host("function main() end");
    CPlayerInfo& player = CPlayerInfo::Instance();
    // A case names an expression, a setter applied to a freshly reset record, and the exact text
    // the expression must evaluate to.
    struct Case {
        const char* expression;
        std::function<void(CPlayerInfo&)> set;
        const char* expected;
    };
    // The free-space cases show the function divides by 43: 43 gives 1.0000, 0 gives 0.0000, and
    // 10 gives 10/43 = 0.23256, printed as 0.2326. For bonus_count {1,2,3,4}, types 1 to 4 read
    // slots 0, 2, 1 and 3, giving "1324". Crab, 0, -1 and 99 each give 0. get_bonus_cost(7) is 70
    // from the fixture's last row, and 8 has no row, so it gives 0.
    const Case cases[] = {
        {"get_pearl_count()", [](CPlayerInfo& p) { p.points = 17; }, "17"},
        {"get_level_number()", [](CPlayerInfo& p) { p.level = 5; }, "5"},
        {"is_bonus_level()", [](CPlayerInfo& p) { p.is_bonus_level = true; }, "true"},
        {"is_bonus_level()", [](CPlayerInfo&) {}, "false"},
        {"get_elements_count()", [](CPlayerInfo& p) { p.elements_num = 9; }, "9"},
        {"string.format('%.4f', get_free_space())", [](CPlayerInfo& p) { p.free_space = 43; }, "1.0000"},
        {"string.format('%.4f', get_free_space())", [](CPlayerInfo& p) { p.free_space = 0; }, "0.0000"},
        {"string.format('%.4f', get_free_space())", [](CPlayerInfo& p) { p.free_space = 10; }, "0.2326"},
        {"get_fire_upgrade()", [](CPlayerInfo& p) { p.fire_level = 2; }, "2"},
        // Each type reads its own slot: pufferfish 0, snail 1, hammerfish 2, octopus 3.
        {"get_bonus_count(1) .. get_bonus_count(2) .. get_bonus_count(3) .. get_bonus_count(4)",
         [](CPlayerInfo& p) {
             p.bonus_count = {1, 2, 3, 4};
         },
         "1324"},
        {"get_bonus_count(bonus_class.crab) .. get_bonus_count(0) .. get_bonus_count(-1) .. get_bonus_count(99)",
         [](CPlayerInfo& p) {
             p.bonus_count = {1, 2, 3, 4};
         },
         "0000"},
        {"tostring(is_bonus_used(bonus_class.hammerfish)) .. tostring(is_bonus_used(bonus_class.snail))",
         [](CPlayerInfo& p) {
             p.bonus_used = {false, false, true, false};
         },
         "truefalse"},
        {"tostring(is_bonus_used(1)) .. tostring(is_bonus_used(3)) .. tostring(is_bonus_used(5))",
         [](CPlayerInfo& p) {
             p.bonus_used = {false, true, false, false};
         },
         "falsetruefalse"},
        {"get_bonus_cost(bonus_class.octopus) .. ' ' .. get_bonus_cost(7) .. ' ' .. get_bonus_cost(8)",
         [](CPlayerInfo&) {}, "40 70 0"},
        {"tostring(is_fire_used()) .. tostring(is_wood_used()) .. tostring(is_nextice_used())",
         [](CPlayerInfo& p) { p.flags = CPlayerInfo::fire_used; }, "truefalsefalse"},
        {"tostring(is_fire_used()) .. tostring(is_wood_used()) .. tostring(is_nextice_used())",
         [](CPlayerInfo& p) { p.flags = CPlayerInfo::wood_used | CPlayerInfo::next_ice_used; }, "falsetruetrue"},
        {"tostring(is_in_custom_data(3)) .. tostring(is_in_custom_data(4))",
         [](CPlayerInfo& p) { p.custom_data = {3}; }, "truefalse"},
        {"get_fire_upgrade_cost(0) .. get_fire_upgrade_cost(4)", [](CPlayerInfo&) {}, "00"},
    };
    // The record is reset before each setter, so a field set by one case cannot make a later case
    // pass or fail. SCOPED_TRACE names the expression that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        player.Reset();
        c.set(player);
        EXPECT_EQ(host.Eval(c.expression), c.expected);
    }
    // A statement that returns nothing gives empty text; its effect is checked in the record's
    // set.
    EXPECT_EQ(host.Exec("insert_custom_data(12)"), "");
    EXPECT_EQ(player.custom_data, std::set<int>{12});
    // The host collects every script error raised by the cases above, so one check covers them
    // all.
    EXPECT_TRUE(host.mErrors.empty());
}

TEST_F(ScriptApiTest, PiecesBonusesAndTheCursorAsScriptsSeeThem)
{
    // math.floor turns the cursor's float position into integers for the %d fields. The handler
    // only stores a global, which Eval reads afterwards.
    playtest::EventsHost host(R"(
function main() end
function on_mouse_click(id, x, y, cursor, flag)
  seen = string.format("%d %d %d %d %d %d", id, cursor.state, cursor.element.id, cursor.element.bonus.type,
                       math.floor(cursor.pos.x), math.floor(cursor.pos.y))
end
)");
    CElement piece(2, kBonusSnail);
    piece.SetPosition(31.5f, 47);
    // The piece is bound by pointer, so the SetBonusKind call below is visible to Lua without
    // binding it again.
    luabind::globals(host.State())["piece"] = &piece;
    EXPECT_EQ(host.Eval("piece.id .. ' ' .. piece.pos.x .. ' ' .. piece.pos.y"), "2 31.5 47");
    EXPECT_EQ(host.Eval("piece.bonus.type == bonus_class.snail"), "true");
    piece.SetBonusKind(kBonusNone);
    // Kind none reads as type 0.
    EXPECT_EQ(host.Eval("piece.bonus.type"), "0");
    // goldy is 7, the last kind, whose fixture row has cost 70.
    EXPECT_EQ(host.Eval("bonus_class.goldy"), "7");

    CCursor cursor;
    cursor.SetElement(CElement(3, kBonusOctopus));
    cursor.SetState(CCursor::element_state);
    cursor.pos = FPoint(120, 340);
    lua_private::control_id control(-1);
    // MouseClick calls the script's on_mouse_click with the control's id. The expectation is built
    // from control.id, so it does not depend on which id the constructor assigns.
    control.MouseClick(5, 6, &cursor, false);
    // element_state reads as state 1, and the octopus piece as id 3 with bonus type 4.
    EXPECT_EQ(host.Eval("seen"), std::to_string(control.id) + " 1 3 4 120 340");
    // An empty hand carries the empty piece.
    cursor.SetState(CCursor::free);
    cursor.EmptyElement();
    control.MouseClick(5, 6, &cursor, false);
    // The free state reads as 0 and the emptied element as id 0 with bonus 0, while the position
    // stays at 120, 340.
    EXPECT_EQ(host.Eval("seen"), std::to_string(control.id) + " 0 0 0 120 340");
    // The streamed message is built only when the check fails, so front() is called only when
    // there is an error to show.
    EXPECT_TRUE(host.mErrors.empty()) << host.mErrors.front();
}
