// The fire and the wood: the script's controls for them and their hooks, burning carried pieces,
// buying fire levels, and the melt of a piece burnt while drawing in 3D.
#include <gtest/gtest.h>

#include "board/BoardFixture.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "play/CCursor.h"
#include "play/CFire.h"
#include "play/EventsHost.h"
#include "world/effects/CMeltEffect.h"

using namespace tilvan;

namespace
{

// Sound id registered under SOUND_FIRE, so a burn can be checked by finding exactly this number in
// the app's played sounds.
constexpr int kFireSound = 7;

// The events script notes the fire's and the wood's hooks in one line.
const char* const kScript = R"(
log = ""
function main() end
function on_mouse_enter(id, cursor) log = log .. string.format("enter %d %d;", id, cursor.state) end
function on_mouse_click(id, x, y, cursor, flag)
  log = log .. string.format("click %d %d %d %s;", id, x, y, tostring(flag))
end
function on_mouse_hold(id, x, y, flag) end
)";

// Each test gets a fresh fire built from a four-level config whose delays run 4000, 3000, 2000 and
// 1000 ms and whose wood costs run 0, 5, 10 and 15 points, plus a script host whose hooks append
// one entry per call to its log global.
class FireTest : public ::testing::Test
{
protected:
    // Order matters here: the player and config are reset before being filled, and the level
    // definition must point at the location before Begin reads the fire position from it.
    void SetUp() override
    {
        boardtest::LoadTestTypes();
        // Puts points, fire level, flags and statistics back to their defaults, since the player
        // is a single shared instance across tests.
        CPlayerInfo::Instance().Reset();
        // A fire picture of 40 x 60 (34 x 51 at level 0), wood of 50 x 30 at (+60, +20).
        resources.AddImage("IMAGE_TEST_FIRE", 40, 60);
        resources.AddImage("IMAGE_TEST_FIRE_ON", 40, 60);
        resources.AddImage("IMAGE_TEST_WOOD", 50, 30);
        resources.AddImage("IMAGE_EFFECTS_HAZE", 16, 16);
        resources.AddSound("SOUND_FIRE", kFireSound);
        CFireConfig& c = FireConfig();
        // FireConfig returns shared state, so it is wiped before filling; otherwise fields left by
        // another test would leak in.
        c = CFireConfig();
        c.image = "IMAGE_TEST_FIRE";
        c.image_on = "IMAGE_TEST_FIRE_ON";
        // Level n gets delay 4000 - 1000n and cost 5n. For example, level 2 is 2000 ms and 10
        // points, and level 3 is 1000 ms and 15 points.
        for (int n = 0; n <= 3; ++n) {
            c.delay[n] = 4000 - 1000 * n;
            c.mCost[n] = 5 * n;
            c.wood_image[n] = "IMAGE_TEST_WOOD";
        }
        // With the fire at (100, 200), this offset puts the wood at (160, 220), and its 50 x 30
        // rectangle is centred at (185, 235), which is where wx and wy point.
        c.wood_offset = Olvarn::OlvarnVector2(60, 20);
        location.fire_pos = CFloatPair{100, 200};
        definition.location = &location;
        fire = std::make_unique<CFire>();
        fire->Begin(definition);
    }
    // The fire is released first, then the shared config, the 3D switch and the player are
    // restored, so the next test starts from defaults.
    void TearDown() override
    {
        fire.reset();
        FireConfig() = CFireConfig();
        CElement::SetUse3D(false);
        CPlayerInfo::Instance().Reset();
        boardtest::LoadTestTypes();
    }
    // Reads the script's log and clears it, so each check sees only the hook calls made since the
    // previous Log().
    std::string Log()
    {
        std::string log = host.Eval("log");
        host.Exec("log = ''");
        return log;
    }
    // Sets the element before the state. The default state is plain carrying; the octopus tests
    // pass octopus_element instead.
    void Carry(int type, int bonus, int state = CCursor::element_state)
    {
        cursor.SetElement(CElement(type, bonus));
        cursor.SetState(state);
    }

