// The particle effects of the level on a clock the tests drive: a piece's splinters, a pearl's flight
// to the counter and the score pearl, with their scripts written by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardFixture.h"
#include "core/Random.h"
#include "data/CConstantsRegistry.h"
#include "screens/PatternPaint.h"
#include "screens/WholeRedraw.h"
#include "shell/ShellTestSupport.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"
#include "world/effects/CPearlEffect.h"
#include "world/effects/CSpreadEffect.h"
#include "world/effects/EffectConstants.h"

using namespace tilvan;
using namespace tilvan::level_effects;

TEST(SpreadEffect, SplintersPerCell)
{
    // Each row expects three splinters per cell times the factor, at least six, and capped by
    // maxCount unless it is -1: three cells at factor 0.5 give 4.5, raised to 6, and eight cells
    // capped at 12 give 12.
    struct Case {
        int cells;
        float factor;
        int maxCount;
        int count;
    } cases[] = {{2, 1, -1, 6},  {4, 1, -1, 12},   {4, 1, 12, 12},    {8, 1, 12, 12},
                 {8, 1, -1, 24}, {3, 0.5f, -1, 6}, {8, 0.5f, 12, 12}, {0, 1, -1, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(CSpreadEffect::SplinterCount(c.cells, c.factor, c.maxCount), c.count)
            << c.cells << " cells, factor " << c.factor << ", limit " << c.maxCount;
}

TEST(SpreadEffect, SplintersFlyUpInThePiecesColourAndFallBackUntilTheyDie)
{
    boardtest::LoadTestTypes();
    Olvarn::SeedRand(11);
    // The constants row is keyed by the element type, so type 2 here is the bar's type below; its
    // four numbers become the splinters' colour.
    CConstantsRegistry::Instance().Get("spread_effect", "2") = "10 200 30 255";
    CElement bar(2);
    bar.SetPosition(400, 300);
    // Twelve splinters is what the table above gives for four cells at factor 1 with no limit; the
    // 1000 is the life the two updates of 500 below use up.
    CSpreadEffect effect(bar, 1000, 1, -1);
    ASSERT_EQ(effect.Particles().EnumAllParticles(), 12);
    for (const CParticle& p : effect.Particles().Groups().at(0).mParticles) {
        EXPECT_EQ(p.color, Olvarn::Color(10, 200, 30, 255));
        EXPECT_EQ(p.x, 400);
        // Pointing up at 750 and turned by at most 30 degrees keeps the upward part at least 750 ×
        // cos 30° ≈ 649.5, hence the bound of -640.
        EXPECT_LT(p.vel.y, -640) << "at least 750 up, turned by at most 30 degrees";
        // The atan2 of x against upward speed is the angle from straight up; 0.5236 is 30 degrees
        // in radians.
        EXPECT_LE(std::fabs(std::atan2(p.vel.x, -p.vel.y)), 0.5236f);
        EXPECT_EQ(p.acc.y, 1800);
    }
    // Type 5 has no row in the constants, so the colour falls back to opaque black.
    EXPECT_EQ(CSpreadEffect::ColorOf(5), Olvarn::Color(0, 0, 0, 255)) << "a type without a colour";

    effect.Update(500);
    const CParticle& first = effect.Particles().Groups().at(0).mParticles.front();
    EXPECT_LT(first.color.mAlpha, 255) << "fading over the whole life";
    EXPECT_FALSE(effect.IsFinished());
    effect.Update(500);
    EXPECT_TRUE(effect.IsFinished());
    // Clearing the row and the element types keeps them from reaching later tests.
    CConstantsRegistry::Instance()["spread_effect"].clear();
    ClearElementTypes();
}

namespace
{

// The pearl scripts of these tests: "init" emits one long-lived spark into group 0 and every "update"
// one into group 1, so group 1 counts the update calls.
constexpr const char* kCountingScript = R"(
function init(system)
	system:emit(0, particle_class("NO_IMAGE", vector2(0, 0), 0, 100000))
end
function update(system, ms, position)
	local p = particle_class("NO_IMAGE", position, 0, 100000)
	system:emit(1, p)
end
)";

// Each test starts with the pearl flying from wherever it is built to (900, 100) in 1000 ms, drawn
// with IMAGE_PEARL at scale 1; the destructor zeroes these shared constants again.
class PearlEffects : public shelltest::InFolder
{
protected:
    PearlEffects()
    {
        // The tests write their pearl scripts into this folder, so it must exist before any Write.
        std::filesystem::create_directories("scripts/effects");
        CPearlEffectConstants& c = PearlEffectConstants();
        c = {};
        c.target_pos = Olvarn::OlvarnVector2(900, 100);
        c.time = 1000;
        c.image = "IMAGE_PEARL";
        c.scale = 1;
    }
    ~PearlEffects() override { PearlEffectConstants() = {}; }

    shelltest::TestApp app;
};

} // namespace

TEST_F(PearlEffects, FlightToTheCounterAndItsFade)
{
    Write("scripts/effects/pearl.lua", kCountingScript);
    CPearlEffect pearl(FPoint(100, 500));
    // From (100, 500) to (900, 100) in 1000 ms the pearl moves linearly: at 750 ms it is three
    // quarters on, at (700, 200). Alpha holds at 255 until 750 ms and fades over the last quarter,
    // so at 875 it is 255 / 2 truncated to 127.
    struct Case {
        float at;
        float x, y;
        int alpha;
        int updates;
    } cases[] = {{500, 500, 300, 255, 1},
                 {750, 700, 200, 255, 2},
                 {875, 800, 150, 127, 3},
                 {1000, 900, 100, 0, 3},
                 {1200, 900, 100, 0, 3}};
    // Update takes elapsed time, so each step passes the difference from the last case: 500, 250,
    // 125, 125, 200.
    float now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        pearl.Update(c.at - now);
        now = c.at;
        EXPECT_NEAR(pearl.Position().x, c.x, 0.01f);
        EXPECT_NEAR(pearl.Position().y, c.y, 0.01f);
        EXPECT_EQ(pearl.Image().GetAlpha(), c.alpha);
        EXPECT_EQ(pearl.Particles().EnumParticles(1), c.updates) << "no script call once it has landed";
    }
    // The spark that init emits into group 0 lives 100000 ms, so the effect outlasts its landing.
    EXPECT_FALSE(pearl.IsFinished()) << "its particles still play";
}

