// Push button behaviour: listener calls on hover, press, hold and click, the over-face fade, and the
// image or code-drawn face.
#include "widgets/ButtonWidget.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/SysFont.h"
#include "widgets/ButtonListener.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

constexpr Color kFaceGrey(212, 212, 212);
constexpr Color kShadowGrey(132, 132, 132);
constexpr Color kBevelWhite(255, 255, 255);
constexpr Color kBevelBlack(0, 0, 0);

// Fills one solid rectangle in the given colour; the code-drawn face is built entirely from these
// strips, most of them one pixel thick.
void Strip(Graphics& g, const Color& color, int x, int y, int width, int height)
{
    g.SetColor(color);
    g.FillRect(x, y, width, height);
}

} // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    mIsTranslucent = true;
    // Two label colours: index 0 is used at rest and index 1 while hovered. HoverChangeShows
    // compares them to decide whether hovering alone needs a redraw.
    mColors.assign(2, Color(0, 0, 0));
}

ButtonWidget::~ButtonWidget()
{
    // The button owns whatever mFont points to, whether it came from SetFont's clone or from
    // EnsureFont.
    delete mFont;
}

void ButtonWidget::SetFont(Font* font)
{
    // The old font is freed before the clone is stored. A null font leaves none, and Draw then
    // makes a default one if the button has a label.
    delete mFont;
    mFont = font ? font->Clone() : nullptr;
}

void ButtonWidget::EnsureFont(int pointSize, int charSet)
{
    // A font is made only when there is a label and no font yet, so an unlabelled button never
    // creates one.
    if (mFont || mLabel.empty())
        return;
    WidgetHost* app = GetHost();
    mFont = new SysFont(app, "SansSerif", pointSize, charSet, false, false, false);
}

bool ButtonWidget::IsShownPressed()
{
    // A held button shows pressed only while the mouse is still over it; dragging off draws it
    // raised again.
    return mIsPressed && mIsHovered && !mIsDisabled;
}

bool ButtonWidget::HoverChangeShows()
{
    return mIsPressed || HasStateImage(mOverImage, mOverRect) || GetColor(0) != GetColor(1);
}

// ---- Mouse ----

void ButtonWidget::OnMouseEnter()
{
    // With no fade-in, a leftover fading alpha is dropped so DrawImageFace takes the full
    // over-face branch through ShowsOverFace, not the partial blend.
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    if (HoverChangeShows())
        Invalidate();
    if (mButtonListener)
        mButtonListener->OnButtonMouseEnter(mId);
}

void ButtonWidget::OnMouseLeave()
{
    // Without a fade-out the face drops at once. With one, alpha starts from 1 so Update can step
    // it down, e.g. speed 0.25 gives 0.75, 0.5, 0.25, 0 over four updates.
    if (mOverAlphaFadeOutSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaFadeOutSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1; // the over face fades out from full
    if (HoverChangeShows())
        Invalidate();
    if (mButtonListener)
        mButtonListener->OnButtonMouseLeave(mId);
}

void ButtonWidget::OnMouseMove(int x, int y)
{
    if (mButtonListener)
        mButtonListener->OnButtonMouseMove(mId, x, y);
}

void ButtonWidget::OnMouseDown(int x, int y, int clickCode)
{
    Widget::OnMouseDown(x, y, clickCode);
    if (mButtonListener)
        mButtonListener->OnButtonPressClicks(mId, clickCode);
    Invalidate();
}

void ButtonWidget::OnMouseUpAt(int x, int y)
{
    // A release counts as a click only while the mouse is still over the button and the
    // application has focus; any other release just redraws.
    if (mIsHovered && mManager && mManager->mAppHasFocus && mButtonListener)
        mButtonListener->OnButtonRelease(mId);
    Invalidate();
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HasStateImage(mDisabledImage, mDisabledRect))
        Invalidate();
}

// ---- Update ----

void ButtonWidget::Update()
{
    Widget::Update();
    // While held under the mouse, the listener is told on every update.
    if (mIsPressed && mIsHovered && mButtonListener)
        mButtonListener->OnButtonHeld(mId);
    // Neither pressed nor hovered: the over face fades out by one step, or vanishes at once with
    // no fade speed, and nothing else runs.
    if (!mIsPressed && !mIsHovered) {
        if (mOverAlpha > 0) {
            mOverAlpha = mOverAlphaFadeOutSpeed > 0 ? std::max(0.0, mOverAlpha - mOverAlphaFadeOutSpeed) : 0.0;
            Invalidate();
        }
        return;
    }
    // Fade-in happens while hovered, capped at 1.
    if (mIsHovered && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
        Invalidate();
    }
}

int ButtonWidget::QuietUpdates() const
{
    // Held, it tells its listener every update; its highlight fades by steps.
    if (mIsPressed && mIsHovered && mButtonListener)
        return 0;
    if (!mIsPressed && !mIsHovered)
        return mOverAlpha > 0 ? 0 : kQuietForever;
    return mIsHovered && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1 ? 0 : kQuietForever;
}

// ---- Drawing ----