    shelltest::TestApp app;
    shelltest::TestResources resources;
    playtest::EventsHost host{kScript};
    CLocationInfo location;
    CLevelInfo definition;
    CCursor cursor;
    std::unique_ptr<CFire> fire;
    // Inside the burning fire at level 0 (103, 209, 34 x 51) and inside the wood (160, 220, 50 x 30).
    const int fx = 120, fy = 230, wx = 185, wy = 235;
};

} // namespace

TEST_F(FireTest, TheScriptFindsTheFireAndTheWoodAtTheirCentres)
{
    // The level-0 picture is the 40 x 60 image scaled to 34 x 51, so fx = 120 and fy = 230 fall
    // inside it. All later tests depend on this rectangle.
    ASSERT_EQ(fire->GetRect(), Olvarn::Rect(103, 209, 34, 51));
    // Exec returns an empty string when the chunk ran without error.
    EXPECT_EQ(host.Exec("local f, w = get_control_pos(controls.fire), get_control_pos(controls.wood)\n"
                        "where = string.format('%g %g %g %g', f.x, f.y, w.x, w.y)"),
              "");
    // The fire's: its picture's place at the level's fire position; the wood's: its rectangle's centre.
    EXPECT_EQ(host.Eval("where"), "117 225 185 235");
    // gtest evaluates the streamed front() only when the check fails, which is when the vector is
    // non-empty.
    EXPECT_TRUE(app.mMessages.empty()) << app.mMessages.front();

    // A hint attaches to each of them.
    EXPECT_EQ(host.Eval("add_hint_to_control(controls.fire, 'burn', vector2(1, 2), 100, 40, 0, 0, false, false, "
                        "false) >= 0 and add_hint_to_control(controls.wood, 'buy', vector2(1, 2), 100, 40, 0, 0, "
                        "false, false, false) >= 0"),
              "true");
    EXPECT_NE(fire->FireControl().mHint, nullptr);
    EXPECT_NE(fire->WoodControl().mHint, nullptr);
    EXPECT_TRUE(app.mMessages.empty()) << app.mMessages.front();
    EXPECT_TRUE(host.mErrors.empty()) << host.mErrors.front();
}

// This script calls every exposed function once. The later checks read this host's globals, so the
// test expects the fire's hooks to reach the newly made host.
TEST_F(FireTest, AScriptCallingTheWholeApiRunsWithoutAMessageOrAnError)
{
    playtest::EventsHost whole(R"(
function main()
  local n = get_sound("SOUND_FIRE") + get_sound("NO_SUCH_SOUND")
  play_sound("SOUND_FIRE")
  play_sound(n)
  local s = tostring(show_hints()) .. local_string("text")
  set_control_pause(controls.fire, 500)
  set_hint_color(10, 79, 130, 255)
  set_hint_font("NO_FONT")
  set_showhints_text("show hints")
  local sum = get_pearl_count() + get_level_number() + get_elements_count() + get_free_space()
    + get_fire_upgrade() + get_fire_upgrade_cost(1) + get_bonus_cost(bonus_class.snail)
    + get_bonus_count(bonus_class.octopus)
  local flags = tostring(is_bonus_level()) .. tostring(is_bonus_used(bonus_class.pufferfish))
    .. tostring(is_fire_used()) .. tostring(is_wood_used()) .. tostring(is_nextice_used())
  insert_custom_data(7)
  local known = is_in_custom_data(7)
  local hint = add_hint_to_control(controls.wood, "wood", get_control_pos(controls.wood), 120, 40, 200, 0,
                                   false, true, true)
  add_image_to_hint(hint, "IMAGE_TEST_WOOD", 0, 0)
  local f = get_control_pos(controls.fire)
  done = known and hint >= 0 and f.x > 0 and sum >= 0 and flags ~= ""
end
function on_mouse_enter(id, cursor)
  entered = string.format("%d %d %d %d %g", id, cursor.state, cursor.element.id, cursor.element.bonus.type,
                          cursor.pos.x)
end
function on_mouse_click(id, x, y, cursor, flag) clicked = id end
function on_mouse_hold(id, x, y, flag) held = id end
)");
    EXPECT_EQ(whole.Eval("done"), "true");
    cursor.pos = FPoint(12, 0);
    Carry(2, kBonusCrab);
    fire->MouseMove(fx, fy, cursor);
    // 600 ms is longer than the 500 ms pause the script set on the fire, so the hold hook has
    // fired by the time of the press.
    fire->Update(600);
    fire->MouseDown(fx, fy, 1, cursor);
    // Reads as fire id 14, carrying state 1, element id 2, the crab's bonus kind, and cursor x of
    // 12.
    EXPECT_EQ(whole.Eval("entered"), "14 1 2 5 12");
    EXPECT_EQ(whole.Eval("held"), "14") << "the script's pause of 500 ms for the fire";
    EXPECT_EQ(whole.Eval("clicked"), "14");
    EXPECT_TRUE(whole.mErrors.empty()) << whole.mErrors.front();
    EXPECT_TRUE(app.mMessages.empty()) << app.mMessages.front();
    EXPECT_EQ(fire->WoodControl().mHint != nullptr, true) << "the hint stays with the wood";
}

