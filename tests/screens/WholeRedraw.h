// A frame drawn by parts against a whole redraw of the same state: what the widgets wait to draw goes
// on the screen, then the whole tree is drawn again on a fresh canvas, and the two must agree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/MemoryImage.h"
#include "screens/PatternPaint.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

namespace screenstest
{

// The screen must be the manager's screen image; the canvas of the whole redraw starts as background.
inline PixelDiff FrameAgainstWholeRedraw(Olvarn::WidgetManager& manager, Olvarn::MemoryImage& screen,
                                         uint32_t background)
{
    manager.DrawWidgets();
    const int width = screen.mWidth, height = screen.mHeight;
    std::unique_ptr<Olvarn::MemoryImage> whole(widgettest::NewCanvas(width, height, background));
    manager.mScreenImage = whole.get();
    manager.InvalidateTree();
    manager.DrawWidgets();
    manager.mScreenImage = &screen;
    const size_t count = size_t(width) * size_t(height);
    const std::vector<uint32_t> a(screen.GetBits(), screen.GetBits() + count);
    const std::vector<uint32_t> b(whole->GetBits(), whole->GetBits() + count);
    return ComparePixels(a, b, width);
}

// The manager drawing by parts onto a 1024x768 canvas of the test's own, over an opaque level widget
// that covers it as the game screen does. The manager gets its own screen back at the end.
class LevelScreen
{
public:
    LevelScreen(Olvarn::WidgetManager& manager, uint32_t background)
        : mManager(manager), mPrevious(manager.mScreenImage), mBackground(background),
          mScreen(widgettest::NewCanvas(kWidth, kHeight, background)), mLevel("level", nullptr, 0, 0, kWidth, kHeight)
    {
        mManager.mScreenImage = mScreen.get();
        mManager.SetScreenSize(kWidth, kHeight);
        mLevel.mFill = Olvarn::Color(40, 90, 120, 255);
        mManager.AddWidget(&mLevel);
    }
    ~LevelScreen()
    {
        mManager.RemoveWidget(&mLevel);
        mManager.mScreenImage = mPrevious;
    }
    LevelScreen(const LevelScreen&) = delete;
    LevelScreen& operator=(const LevelScreen&) = delete;

    // What the widgets wait to draw goes on the screen, which is then compared with a whole redraw.
    PixelDiff AgainstWholeRedraw() { return FrameAgainstWholeRedraw(mManager, *mScreen, mBackground); }

    static constexpr int kWidth = 1024, kHeight = 768;

private:
    Olvarn::WidgetManager& mManager;
    Olvarn::Image* mPrevious;
    uint32_t mBackground;
    std::unique_ptr<Olvarn::MemoryImage> mScreen;
    widgettest::LogWidget mLevel;
};

} // namespace screenstest
