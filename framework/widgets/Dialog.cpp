// Dialog construction by button mode, fonts on demand, measuring, drawing, button layout, dragging
// within the screen and the nested wait for a click.
#include "widgets/Dialog.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "resources/SysFont.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogListener.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Cursor numbers passed to SetAppCursor, for the resting pointer and a drag in progress.
constexpr int kCursorPointer = 0;
constexpr int kCursorDragging = 2;
// How far a dialog may be pushed past an edge of the screen, and how far inside it the held point stays.
constexpr int kEdgeSlack = 8;
constexpr Color kShadow(0, 0, 0, 128);
constexpr Color kDefaultFill(80, 80, 80);
constexpr Color kDefaultOutline(255, 255, 255);

} // namespace

Dialog::Dialog(Image* frameImage, Image* buttonImage, int id, bool modal, const std::string& header,
               const std::string& lines, const std::string& footer, int buttonMode)
    : mDialogListener(GetWidgetHost() ? GetWidgetHost()->GetDefaultDialogListener() : nullptr), mFrameImage(frameImage),
      mHeaderText(header), mFooterText(footer), mLinesText(lines), mButtonMode(buttonMode), mId(id), mModal(modal)
{
    // YES/NO and OK/CANCEL share ids 1000 and 1001, and the footer button also uses 1000, so
    // OnButtonRelease treats a footer click like YES.
    if (buttonMode == BUTTONS_YES_NO || buttonMode == BUTTONS_OK_CANCEL) {
        bool yesNo = buttonMode == BUTTONS_YES_NO;
        mFirstButton = new DialogButton(buttonImage, ID_YES, this);
        mFirstButton->mLabel = yesNo ? DIALOG_YES_STRING : DIALOG_OK_STRING;
        mSecondButton = new DialogButton(buttonImage, ID_NO, this);
        mSecondButton->mLabel = yesNo ? DIALOG_NO_STRING : DIALOG_CANCEL_STRING;
    } else if (buttonMode == BUTTONS_FOOTER) {
        mFirstButton = new DialogButton(buttonImage, ID_FOOTER, this);
        mFirstButton->mLabel = footer;
    }
    // Without a button image the row is 24 pixels high.
    mButtonHeight = buttonImage ? buttonImage->GetHeight() : 24;
    mIsTranslucent = true;
    mPaintsPartially = true;
    // Seven RGB rows in ColorIndex order, from header through outline: lines yellow, background
    // dark grey, the rest white.
    const int colors[][3] = {{255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
                             {255, 255, 255}, {80, 80, 80},  {255, 255, 255}};
    SetColorTableRGB(colors, 7);
    // Without a button image the buttons show the grey code-drawn face, where white would not read.
    if (!buttonImage) {
        // Dialog::SetColor runs here, so these also reach both buttons as their colours 0 and 1.
        SetColor(COLOR_BUTTON_TEXT, Color(0, 0, 0));
        SetColor(COLOR_BUTTON_TEXT_HILITE, Color(0, 0, 0));
    }
}

Dialog::~Dialog()
{
    // The dialog owns its buttons and both fonts.
    delete mFirstButton;
    delete mSecondButton;
    delete mTitleFont;
    delete mBodyFont;
}

// ---- Fonts and measuring ----

void Dialog::SetButtonFont(Font* font)
{
    if (mFirstButton)
        mFirstButton->SetFont(font);
    if (mSecondButton)
        mSecondButton->SetFont(font);
}

void Dialog::SetTitleFont(Font* font)
{
    delete mTitleFont;
    mTitleFont = font ? font->Clone() : nullptr;
}

void Dialog::SetBodyFont(Font* font)
{
    delete mBodyFont;
    mBodyFont = font ? font->Clone() : nullptr;
}

void Dialog::EnsureFonts()
{
    WidgetHost* app = GetHost();
    if (!mTitleFont)
        mTitleFont = new SysFont(app, "SansSerif", 14, 0, false, false, false);
    if (!mBodyFont)
        mBodyFont = new SysFont(app, "SansSerif", 12, 0, false, false, false);
}

int Dialog::MeasureHeight(int width)
{
    EnsureFonts();
    // The height follows Draw's layout step by step, so a change to one must be matched in the
    // other.
    int height = Top() + Bottom();
    bool counted = false;
    if (!mHeaderText.empty()) {
        // The header adds its height less the ascent padding, the same span Draw advances over it.
        height += mTitleFont->Height() - mTitleFont->AscentPadding();
        counted = true;
    }
    if (!mLinesText.empty()) {
        if (counted)
            height += mHeaderGap;
        // This Graphics only carries the body font for measuring.
        Graphics g;
        g.SetFont(mBodyFont);
        // The wrap width is 4 less than the content width, matching Draw's 2-pixel inset on each
        // side.
        height += MeasureWrappedText(g, width - Left() - Right() - 4, mLinesText,
                                     mBodyFont->LineSpacing() + mLinesSpacingExtra);
        counted = true;
    }
    // In footer mode the footer text is the button's label, so it gets no line of its own.
    if (!mFooterText.empty() && mButtonMode != BUTTONS_FOOTER) {
        if (counted)
            height += 8;
        height += mTitleFont->LineSpacing();
        counted = true;
    }
    if (mFirstButton) {
        if (counted)
            height += 8;
        // Every button row adds 8 pixels below the button height.
        height += mButtonHeight + 8;
    }
    return height;
}

bool Dialog::IsModal()
{
    return mModal;
}

// ---- Drawing ----

void Dialog::DrawCodeFrame(Graphics& g)
{
    g.SetColor(GetColorOrDefault(COLOR_OUTLINE, kDefaultOutline));
    // The code frame draws an outline 12 pixels in and fills one pixel inside it. A half-black
    // shadow then runs down the right edge and along the bottom, starting 24 pixels from the top
    // or left.
    g.DrawRect(12, 12, mWidth - 25, mHeight - 25);
    g.SetColor(GetColorOrDefault(COLOR_BKG, kDefaultFill));
    g.FillRect(13, 13, mWidth - 26, mHeight - 26);
    g.SetColor(kShadow);
    g.FillRect(mWidth - 12, 24, 12, mHeight - 36);
    g.FillRect(24, mHeight - 12, mWidth - 24, 12);
}

void Dialog::Draw(Graphics& g)
{
    EnsureFonts();
    if (mFrameImage) {
        // The nine-grid is stretched over the box left inside the frame insets.
        g.DrawNineGrid(Rect(mFrameInsets.mLeft, mFrameInsets.mTop, mWidth - mFrameInsets.mLeft - mFrameInsets.mRight,
                            mHeight - mFrameInsets.mTop - mFrameInsets.mBottom),
                       mFrameImage);
    } else {
        DrawCodeFrame(g);
    }
    int y = Top();
    if (!mHeaderText.empty()) {
        // y moves down to the header's baseline.
        y += mTitleFont->Ascent() - mTitleFont->AscentPadding();
        g.SetFont(mTitleFont);
        g.SetColor(GetColor(COLOR_HEADER));
        DrawCenteredText(g, y, mHeaderText);
        // y passes the header's descent plus the header gap.
        y += mTitleFont->Height() - mTitleFont->Ascent() + mHeaderGap;
    }
    g.SetFont(mBodyFont);
    g.SetColor(GetColor(COLOR_LINES));
    // y advances by the height of the wrapped lines, whose box starts 2 pixels inside the left
    // content edge.
    y += DrawWrappedText(g, Rect(Left() + 2, y, mWidth - Left() - Right() - 4, 0), mLinesText,
                         mBodyFont->LineSpacing() + mLinesSpacingExtra, mLinesJustification);
    if (!mFooterText.empty() && mButtonMode != BUTTONS_FOOTER) {
        // The footer baseline sits one title line plus 8 pixels below the lines.
        y += mTitleFont->LineSpacing() + 8;
        g.SetFont(mTitleFont);
        g.SetColor(GetColor(COLOR_FOOTER));
        DrawCenteredText(g, y, mFooterText);
    }
}

Rect Dialog::OpaqueArea() const
{
    auto* frame = dynamic_cast<MemoryImage*>(mFrameImage);
    // Only a MemoryImage frame can be inspected; any other frame, or the code frame, reports no
    // opaque area.
    if (!frame)
        return Rect();
    // The inset is recomputed only when the frame image holds a different picture, keyed by its
    // identity and its bits-changed count.
    if (mOpaqueInset.mImage != frame->mIdentity || mOpaqueInset.mBitsChangedCount != frame->mBitsChangedCount)
        mOpaqueInset = {frame->mIdentity, frame->mBitsChangedCount, Graphics::NineGridOpaqueInset(*frame)};
    const int k = mOpaqueInset.mInset;
    const Rect box(mFrameInsets.mLeft, mFrameInsets.mTop, mWidth - mFrameInsets.mLeft - mFrameInsets.mRight,
                   mHeight - mFrameInsets.mTop - mFrameInsets.mBottom);
    // A negative inset means no opaque middle. A box narrower or shorter than two of the image's
    // thirds also reports none, e.g. a 90-wide frame needs a box at least 60 wide.
    if (k < 0 || box.mWidth < 2 * (frame->GetWidth() / 3) || box.mHeight < 2 * (frame->GetHeight() / 3))
        return Rect();
    return Rect(box.mX + k, box.mY + k, box.mWidth - 2 * k, box.mHeight - 2 * k);
}

// ---- Buttons as top-level widgets ----

void Dialog::OnAttached(WidgetManager* manager)
{
    Widget::OnAttached(manager);
    // The buttons are separate widgets in the manager, not children, so attaching and detaching
    // add and remove them too.
    if (mFirstButton)
        manager->AddWidget(mFirstButton);
    if (mSecondButton)
        manager->AddWidget(mSecondButton);
}

void Dialog::OnDetached(WidgetManager* manager)
{
    Widget::OnDetached(manager);
    if (mFirstButton)
        manager->RemoveWidget(mFirstButton);
    if (mSecondButton)
        manager->RemoveWidget(mSecondButton);
}

void Dialog::OnZOrderChanged()
{
    if (!mManager)
        return;
    // After the dialog moves in the stacking order, its buttons are put back just in front of it.
    if (mFirstButton)
        mManager->MoveInFront(mFirstButton, this);
    if (mSecondButton)
        mManager->MoveInFront(mSecondButton, this);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    if (index != COLOR_BUTTON_TEXT && index != COLOR_BUTTON_TEXT_HILITE)
        return;
    // Index 3 becomes the buttons' rest colour 0 and index 4 their hover colour 1.
    int buttonIndex = index == COLOR_BUTTON_TEXT ? 0 : 1;
    if (mFirstButton)
        mFirstButton->SetColor(buttonIndex, color);
    if (mSecondButton)
        mSecondButton->SetColor(buttonIndex, color);
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    LayoutButtons();
}

void Dialog::LayoutButtons()
{
    // The buttons sit in manager coordinates, so the row is placed from mX and mY, its bottom
    // Bottom() above the dialog's lower edge.
    int rowY = mY + mHeight - Bottom() - mButtonHeight;
    if (mFirstButton && mSecondButton) {
        // The two buttons split the width left after the borders, side margins and gap. For
        // example, width 300, borders of 24 and gap 8 give (300 - 48 - 8) / 2 = 122, with the
        // buttons at mX + 24 and mX + 154.
        int buttonWidth = (mWidth - 2 * mButtonSideMargin - Left() - Right() - mButtonGap) / 2;
        int firstX = mX + Left() + mButtonSideMargin;
        mFirstButton->Resize(firstX, rowY, buttonWidth, mButtonHeight);
        mSecondButton->Resize(firstX + buttonWidth + mButtonGap, rowY, buttonWidth, mButtonHeight);
    } else if (mFirstButton) {
        // A lone button spans the whole content width.
        mFirstButton->Resize(mX + Left(), rowY, mWidth - Left() - Right(), mButtonHeight);
    }
}

void Dialog::OnButtonPress(int id)
{
    if ((id == ID_YES || id == ID_NO) && mDialogListener)
        mDialogListener->OnDialogButtonPress(mId, id);
}

void Dialog::OnButtonRelease(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Setting mResult is what ends the wait in RunUntilClosed.
    mResult = id;
    if (mDialogListener)
        mDialogListener->OnDialogButtonRelease(mId, id);
}

// ---- Dragging ----

void Dialog::OnMouseDown(int x, int y, int clickCode)
{
    // Only click code 1 starts a drag; the grab point is kept in dialog coordinates.
    if (clickCode == 1) {
        if (mManager)
            mManager->SetAppCursor(kCursorDragging);
        mIsDragging = true;
        mGrabX = x;
        mGrabY = y;
    }
    Widget::OnMouseDown(x, y, clickCode);
}

void Dialog::OnMouseUpAt(int x, int y)
{
    if (!mIsDragging)
        return;
    if (mManager)
        mManager->SetAppCursor(kCursorPointer);
    mIsDragging = false;
}

int Dialog::ClampToEdge(int position, int size, int screenSize)
{
    // For example, on an 800-wide screen a 200-wide dialog asked to go to 700 is held at 608, and
    // one asked to go to -20 is held at -8.
    if (position < -kEdgeSlack)
        return -kEdgeSlack;
    if (position + size > screenSize + kEdgeSlack)
        return screenSize - size + kEdgeSlack;
    return position;
}

void Dialog::OnMouseDrag(int x, int y)
{
    if (!mIsDragging)
        return;
    // Without a manager the screen size is taken as 0.
    int screenWidth = mManager ? mManager->mScreenWidth : 0;
    int screenHeight = mManager ? mManager->mScreenHeight : 0;
    int newX = ClampToEdge(mX + x - mGrabX, mWidth, screenWidth);
    int newY = ClampToEdge(mY + y - mGrabY, mHeight, screenHeight);
    // When clamping stops the dialog, the grab point is re-derived from where it actually lands,
    // so the pointer's offset inside it shifts.
    mGrabX = mX + x - newX;
    mGrabY = mY + y - newY;
    // A dialog narrower than the margins keeps the grab point at the margin rather than inverting it.
    mGrabX = std::max(kEdgeSlack, std::min(mGrabX, mWidth - 9));
    mGrabY = std::max(kEdgeSlack, std::min(mGrabY, mHeight - 9));
    Move(newX, newY);
}

// ---- The nested loop ----

int Dialog::RunUntilClosed(bool autoKill)
{
    WidgetHost* app = GetHost();
    // Without a host there is nothing to pump, and the current result comes back at once.
    if (!app)
        return mResult;
    // Events are pumped until a button sets the result or the dialog leaves its manager. If
    // PumpStep fails, the loop stops and the result may still be kNoResult.
    while (mManager && mResult == kNoResult) {
        bool updated = false;
        if (!app->PumpStep(updated))
            break;
    }
    // The result is taken before the dialog is closed.
    int result = mResult;
    if (autoKill)
        app->CloseDialog(mId);
    return result;
}

} // namespace Olvarn