TEST_F(FireTest, EnteringTheFireOrTheWoodTellsTheScriptOncePerHover)
{
    // Each step gives a pointer position, the hand state, the log expected after the move, and
    // MouseMove's return value.
    struct Step {
        int x, y;
        int state;
        const char* log;
        bool answer;
    };
    const Step steps[] = {
        {fx, fy, CCursor::free, "enter 14 0;", true},
        {fx + 2, fy + 2, CCursor::free, "", true}, // still over it
        {10, 10, CCursor::free, "", false},
        {fx, fy, CCursor::element_state, "enter 14 1;", true}, // a new hover
        {wx, wy, CCursor::element_state, "", false},           // the wood is for an empty hand
        {wx, wy, CCursor::free, "enter 15 0;", true},
        {wx + 1, wy, CCursor::free, "", true},
        {10, 10, CCursor::free, "", false},
        {wx, wy, CCursor::free, "enter 15 0;", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y) + " state " + std::to_string(s.state));
        // The cursor is only touched when the state changes, so a carried piece stays the same
        // piece between steps.
        if (cursor.GetState() != s.state)
            s.state == CCursor::free ? cursor.SetState(CCursor::free) : Carry(1, 0, s.state);
        // The return value is true only while over a control the current hand can use. The wood
        // refuses a carried piece, so a hover there returns false and logs nothing.
        EXPECT_EQ(fire->MouseMove(s.x, s.y, cursor), s.answer);
        EXPECT_EQ(Log(), s.log);
    }
    EXPECT_TRUE(fire->WoodControl().mHovered);
    EXPECT_FALSE(fire->FireControl().mHovered);

    // An out fire is not announced; the first move after a press is ignored.
    fire->MouseMove(10, 10, cursor);
    // Use puts the fire out with level 0's 4000 ms wait, and 300 ms later it is still faded.
    fire->Use();
    fire->Update(300);
    ASSERT_TRUE(fire->IsFaded());
    fire->MouseMove(fx, fy - 3, cursor);
    EXPECT_EQ(Log(), "");
    // 4000 ms covers the whole wait, so the fire burns again before the press.
    fire->Update(4000);
    fire->MouseMove(10, 10, cursor);
    fire->MouseDown(10, 10, 1, cursor);
    // The first move after a press returns false and announces nothing; only the following move
    // reports the hover.
    EXPECT_FALSE(fire->MouseMove(fx, fy, cursor));
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(fire->MouseMove(fx, fy, cursor));
    EXPECT_EQ(Log(), "enter 14 0;");
    EXPECT_TRUE(host.mErrors.empty()) << host.mErrors.front();
}

