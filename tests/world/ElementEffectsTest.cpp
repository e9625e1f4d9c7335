// Piece effects on a clock the tests drive: the glows' strength over their lives, the delayed effect,
// and the bonus sparkle's stars, flashes and end.
#include <gtest/gtest.h>

#include <cmath>

#include "board/BoardFixture.h"
#include "board/CElement.h"
#include "core/Random.h"
#include "world/effects/CBlinkEffect.h"
#include "world/effects/CBonusEffect.h"
#include "world/effects/CDelayedEffect.h"
#include "world/effects/CLightenEffect.h"
#include "world/effects/COnInsertEffect.h"
#include "world/effects/EffectConstants.h"

using namespace tilvan;
using namespace tilvan::element_effects;

namespace
{

// Each test reloads the piece types and resets the shared bonus constants to defaults, because
// tests modify them through the returned reference. Seed 5 fixes every draw.
class ElementEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        boardtest::LoadTestTypes();
        BonusEffectConstants() = {};
        Olvarn::SeedRand(5);
    }
    void TearDown() override { ClearElementTypes(); }

    // Type 2 is a bar of four cells.
    CElement bar{2, 1};
};

// at is milliseconds since the effect began; each case feeds Update the gap since the previous
// case.
struct StrengthCase {
    float at;
    int strength;
    bool finished;
};

} // namespace

// The glow lives 400 ms and peaks at 255 at 200 ms. Values are truncated: at 100 ms 255 × 100/200
// = 127.5 gives 127, and at 399 ms 255 × 1/200 gives 1. At 400 ms it reads 0 and is finished.
TEST_F(ElementEffects, InsertGlowRisesForHalfItsLifeAndFalls)
{
    COnInsertEffect effect(bar);
    const StrengthCase cases[] = {{0, 0, false},     {100, 127, false}, {200, 255, false},
                                  {300, 127, false}, {399, 1, false},   {400, 0, true}};
    float now = 0;
    for (const StrengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        effect.Update(c.at - now, bar);
        now = c.at;
        EXPECT_EQ(effect.Strength(), c.strength);
        EXPECT_EQ(effect.IsFinished(), c.finished);
    }
    EXPECT_EQ(effect.Remaining(), 0);
}

// The glow takes one number from the game's generator for its direction, as the blink does.
TEST_F(ElementEffects, InsertGlowDrawsItsDirection)
{
    // Reseeding replays the same numbers: the first draw sets the direction, 1 if even and −1 if
    // odd. The draw after it must still come next, so building the glow takes exactly one number.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Olvarn::SeedRand(seed);
        const int draw = Olvarn::Rand();
        const int next = Olvarn::Rand();
        Olvarn::SeedRand(seed);
        COnInsertEffect effect(bar);
        EXPECT_EQ(effect.Direction(), draw % 2 == 0 ? 1 : -1);
        EXPECT_EQ(Olvarn::Rand(), next) << "one draw";
    }
}

// The cases fit a 150 ms rise and a 150 ms fall. At 75 ms, 255 × 75/150 gives 127; at 400 ms, with
// 100 ms left, 255 × 100/150 gives 170. The light angle turns 2π over the whole blink. A
// zero-length blink must still give a finite angle.
TEST_F(ElementEffects, BlinkGoesOnceAroundThePiece)
{
    CBlinkEffect effect(bar, 500);
    const StrengthCase cases[] = {
        {0, 0, false}, {75, 127, false}, {150, 255, false}, {400, 170, false}, {500, 0, true}};
    float now = 0;
    const float start = effect.LightAngle();
    for (const StrengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        effect.Update(c.at - now, bar);
        now = c.at;
        EXPECT_EQ(effect.Strength(), c.strength);
        EXPECT_EQ(effect.IsFinished(), c.finished);
    }
    EXPECT_NEAR(std::fabs(start - effect.LightAngle()), 6.283f, 1e-3f) << "one whole turn";

    CBlinkEffect none(bar, 0);
    EXPECT_TRUE(std::isfinite(none.LightAngle()));
}

// The lighten reaches an alpha of 200 halfway through its 400 ms and returns to 0 at the end. At
// 100 ms and 300 ms it reads 100.
TEST_F(ElementEffects, LightenRisesToItsAlphaAndFalls)
{
    CLightenEffect effect(bar, 255, 0, 0, 200, 400);
    const StrengthCase cases[] = {{100, 100, false}, {200, 200, false}, {300, 100, false}, {400, 0, true}};
    float now = 0;
    for (const StrengthCase& c : cases) {
        effect.Update(c.at - now, bar);
        now = c.at;
        EXPECT_EQ(effect.CurrentAlpha(), c.strength) << c.at;
        EXPECT_EQ(effect.IsFinished(), c.finished) << c.at;
    }
    // With a duration of 0 the alpha starts at 0 and the first update finishes the effect.
    CLightenEffect instant(bar, 255, 0, 0, 200, 0);
    EXPECT_EQ(instant.CurrentAlpha(), 0);
    instant.Update(10, bar);
    EXPECT_TRUE(instant.IsFinished());
}

// Until 300 ms have passed the piece gets nothing. At 300 ms it receives the very same shared
// effect, and later updates must not add it a second time.
TEST_F(ElementEffects, DelayedEffectHandsItsEffectToThePieceOnce)
{
    auto glow = std::make_shared<COnInsertEffect>(bar);
    CDelayedEffect delayed(300, glow);
    CElement piece(1);
    delayed.Update(299, piece);
    EXPECT_TRUE(piece.GetEffects().empty());
    delayed.Update(1, piece);
    ASSERT_EQ(piece.GetEffects().size(), 1u);
    EXPECT_EQ(piece.GetEffects()[0], glow);
    EXPECT_TRUE(delayed.IsFinished());
    delayed.Update(500, piece);
    EXPECT_EQ(piece.GetEffects().size(), 1u);
}

