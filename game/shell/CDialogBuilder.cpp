// Message and confirmation boxes.
#include "shell/CDialogBuilder.h"

#include <algorithm>
#include <cstdio>

#include "graphics/DDImage.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "shell/CGameButton.h"
#include "shell/CGameDialog.h"
#include "shell/CGuiDescriptions.h"
#include "shell/CImage.h"
#include "shell/GameLog.h"
#include "shell/GameServices.h"

namespace tilvan
{

namespace
{

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

} // namespace

// The base dialog starts with the frame image, no buttons of its own and empty texts. Everything
// it shows is filled in below from the named description.
CDialogBuilder::CDialogBuilder(const std::string& dialogName, bool closeOnClick_)
    : Olvarn::Dialog(services::FindImage("IMAGE_GUI_FRAME"), nullptr, kDialogId, true, "", "", "", BUTTONS_NONE),
      closeOnClick(closeOnClick_)
{
    services::PlaySound("SOUND_WINDOW_OPEN");
    const CGuiDescriptions::DialogDescription* d = CGuiDescriptions::Instance().FindDialog(dialogName);
    // Without a description, the box becomes a 300 by 200 error box with one OK button. Fit then
    // sizes and centres it, and its Resize call places the button at the bottom border.
    if (!d) {
        SetUp(300, 200);
        mHeaderText = "Dialog error!";
        char text[1024];
        // snprintf cuts an overlong name so the message always fits the 1024-byte buffer.
        std::snprintf(text, sizeof text, "Dialog \"%s\" not found", dialogName.c_str());
        mLinesText = text;
        centerButton = CreateStandardButton(ERROR_OK, "OK");
        centerButton->Resize(kBorder, mHeight - kBorder - centerButton->mHeight, centerButton->mWidth,
                             centerButton->mHeight);
        Fit();
        return;
    }
    SetUp(int(d->width), int(d->height));
    mHeaderText = d->title.Get();
    mLinesText = d->text.Get();
    // A button exists only for a non-empty caption. CreateStandardButton makes it as wide as the
    // whole inner row.
    if (!d->center.Get().empty())
        centerButton = CreateStandardButton(CENTER, d->center.Get());
    if (!d->left.Get().empty()) {
        leftButton = CreateStandardButton(LEFT, d->left.Get());
        // Half width is only a first size. When a left button exists, its final width is set below
        // from leftRightBalance.
        leftButton->Resize(0, 0, leftButton->mWidth / 2, leftButton->mHeight);
    }
    // A right button is made only next to a left one, so a description with only a right caption
    // gets no button.
    if (leftButton && !d->right.Get().empty()) {
        rightButton = CreateStandardButton(RIGHT, d->right.Get());
        rightButton->Resize(0, 0, rightButton->mWidth / 2, rightButton->mHeight);
    }

    // The defaults are these. Escape goes to the centre button, else the right one, else the left
    // one. Enter goes to the left button of a pair, to nothing when the left button stands alone,
    // and to the centre button when there is no left one. A pair without a centre button gets
    // Enter on the left and Escape on the right.
    escapeButton = centerButton ? centerButton : rightButton ? rightButton : leftButton;
    enterButton = rightButton ? leftButton : leftButton ? nullptr : centerButton;
    // A name other than the three leaves the default in place. A name that selects a button not
    // created sets the key to nothing, so that key then does nothing.
    auto pick = [this](const std::string& name, CGameButton*& target) {
        if (name == "left")
            target = leftButton;
        else if (name == "right")
            target = rightButton;
        else if (name == "center")
            target = centerButton;
    };
    pick(d->onEnter, enterButton);
    pick(d->onEscape, escapeButton);

    if (leftButton)
        leftButton->blinkFlags = d->leftBlink ? 1 : 0;
    if (rightButton)
        rightButton->blinkFlags = d->rightBlink ? 1 : 0;
    if (centerButton)
        centerButton->blinkFlags = d->centerBlink ? 1 : 0;

    // With a width of 400 the inner row is 350. A pair shares 338. At a balance of 0.5 the left
    // button gets 169 and the right one gets the remaining 169, 12 pixels to its right. The float
    // product is truncated toward zero.
    int inner = mWidth - kBorder - kBorder;
    if (leftButton) {
        // A pair shares the row less the gap between them.
        const int shared = rightButton ? std::max(inner - kButtonGap, 0) : inner;
        leftButton->Resize(leftButton->mX, leftButton->mY, int(float(shared) * d->leftRightBalance),
                           leftButton->mHeight);
        if (rightButton)
            rightButton->Resize(leftButton->mX + leftButton->mWidth + kButtonGap, leftButton->mY,
                                shared - leftButton->mWidth, rightButton->mHeight);
    }
    Fit();
}

// Only the three buttons are owned and deleted. The Enter and Escape pointers just alias them.
CDialogBuilder::~CDialogBuilder()
{
    services::PlaySound("SOUND_WINDOW_CLOSE");
    for (CGameButton* button : {leftButton, rightButton, centerButton}) {
        if (button) {
            RemoveWidget(button);
            delete button;
        }
    }
}

void CDialogBuilder::SetUp(int width, int height)
{
    mContentBorders = Olvarn::WidgetMargins{kBorder, kTopBorder, kBorder, kBorder};
    // The box is centred on a 1024 by 768 screen, so 300 by 200 lands at 362, 284.
    Olvarn::Dialog::Resize(512 - width / 2, 384 - height / 2, width, height);
    SetTitleFont(services::FindFont("FONT_HEADER"));
    SetBodyFont(services::FindFont("FONT_DEFAULT"));
    SetColor(COLOR_HEADER, Olvarn::Color(255, 255, 255, 255));
    SetColor(COLOR_LINES, Olvarn::Color(0, 90, 130, 255));
}

CGameButton* CDialogBuilder::CreateStandardButton(int id, const std::string& caption)
{
    auto* button = new CGameButton(id, this);
    if (Olvarn::Font* font = services::FindFont("FONT_DEFAULT"))
        button->SetFont(font);
    const int colors[][4] = {{0, 97, 146, 255}, {0, 95, 202, 255}, {0, 157, 206, 128}};
    button->SetColorTableRGBA(colors, 3);
    button->mShowsHandCursor = true;
    button->mButtonImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON");
    button->mOverImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON_OVER");
    button->mDownImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON_PRESS");
    button->mDisabledImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON_OFF");
    button->mLabel = caption;
    // Without the button image the height falls back to kFallbackButtonHeight, and a log line
    // records it.
    int height = kFallbackButtonHeight;
    if (button->mButtonImage)
        height = button->mButtonImage->GetHeight();
    else
        LogText("Missing image IMAGE_GUI_STANDARDBUTTON: message box buttons drawn without it\n");
    button->Resize(0, 0, mWidth - kBorder - kBorder, height);
    AddWidget(button);
    return button;
}

void CDialogBuilder::Fit()
{
    // The text is measured with the body font that draws it, its last line down to the descenders.
    int height = MeasureHeight(mWidth);
    // The stack is text, the gap to the buttons, the centre button, the gap between rows, then one
    // height for the pair's row. Text of 60 with 40-high buttons in both rows gives
    // 60+16+40+12+40=168.
    if (centerButton || leftButton || rightButton)
        height += kTextToButtons;
    if (centerButton)
        height += centerButton->mHeight;
    if (centerButton && (leftButton || rightButton))
        height += kButtonGap;
    if (leftButton)
        height += leftButton->mHeight;
    else if (rightButton)
        height += rightButton->mHeight;
    // Only the height changes. The virtual Resize also lays the buttons out again.
    Resize(512 - mWidth / 2, 384 - height / 2, mWidth, height);
}

void CDialogBuilder::SetText(const std::string& text)
{
    mLinesText = text;
    Fit();
}

// Every resize, including those from Fit and SetUp, moves the buttons to the new bottom edge.
void CDialogBuilder::Resize(int x, int y, int width, int height)
{
    Olvarn::Dialog::Resize(x, y, width, height);
    LayOutButtons();
}

void CDialogBuilder::LayOutButtons()
{
    // Buttons stack upward from the bottom border. At a height of 168 the centre button sits at y
    // 103 and the pair at y 51.
    int bottom = mHeight - kBorder;
    if (centerButton) {
        centerButton->Resize(kBorder, bottom - centerButton->mHeight, centerButton->mWidth, centerButton->mHeight);
        bottom -= centerButton->mHeight + kButtonGap;
    }
    if (leftButton) {
        leftButton->Resize(kBorder, bottom - leftButton->mHeight, leftButton->mWidth, leftButton->mHeight);
        if (rightButton)
            rightButton->Resize(kBorder + leftButton->mWidth + kButtonGap, leftButton->mY, rightButton->mWidth,
                                rightButton->mHeight);
    }
}

void CDialogBuilder::OnKeyDown(int key)
{
    // A key acts as a release of its button, so it gets the same click sound, result and closing.
    if (key == kKeyEnter && enterButton)
        OnButtonRelease(enterButton->mId);
    else if (key == kKeyEscape && escapeButton)
        OnButtonRelease(escapeButton->mId);
}

void CDialogBuilder::OnButtonRelease(int id)
{
    // The click sounds for any id, before the check for one of this box's buttons.
    services::PlaySound("SOUND_BUTTON_CLICK");
    bool ours = (leftButton && id == leftButton->mId) || (rightButton && id == rightButton->mId) ||
                (centerButton && id == centerButton->mId);
    if (!ours)
        return;
    // The result is the button's id. Without closeOnClick the box stays open and the caller reads
    // the result.
    mResult = id;
    if (closeOnClick)
        services::CloseDialog(this);
}

} // namespace tilvan
