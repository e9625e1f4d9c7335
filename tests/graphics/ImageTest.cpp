// Image cells and animation timing.
#include <gtest/gtest.h>

#include <limits>

#include "graphics/Image.h"
#include "graphics/ImageAnimation.h"

using namespace Olvarn;

TEST(ImageCells, CellRectCountsRowByRow)
{
    Image image;
    image.mWidth = 64;
    image.mHeight = 32;
    image.mNumRows = 2;
    image.mNumCols = 4;
    // Cells are 64 / 4 = 16 wide and 32 / 2 = 16 high; index 5 counts row by row to column 1 of
    // row 1, hence (16, 16).
    EXPECT_EQ(image.GetCellRect(5), Rect(16, 16, 16, 16));
    EXPECT_EQ(image.GetCellWidth(), 16);
    EXPECT_EQ(image.GetCellHeight(), 16);
}

TEST(ImageCells, AnimationCellWithoutRecordIsZero)
{
    Image image;
    // With no animation record every time gives cell 0.
    for (int t : {0, 1, 999, 123456})
        EXPECT_EQ(image.GetAnimationCell(t), 0);
}

TEST(ImageCells, CopyCellLayoutCopiesTheRecordIndependently)
{
    Image a, b;
    a.mNumRows = 3;
    a.mNumCols = 2;
    a.mAnimation = new ImageAnimation;
    a.mAnimation->mType = ImageAnimation::TYPE_LOOP;
    a.mAnimation->mFrameDelay = 10;
    a.mAnimation->Prepare(3, 0, 0);
    b.CopyCellLayout(&a);
    // Copying an image's layout from itself keeps its record.
    b.CopyCellLayout(&b);
    ASSERT_NE(b.mAnimation, nullptr);
    EXPECT_NE(b.mAnimation, a.mAnimation);
    EXPECT_EQ(b.mNumRows, 3);
    // A loop of 3 frames at 10 each: time 25 falls in the third frame, cell 2.
    EXPECT_EQ(b.GetAnimationCell(25), 2);

    // The copy constructor also gives the copy a record of its own.
    Image c(a);
    ASSERT_NE(c.mAnimation, nullptr);
    EXPECT_NE(c.mAnimation, a.mAnimation);
    b.CopyCellLayout(&c);
    Image none;
    // Copying from an image without a record drops the one b had.
    b.CopyCellLayout(&none);
    EXPECT_EQ(b.mAnimation, nullptr);
}

namespace
{

// Fills the fields Prepare reads, then calls it with the frame count and the begin and end delays.
ImageAnimation Prepared(int type, int frameDelay, int frames, std::vector<int> perFrame = {}, int begin = 0,
                        int end = 0)
{
    ImageAnimation anim;
    anim.mType = type;
    anim.mFrameDelay = frameDelay;
    anim.mPerFrameDelay = std::move(perFrame);
    anim.Prepare(frames, begin, end);
    return anim;
}

} // namespace