TEST_F(PearlEffects, WithoutFlightTimeItLandsAtOnceUnseen)
{
    Write("scripts/effects/pearl.lua", kCountingScript);
    PearlEffectConstants().time = 0;
    CPearlEffect pearl(FPoint(100, 500));
    // With no flight time, the first update puts the pearl on the target, fully faded, and the
    // script's update is never called.
    pearl.Update(10);
    EXPECT_EQ(pearl.Position().x, 900);
    EXPECT_EQ(pearl.Image().GetAlpha(), 0);
    EXPECT_EQ(pearl.Particles().EnumParticles(1), 0);
}

TEST_F(PearlEffects, DrawsInFrontOfEveryWidgetWhileItLives)
{
    Write("scripts/effects/pearl.lua", kCountingScript);
    Olvarn::WidgetManager* manager = app.GetWidgetManager();
    Olvarn::Widget other;
    manager->AddWidget(&other);
    {
        CPearlEffect pearl(FPoint(100, 500));
        ASSERT_NE(pearl.Adapter(), nullptr);
        EXPECT_EQ(manager->mChildren.back(), pearl.Adapter());
        // The adapter draws outside its own one-pixel bounds because clipping is off.
        EXPECT_FALSE(pearl.Adapter()->mClipToBounds);
        EXPECT_EQ(pearl.Adapter()->mWidth, 1);
    }
    EXPECT_EQ(manager->mChildren.back(), &other) << "the adapter leaves with its effect";
    manager->RemoveWidget(&other);
}

