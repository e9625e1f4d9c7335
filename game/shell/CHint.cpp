// Hints: the speech bubbles scripts attach to controls, and the shadow behind a pausing one.
#include "shell/CHint.h"

#include <algorithm>

#include "data/CStringTable.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "shell/CHintRegistry.h"
#include "shell/GameServices.h"
#include "shell/GameTiming.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

// Box and arrow overlap by this many pixels so the bubble reads as one shape.
constexpr int kArrowOverlap = 9;
constexpr int kArrowMargin = 5;
// How long, in milliseconds, a new pausing hint ignores clicks on itself after it is created.
constexpr int kClickBlockMs = 700;
// Layout puts the arrow on the bubble's right side when the bubble would reach this x or beyond.
constexpr int kLayoutScreenWidth = 1024;

// One look is shared by every hint and is changed only through the static setters.
struct CHintLook {
    Olvarn::Font* mFont = nullptr;
    Olvarn::Color mColor{10, 79, 130, 255};
    std::string mShowHintsText;
};

CHintLook& Look()
{
    // A function-local static, built on first use, holds the shared look.
    static CHintLook look;
    return look;
}

bool IsLeftClick(int clickCode)
{
    // Only click codes 1 and 2 close a hint; any other code leaves it open.
    return clickCode == 1 || clickCode == 2;
}

} // namespace

CHint::CShadow::CShadow(CHint* owner) : mHint(owner)
{
    // The shadow covers the whole screen from the moment it is made.
    Resize(0, 0, services::ScreenWidth(), services::ScreenHeight());
}

void CHint::CShadow::Update()
{
    // Counts the block down by a fixed 10 per update and never below 0, so from 700 it opens after
    // 70 updates.
    mBlockTime = std::max(0, mBlockTime - 10);
}

void CHint::CShadow::Draw(Olvarn::Graphics& g)
{
    g.SetColor(Olvarn::Color(0, 0, 0, 64));
    g.FillRect(0, 0, mWidth, mHeight);
}

void CHint::CShadow::OnMouseDown(int, int, int clickCode)
{
    int count = ClickCountForClickCode(clickCode);
    // Only marks the owning hint as closing; the hint finishes through its own update.
    if ((count == 1 || count == 2) && mBlockTime <= 0)
        mHint->Close();
}

CHint::CHint(int x, int y, int width, int height, const std::string& text_, bool pausing_, bool withCheckbox,
             float fadeMs, float showMs, bool closeOnMove_)
    : mWindow("hint"), text(GetStringTable().Expand(text_)), mPausing(pausing_), fadeTime(fadeMs),
      mFadeDuration(fadeMs), mShowDuration(showMs), mBack("IMAGE_GUI_HINTS_BACK"), mArrow("IMAGE_GUI_HINTS_ARROW"),
      mCloseOnMove(closeOnMove_), mAnchorX(float(x)), mAnchorY(float(y)), mBodyHeight(height)
{
    if (Olvarn::Font* font = GetFont()) {
        // The padding is half a font line on every side of the text.
        mPad = font->Height() / 2;
        Olvarn::Graphics measure;
        measure.SetFont(font);
        // Wraps the text to the padded width and adds the padding back; the given height is only a
        // minimum, so 60 given and 84 needed gives 84.
        int needed = measure.MeasureWrappedHeight(width - 2 * mPad, text, font->LineSpacing()) + 2 * mPad;
        mBodyHeight = std::max(mBodyHeight, needed);
    }
    if (mPausing) {
        services::PlaySound("SOUND_PAUSE_HINT_CREATED");
        // Takes a screen pause that ReleasePause gives back exactly once, guarded by mHoldsPause.
        services::AddScreenPause(true);
        mHoldsPause = true;
        shadow = std::make_shared<CShadow>(this);
        mClickBlock = float(kClickBlockMs);
    } else {
        services::PlaySound("SOUND_HINT_CREATED");
    }
    // The widget spans the body plus the part of the arrow outside it; Layout reads this size, so
    // it must be set first.
    Resize(0, 0, width, mBodyHeight + int(mArrow.GetDimensions().y) - kArrowOverlap);
    if (withCheckbox && mWindow.CreateCheckbox(checkbox, "checkbox"))
        checkbox->SetChecked(CHintRegistry::Instance().ShowHints(), false);
    mBack.SetSize(width, mBodyHeight);
    mBack.AddFlags(CImage::BOX_IMAGE);
    // Layout runs after the checkbox exists so that it places the checkbox too.
    Layout();
    if (Olvarn::WidgetManager* manager = services::WidgetManager())
        manager->AddWidget(this);
}

