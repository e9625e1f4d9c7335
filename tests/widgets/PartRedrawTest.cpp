// Frames drawn by parts, as the present sends them, show what a whole redraw of the same state shows:
// with widgets whose pictures change without their asking to be drawn again (one that paints anywhere
// from a corner pixel, a window that follows state it only reads), and with many small areas below a
// button that never reach it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WidgetTestSupport.h"

using namespace Olvarn;
using namespace widgettest;

namespace
{

constexpr int kSide = 160, kTall = 120;

// The opaque back: a pattern, so a pixel left from another frame shows.
class WatchedBack : public Widget
{
public:
    void Draw(Graphics& g) override
    {
        for (int y = 0; y < mHeight; y += 8)
            for (int x = 0; x < mWidth; x += 8) {
                g.SetColor(Color((x * 3) % 256, (y * 5) % 256, (x + y) % 256, 255));
                g.FillRect(x, y, 8, 8);
            }
    }
};

// One pixel at the corner that paints a translucent square wherever its spot is, as a tool picture
// that follows the pointer; it never asks to be drawn.
class WatchedSpot : public Widget
{
public:
    WatchedSpot()
    {
        Resize(kSide - 1, kTall - 1, 1, 1);
        mClipToBounds = false;
    }
    void Draw(Graphics& g) override
    {
        g.SetColor(Color(250, 240, 20, 140));
        g.FillRect(mSpotX - mX, mSpotY - mY, 14, 12);
    }
    int mSpotX = 20, mSpotY = 20;
};

// A translucent window whose badge changes colour with state it reads, without asking to be drawn.
class WatchedWindow : public Widget
{
public:
    WatchedWindow()
    {
        Resize(60, 40, 70, 50);
        mIsTranslucent = true;
        mWatchesDraw = true;
    }
    void Draw(Graphics& g) override
    {
        g.SetColor(Color(20, 40, 90, 150));
        g.FillRect(0, 0, mWidth, mHeight);
        g.SetColor(Color(255, 255, 255, mBadgeAlpha));
        g.FillRect(10, 10, 30, 20);
    }
    int mBadgeAlpha = 60;
};

struct WatchedScreen {
    WatchedScreen() : canvas(NewCanvas(kSide, kTall, 0xFF000000u)), shown(size_t(kSide) * kTall, 0xFF000000u)
    {
        manager.mScreenImage = canvas.get();
        manager.SetScreenSize(kSide, kTall);
        back.Resize(0, 0, kSide, kTall);
        manager.AddWidget(&back);
    }
    ~WatchedScreen() { manager.RemoveAllChildren(); }

    // A frame as the application draws it; the window gets only the pieces the present names.
    void Frame()
    {
        manager.UpdateWidgets();
        if (!manager.DrawWidgets())
            return;
        const uint32_t* bits = canvas->GetBits();
        std::vector<Rect> sent = manager.DrawnPieces();
        if (sent.empty())
            sent.push_back(manager.DrawnArea());
        for (const Rect& r : sent)
            for (int y = r.mY; y < r.mY + r.mHeight; ++y)
                for (int x = r.mX; x < r.mX + r.mWidth; ++x)
                    shown[size_t(y * kSide + x)] = bits[size_t(y * kSide + x)];
    }
    // The same state drawn whole on a screen of its own.
    std::vector<uint32_t> Whole()
    {
        std::unique_ptr<MemoryImage> fresh(NewCanvas(kSide, kTall, 0xFF000000u));
        manager.mScreenImage = fresh.get();
        manager.InvalidateTree();
        manager.DrawWidgets();
        // The screen drawn by parts goes on from what it holds.
        manager.mScreenImage = canvas.get();
        return std::vector<uint32_t>(fresh->GetBits(), fresh->GetBits() + size_t(kSide) * kTall);
    }

    WidgetManager manager{nullptr};
    std::unique_ptr<MemoryImage> canvas;
    std::vector<uint32_t> shown;
    WatchedBack back;
    WatchedSpot spot;
    WatchedWindow window;
};

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int& firstX, int& firstY)
{
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) && count++ == 0) {
            firstX = int(i % kSide);
            firstY = int(i / kSide);
        }
    return count;
}

} // namespace

TEST(PartRedraw, WhatWidgetsDrawWithoutAskingShowsAsAWholeRedrawShowsIt)
{
    WatchedScreen s;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"the spot comes", [&] { s.manager.AddWidget(&s.spot); }},
        {"the spot moves", [&] { s.spot.mSpotX = 90, s.spot.mSpotY = 70; }},
        {"the spot stays", [] {}},
        {"the window comes over the spot", [&] { s.manager.AddWidget(&s.window); }},
        {"the badge brightens", [&] { s.window.mBadgeAlpha = 230; }},
        {"the spot is brought over the window", [&] { s.manager.BringToFront(&s.spot); }},
        {"the spot moves off the window", [&] { s.spot.mSpotX = 10, s.spot.mSpotY = 100; }},
        {"the badge dims while the spot moves onto it",
         [&] {
             s.window.mBadgeAlpha = 20;
             s.spot.mSpotX = 75, s.spot.mSpotY = 55;
         }},
        {"the spot is hidden", [&] { s.spot.SetVisible(false); }},
        {"the spot shows again elsewhere",
         [&] {
             s.spot.mSpotX = 140, s.spot.mSpotY = 5;
             s.spot.SetVisible(true);
         }},
        {"the spot goes", [&] { s.manager.RemoveWidget(&s.spot); }},
        {"the window goes", [&] { s.manager.RemoveWidget(&s.window); }},
    };
    s.Frame();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.first);
        step.second();
        s.Frame();
        int x = -1, y = -1;
        EXPECT_EQ(DifferingPixels(s.shown, s.Whole(), x, y), 0) << "first at " << x << "," << y;
    }
}

// A frame in which nothing watched changed draws nothing: the watch costs no draws of its own.
TEST(PartRedraw, AFrameInWhichNothingChangedDrawsNothing)
{
    WatchedScreen s;
    s.manager.AddWidget(&s.spot);
    s.manager.AddWidget(&s.window);
    s.Frame();
    s.manager.UpdateWidgets();
    EXPECT_FALSE(s.manager.DrawWidgets());
    s.spot.mSpotX = 30;
    s.manager.UpdateWidgets();
    ASSERT_TRUE(s.manager.DrawWidgets());
    // Only where the spot was and is: the squares at x 20 and 30 joined, not the screen.
    const Rect& drawn = s.manager.DrawnArea();
    EXPECT_LE(drawn.mWidth * drawn.mHeight, 24 * 12);
}

// Areas below a translucent button that never reach it: a strip above it and one at its side that
// overlap each other join into one piece, the box around both, which covers the button; the button
// is drawn again where that piece drew over it.
TEST(PartRedraw, APieceJoinedAcrossAWidgetThatWasNotAskedDrawsItToo)
{
    WatchedScreen s;
    WatchedWindow button;
    button.mWatchesDraw = false;
    button.Resize(70, 50, 30, 20);
    s.manager.AddWidget(&button);
    s.Frame();
    s.back.InvalidateRect(Rect(60, 40, 50, 5));
    s.back.InvalidateRect(Rect(105, 40, 5, 40));
    EXPECT_FALSE(button.mDirty) << "no area reached the button";
    ASSERT_EQ(s.manager.mDirtyAreas.size(), 1u);
    s.Frame();
    int x = -1, y = -1;
    EXPECT_EQ(DifferingPixels(s.shown, s.Whole(), x, y), 0) << "first at " << x << "," << y;
    s.manager.RemoveWidget(&button);
}