TEST_F(FireTest, ClicksReachTheScriptWithTheFiresStateAsTheirFlag)
{
    // The flag is the fire's out state, false while it burns. The fire never takes the click, so
    // MouseDown returns false.
    EXPECT_FALSE(fire->MouseDown(fx, fy, 1, cursor));
    EXPECT_EQ(Log(), "click 14 120 230 false;");
    fire->Use();
    fire->MouseUp(fx, fy, 1, cursor);
    EXPECT_FALSE(fire->MouseDown(fx, fy, 2, cursor));
    EXPECT_EQ(Log(), "click 14 120 230 true;") << "a double click counts; the fire is out";
    EXPECT_FALSE(fire->MouseDown(fx, fy, -1, cursor));
    EXPECT_EQ(Log(), "") << "other buttons reach nothing";
    // Level 1 costs 5 points and the player has 0, yet the click still reaches the script.
    EXPECT_FALSE(fire->MouseDown(wx, wy, 1, cursor)) << "no pearls to buy with";
    EXPECT_EQ(Log(), "click 15 185 235 false;");
    Carry(1, 0);
    fire->MouseDown(wx, wy, 1, cursor);
    EXPECT_EQ(Log(), "") << "the wood hears only an empty hand";
    EXPECT_TRUE(host.mErrors.empty()) << host.mErrors.front();
}

// A burn empties the hand, puts the fire out for the current level's full delay, sets fire_used,
// and plays the fire sound once.
TEST_F(FireTest, BurningACarriedPiece)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    Carry(1, kBonusSnail);
    EXPECT_FALSE(fire->MouseDown(fx, fy, 1, cursor)) << "the click goes on to the listeners after the fire";
    EXPECT_EQ(cursor.GetState(), CCursor::free);
    EXPECT_EQ(cursor.Element().GetId(), 0);
    EXPECT_EQ(cursor.Element().GetBonusKind(), kBonusNone);
    EXPECT_TRUE(fire->IsFaded());
    EXPECT_FLOAT_EQ(fire->DelayTimeLeft(), 4000);
    EXPECT_TRUE(player.HasFlag(CPlayerInfo::fire_used));
    EXPECT_TRUE(player.statistic.bonus_lost) << "the piece's bonus went with it";
    EXPECT_EQ(app.mSounds, std::vector<int>{kFireSound});
    EXPECT_TRUE(fire->Effects().empty()) << "no melt without 3D";

    // The out fire burns nothing; a piece without a bonus loses none.
    player.statistic.bonus_lost = false;
    // Clearing bonus_lost first lets the later check show that a bonus-less piece leaves it false.
    Carry(2, kBonusNone);
    fire->MouseUp(fx, fy, 1, cursor);
    fire->MouseDown(fx, fy, 1, cursor);
    EXPECT_EQ(cursor.GetState(), CCursor::element_state);
    EXPECT_EQ(cursor.Element().GetId(), 2);
    // After the full 4000 ms the fire is lit again, so the next press burns the carried piece.
    fire->Update(4000);
    ASSERT_FALSE(fire->IsFaded());
    fire->MouseDown(fx, fy, 1, cursor);
    EXPECT_EQ(cursor.GetState(), CCursor::free);
    EXPECT_FALSE(player.statistic.bonus_lost);
}

TEST_F(FireTest, APieceLiftedByTheOctopusBurnsAndTheToolStaysInHand)
{
    // When an octopus-lifted piece burns, the hand returns to holding the octopus, not to free.
    Carry(2, kBonusHammerfish, CCursor::octopus_element);
    fire->MouseDown(fx, fy, 1, cursor);
    EXPECT_EQ(cursor.GetState(), CCursor::octopus);
    EXPECT_EQ(cursor.Element().GetId(), 0);
    EXPECT_FALSE(fire->IsFaded()) << "the octopus's burn leaves the fire burning";
    EXPECT_TRUE(CPlayerInfo::Instance().statistic.bonus_lost);
    // A bonus level's fire never goes out.
    definition.mBonus = true;
    // Begin is run again on the changed definition so that the bonus flag takes effect on the
    // fire.
    fire->Begin(definition);
    for (int i = 0; i < 3; ++i) {
        Carry(1, 0);
        fire->MouseDown(fx, fy, 1, cursor);
        EXPECT_EQ(cursor.GetState(), CCursor::free);
        EXPECT_FALSE(fire->IsFaded());
    }
}