CHint::~CHint()
{
    if (checkbox)
        CHintRegistry::Instance().SetShowHints(checkbox->IsChecked());
    if (mManager)
        mManager->RemoveWidget(this);
    // A hint destroyed while it still pauses gives its pause back here.
    ReleasePause();
}

void CHint::ReleasePause()
{
    if (mHoldsPause) {
        services::AddScreenPause(false);
        mHoldsPause = false;
    }
    // Clearing mPausing lets mouse movement close the hint from now on, here and in
    // control_id::MouseMove.
    mPausing = false;
}

void CHint::AddImage(const std::string& resourceId, int x, int y)
{
    images.emplace_back(resourceId, x, y);
}

void CHint::SetPosition(int x, int y)
{
    // An unchanged anchor skips the layout.
    if (float(x) == mAnchorX && float(y) == mAnchorY)
        return;
    mAnchorX = float(x);
    mAnchorY = float(y);
    // At once, not at the next draw: a draw that moved the widget while drawing it would show the old
    // place, and a frame would then depend on whether another draw came between two updates.
    Layout();
}

int CHint::ArrowInset() const
{
    // The arrow's height minus the overlap, which is how far the arrow reaches beyond the body.
    return int(mArrow.GetDimensions().y - kArrowOverlap);
}

void CHint::Layout()
{
    int a = ArrowInset();
    // The top the widget would need with the arrow below; anchor y 80, inset 21 and body 100 give
    // -41, so the bubble goes below.
    int top = int(mAnchorY - float(a) - float(mBodyHeight));
    int widgetY;
    if (top < 0) {
        // No room above the control: the bubble hangs below it with the arrow pointing up.
        widgetY = int(mAnchorY);
        mInsets.mTop = a;
        mInsets.mBottom = 0;
        mArrow.SetImage("IMAGE_GUI_HINTS_ARROWUP");
        mBack.SetPosition(0, a);
        mArrow.SetPosition(int(mArrow.GetPosition().x), 0);
    } else {
        widgetY = top;
        mInsets.mTop = 0;
        mInsets.mBottom = a;
        mArrow.SetImage("IMAGE_GUI_HINTS_ARROW");
        mBack.SetPosition(0, 0);
        // The arrow's top sits 9 pixels inside the body's bottom, so its tip ends at body plus
        // inset, the widget's full height.
        mArrow.SetPosition(int(mArrow.GetPosition().x), a + mBodyHeight - int(mArrow.GetDimensions().y));
    }
    int widgetX;
    int arrowY = int(mArrow.GetPosition().y);
    // With anchor x 900 and width 200, 900 + 200 - 5 = 1095 is not below 1024, so the arrow goes
    // right and the widget starts at 705, with the arrow's right edge at 900.
    if (int(mAnchorX + float(mWidth) - kArrowMargin) < kLayoutScreenWidth) {
        mArrow.AddFlags(CImage::MIRRORED);
        mArrow.SetPosition(kArrowMargin, arrowY);
        widgetX = int(mAnchorX) - kArrowMargin;
    } else {
        mArrow.RemoveFlags(CImage::MIRRORED);
        mArrow.SetPosition(mWidth - int(mArrow.GetDimensions().x) - kArrowMargin, arrowY);
        widgetX = int(mAnchorX) - mWidth + kArrowMargin;
    }
    Resize(widgetX, widgetY, mWidth, mHeight);
    if (checkbox) {
        int backX = int(mBack.GetPosition().x), backY = int(mBack.GetPosition().y);
        // The checkbox is its own widget, so it is placed in screen coordinates: half its width in
        // from the body's left, with its bottom a third of its height above the body's bottom.
        checkbox->Resize(widgetX + backX + checkbox->mWidth / 2,
                         widgetY + backY + mBodyHeight - (4 * checkbox->mHeight) / 3, checkbox->mWidth,
                         checkbox->mHeight);
    }
}

void CHint::OnAttached(Olvarn::WidgetManager* manager)
{
    Olvarn::Widget::OnAttached(manager);
    // The window's widgets join the same manager as the hint.
    mWindow.AddWidgetsToManager(manager);
    if (shadow) {
        manager->AddWidget(shadow.get());
        // The shadow is moved behind the hint, so it dims what is under the bubble but not the
        // bubble.
        manager->MoveBehind(shadow.get(), this);
    }
}

