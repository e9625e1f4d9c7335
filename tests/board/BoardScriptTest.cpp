/*
 * Checks that board events reach a Lua script through CScriptBoardEvents, and that a pipeline
 * handed to Lua answers for itself. The script must run before the board classes are registered
 * and the events installed; then a piece is inserted over a shown pearl, and the script's log must
 * show the pearl count change before the insertion, with the piece's control id, type and x. The
 * events are cleared at the end.
 */
#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "board/BoardScript.h"
#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "shell/script/CScript.h"
#include "support/TempDir.h"

using namespace tilvan;

TEST(BoardScript, HooksReachTheScriptWithThePiece)
{
    boardtest::LoadTestTypes();
    Olvarn::ThreadRandom().Seed(21);
    testsupport::TempDir dir;
    dir.WriteFile("events.lua", R"(
log = ""
function main() end
function on_insert_element(id, e, inserted)
  log = log .. string.format("insert %d %d %s %d;", id, e.id, tostring(inserted), math.floor(e.pos.x))
end
function on_pearl_count_changed(a, count, flag)
  log = log .. string.format("pearls %d %d %s;", a, count, tostring(flag))
end
function on_pearl_creation(id) log = log .. "pearl;" end
)");
    CBasicScript host(dir.File("events.lua"), "main");
    host.Run();
    RegisterBoardScriptClasses(host.State());
    int pearls = 4, score = 0;
    // The first callback gives the new pearl count, 5 on its first call; the second adds to the
    // score, which must reach 10.
    CScriptBoardEvents events(host, {[&] { return ++pearls; }, [&](int s) { score += s; }, nullptr});
    SetBoardEvents(&events);

    std::array<bool, CGrid::kCells> enabled;
    enabled.fill(true);
    CGrid grid;
    grid.Configure(FPoint(0, 0), enabled);
    grid.AddPearl();
    grid.GetPearls()[0]->min_percent = 0;
    grid.UpdateCompletion(); // shown at once on a free cell
    const CGridPearl& gp = *grid.GetPearls()[0];
    // For a pearl at x = 7, y = 4, (7 + 4) % 2 = 1 gives c = 6.
    int c = gp.x - (gp.x + gp.y) % 2, r = gp.y; // an up cell over or beside it
    ASSERT_GE(c, 0);
    CElement e(1); // the diamond covers (c, r) and (c + 1, r)
    FPoint centre = e.GetCenter();
    // Column c is 20 pixels wide and row r starts 35 pixels lower per row, less one row, as the
    // grid's cells lie.
    e.SetPosition(c * 20 + centre.x, r * 35 - 35 + centre.y);
    ASSERT_TRUE(grid.InsertElement(e));
    int placedId = grid.GetElements()[0]->element.GetControlId();
    EXPECT_EQ(placedId, e.GetControlId()); // the copy shares the control

    lua_getglobal(host.State(), "log");
    std::string log = lua_tostring(host.State(), -1);
    lua_pop(host.State(), 1);
    EXPECT_EQ(log, "pearls 0 5 true;insert " + std::to_string(placedId) + " 1 true " +
                       std::to_string(static_cast<int>(e.GetPosition().x)) + ";");
    EXPECT_EQ(score, 10);

    // The pipeline answers its fullness to scripts.
    boardtest::FlatWater water;
    CPipeline pipe(&water);
    pipe.AddElement(CElement(2), 10, 0, false); // 5 of 43 slots
    luabind::globals(host.State())["pipe"] = &pipe;
    ASSERT_EQ(luaL_dostring(host.State(), "return pipe:get_full_percents()"), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(lua_tonumber(host.State(), -1)), 5.0f / 43);
    lua_pop(host.State(), 1);
    // The events object is local, so it is cleared before the test ends and no later board event
    // reaches it.
    SetBoardEvents(nullptr);
}