TEST_F(FireTest, WoodBuysTheNextLevelAtItsExactCost)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    // From level 2, the next level costs 5 × 3 = 15 points, so 14 fails and exactly 15 succeeds.
    fire->SetLevel(2);
    player.points = 14; // one short of level 3
    EXPECT_FALSE(fire->MouseDown(wx, wy, 1, cursor));
    EXPECT_EQ(player.fire_level, 2);
    player.points = 15;
    EXPECT_TRUE(fire->MouseDown(wx, wy, 1, cursor));
    EXPECT_EQ(player.points, 0);
    EXPECT_EQ(player.fire_level, 3);
    // Level 3's delay: 4000 - 3000 = 1000.
    EXPECT_EQ(fire->Delay(), 1000);
    EXPECT_TRUE(player.HasFlag(CPlayerInfo::wood_used));
    // Level 3 is the last: the wood still hears the click and sells nothing.
    player.points = 100;
    // Discards the earlier clicks' entries, so only the last-level click is checked.
    Log();
    EXPECT_FALSE(fire->MouseDown(wx, wy, 1, cursor));
    EXPECT_EQ(player.points, 100);
    EXPECT_EQ(Log(), "click 15 185 235 false;");
}

// The remaining wait keeps its fraction across a purchase: 2000 of 4000 ms left is half, and half
// of level 1's 3000 ms is 1500.
TEST_F(FireTest, BuyingWoodWhileTheFireIsOutKeepsTheShareOfTheWait)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    fire->Use();
    fire->Update(2000); // half of level 0's 4000 ms
    player.points = 5;
    ASSERT_TRUE(fire->MouseDown(wx, wy, 1, cursor));
    EXPECT_FLOAT_EQ(fire->DelayTimeLeft(), 1500) << "half of level 1's 3000 ms";
}

TEST_F(FireTest, APieceBurntIn3DMeltsInHaze)
{
    // A fifth type of ten filled cells.
    CElementType big = ElementTypes()[3];
    // Two rows of five filled cells give a new fifth type with ten cells, which reaches the
    // particle cap.
    big.mMasks[0] = ParseMask("11111 11111");
    ElementTypes().push_back(big);
    struct Case {
        int type;
        int particles;
    };
    CElement::SetUse3D(true);
    // One filled cell, two, four, six and ten: 2.5 puffs a cell, 8 below 10, at most 25.
    const Case cases[] = {{0, 8}, {1, 8}, {2, 10}, {3, 15}, {4, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // 5000 ms exceeds level 0's 4000 ms delay, so every case finds the fire burning.
        fire->Update(5000); // burning again
        Carry(c.type, 0);
        fire->MouseDown(fx, fy, 1, cursor);
        fire->MouseUp(fx, fy, 1, cursor);
        ASSERT_FALSE(fire->Effects().empty());
        // back() is the melt just added, since the earlier cases' effects sit before it.
        auto* melt = dynamic_cast<CMeltEffect*>(fire->Effects().back().get());
        ASSERT_NE(melt, nullptr);
        EXPECT_EQ(melt->Particles().EnumAllParticles(), c.particles);
        EXPECT_EQ(melt->Element().GetId(), c.type);
        EXPECT_TRUE(melt->Element().IsFading());
    }
    EXPECT_EQ(CMeltEffect::ParticleCount(CElement(0)), 8);

    // The haze rises and is gone within three seconds; then the effect goes.
    fire->Update(100);
    ASSERT_FALSE(fire->Effects().empty());
    const auto& group = fire->Effects().back();
    auto* melt = dynamic_cast<CMeltEffect*>(group.get());
    // These particles belong to the ten-cell case's effect, the newest one.
    for (const CParticle& p : melt->Particles().Groups().at(0).mParticles) {
        EXPECT_LT(p.vel.y, 0) << "upwards";
        EXPECT_GE(p.mLifetime, 2000);
        EXPECT_LT(p.mLifetime, 3000);
    }
    // Another 3100 ms brings the total past 3000 ms after the last burn, beyond every particle's
    // lifetime, so every melt effect has been removed.
    for (int i = 0; i < 31; ++i)
        fire->Update(100);
    EXPECT_TRUE(fire->Effects().empty());
}