// Sparkles come to size_k per cell: the bar's four cells at 2 give 8, and a size_k of 0 gives
// none. Each sparkle's delay lies in 0..250 ms.
TEST_F(ElementEffects, SparklesPerCell)
{
    struct Case {
        int type;
        float sizeK;
        size_t sparkles;
    } cases[] = {{2, 2, 8}, {2, 0, 0}, {0, 2, 2}, {3, 1.5f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size_k " << c.sizeK);
        BonusEffectConstants().size_k = c.sizeK;
        CElement piece(c.type, 0);
        CBonusEffect effect(piece);
        EXPECT_EQ(effect.Sparkles().size(), c.sparkles);
        for (const CBonusSparkle& s : effect.Sparkles()) {
            EXPECT_GE(s.delay, 0);
            EXPECT_LT(s.delay, 250);
        }
    }
}

// The cell is a triangle 40 wide and 35 tall. The allowed half-width grows from 0 at the apex to
// 20 at the base: at 17.5 from the apex, |x − 20| may reach 10 plus the 0.7 slack. The slack and
// the 0.5 on y allow for rounding.
TEST_F(ElementEffects, ASparkleIsAlwaysInsideItsCellsTriangle)
{
    for (int parity : {0, 1})
        for (int u = 0; u < 40; ++u)
            for (int v = 0; v < 40; ++v) {
                const FPoint p = CBonusEffect::PointInCell(parity, 0, u, v);
                // The even cell points up (apex at the top), the odd one down.
                const float fromApex = parity == 0 ? p.y : 35 - p.y;
                ASSERT_GE(p.y, -0.5f) << u << " " << v;
                ASSERT_LE(p.y, 35.5f) << u << " " << v;
                ASSERT_LE(std::fabs(p.x - 20), 20 * fromApex / 35 + 0.7f) << parity << ": " << u << " " << v;
            }
}

// While the bonus lasts, 300 ms of updates must show at least one active sparkle.
TEST_F(ElementEffects, SparklesShowWhileTheBonusLastsAndFinishAfter)
{
    BonusEffectConstants().size_k = 1;
    CBonusEffect effect(bar);
    bool shown = false;
    for (int i = 0; i < 30; ++i) {
        effect.Update(10, bar);
        for (const CBonusSparkle& s : effect.Sparkles())
            shown = shown || s.active;
    }
    EXPECT_TRUE(shown);
    // With the bonus gone, the effect must finish within 40 steps of 10 ms.
    bar.SetBonusKind(0);
    // Without a star picture a twinkle lasts one step; then each star's pause runs out.
    for (int i = 0; i < 40 && !effect.IsFinished(); ++i)
        effect.Update(10, bar);
    EXPECT_TRUE(effect.IsFinished());
}

// Sparkles are off, and flashes last no time with a fixed 100 ms pause. The first update makes a
// flash and sets the timer to 100. Two further updates of 10 ms and one of 80, 100 ms in all,
// bring the next flash due, measured from the update that made the first.
TEST_F(ElementEffects, FlashesComeAfterPausesAndNeverOverlap)
{
    CBonusEffectConstants& c = BonusEffectConstants();
    c.size_k = 0;
    c.flash_time = 0;
    c.min_flash_pause = 100;
    c.max_flash_pause = 100;
    CBonusEffect effect(bar);
    effect.Update(10, bar);
    // A flash of no time is made, ends in that update and is let go at the next.
    EXPECT_TRUE(effect.IsFlashing());
    EXPECT_EQ(effect.FlashTimer(), 100);
    effect.Update(10, bar);
    EXPECT_FALSE(effect.IsFlashing());
    effect.Update(80, bar);
    EXPECT_FALSE(effect.IsFlashing());
    effect.Update(10, bar);
    EXPECT_TRUE(effect.IsFlashing()) << "the next after its pause";

    // A long flash holds the next one back until it has ended.
    c.flash_time = 500;
    // With a 500 ms flash and a 50 ms pause, the timer goes below zero after 110 ms while the
    // first flash still runs, and no second flash starts.
    c.min_flash_pause = c.max_flash_pause = 50;
    CBonusEffect longFlash(bar);
    longFlash.Update(10, bar);
    longFlash.Update(100, bar);
    EXPECT_LT(longFlash.FlashTimer(), 0);
    EXPECT_TRUE(longFlash.IsFlashing());
}

// A 300 ms flash is running when the bonus stops, and the next pause would be 5000 ms. The effect
// must still finish within 400 ms instead of waiting on the pause.
TEST_F(ElementEffects, AFlashRunningWhenTheBonusGoesStillLetsTheEffectEnd)
{
    CBonusEffectConstants& c = BonusEffectConstants();
    c.size_k = 0;
    c.flash_time = 300;
    c.min_flash_pause = c.max_flash_pause = 5000;
    CBonusEffect effect(bar);
    effect.Update(10, bar);
    ASSERT_TRUE(effect.IsFlashing());
    bar.SetBonusKind(0);
    for (int i = 0; i < 40 && !effect.IsFinished(); ++i)
        effect.Update(10, bar);
    EXPECT_TRUE(effect.IsFinished());
}