void CHint::OnDetached(Olvarn::WidgetManager* manager)
{
    mWindow.RemoveWidgetsFromManager(manager);
    if (shadow)
        manager->RemoveWidget(shadow.get());
    // The base detaches last, the reverse of OnAttached, which calls it first.
    Olvarn::Widget::OnDetached(manager);
}

void CHint::Update()
{
    Olvarn::Widget::Update();
    // The fade decides when a pausing hint lets the game go on: it runs in whole updates only.
    const float ms = kUpdateStepMs;
    // Redrawn on every update so the fade shows.
    Invalidate();
    mClickBlock = std::max(0.0f, mClickBlock - ms);
    fadeTime -= ms;
    // For example, fade 300 and show 2000 give 300 ms in, 2000 shown and 300 out, then closing;
    // any time left below zero is dropped.
    if (fadeTime <= 0) {
        fadeTime = 0;
        if (mPhase == FADING_IN) {
            mPhase = SHOWN;
            fadeTime = mShowDuration;
        } else if (mPhase == SHOWN) {
            // A show time of 0 keeps the hint until it is closed.
            if (mShowDuration != 0) {
                mPhase = FADING_OUT;
                fadeTime = mFadeDuration;
            }
        } else {
            // The fade-out has ended, and Draw already shows nothing at this point.
            mClosing = true;
        }
    }
    for (CImage& image : images)
        image.Update(ms);
    // Closing for any reason, a click or Close included, gives the pause back on the next update.
    if (mClosing && mPausing)
        ReleasePause();
}

int CHint::CurrentAlpha() const
{
    if (mPhase == SHOWN)
        return 255;
    // The share of the fade still left, scaled to 255: a fade of 400 with 100 left gives 63, so
    // alpha is 192 fading in and 63 fading out; a zero fade gives full alpha in and none out.
    int c = mFadeDuration == 0 ? 0 : std::clamp(int(fadeTime / mFadeDuration * 255.0f), 0, 255);
    return mPhase == FADING_IN ? 255 - c : c;
}

void CHint::Draw(Olvarn::Graphics& g)
{
    if (mPhase == FADING_OUT && fadeTime <= 0)
        return;
    int alpha = CurrentAlpha();
    {
        // The saver undoes the white modulation before the text is drawn in black with the same
        // alpha.
        Olvarn::GraphicsStateSaver saver(g);
        g.SetColor(Olvarn::Color(255, 255, 255, alpha));
        g.SetModulateImages(true);
        mBack.Draw(g);
        mArrow.Draw(g);
        for (CImage& image : images)
            image.Draw(g);
        mWindow.DrawWindow(g);
    }
    Olvarn::Font* font = GetFont();
    if (!font)
        return;
    g.SetFont(font);
    g.SetColor(Olvarn::Color(0, 0, 0, alpha));
    int backX = int(mBack.GetPosition().x), backY = int(mBack.GetPosition().y);
    // The text is inset by the padding from the body's corner, in hint-local coordinates.
    DrawWrappedText(g, Olvarn::Rect(backX + mPad, backY + mPad, mWidth - 2 * mPad, mHeight), text, font->LineSpacing(),
                    -1);
    if (checkbox)
        g.DrawString(GetShowHintsText(), checkbox->mX - mX + checkbox->mWidth + 5,
                     checkbox->mY - mY + checkbox->mHeight - 5);
}

void CHint::OnMouseMove(int, int)
{
    // A pausing hint, or one made without closeOnMove, ignores movement.
    if (!mPausing && mCloseOnMove)
        mClosing = true;
}

void CHint::OnMouseDrag(int, int)
{
    if (!mPausing && mCloseOnMove)
        mClosing = true;
}

void CHint::OnMouseDown(int, int, int clickCode)
{
    // Clicks are ignored while the click block counts down.
    if (IsLeftClick(clickCode) && mClickBlock <= 0)
        mClosing = true;
}

void CHint::SetFont(Olvarn::Font* font)
{
    Look().mFont = font;
}

Olvarn::Font* CHint::GetFont()
{
    return Look().mFont;
}

void CHint::SetColor(const Olvarn::Color& color)
{
    Look().mColor = color;
}

const Olvarn::Color& CHint::GetColor()
{
    return Look().mColor;
}

void CHint::SetShowHintsText(const std::string& text)
{
    // The text is expanded once here, not at each draw.
    Look().mShowHintsText = GetStringTable().Expand(text);
}

const std::string& CHint::GetShowHintsText()
{
    return Look().mShowHintsText;
}

} // namespace tilvan
