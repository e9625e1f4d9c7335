// Widget state changes that keep the manager's mouse state in step, coordinates, the default input
// handlers and the text and number drawing every widget inherits.
#include "widgets/Widget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

WidgetHost* Widget::GetHost() const
{
    // An attached widget takes its manager's app as host; a detached one asks GetWidgetHost.
    return mManager ? mManager->mApp : GetWidgetHost();
}

Widget::~Widget()
{
    // Leaving the parent's list keeps the parent from holding a pointer to a destroyed widget.
    if (mParent)
        mParent->RemoveWidget(this);
}

void Widget::SetVisible(bool visible)
{
    if (visible == mIsVisible)
        return;
    // Showing invalidates the widget; hiding takes InvalidateFully instead. Either way, what lies
    // under the mouse may change, so the manager rechecks it.
    mIsVisible = visible;
    if (visible)
        Invalidate();
    else
        InvalidateFully();
    if (mManager)
        mManager->RecheckMouse();
}

void Widget::SetColorTableRGBA(const int colors[][4], int count)
{
    // The table is cleared first, so entries beyond count do not survive. Each SetColor also
    // invalidates.
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    Invalidate();
}

void Widget::SetColorTableRGB(const int colors[][3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    Invalidate();
}

void Widget::SetColor(int index, const Color& color)
{
    // Negative indices are ignored. A larger index grows the table with opaque black: index 5 on
    // an empty table gives six entries, 0 to 4 black.
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= mColors.size())
        mColors.resize(static_cast<size_t>(index) + 1, Color(0, 0, 0, 255));
    mColors[static_cast<size_t>(index)] = color;
    Invalidate();
}

Color Widget::GetColorOrDefault(int index, const Color& defaultColor)
{
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return defaultColor;
    return mColors[static_cast<size_t>(index)];
}

const Color& Widget::GetColor(int index)
{
    // Out-of-range indices return a static black, so the reference stays valid. A reference into
    // the table is invalidated when SetColor grows it.
    static const Color kBlack(0, 0, 0, 255);
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return kBlack;
    return mColors[static_cast<size_t>(index)];
}

void Widget::SetDisabled(bool disabled)
{
    if (disabled == mIsDisabled)
        return;
    mIsDisabled = disabled;
    // A disabled widget is dropped from the manager's tracking. An enabled one has the mouse
    // rechecked only when the last mouse position falls inside it.
    if (disabled && mManager)
        mManager->ForgetWidget(this);
    Invalidate();
    if (disabled || !mManager)
        return;
    // The mouse position is in window coordinates; compare it in this widget's own space.
    int localX = 0, localY = 0;
    FromRootCoords(mManager->mLastMouseX, mManager->mLastMouseY, localX, localY);
    if (localX >= 0 && localY >= 0 && localX < mWidth && localY < mHeight)
        mManager->RecheckMouse();
}

void Widget::ShowHandCursor(bool show)
{
    if (mManager)
        mManager->SetAppCursor(show ? 1 : 0);
}

