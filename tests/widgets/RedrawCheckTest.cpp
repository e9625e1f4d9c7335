// The redraw check on a small widget tree: a widget that changes without asking to be drawn, and an
// area drawn but not sent to the window, are reported with the pixel and the widget; a tree that asks
// for every change reports nothing, and the check leaves what waits to be drawn as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/RedrawCheck.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

using namespace Olvarn;

namespace redrawchecktest
{

constexpr int kScreenWidth = 64, kScreenHeight = 48;

// A square of one colour; Recolour asks to be drawn again, Sneak changes the colour only.
class Square : public Widget
{
public:
    Square(int x, int y, int size, Color color) : mColor(color) { Resize(x, y, size, size); }
    void Draw(Graphics& g) override
    {
        g.SetColor(mColor);
        g.FillRect(0, 0, mWidth, mHeight);
    }
    void Recolour(Color color)
    {
        mColor = color;
        Invalidate();
    }
    void Sneak(Color color) { mColor = color; }

private:
    Color mColor;
};

class RedrawCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.Create(kScreenWidth, kScreenHeight);
        manager.mScreenImage = &screen;
        manager.SetScreenSize(kScreenWidth, kScreenHeight);
        manager.AddWidget(&ground);
        manager.AddWidget(&blinker);
        manager.AddWidget(&square);
        // The first frame is shown whole.
        manager.UpdateWidgets();
        manager.DrawWidgets();
        check.Sent(manager, nullptr, nullptr);
        EXPECT_TRUE(check.Check(manager));
    }
    void TearDown() override { manager.RemoveAllChildren(); }

    // One frame as the application shows it: drawn by areas, and only what was drawn sent.
    bool Frame()
    {
        manager.UpdateWidgets();
        if (manager.DrawWidgets())
            check.Sent(manager, &manager.DrawnArea(), &manager.DrawnPieces());
        return check.Check(manager);
    }

    MemoryImage screen;
    WidgetManager manager{nullptr};
    Square ground{0, 0, kScreenWidth, Color(10, 20, 30)};
    Square blinker{2, 2, 6, Color(200, 0, 0)};
    Square square{30, 20, 10, Color(0, 200, 0)};
    RedrawCheck check;
};

TEST_F(RedrawCheckTest, ATreeThatAsksForEveryChangeShowsAWholeDrawInEveryFrame)
{
    for (int i = 0; i < 6; ++i) {
        blinker.Recolour(Color(200, 10 * i, 0));
        if (i % 2)
            square.Recolour(Color(0, 200, 20 * i));
        EXPECT_TRUE(Frame()) << "frame " << i;
    }
    EXPECT_EQ(check.FramesChecked(), 7);
    EXPECT_EQ(check.FramesDiffering(), 0);
    EXPECT_TRUE(check.Differences().empty());
}

TEST_F(RedrawCheckTest, AWidgetThatChangesWithoutAskingIsNamedWithItsFirstPixel)
{
    square.Sneak(Color(0, 0, 255));
    blinker.Recolour(Color(90, 0, 0));
    EXPECT_FALSE(Frame());
    ASSERT_EQ(check.Differences().size(), 1u);
    const RedrawCheck::Difference& d = check.Differences()[0];
    EXPECT_EQ(d.mX, 30);
    EXPECT_EQ(d.mY, 20);
    EXPECT_EQ(d.mPixels, 100);
    EXPECT_EQ(d.mShown, 0x00C800u);
    EXPECT_EQ(d.mWhole, 0x0000FFu);
    EXPECT_EQ(d.mScreen, 0x00C800u);
    EXPECT_FALSE(d.mInDrawnArea);
    EXPECT_NE(d.mDrawnBy.find("redrawchecktest::Square [30,20 10x10]"), std::string::npos) << d.mDrawnBy;
    EXPECT_NE(RedrawCheck::Describe(d).find("changed but not drawn"), std::string::npos);
    EXPECT_EQ(d.mUpdate, manager.mUpdateCount);
    // Counted once: the next frames are held against the right picture, and the square, once it asks,
    // shows right again.
    square.Recolour(Color(0, 0, 255));
    EXPECT_TRUE(Frame());
    EXPECT_EQ(check.FramesDiffering(), 1);
    EXPECT_EQ(check.FramesChecked(), 3);
}

TEST_F(RedrawCheckTest, AnAreaDrawnButNotSentIsReportedAsSuch)
{
    square.Recolour(Color(255, 255, 0));
    blinker.Recolour(Color(0, 0, 90));
    manager.UpdateWidgets();
    ASSERT_TRUE(manager.DrawWidgets());
    // The present leaves out the square's piece.
    const Rect blinkerOnly(2, 2, 6, 6);
    check.Sent(manager, &blinkerOnly, nullptr);
    EXPECT_FALSE(check.Check(manager));
    ASSERT_EQ(check.Differences().size(), 1u);
    const RedrawCheck::Difference& d = check.Differences()[0];
    EXPECT_EQ(d.mX, 30);
    EXPECT_EQ(d.mY, 20);
    EXPECT_EQ(d.mScreen, d.mWhole);
    EXPECT_TRUE(d.mInDrawnArea);
    EXPECT_NE(RedrawCheck::Describe(d).find("drawn but not sent"), std::string::npos);
}

TEST_F(RedrawCheckTest, TheWholeDrawLeavesWhatWaitsToBeDrawnAsItWas)
{
    square.InvalidateRect(Rect(1, 1, 3, 3));
    blinker.Recolour(Color(1, 2, 3));
    const std::vector<Rect> waiting = manager.mDirtyAreas;
    ASSERT_FALSE(waiting.empty());
    MemoryImage picture;
    picture.Create(kScreenWidth, kScreenHeight);
    Graphics g(&picture);
    std::vector<const Widget*> drawn;
    manager.DrawWhole(g, [&](const Widget& w) { drawn.push_back(&w); });
    EXPECT_EQ(drawn, (std::vector<const Widget*>{&ground, &blinker, &square}));
    EXPECT_TRUE(square.mDirty);
    EXPECT_TRUE(square.mDirtyPartly);
    EXPECT_EQ(square.mDirtyArea, Rect(1, 1, 3, 3));
    EXPECT_TRUE(blinker.mDirty);
    EXPECT_FALSE(blinker.mDirtyPartly);
    EXPECT_FALSE(ground.mDirty);
    EXPECT_EQ(manager.mDirtyAreas, waiting);
    EXPECT_EQ(picture.GetBits()[21 * kScreenWidth + 31] & 0xFFFFFF, 0x00C800u);
    // And the frame drawn after it draws what waited, as it would have.
    EXPECT_TRUE(Frame());
}

} // namespace redrawchecktest
