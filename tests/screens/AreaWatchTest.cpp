// The area watch of parts that come and go: every pixel whose stack of drawn parts changed between two
// updates lies in an area it tells, and parts that stayed as they were tell none.
#include <gtest/gtest.h>

#include <vector>

#include "screens/CAreaWatch.h"

using namespace tilvan;

namespace
{

constexpr int kStackSide = 24;

// What each pixel of a small screen shows: the looks of the parts over it, in the order drawn.
using PixelStacks = std::vector<std::vector<uint64_t>>;

PixelStacks PaintStacks(const std::vector<CWatchedPart>& parts)
{
    PixelStacks stacks(kStackSide * kStackSide);
    for (const CWatchedPart& part : parts)
        for (int y = 0; y < kStackSide; ++y)
            for (int x = 0; x < kStackSide; ++x)
                if (part.mArea.Contains(x, y))
                    stacks[size_t(y * kStackSide + x)].push_back(part.mLook);
    return stacks;
}

// The pixels whose stacks differ and that no told area covers.
int MissedPixels(const PixelStacks& before, const PixelStacks& after, const std::vector<Olvarn::Rect>& told)
{
    int missed = 0;
    for (int y = 0; y < kStackSide; ++y)
        for (int x = 0; x < kStackSide; ++x) {
            const size_t i = size_t(y * kStackSide + x);
            bool covered = false;
            for (const Olvarn::Rect& r : told)
                covered = covered || r.Contains(x, y);
            missed += before[i] != after[i] && !covered ? 1 : 0;
        }
    return missed;
}

int ToldArea(const std::vector<Olvarn::Rect>& told)
{
    int area = 0;
    for (const Olvarn::Rect& r : told)
        area += r.mWidth * r.mHeight;
    return area;
}

} // namespace

TEST(AreaWatch, PartsThatComeAndGoTellEveryPixelTheyChangeAndNoneThatStayed)
{
    const CWatchedPart a{Olvarn::Rect(1, 1, 6, 6), 11}, b{Olvarn::Rect(4, 4, 6, 6), 22},
        c{Olvarn::Rect(14, 2, 5, 5), 33}, d{Olvarn::Rect(3, 15, 8, 4), 44};
    const CWatchedPart aFaded{a.mArea, 12}, cMoved{Olvarn::Rect(15, 2, 5, 5), 34};
    const struct {
        const char* what;
        std::vector<CWatchedPart> before, after;
        int mostTold;
    } cases[] = {
        {"nothing changes", {a, b, c, d}, {a, b, c, d}, 0},
        {"one fades in place", {a, b, c, d}, {aFaded, b, c, d}, 2 * 36},
        {"one moves", {a, b, c, d}, {a, b, cMoved, d}, 2 * 25},
        {"one comes last", {a, b, c}, {a, b, c, d}, 32},
        {"the last goes", {a, b, c, d}, {a, b, c}, 32},
        {"one in the middle goes", {a, b, c, d}, {a, c, d}, 36 + 2 * 25 + 2 * 32},
        {"two that overlap swap their order", {a, b, c}, {b, a, c}, 4 * 36},
        {"all go", {a, b, c, d}, {}, 36 + 36 + 25 + 32},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        CAreaWatch watch;
        std::vector<Olvarn::Rect> told;
        EXPECT_FALSE(watch.TakeComingAndGoing(test.before, told)) << "nothing to compare with yet";
        EXPECT_TRUE(told.empty());
        EXPECT_TRUE(watch.TakeComingAndGoing(test.after, told));
        EXPECT_EQ(MissedPixels(PaintStacks(test.before), PaintStacks(test.after), told), 0);
        EXPECT_LE(ToldArea(told), test.mostTold);
    }
}

TEST(AreaWatch, AfterForgetThePartsHaveNothingToCompareWith)
{
    CAreaWatch watch;
    std::vector<Olvarn::Rect> told;
    const std::vector<CWatchedPart> parts{{Olvarn::Rect(0, 0, 4, 4), 1}};
    watch.TakeComingAndGoing(parts, told);
    watch.Forget();
    EXPECT_FALSE(watch.TakeComingAndGoing({{Olvarn::Rect(8, 8, 4, 4), 2}}, told));
    EXPECT_TRUE(told.empty());
}