void Widget::ResizeToRect(const Rect& rect)
{
    Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Widget::Resize(int x, int y, int width, int height)
{
    // An unchanged rectangle returns without invalidating anything or rechecking the mouse.
    if (x == mX && y == mY && width == mWidth && height == mHeight)
        return;
    InvalidateFully();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    // The old area left the widget dirty; without clearing that, the new area would not reach the
    // siblings above it and the widget would paint over them.
    mDirty = false;
    Invalidate();
    if (mManager)
        mManager->RecheckMouse();
}

void Widget::Move(int x, int y)
{
    Resize(x, y, mWidth, mHeight);
}

void Widget::ToRootCoords(int x, int y, int& outX, int& outY)
{
    outX = x;
    outY = y;
    // The walk includes the widget's own offset, so x, y are relative to the widget itself. A
    // widget at 10,5 in a parent at 100,50, with no further parents, maps local 3,4 to 113,59.
    // FromRootCoords undoes it.
    for (WidgetContainer* c = this; c; c = c->mParent) {
        outX += c->mX;
        outY += c->mY;
    }
}

void Widget::FromRootCoords(int x, int y, int& outX, int& outY)
{
    outX = x;
    outY = y;
    for (WidgetContainer* c = this; c; c = c->mParent) {
        outX -= c->mX;
        outY -= c->mY;
    }
}

void Widget::OnKeyDown(int key)
{
    // Only Tab is handled: it moves focus to the next widget, or with Shift held to the previous
    // one, when one is set.
    if (key != WidgetManager::kKeyTab || !mManager)
        return;
    Widget* next = mManager->IsKeyDown(WidgetManager::kKeyShift) ? mTabPrevious : mTabNext;
    if (next)
        mManager->SetFocusWidget(next);
}

int Widget::ButtonForClickCode(int clickCode)
{
    // Code 3 is button 2 with one click. A negative code is button 1, and any other is button 0,
    // each with the code's magnitude as the click count: -2 gives button 1 with two clicks.
    if (clickCode == 3)
        return 2;
    return clickCode < 0 ? 1 : 0;
}

int Widget::ClickCountForClickCode(int clickCode)
{
    if (clickCode == 3)
        return 1;
    return clickCode < 0 ? -clickCode : clickCode;
}

void Widget::OnMouseDown(int x, int y, int clickCode)
{
    OnMouseButtonDown(x, y, ButtonForClickCode(clickCode), ClickCountForClickCode(clickCode));
}

void Widget::OnMouseUp(int x, int y, int clickCode)
{
    // The position handler runs before the button handler.
    OnMouseUpAt(x, y);
    OnMouseButtonUp(x, y, ButtonForClickCode(clickCode), ClickCountForClickCode(clickCode));
}

// ---- Text and numbers ----

Rect Widget::DrawCenteredText(Graphics& g, int y, const std::string& text)
{
    Font* font = g.GetFont();
    if (!font)
        return Rect();
    // Text is centred across the widget's width: a 50-wide text in a 200-wide widget starts at x
    // 75. Since y is the baseline, the returned rectangle starts Ascent above it. Without a font,
    // nothing is drawn and an empty rectangle is returned.
    int width = font->TextWidth(text);
    int x = (mWidth - width) / 2;
    g.DrawString(text, x, y);
    return Rect(x, y - font->Ascent(), width, font->Height());
}

Rect Widget::DrawCenteredTextShadowed(Graphics& g, int y, const std::string& text, const Color& color,
                                      const Color& shadowColor, int offsetX, int offsetY)
{
    Font* font = g.GetFont();
    if (!font)
        return Rect();
    int width = font->TextWidth(text);
    int x = (mWidth - width) / 2;
    g.SetColor(shadowColor);
    g.DrawString(text, x + offsetX, y + offsetY);
    g.SetColor(color);
    g.DrawString(text, x, y);
    // The rectangle covers both text and shadow. A shadow offset of 2,3 widens it right by 2 and
    // down by 3, while a negative offset moves its left or top edge instead.
    return Rect(x + std::min(offsetX, 0), y - font->Ascent() + std::min(offsetY, 0), width + std::abs(offsetX),
                font->Height() + std::abs(offsetY));
}

int Widget::DrawJustifiedText(Graphics& g, const std::string& text, int x, int y, int width, int justification,
                              bool draw, int offset, int length)
{
    // Colour codes are turned on for this call and the earlier setting is put back after.
    bool colorCodes = g.GetWriteColoredString();
    g.SetWriteColoredString(true);
    int result = g.DrawTextJustified(text, x, y, width, justification, draw, offset, length);
    g.SetWriteColoredString(colorCodes);
    return result;
}

int Widget::DrawWrappedText(Graphics& g, const Rect& rect, const std::string& text, int lineSpacing, int justification)
{
    bool colorCodes = g.GetWriteColoredString();
    g.SetWriteColoredString(true);
    int result = g.DrawTextWrapped(rect, text, lineSpacing, justification);
    g.SetWriteColoredString(colorCodes);
    return result;
}

int Widget::MeasureWrappedText(Graphics& g, int width, const std::string& text, int lineSpacing)
{
    return g.MeasureWrappedHeight(width, text, lineSpacing);
}

int Widget::CountDigits(int n)
{
    // The sign is dropped and not counted, widening first so INT_MIN negates without overflow. 0
    // gives 1 and -1234 gives 4.
    int64_t value = n < 0 ? -static_cast<int64_t>(n) : n;
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

void Widget::DrawNumberFromDigitStrip(Graphics& g, int n, int x, int y, Image* digits, int spacing)
{
    if (!digits)
        return;
    // The strip holds ten equal cells for digits 0 to 9. Each digit is clipped to one cell at its
    // place, and the strip is shifted left by d cells: with cells 12 wide, digit 7 draws the strip
    // at x - 84. A clone carries each clip, so g's own clip is untouched. The sign is not drawn.
    int digitWidth = digits->GetWidth() / 10;
    int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
    std::string text = std::to_string(magnitude);
    int offset = 0;
    for (char c : text) {
        int d = c - '0';
        std::unique_ptr<Graphics> cell(g.Clone());
        cell->IntersectClip(x + offset, y, digitWidth, digits->GetHeight());
        cell->DrawImage(digits, x + offset - digitWidth * d, y);
        offset += digitWidth + spacing;
    }
}

bool Widget::ContainsPoint(int x, int y)
{
    // The point is in the parent's coordinates, since the widget's own mX, mY are compared.
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::GetInnerRect()
{
    // Also in the parent's coordinates. Insets larger than the size give a negative width or
    // height.
    return Rect(mX + mInsets.mLeft, mY + mInsets.mTop, mWidth - mInsets.mLeft - mInsets.mRight,
                mHeight - mInsets.mTop - mInsets.mBottom);
}

} // namespace Olvarn
