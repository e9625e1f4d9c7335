// The player's record (score, pearls, counters after losses) and the bonus kinds' numberings and
// random draw.
#include <gtest/gtest.h>

#include <limits>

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

TEST(PlayerInfoTest, ScoreEarnsPearlsPerMultipleAndCountersFollowLosses)
{
    CPlayerInfo& p = CPlayerInfo::Instance();
    p.Reset();
    // One pearl per 5000 of score.
    CPlayerInfo::SetScoreToPearl(5000);
    const struct {
        int from, add;
        bool pearls;
        int gained;
    } table[] = {{4990, 20, true, 1}, {4990, 10000, true, 2}, {4990, 20, false, 0}};
    for (const auto& t : table) {
        p.score = t.from;
        p.points = 0;
        p.AddScore(t.add, t.pearls);
        EXPECT_EQ(p.points, t.gained) << t.from << " + " << t.add;
    }
    // A rate of zero earns no pearls; the rate is set back to 5000 afterwards.
    CPlayerInfo::SetScoreToPearl(0);
    p.AddScore(100000, true);
    EXPECT_EQ(p.points, 0) << "no score per pearl earns none rather than dividing by zero";
    CPlayerInfo::SetScoreToPearl(5000);

    // The run of adjacent lost levels counts the levels in it; the losses of the last one count apart.
    const struct {
        std::vector<int> lost;
        int run, lossesOfLast;
    } runs[] = {{{4}, 1, 1}, {{4, 5, 5}, 2, 2}, {{4, 7}, 1, 1}, {{4, 5, 6}, 3, 1}, {{4, 5, 3}, 1, 1}};
    for (const auto& r : runs) {
        SCOPED_TRACE(::testing::PrintToString(r.lost));
        p.Reset();
        for (int level : r.lost) {
            p.level = level;
            // Each loss is a StartLevel followed by EndLevel(false).
            p.StartLevel();
            p.EndLevel(false);
        }
        EXPECT_EQ(p.lost_level_count, r.run);
        EXPECT_EQ(p.lost_count, r.lossesOfLast);
    }
    p.EndLevel(true);
    EXPECT_EQ(p.lost_count, 1) << "no level in progress: nothing changes";
    p.StartLevel();
    // A won level clears both counters.
    p.EndLevel(true);
    EXPECT_EQ(p.lost_level_count, 0);
    EXPECT_EQ(p.lost_count, 0);
}

// Additions stop at the record's bounds instead of overflowing: the game never holds a score or
// pearls its saved game would refuse.
TEST(PlayerInfoTest, ScoreAndPearlsStopAtTheirBounds)
{
    CPlayerInfo& p = CPlayerInfo::Instance();
    CPlayerInfo::SetScoreToPearl(5000);
    // The int extremes check the additions clamp instead of overflowing.
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    constexpr int kMinInt = std::numeric_limits<int>::min();
    const struct {
        const char* what;
        int from, add, score;
    } scores[] = {
        {"below the bound", 1000, 234, 1234},
        {"onto the bound", CPlayerInfo::kMaxScore - 10, 10, CPlayerInfo::kMaxScore},
        {"past the bound", CPlayerInfo::kMaxScore - 10, 11, CPlayerInfo::kMaxScore},
        {"the most an int adds", CPlayerInfo::kMaxScore, kMaxInt, CPlayerInfo::kMaxScore},
        {"below nothing", 5, -10, 0},
        {"the least an int adds", 5, kMinInt, 0},
    };
    // Each case starts from a reset record and sets both scores, so both are checked against the
    // same bound.
    for (const auto& c : scores) {
        SCOPED_TRACE(c.what);
        p.Reset();
        p.score = c.from;
        p.statistic.score = c.from;
        p.AddScore(c.add, false);
        EXPECT_EQ(p.score, c.score);
        EXPECT_EQ(p.statistic.score, c.score);
    }
    const struct {
        const char* what;
        int from, add, points;
    } pearls[] = {
        {"below the bound", 3, 4, 7},
        {"past the bound", CPlayerInfo::kMaxPearls - 1, 2, CPlayerInfo::kMaxPearls},
        {"the most an int adds", CPlayerInfo::kMaxPearls, kMaxInt, CPlayerInfo::kMaxPearls},
        {"a spend of all", 7, -7, 0},
        {"the least an int adds", 7, kMinInt, 0},
    };
    // Pearls are clamped between 0 and kMaxPearls the same way, adding kMinInt gives 0.
    for (const auto& c : pearls) {
        SCOPED_TRACE(c.what);
        p.Reset();
        p.points = c.from;
        p.statistic.mPearls = c.from;
        p.AddPearls(c.add);
        EXPECT_EQ(p.points, c.points);
        // The level statistic grows only on a positive add; a spend leaves it at its starting
        // value.
        EXPECT_EQ(p.statistic.mPearls, c.add > 0 ? c.points : c.from) << "a spend is no pearl of the level";
    }
    // The score's pearls stop at theirs too.
    p.Reset();
    p.points = CPlayerInfo::kMaxPearls;
    p.AddScore(CPlayerInfo::kMaxScore, true);
    EXPECT_EQ(p.score, CPlayerInfo::kMaxScore);
    EXPECT_EQ(p.points, CPlayerInfo::kMaxPearls);
    // The record is a singleton, so it is reset for the tests that follow.
    p.Reset();
}

