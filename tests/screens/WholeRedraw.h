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

} // namespace screenstest
