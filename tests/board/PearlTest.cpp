/*
 * Tests how the pearl creator spreads pearl levels: one per block of cycle levels, never on a
 * bonus level. Also covers its cycle config, a pearl's timed life, fade alpha and creation hook,
 * and drawing the current frame of its animated glow. The cycle, the board event sink and the
 * image lookup are all process-wide, so each test puts them back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardFixture.h"
#include "board/BoardServices.h"
#include "board/CPearl.h"
#include "board/CPearlCreator.h"
#include "graphics/Graphics.h"
#include "graphics/ImageAnimation.h"
#include "graphics/MemoryImage.h"

using namespace tilvan;

namespace
{
// Counts creation announcements so a test can check when the hook fires and how many times.
struct PearlEvents : CBoardEvents {
    int creations = 0;
    void OnPearlCreation(int) override { ++creations; }
};
} // namespace

TEST(PearlCreator, OnePearlLevelPerBlock)
{
    struct Case {
        int count, cycle;
        std::vector<int> bonus;                  // bonus levels
        // Blocks are half-open ranges [from, to).
        std::vector<std::pair<int, int>> blocks; // each must hold exactly one pearl level
        size_t total;
    } cases[] = {
        {30, 10, {}, {{0, 10}, {10, 20}, {20, 30}}, 3},
        {25, 10, {}, {{0, 10}, {10, 20}, {20, 25}}, 3},
        {20, 10, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {{0, 10}}, 1},       // an all-bonus block gets none
        {20, 10, {10, 11, 12, 13, 14, 16, 17, 18, 19}, {{0, 10}, {15, 16}}, 2}, // the one ordinary level
        {0, 3, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " levels, cycle " << c.cycle);
        std::vector<bool> bonus(c.count, false);
        for (int b : c.bonus)
            bonus[b] = true;
        CPearlCreator::SetCycle(c.cycle);
        // The level inside each block is chosen at random, so many seeds are tried.
        for (int seed = 1; seed < 40; ++seed) {
            Olvarn::ThreadRandom().Seed(seed);
            CPearlCreator creator(bonus);
            EXPECT_EQ(creator.GetLevels().size(), c.total);
            for (auto [from, to] : c.blocks) {
                int n = 0;
                for (int l = from; l < to; ++l)
                    n += creator.IsPearlLevel(l);
                EXPECT_EQ(n, 1) << from;
            }
            for (int l : creator.GetLevels())
                EXPECT_FALSE(bonus[l]);
        }
    }
    CPearlCreator::SetCycle(1);
}

TEST(PearlCreator, CycleBelowOneIsRefused)
{
    // Both zero and an empty value are refused, and the cycle stays as it was.
    EXPECT_THROW(CPearlCreator::LoadConfig({{{"cycle", "0"}}}), std::runtime_error);
    EXPECT_THROW(CPearlCreator::LoadConfig({{{"cycle", ""}}}), std::runtime_error);
    CPearlCreator::LoadConfig({{{"cycle", "4"}}});
    EXPECT_EQ(CPearlCreator::GetCycle(), 4);
    // An empty config leaves the last cycle (4) in place.
    CPearlCreator::LoadConfig({});
    EXPECT_EQ(CPearlCreator::GetCycle(), 4);
    CPearlCreator::SetCycle(1);
}

TEST(Pearl, LifeFadeAndCreationHook)
{
    PearlEvents events;
    SetBoardEvents(&events);
    CPearl waiting;
    waiting.Update(20000);
    EXPECT_FALSE(waiting.IsDead()); // not shown: its time does not run
    CPearl p;
    p.SetShown(true);
    EXPECT_EQ(CPearl::FadeAlpha(p.GetTime()), 0);
    // Time counts down from the value whose alpha is 0 (10000 in the table below). After 499 ms it
    // is 9501 and nothing has fired yet.
    p.Update(499);
    EXPECT_EQ(events.creations, 0);
    // Two more ms bring it to 9499, which crosses 9500 and fires the hook once. From there alpha
    // is -1 until the last 500 ms.
    p.Update(2); // below 9500
    EXPECT_EQ(events.creations, 1);
    EXPECT_EQ(CPearl::FadeAlpha(p.GetTime()), -1);
    p.Update(1000);
    EXPECT_EQ(events.creations, 1);
    struct Fade {
        float t;
        int alpha;
    } fades[] = {{10000, 0}, {9750, 127}, {9500, -1}, {5000, -1}, {499, 254}, {250, 127}, {0, 0}};
    for (const auto& f : fades)
        EXPECT_EQ(CPearl::FadeAlpha(f.t), f.alpha) << f.t;
    // 9499 - 1000 - 9000 leaves the time below zero, so the pearl dies and is hidden.
    p.Update(9000);
    EXPECT_TRUE(p.IsDead());
    EXPECT_FALSE(p.IsShown());
    // One long update both dies and announces.
    CPearl q;
    q.SetShown(true);
    q.Update(10001);
    EXPECT_TRUE(q.IsDead());
    EXPECT_EQ(events.creations, 2);
    SetBoardEvents(nullptr);
}

// The glow is an animated strip of twelve cells: the pearl shows the cell of the moment, never the strip.
TEST(Pearl, TheGlowShowsTheCurrentCellOfItsStrip)
{
    constexpr int kCells = 12, kCell = 8, kDelay = 100;
    Olvarn::MemoryImage glow;
    glow.Create(kCells * kCell, kCell);
    uint32_t* bits = glow.GetBits();
    // Cell k is red 20 x (k + 1).
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCells * kCell; ++x)
            bits[y * kCells * kCell + x] = 0xFF000000u | (uint32_t(20 * (x / kCell + 1)) << 16);
    glow.BitsChanged();
    glow.mNumCols = kCells;
    auto* animation = new Olvarn::ImageAnimation();
    animation->mType = Olvarn::ImageAnimation::TYPE_LOOP;
    animation->mFrameDelay = kDelay;
    animation->Prepare(kCells, 0, 0);
    glow.mAnimation = animation;
    // Only the glow id resolves, so any other image the pearl asks for comes back null.
    SetBoardImageLookup([&](const std::string& id) { return id == "IMAGE_PEARL_GLOW" ? &glow : nullptr; });

    CPearl pearl;
    pearl.SetShown(true);
    pearl.SetPosition(FPoint(60, 30));
    // (time shown, cell) at whole turns of the glow, where it is drawn unturned.
    const std::pair<int, int> moments[] = {{1000, 10}, {4000, 4}};
    int shown = 0;
    for (auto [at, cell] : moments) {
        SCOPED_TRACE(at);
        pearl.Update(float(at - shown));
        shown = at;
        Olvarn::MemoryImage frame;
        frame.Create(120, 60);
        // The background is opaque black, so any unlit pixel reads 0 in its RGB bits.
        std::fill(frame.GetBits(), frame.GetBits() + 120 * 60, 0xFF000000u);
        frame.BitsChanged();
        {
            Olvarn::Graphics g(&frame);
            pearl.Draw(g);
        }
        const uint32_t* f = frame.GetBits();
        // The pixel checked is the pearl's position; a tolerance of 2 allows for blending.
        EXPECT_NEAR(int((f[30 * 120 + 60] >> 16) & 0xFF), 20 * (cell + 1), 2);
        // The strip is twelve times as wide as a cell: nothing beyond the cell is lit.
        EXPECT_EQ(f[30 * 120 + 60 + 2 * kCell] & 0xFFFFFF, 0u);
        EXPECT_EQ(f[30 * 120 + 60 - 2 * kCell] & 0xFFFFFF, 0u);
    }
    SetBoardImageLookup(nullptr);
}