TEST(BonusKindsTest, ThreeNumberingsConvertOneWay)
{
    // kind, slot, cursor state
    const int table[][3] = {{kBonusPufferfish, kSlotPufferfish, kCursorPufferfish},
                            {kBonusSnail, kSlotSnail, kCursorFree},
                            {kBonusHammerfish, kSlotHammerfish, kCursorHammerfish},
                            {kBonusOctopus, kSlotOctopus, kCursorOctopus}};
    // Each row converts kind to slot and back, and slot to cursor state; the snail has no cursor
    // state of its own, so the reverse conversions are checked only for the tools.
    for (const auto& row : table) {
        EXPECT_EQ(BonusTypeToSlot(row[0]), row[1]);
        EXPECT_EQ(BonusSlotToType(row[1]), row[0]);
        EXPECT_EQ(SlotToCursorState(row[1]), row[2]);
        if (row[2] != kCursorFree) {
            EXPECT_EQ(CursorStateToSlot(row[2]), row[1]);
            EXPECT_EQ(CursorStateToBonusKind(row[2]), row[0]);
        }
    }
    // Kinds that are no tool have no slot.
    for (int kind : {kBonusNone, kBonusCrab, kBonusShark, kBonusGoldy, kBonusRandom})
        EXPECT_EQ(BonusTypeToSlot(kind), kNoSlot);
    // A cursor carrying a piece has no bonus kind.
    EXPECT_EQ(CursorStateToBonusKind(kCursorElement), -1);
}

TEST(BonusKindsTest, RandomDrawHonoursChanceLevelAndFullness)
{
    ClearBonusTable();
    AddBonusRow("", 0, 0, 0, 0, 1, 0);
    // Only row 1, the pufferfish, can be drawn; its second number is the cost of 2 read back
    // below.
    AddBonusRow("pufferfish", 10, 2, 1, 100, 5, 0.5f);
    // Only kind 1 can be drawn; it needs level index 4 and a half-full pipeline.
    EXPECT_EQ(PickRandomBonusKind(3, 1.0f), kBonusNone);
    EXPECT_EQ(PickRandomBonusKind(4, 0.4f), kBonusNone);
    EXPECT_EQ(PickRandomBonusKind(4, 0.5f), kBonusPufferfish);
    EXPECT_EQ(GetBonusCost(kBonusPufferfish), 2);
    // A kind past the table's two rows scores 0.
    EXPECT_EQ(GetBonusScore(9), 0);
    ClearBonusTable();
    // An empty table draws nothing, even at a high level and full pipeline.
    EXPECT_EQ(PickRandomBonusKind(10, 1.0f), kBonusNone);
}