TEST_F(PearlEffects, ThePearlIsDrawnOverTheScreenWhereItFlies)
{
    Write("scripts/effects/pearl.lua", kCountingScript);
    shelltest::TestResources resources;
    resources.AddImage("IMAGE_PEARL", 32, 32);
    shelltest::RecordingImage screen;
    Olvarn::WidgetManager* manager = app.GetWidgetManager();
    Olvarn::Image* previous = manager->mScreenImage;
    manager->mScreenImage = &screen;
    {
        CPearlEffect pearl(FPoint(100, 500));
        pearl.Update(500);
        manager->DrawWidgets();
    }
    // The screen is restored before the assertions, because a failing ASSERT returns and the
    // manager would otherwise keep a pointer to this local image.
    manager->mScreenImage = previous;
    ASSERT_FALSE(screen.mBlits.empty()) << "the adapter draws once its effect has moved";
    // Halfway through the flight the pearl is at (500, 300), and half of the 32-pixel image is
    // subtracted on each axis.
    EXPECT_EQ(screen.mBlits[0].dest.mX, 500 - 16) << "centred on the pearl's position";
    EXPECT_EQ(screen.mBlits[0].dest.mY, 300 - 16);
}

// On a screen drawn by parts, as the game draws it, the flying pearl is shown where it is and where it
// was is shown again, in flight and once the effect is gone: as a whole redraw shows it, though the
// effect never asks for a draw.
TEST_F(PearlEffects, AScreenDrawnByPartsShowsThePearlWhereItIsAndNowhereElse)
{
    Write("scripts/effects/pearl.lua", kCountingScript);
    shelltest::TestResources resources;
    screenstest::Paint(resources.AddImage("IMAGE_PEARL", 32, 32), 9, false);
    screenstest::LevelScreen screen(*app.GetWidgetManager(), 0xFF000000u);
    auto frameMatchesWholeRedraw = [&](const std::string& what) {
        const screenstest::PixelDiff diff = screen.AgainstWholeRedraw();
        EXPECT_EQ(diff.count, 0u) << what << ": first at " << diff.x << "," << diff.y;
    };
    frameMatchesWholeRedraw("before");
    {
        CPearlEffect pearl(FPoint(100, 500));
        // Six steps of 150 ms reach 900 ms, so every compared frame is still in flight.
        for (int step = 1; step <= 6; ++step) {
            pearl.Update(150);
            frameMatchesWholeRedraw("in flight, step " + std::to_string(step));
        }
    }
    frameMatchesWholeRedraw("the effect gone");
}

TEST_F(PearlEffects, WithoutItsScriptItEndsAtItsFirstUpdate)
{
    // No script is written in this test, so both effects find nothing to run.
    CPearlEffect pearl(FPoint(100, 500));
    pearl.Update(10);
    EXPECT_TRUE(pearl.IsFinished());

    CScorePearlEffect score;
    score.Update(10);
    EXPECT_TRUE(score.IsFinished());
}

TEST_F(PearlEffects, ScorePearlLivesAsLongAsItsParticles)
{
    Write("scripts/effects/scorepearl.lua", R"(
local made = false
function init(system) end
function update(system, ms)
	if not made then
		made = true
		system:emit(0, particle_class("NO_IMAGE", vector2(950, 184), 0, 300))
	end
end
)");
    CScorePearlEffect score;
    score.Update(100);
    EXPECT_EQ(score.Particles().EnumAllParticles(), 1);
    EXPECT_FALSE(score.IsFinished());
    // The particle emitted during the first update has a life of 300 ms; after 100 + 200 ms it is
    // gone, and the effect ends with it.
    score.Update(200);
    EXPECT_TRUE(score.IsFinished());
}