void ButtonWidget::DrawStateImage(Graphics& g, Image* image, const Rect& rect, int x, int y)
{
    // A nonzero cel width draws that region of the mButtonImage sheet and ignores the image
    // argument; otherwise the state's own image is drawn whole.
    if (rect.mWidth != 0) {
        if (mButtonImage)
            g.DrawImageRegion(mButtonImage, x, y, rect);
    } else if (image) {
        g.DrawImage(image, x, y);
    }
}

void ButtonWidget::DrawLabel(Graphics& g, const Color& color, int x, int y)
{
    if (!mFont || mLabel.empty())
        return;
    g.SetColor(color);
    g.DrawString(mLabel, x, y);
}

void ButtonWidget::Draw(Graphics& g)
{
    if (mNoDraw)
        return;
    EnsureFont(10, 0);
    // mInverted flips the shown state, so an inverted button looks pressed at rest and raised
    // while held.
    bool pressed = IsShownPressed() != mInverted;
    int x = 0, y = 0;
    if (mFont) {
        int labelWidth = mFont->TextWidth(mLabel);
        // Justify 0 centres, 1 right-aligns and any other value keeps x at 0. For example, width
        // 100 and label width 40 give x 30 centred and 60 right-aligned.
        x = mLabelJustify == 0 ? (mWidth - labelWidth) / 2 : mLabelJustify == 1 ? mWidth - labelWidth : 0;
        int ascent = mFont->Ascent();
        // y is the label's baseline, near the middle. For example, height 24 and ascent 12 give
        // (24 - 2 + 12 - 1) / 2 = 16.
        y = (mHeight - ascent / 6 + ascent - 1) / 2;
    }
    g.SetFont(mFont);
    if (mButtonImage || mDownImage)
        DrawImageFace(g, pressed, x, y);
    else
        DrawCodeFace(g, pressed, x, y);
}

void ButtonWidget::DrawImageFace(Graphics& g, bool pressed, int x, int y)
{
    if (pressed) {
        // A pressed button uses its down face in place. Lacking one, it falls back to the over or
        // normal face shifted one pixel down and right to look pushed in.
        if (HasStateImage(mDownImage, mDownRect))
            DrawStateImage(g, mDownImage, mDownRect, 0, 0);
        else if (HasStateImage(mOverImage, mOverRect))
            DrawStateImage(g, mOverImage, mOverRect, 1, 1);
        else
            DrawStateImage(g, mButtonImage, mNormalRect, 1, 1);
        // The pressed label moves by the same one pixel and always takes colour 1.
        DrawLabel(g, GetColor(1), x + 1, y + 1);
        return;
    }
    bool hasOver = HasStateImage(mOverImage, mOverRect);
    bool hasNormal = HasStateImage(mButtonImage, mNormalRect);
    if (mIsDisabled && HasStateImage(mDisabledImage, mDisabledRect)) {
        DrawStateImage(g, mDisabledImage, mDisabledRect, 0, 0);
    } else if (mOverAlpha > 0 && hasOver) {
        if (hasNormal)
            DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
        g.SetModulateImages(true);
        // The over face is tinted by its fading alpha over the normal face, e.g. alpha 0.5 gives
        // 127.
        g.SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
        DrawStateImage(g, mOverImage, mOverRect, 0, 0);
        g.SetModulateImages(false);
    } else if (ShowsOverFace() && hasOver) {
        DrawStateImage(g, mOverImage, mOverRect, 0, 0);
    } else if (hasNormal) {
        DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
    }
    DrawLabel(g, GetColor(LabelColorIndex()), x, y);
}

void ButtonWidget::DrawCodeFace(Graphics& g, bool pressed, int x, int y)
{
    int w = mWidth, h = mHeight;
    if (!mFrameNoDraw)
        Strip(g, kFaceGrey, 0, 0, w, h);
    // Pressed, the bevel reverses: dark top and left, light bottom and right, with the grey shadow
    // inside the top and left.
    if (pressed) {
        if (!mFrameNoDraw) {
            Strip(g, kBevelBlack, 0, 0, w - 1, 1);
            Strip(g, kBevelBlack, 0, 0, 1, h - 1);
            Strip(g, kBevelWhite, 0, h - 1, w, 1);
            Strip(g, kBevelWhite, w - 1, 0, 1, h);
            Strip(g, kShadowGrey, 1, 1, w - 3, 1);
            Strip(g, kShadowGrey, 1, 1, 1, h - 3);
        }
        DrawLabel(g, Color(0, 0, 0), x + 1, y + 1);
        return;
    }
    if (!mFrameNoDraw) {
        Strip(g, kBevelWhite, 0, 0, w - 1, 1);
        Strip(g, kBevelWhite, 0, 0, 1, h - 1);
        Strip(g, kBevelBlack, 0, h - 1, w, 1);
        Strip(g, kBevelBlack, w - 1, 0, 1, h);
        // Raised, the grey shadow sits just inside the dark bottom and right edges.
        Strip(g, kShadowGrey, 1, h - 2, w - 2, 1);
        Strip(g, kShadowGrey, w - 2, 1, 1, h - 2);
    }
    DrawLabel(g, GetColor(mIsHovered ? 1 : 0), x, y);
}

} // namespace Olvarn
