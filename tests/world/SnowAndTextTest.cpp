// The snow effect and its flakes, and the animated text with its actions, on clocks the tests drive.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/Random.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/ShellTestSupport.h"
#include "world/particles/CSnowEffect.h"
#include "world/particles/CText.h"
#include "world/particles/CTextAction.h"
#include "world/particles/CTextDropEffect.h"

using namespace tilvan;
using Olvarn::Color;
using Olvarn::OlvarnVector2;

namespace
{

// Owns the 16×16 picture every test flake draws from; Make hands each flake a CImage built over
// this image's address, so a Flake is declared before the flakes it makes and kept beside them.
struct Flake {
    Flake()
    {
        image.mWidth = 16;
        image.mHeight = 16;
    }
    Olvarn::Image image;
    CSnowflake Make(OlvarnVector2 vel, OlvarnVector2 acc, float scale, int lifetime)
    {
        // Every flake starts at (100, 50), so each y checked below is 50 plus the distance fallen.
        return CSnowflake(CImage(&image, 0, 0), {100, 50}, vel, acc, scale, lifetime);
    }
};

// Writes the script to snow.lua in the test's folder and runs creation and each step with stdout
// captured into mLog, where the tests count logged lines by their "-- " prefix.
class SnowFolder : public shelltest::InFolder
{
protected:
    std::unique_ptr<CSnowEffect> Create(const std::string& script)
    {
        Write("snow.lua", script);
        // Capture is started and collected around each single call, since gtest's stdout capture
        // cannot be nested.
        testing::internal::CaptureStdout();
        auto effect = CSnowEffect::Create("snow.lua");
        mLog += testing::internal::GetCapturedStdout();
        return effect;
    }
    void Step(CSnowEffect& effect, float ms)
    {
        testing::internal::CaptureStdout();
        effect.Update(ms);
        mLog += testing::internal::GetCapturedStdout();
    }
    // Grows over the whole test, so each count checked against it is a running total.
    std::string mLog;
};

// Counts occurrences of part, overlapping ones included, because each search resumes one character
// past the last match's start: "aaa" holds "aa" twice.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(Snowflake, ScaleSetsSpeedAndLife)
{
    Flake picture;
    // Velocity and acceleration are multiplied by the scale and the lifetime divided by it: scale
    // 0.5 turns a speed of 100 into 50 and 4000 ms of life into 8000, and scale 2 turns them into
    // 200 and 2000.
    struct Case {
        float scale;
        OlvarnVector2 vel, acc;
        int lifetime;
        float vx, vy, ax;
        int life;
    } cases[] = {
        {0.5f, {0, 100}, {0, 0}, 4000, 0, 50, 0, 8000},
        {2, {10, 100}, {4, 0}, 4000, 20, 200, 8, 2000},
        {1, {0, 0}, {0, 0}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CSnowflake f = picture.Make(c.vel, c.acc, c.scale, c.lifetime);
        EXPECT_FLOAT_EQ(f.vel.x, c.vx);
        EXPECT_FLOAT_EQ(f.vel.y, c.vy);
        EXPECT_FLOAT_EQ(f.acc.x, c.ax);
        EXPECT_EQ(f.mLifetime, c.life);
        EXPECT_FLOAT_EQ(f.image.GetScale(), c.scale);
        // Every flake is drawn mirrored, whatever its inputs.
        EXPECT_TRUE(f.image.GetFlags() & CImage::MIRRORED);
    }
    // Stepped: the velocity first, then the position.
    CSnowflake f = picture.Make({0, 100}, {0, 100}, 1, 5000);
    // One second at 100 px/s with 100 px/s² of pull: the speed becomes 200 before the move, so y
    // goes 50 + 200 = 250.
    f.Update(1000);
    EXPECT_FLOAT_EQ(f.vel.y, 200);
    EXPECT_FLOAT_EQ(f.y, 250);
    // Advanced at once: exactly along the path.
    CSnowflake g = picture.Make({0, 100}, {0, 100}, 1, 5000);
    // The same second in closed form: 50 + 100·1 + ½·100·1² = 200, with the age counted in
    // milliseconds.
    g.Advance(1000);
    EXPECT_FLOAT_EQ(g.y, 200);
    EXPECT_FLOAT_EQ(g.mAge, 1000);
    EXPECT_FALSE(g.mDead);
}

TEST(Snowflake, FadesOverItsLastSecond)
{
    Flake picture;
    // A 3000 ms flake is fully opaque until 2000 ms, then loses alpha in step with the time left:
    // at 2500 ms 255·500/1000 = 127.5 is drawn as 127, and at 3000 ms it reaches 0.
    struct Case {
        float age;
        Color drawn;
    } cases[] = {
        {0, Color::White}, {2000, Color::White}, {2500, Color(255, 255, 255, 127)}, {3000, Color(255, 255, 255, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        shelltest::RecordingImage screen;
        Olvarn::Graphics g(&screen);
        CSnowflake f = picture.Make({0, 0}, {0, 0}, 1, 3000);
        f.mAge = c.age;
        // An x of 10.8 is drawn at pixel 10, so the position is cut, not rounded.
        f.x = 10.8f;
        f.Draw(g);
        ASSERT_EQ(screen.mBlits.size(), 1u);
        EXPECT_EQ(screen.mBlits[0].color, c.drawn);
        EXPECT_EQ(screen.mBlits[0].dest.mX, 10);
        // Drawing leaves the graphics' image modulation off afterwards.
        EXPECT_FALSE(g.GetModulateImages());
    }
}

TEST_F(SnowFolder, InitEmitsCountsAndSpreadsTheField)
{
    // A fixed seed keeps the random spread of ages the same on every run.
    Olvarn::SeedRand(3);
    auto effect = Create(R"(
        function init(effect)
            for i = 1, 10 do effect:emit(1, "NONE", vector2(i, 0), vector2(0, 100), vector2(0, 0), 1, 1000) end
            for i = 1, 5 do effect:emit(2, "NONE", vector2(i, 0), vector2(0, 100), vector2(0, 0), 1, 1000) end
            -- Neither makes a flake that lives: no scale to divide by, no life to spread over.
            effect:emit(4, "NONE", vector2(0, 0), vector2(0, 0), vector2(0, 0), 0, 1000)
            effect:emit(4, "NONE", vector2(0, 0), vector2(0, 0), vector2(0, 0), 1, 0)
            counted = effect:enum_snowflakes(-1) * 100 + effect:enum_snowflakes(3)
        end
        function update(effect) end)");
    // 16 of the 17 emitted flakes remain: 10 in group 1, 5 in group 2 and one of the two in group
    // 4; -1 counts every group, and an unused group counts 0.
    EXPECT_EQ(effect->EnumSnowflakes(-1), 16);
    EXPECT_EQ(effect->EnumSnowflakes(1), 10);
    EXPECT_EQ(effect->EnumSnowflakes(3), 0);
    EXPECT_EQ(effect->EnumSnowflakes(4), 1);
    EXPECT_EQ(Count(mLog, "-- snow"), 1) << mLog;
    lua_getglobal(effect->Script().State(), "counted");
    // The script sees the same counts as the C++ side: 16·100 + 0.
    EXPECT_EQ(lua_tointeger(effect->Script().State(), -1), 1600);
    lua_pop(effect->Script().State(), 1);

    // Spread over their lives, none at its end yet; y follows the age.
    float lowest = 1e9f, highest = -1e9f;
    for (const CSnowflake& f : effect->Groups().at(1)) {
        EXPECT_LT(f.mAge, float(f.mLifetime));
        // Each flake was moved along its path by the age it was given: at 100 px/s from y 0, an
        // age of 420 ms puts it at y 42.
        EXPECT_FLOAT_EQ(f.y, f.mAge / 10.0f);
        lowest = std::min(lowest, f.mAge);
        highest = std::max(highest, f.mAge);
    }
    // The ages differ, so the flakes do not all start together.
    EXPECT_LT(lowest, highest);
    // Whatever the next step brings to its end goes in that step, the lifeless flake first of all.
    Step(*effect, 300);
    for (const auto& group : effect->Groups())
        for (const CSnowflake& f : group.second)
            EXPECT_LT(int(f.mAge), f.mLifetime);
    EXPECT_EQ(effect->EnumSnowflakes(4), 0);
    // An empty update logs nothing, so the line from creation is still the only one.
    EXPECT_EQ(Count(mLog, "-- "), 1) << mLog;
}

TEST_F(SnowFolder, ScriptErrorsAreLoggedAndTheFlakesGoOn)
{
    auto effect = Create(R"(
        function init(effect)
            effect:emit(0, "NONE", vector2(0, 0), vector2(0, 100), vector2(0, 0), 1, 1000)
            effect:emit(0, "NONE", vector2(0, 0), vector2(0, 100), vector2(0, 0), 1, 1000)
            error("init broke")
        end)");
    // The error is logged once, and the two flakes emitted before it are kept.
    EXPECT_EQ(Count(mLog, "-- "), 1) << mLog;
    EXPECT_NE(mLog.find("init broke"), std::string::npos);
    ASSERT_EQ(effect->EnumSnowflakes(0), 2);
    // No "update" at all: the missing function is reported, the flakes still move and die.
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 100 ms reach the 1000 ms lifetime, so both flakes are gone after the loop.
        Step(*effect, 100);
        for (const CSnowflake& f : effect->Groups().at(0))
            EXPECT_FLOAT_EQ(f.y, f.mAge / 10.0f);
    }
    EXPECT_NE(mLog.find("update"), std::string::npos) << mLog;
    // The missing update is logged once over ten steps, not once per step.
    EXPECT_EQ(Count(mLog, "-- "), 2) << mLog;
    EXPECT_EQ(effect->EnumSnowflakes(0), 0);

    // A script that does not parse gives an effect with no flakes and two more logged lines.
    auto broken = Create("this is not lua");
    EXPECT_EQ(broken->EnumSnowflakes(-1), 0);
    EXPECT_EQ(Count(mLog, "-- "), 4) << mLog;
}

TEST_F(SnowFolder, EachStepCallsTheScriptAsItNowStands)
{
    auto effect = Create(R"(
        function init(effect)
            for i = 1, 3 do effect:emit(1, "NONE", vector2(i, 0), vector2(0, 10), vector2(0, 0), 1, 100000) end
        end
        function update(effect) seen = effect:enum_snowflakes(-1) end)");
    // The lambda reads a global as an integer and pops it, so the Lua stack is left as it was.
    lua_State* L = effect->Script().State();
    auto global = [&](const char* name) {
        lua_getglobal(L, name);
        const lua_Integer value = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return value;
    };
    Step(*effect, 10);
    EXPECT_EQ(global("seen"), 3);

    // Run again with other functions: the step calls the new ones, the collection included.
    Write("snow.lua", R"(
        function update(effect)
            effect:emit(2, "NONE", vector2(0, 0), vector2(0, 10), vector2(0, 0), 1, 100000)
            if effect:enum_snowflakes(2) == 2 then error("second flake") end
        end
        function collectgarbage() collected = (collected or 0) + 1 end)");
    testing::internal::CaptureStdout();
    // Run loads the rewritten file into the same Lua state; the following steps call its update
    // and then its collectgarbage, while the three group 1 flakes stay.
    effect->Script().Run();
    mLog += testing::internal::GetCapturedStdout();
    Step(*effect, 10);
    // First step: one group 2 flake, no error, and the collection runs once.
    EXPECT_EQ(global("collected"), 1);
    // A failed step is reported, skips the collection, and the next step calls the script again.
    Step(*effect, 10);
    Step(*effect, 10);
    // The second step's second flake raises the error and collected stays 1; the third step adds a
    // third flake without error, collected becomes 2, and the flake from the failed step is kept.
    EXPECT_EQ(global("collected"), 2);
    EXPECT_EQ(effect->EnumSnowflakes(2), 3);
    EXPECT_EQ(Count(mLog, "-- "), 1) << mLog;
    EXPECT_EQ(Count(mLog, "second flake"), 1) << mLog;
}

TEST(MainMenuSnow, FlakesStayInsideTheirAreaAndTheFieldStaysFull)
{
    testing::internal::CaptureStdout();
    // Capture runs from creation to the end, so anything the real main menu script logs over the
    // run is caught.
    auto effect = CSnowEffect::Create(testsupport::SourceDir() + "/data/scripts/main_snow.lua");
    lua_State* L = effect->Script().State();
    // The script's area table is copied into globals so its four fields can be read as integers.
    ASSERT_EQ(luaL_dostring(L, "ax, ay, aw, ah = area.x, area.y, area.width, area.height"), LUA_OK);
    int area[4];
    const char* names[] = {"ax", "ay", "aw", "ah"};
    for (int i = 0; i < 4; ++i) {
        lua_getglobal(L, names[i]);
        area[i] = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    const int full = effect->EnumSnowflakes(-1);
    EXPECT_GT(full, 50);
    int fewest = full;
    // 6000 steps of 10 ms are a minute of snow; the count is tracked every step, positions once
    // per simulated second.
    for (int step = 0; step < 6000; ++step) {
        effect->Update(10);
        fewest = std::min(fewest, effect->EnumSnowflakes(-1));
        if (step % 100 != 0)
            continue;
        for (const auto& group : effect->Groups())
            for (const CSnowflake& f : group.second) {
                ASSERT_GE(f.x, area[0]) << "step " << step;
                ASSERT_LT(f.x, area[0] + area[2]) << "step " << step;
                ASSERT_GE(f.y, area[1]) << "step " << step;
                ASSERT_LT(f.y, area[1] + area[3]) << "step " << step;
            }
    }
    // The field may thin by at most a tenth: starting from 60 flakes, any step with fewer than 55
    // fails.
    EXPECT_GT(fewest, full * 9 / 10);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("-- "), std::string::npos) << log;
}

TEST(TextActions, AccelerateAndHover)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    resources.AddSound("SOUND_BUTTON_DROP", 9);
    // Accelerate takes a target y, a starting speed in px/s and a duration in ms, with a constant
    // pull that covers the distance in that time: 100 px from rest in 1 s needs 200 px/s², giving
    // 25 px at 500 ms; 200 px at 200 px/s needs none, so 250 ms gives 50 px. Hover swings round an
    // absolute centre y, whatever the start, with a period in ms and an amplitude: 3 px above 300
    // a quarter period in.
    struct Case {
        const char* what;
        TextActionPtr action;
        float startY;
        std::vector<float> steps;
        float y;
    } cases[] = {
        {"accelerating half way", std::make_shared<CTextAccelerateAction>(100, 0, 1000), 0, {500}, 25},
        {"accelerating at the end", std::make_shared<CTextAccelerateAction>(100, 0, 1000), 0, {500, 500}, 100},
        {"held past the end", std::make_shared<CTextAccelerateAction>(100, 0, 1000), 0, {700, 700, 700}, 100},
        {"uniform at the matching speed", std::make_shared<CTextAccelerateAction>(300, 200, 1000), 100, {250}, 150},
        {"no time: at the target at once", std::make_shared<CTextAccelerateAction>(80, 10, 0), 0, {10}, 80},
        {"hover a quarter round", std::make_shared<CTextHoverAction>(300, 2000, 3), 0, {500}, 303},
        {"hover half round", std::make_shared<CTextHoverAction>(300, 2000, 3), 0, {500, 500}, 300},
        {"hover without a period", std::make_shared<CTextHoverAction>(300, 0, 3), 0, {500}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CText text("A", 5, c.startY, Color::White, nullptr);
        for (float ms : c.steps)
            c.action->Apply(ms, text);
        EXPECT_NEAR(text.y, c.y, 0.01);
        EXPECT_FLOAT_EQ(text.x, 5);
        // None of these reports itself finished, not even an acceleration held past its end.
        EXPECT_FALSE(c.action->finished);
    }
    // One drop sound per hover, on its first step.
    EXPECT_EQ(app.mSounds, std::vector<int>(3, 9));
}

TEST(TextActions, DelayedStartersAppendTheirInnerActionInTheSameStep)
{
    CText text("A", 0, 0, Color::White, nullptr);
    auto move = std::make_shared<CTextAccelerateAction>(100, 100, 1000);
    // The wrapped move starts only after 200 ms of waiting.
    text.AddAction(std::make_shared<CTextDelayedAction>(200, move));
    text.Update(100);
    EXPECT_EQ(text.actions.size(), 1u);
    EXPECT_FLOAT_EQ(text.y, 0);
    // The wait runs out in this step: the move starts and takes this step's 100 ms.
    text.Update(100);
    ASSERT_EQ(text.actions.size(), 1u);
    EXPECT_EQ(text.actions.front(), move);
    // The move starts at 100 px/s over 100 px in 1 s, so it has no pull, and 100 ms carry the text
    // 10 px.
    EXPECT_FLOAT_EQ(text.y, 10);

    auto fall = std::make_shared<CTextAccelerateAction>(500, 0, 100);
    // When its 50 ms wait ends, the clearing starter drops every other action and leaves only its
    // own, marking the move finished.
    text.AddAction(std::make_shared<CTextDelayedClearAction>(50, fall));
    text.Update(50);
    ASSERT_EQ(text.actions.size(), 1u);
    EXPECT_EQ(text.actions.front(), fall);
    EXPECT_TRUE(move->finished);
}

TEST(TextDropEffect, LettersDropInOneAfterAnotherHoverAndDropOut)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    resources.AddSound("SOUND_BUTTON_DROP", 9);
    widgettest::FixedFont font;
    CTextDropEffect effect(&font);
    EXPECT_EQ(effect.GetLayer(), CTextDropEffect::kLayer);
    // Two letters 10 px wide each, centred on 500: at 490 and 500.
    effect.AddText("Go", {500, 100}, 300.7f, Color(1, 2, 3), 0, 500, 100);
    ASSERT_EQ(effect.Texts().size(), 2u);
    EXPECT_FLOAT_EQ(effect.Texts()[0].x, 490);
    EXPECT_FLOAT_EQ(effect.Texts()[1].x, 500);
    // The first letter falls from rest from 100 to 300.7 in 500 ms, a pull of 2·200.7/0.25 ≈
    // 1605.6 px/s², so about 2.0 px by 50 ms and 18.1 px by 150 ms; the second effectively starts
    // at 90 and has fallen 2.9 px by 150. Each hover then swings 3 px round 300 over 2000 ms from
    // the step its fall ends, so the first is at 303 at 1000.
    struct Check {
        float at;
        float first, second;
        size_t sounds;
    } checks[] = {
        {50, 102, 100, 0},        // the first letter is on its way; the second waits
        {150, 118, 102.9f, 0},    // the second set off at 100 (a delayed start takes its whole step)
        {500, 300.1f, 234.5f, 1}, // the first lands and starts to hover, with its sound
        {600, 301, 300.1f, 2},    // and the second
        {1000, 303, 302.9f, 2},   // the first a quarter round its hover
    };
    float now = 0;
    for (const Check& c : checks) {
        SCOPED_TRACE(c.at);
        for (; now < c.at; now += 10)
            effect.Update(10);
        EXPECT_NEAR(effect.Texts()[0].y, c.first, 0.1);
        EXPECT_NEAR(effect.Texts()[1].y, c.second, 0.1);
        EXPECT_EQ(app.mSounds.size(), c.sounds);
    }

    // DropOut returns 800 + 50·(letters − 1): 850 for two letters, 750 for none.
    EXPECT_EQ(effect.DropOut(0, 800, 50), 850);
    effect.Update(900);
    // Past the bottom of the screen, and the hover moves them no more.
    const float below = float(font.Height() + 768);
    EXPECT_FLOAT_EQ(effect.Texts()[0].y, below);
    EXPECT_FLOAT_EQ(effect.Texts()[1].y, below);
    effect.Update(777);
    EXPECT_FLOAT_EQ(effect.Texts()[0].y, below);
    // One action stays on each letter even though it no longer moves it.
    EXPECT_EQ(effect.Texts()[0].actions.size(), 1u);

    shelltest::RecordingImage screen;
    Olvarn::Graphics g(&screen);
    effect.Draw(g);
    // Each letter is drawn as its own string in the colour given to AddText.
    ASSERT_EQ(font.mDrawn->size(), 2u);
    EXPECT_EQ((*font.mDrawn)[1].text, "o");
    EXPECT_EQ((*font.mDrawn)[1].color, Color(1, 2, 3));

    CTextDropEffect empty(&font);
    EXPECT_EQ(empty.DropOut(0, 800, 50), 750);
    CTextDropEffect fontless(nullptr);
    fontless.AddText("ab", {0, 0}, 10, Color::White, 0, 100, 10);
    fontless.Draw(g);
    // With no font the effect draws nothing, and the other font's record is unchanged.
    EXPECT_EQ(font.mDrawn->size(), 2u);
}