TEST(ImageAnimation, PingPongBuildsTheReturnMap)
{
    ImageAnimation anim = Prepared(ImageAnimation::TYPE_PINGPONG, 100, 4);
    // Four frames go out and back without repeating the ends: 6 steps of 100, so 600 a cycle. 650
    // wraps to 50, step 0; 450 is step 4, cell 2; 599 is step 5, cell 1.
    EXPECT_EQ(anim.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(anim.mTotalAnimTime, 600);
    EXPECT_EQ(anim.GetCell(650), 0);
    EXPECT_EQ(anim.GetCell(450), 2);
    EXPECT_EQ(anim.GetCell(599), 1);
}

TEST(ImageAnimation, OnceStopsOnTheLastFrame)
{
    ImageAnimation anim = Prepared(ImageAnimation::TYPE_ONCE, 50, 3);
    // Three frames of 50 make 150; from there on the last cell is held instead of wrapping.
    EXPECT_EQ(anim.GetCell(149), 2);
    for (int t : {150, 151, 10000})
        EXPECT_EQ(anim.GetCell(t), 2) << t;
}

TEST(ImageAnimation, PerFrameDelaysFillZerosAndFindFrames)
{
    ImageAnimation anim = Prepared(ImageAnimation::TYPE_LOOP, 20, 3, {10, 0, 30});
    // A per-frame delay of 0 takes the frame delay 20, so 10 + 20 + 30 = 60; time 29 falls in 10
    // to 30, frame 1, and 60 wraps to frame 0. A time past the total finds the last frame.
    EXPECT_EQ(anim.mPerFrameDelay, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(anim.mTotalAnimTime, 60);
    EXPECT_EQ(anim.GetCell(29), 1);
    EXPECT_EQ(anim.GetCell(9), 0);
    EXPECT_EQ(anim.GetCell(59), 2);
    EXPECT_EQ(anim.GetCell(60), 0);
    EXPECT_EQ(anim.FindFrameByDelays(1000), 2);
}

TEST(ImageAnimation, BeginAndEndDelays)
{
    ImageAnimation begin = Prepared(ImageAnimation::TYPE_LOOP, 100, 3, {}, 500);
    // A begin delay replaces the first frame's delay, 500 + 100 + 100 = 700; an end delay replaces
    // the last one, 100 + 100 + 40 = 240.
    EXPECT_EQ(begin.mPerFrameDelay, (std::vector<int>{500, 100, 100}));
    EXPECT_EQ(begin.mTotalAnimTime, 700);

    ImageAnimation end = Prepared(ImageAnimation::TYPE_LOOP, 100, 3, {}, 0, 40);
    EXPECT_EQ(end.mPerFrameDelay, (std::vector<int>{100, 100, 40}));
    EXPECT_EQ(end.mTotalAnimTime, 240);
}

TEST(ImageAnimation, DegenerateInputs)
{
    ImageAnimation zero = Prepared(ImageAnimation::TYPE_LOOP, 0, 0);
    // Zero frames and a zero delay are both raised to 1.
    EXPECT_EQ(zero.mNumFrames, 1);
    EXPECT_EQ(zero.mFrameDelay, 1);
    EXPECT_EQ(zero.GetCell(5), 0);

    // A map given by the manifest sets the frame count; an unprepared record answers without dividing by 0.
    ImageAnimation mapped;
    mapped.mType = ImageAnimation::TYPE_LOOP;
    mapped.mFrameDelay = 10;
    mapped.mFrameMap = {3, 1};
    mapped.Prepare(5, 0, 0);
    // Two map entries give 2 frames though 5 were asked; time 15 is step 1, map entry 1.
    EXPECT_EQ(mapped.mNumFrames, 2);
    EXPECT_EQ(mapped.GetCell(15), 1);
    ImageAnimation unprepared;
    EXPECT_EQ(unprepared.GetCell(7), 0);
}

TEST(ImageAnimation, ACycleLongerThanAnIntIsHeldAtTheLongest)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        int frameDelay;
        std::vector<int> perFrame;
        int begin;
    } cases[] = {
        {"frames times delay", kMax / 2, {}, 0},
        {"per-frame delays", 1, {kMax, 1, 1}, 0},
        {"begin delay over frame delays", kMax, {}, kMax},
    };
    for (const Case& c : cases) {
        ImageAnimation anim = Prepared(ImageAnimation::TYPE_LOOP, c.frameDelay, 3, c.perFrame, c.begin);
        // The sums would be 3 * (kMax / 2), kMax + 2 and 3 * kMax; each is held at kMax, and
        // lookups still give valid cells.
        EXPECT_EQ(anim.mTotalAnimTime, kMax) << c.what;
        EXPECT_EQ(anim.GetCell(5), 0) << c.what;
        EXPECT_GE(anim.GetCell(kMax - 1), 0) << c.what;
    }
}
