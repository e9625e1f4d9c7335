// Dialog: buttons by mode and their reports, measuring, button layout, colours, z-order, dragging
// within the screen and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogListener.h"

using namespace Olvarn;
using namespace widgettest;

namespace
{

// Each press and release is logged as "press <dialog id> <button id>" or "release …", so a test
// can check the whole sequence and its order in one comparison.
class RecordingDialogListener : public DialogListener
{
public:
    void OnDialogButtonPress(int dialogId, int buttonId) override
    {
        log.push_back("press " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void OnDialogButtonRelease(int dialogId, int buttonId) override
    {
        log.push_back("release " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    Log log;
};

// These font values produce the numbers in the height test: ascent 12, height 16, ascent padding 2
// and spacing offset 4. The dialog gets id 9, which is why the listener logs "press 9 1001", and
// it gets no frame image.
std::unique_ptr<Dialog> MakeDialog(int mode, const std::string& header = "Header", const std::string& lines = "",
                                   const std::string& footer = "Footer", Image* buttonImage = nullptr)
{
    auto dialog = std::make_unique<Dialog>(nullptr, buttonImage, 9, true, header, lines, footer, mode);
    FixedFont font(12, 16);
    font.mAscentPadding = 2;
    font.mLineSpacingOffset = 4;
    dialog->SetTitleFont(&font);
    dialog->SetBodyFont(&font);
    return dialog;
}

TEST(DialogTest, ButtonModesMakeTheStandardButtons)
{
    struct Case {
        int mode;
        const char* first;
        const char* second;
    };
    // Modes 1 and 2 give two buttons with ids 1000 and 1001. Mode 3 gives one button whose label
    // is the footer text. Modes 0 and 4 give no buttons. In every case the dialog is modal and
    // mResult starts at INT_MAX, which stays until a known button is released.
    for (Case c : {Case{1, "YES", "NO"}, Case{2, "OK", "CANCEL"}, Case{3, "Footer", nullptr}, Case{0, nullptr, nullptr},
                   Case{4, nullptr, nullptr}}) {
        SCOPED_TRACE(c.mode);
        auto dialog = MakeDialog(c.mode);
        // ASSERT is used here so that the label and id checks below never dereference a missing
        // button.
        ASSERT_EQ(dialog->mFirstButton != nullptr, c.first != nullptr);
        ASSERT_EQ(dialog->mSecondButton != nullptr, c.second != nullptr);
        if (c.first) {
            EXPECT_EQ(dialog->mFirstButton->mLabel, c.first);
            EXPECT_EQ(dialog->mFirstButton->mId, 1000);
        }
        if (c.second) {
            EXPECT_EQ(dialog->mSecondButton->mLabel, c.second);
            EXPECT_EQ(dialog->mSecondButton->mId, 1001);
        }
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_EQ(dialog->mResult, INT_MAX);
    }
}

TEST(DialogTest, PressReportsAndClickSetsTheResult)
{
    RecordingDialogListener listener;
    auto dialog = MakeDialog(2);
    dialog->mDialogListener = &listener;
    // A mouse press on the button reaches the listener through the dialog but does not set the
    // result. Only the release of 1001 sets it. Id 7 belongs to neither button, so it changes
    // neither the result nor the log.
    dialog->mSecondButton->OnMouseDown(3, 3, 1);
    EXPECT_EQ(dialog->mResult, INT_MAX);
    dialog->OnButtonRelease(1001);
    EXPECT_EQ(dialog->mResult, 1001);
    dialog->OnButtonPress(7);
    dialog->OnButtonRelease(7);
    EXPECT_EQ(dialog->mResult, 1001);
    EXPECT_EQ(listener.log, (Log{"press 9 1001", "release 9 1001"}));
}

TEST(DialogTest, MeasureHeightCountsOnlyWhatIsShown)
{
    // The fonts: height 16, ascent 12, padding 2, line spacing 20; one wrapped line is 12 - 2 + 4
    // high. Borders 24 on each side.
    struct Case {
        int mode;
        const char* header;
        const char* lines;
        const char* footer;
        int height;
    };
    // Worked case for mode 3 with header "H": 48 for the borders, plus 14 for the header line,
    // plus two 8-pixel gaps and a 24-pixel button row. The footer adds nothing because it is the
    // button's label. Mode 4 has no buttons, so the footer counts as a 20-pixel line instead. A
    // header followed by one body line is separated by 10.
    for (Case c : {Case{0, "Header", "", "", 48 + 14}, Case{0, "", "", "", 48}, Case{0, "", "", "Footer", 48 + 20},
                   Case{3, "H", "", "Footer", 48 + 14 + 8 + 24 + 8}, Case{4, "H", "", "Footer", 48 + 14 + 8 + 20},
                   Case{2, "", "", "", 48 + 24 + 8}, Case{0, "H", "one", "", 48 + 14 + 10 + 14}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.header << "/" << c.lines << "/" << c.footer);
        auto dialog = MakeDialog(c.mode, c.header, c.lines, c.footer);
        EXPECT_EQ(dialog->MeasureHeight(400), c.height);
    }
}

TEST(DialogTest, ButtonsShareTheRowAboveTheBottomBorder)
{
    std::unique_ptr<MemoryImage> buttonImage(NewCanvas(30, 24, 0xFF808080));
    auto pair = MakeDialog(2, "H", "", "", buttonImage.get());
    // Trace: 400 wide minus two 24-pixel borders leaves 352, which is two 172-wide buttons with an
    // 8-pixel gap between them. The first button starts at 100+24=124 and the second at
    // 124+172+8=304. Both sit 24+24 above the bottom edge, at the 24-pixel height of the button
    // image.
    pair->Resize(100, 50, 400, 200);
    EXPECT_EQ(pair->mFirstButton->GetRect(), Rect(124, 50 + 200 - 48, 172, 24));
    EXPECT_EQ(pair->mSecondButton->GetRect(), Rect(304, 50 + 200 - 48, 172, 24));

    auto single = MakeDialog(3);
    single->Resize(0, 0, 300, 100);
    // With one button, the whole inner width 300-48=252 goes to it. Without a button image its
    // height is still 24.
    EXPECT_EQ(single->mFirstButton->GetRect(), Rect(24, 100 - 48, 252, 24));
}

TEST(DialogTest, ButtonLabelsAreBlackWithoutAButtonImageAndWhiteWithOne)
{
    std::unique_ptr<MemoryImage> buttonImage(NewCanvas(30, 20, 0xFF808080));
    auto plain = MakeDialog(1);
    auto imaged = MakeDialog(1, "H", "", "", buttonImage.get());
    EXPECT_EQ(plain->mFirstButton->GetColor(0), Color(0, 0, 0));
    EXPECT_EQ(plain->mSecondButton->GetColor(1), Color(0, 0, 0));
    EXPECT_EQ(imaged->mFirstButton->GetColor(0), Color(255, 255, 255));
    // The button height follows the button image, whose height here is 20.
    EXPECT_EQ(imaged->mButtonHeight, 20);
    // The dialog passes this colour on to its buttons as their colour 1.
    imaged->SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(1, 2, 3));
    EXPECT_EQ(imaged->mSecondButton->GetColor(1), Color(1, 2, 3));
}

class AttachedDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The screen is 800x600, which sets the drag limits checked below. The dialog is added
        // before the other widget so that the insertion order of its buttons can be seen.
        manager.SetScreenSize(800, 600);
        dialog = MakeDialog(2);
        dialog->Resize(100, 100, 200, 150);
        manager.AddWidget(dialog.get());
        manager.AddWidget(&other);
    }
    // TearDown empties the manager before the dialog and the other widget are destroyed.
    void TearDown() override { manager.RemoveAllChildren(); }
    std::vector<Widget*> Order() { return {manager.mChildren.begin(), manager.mChildren.end()}; }

    Log log;
    WidgetManager manager{nullptr};
    std::unique_ptr<Dialog> dialog;
    LogWidget other{"other", &log, 0, 0, 10, 10};
};

TEST_F(AttachedDialogTest, ButtonsJoinTheManagerAboveTheDialogAndStayThere)
{
    Widget* first = dialog->mFirstButton;
    Widget* second = dialog->mSecondButton;
    // Adding the dialog puts its two buttons directly after it, ahead of widgets added later.
    // Removing the dialog takes both buttons out and clears their manager.
    EXPECT_EQ(Order(), (std::vector<Widget*>{dialog.get(), first, second, &other}));
    manager.BringToFront(dialog.get());
    std::vector<Widget*> order = Order();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &other);
    EXPECT_EQ(order[1], dialog.get());
    manager.RemoveWidget(dialog.get());
    EXPECT_EQ(Order(), (std::vector<Widget*>{&other}));
    EXPECT_EQ(first->mManager, nullptr);
}

TEST_F(AttachedDialogTest, DraggingStopsEightPixelsPastTheEdgesAndButtonsFollow)
{
    dialog->OnMouseDown(50, 20, 1);
    EXPECT_TRUE(dialog->mIsDragging);
    // Drag coordinates are local, like the press at 50,20. Moving to 60,25 shifts the dialog by
    // 10,5, and the first button stays 24 pixels in from the dialog's left edge.
    dialog->OnMouseDrag(60, 25);
    EXPECT_EQ(dialog->mX, 110);
    EXPECT_EQ(dialog->mY, 105);
    EXPECT_EQ(dialog->mFirstButton->mX, 110 + 24);

    // The x position is kept between -8 and 800-200+8=608. When the position is clamped, the grab
    // point is reset: 8 on the left, and width-9 or height-9 (191, 141) on the right and bottom.
    dialog->OnMouseDrag(-500, 20);
    EXPECT_EQ(dialog->mX, -8);
    EXPECT_EQ(dialog->mGrabX, 8);
    dialog->OnMouseDrag(5000, 5000);
    EXPECT_EQ(dialog->mX, 800 - 200 + 8);
    EXPECT_EQ(dialog->mY, 600 - 150 + 8);
    EXPECT_EQ(dialog->mGrabX, 200 - 9);
    EXPECT_EQ(dialog->mGrabY, 150 - 9);
    dialog->OnMouseUpAt(0, 0);
    EXPECT_FALSE(dialog->mIsDragging);
    // Once the mouse is released, drags no longer move the dialog.
    dialog->OnMouseDrag(0, 0);
    EXPECT_EQ(dialog->mX, 608);
}

TEST_F(AttachedDialogTest, RightPressOrDoubleClickStartsNoDrag)
{
    // Among the button codes tried, only 1 (the code used in the drag test) starts a drag.
    for (int code : {-1, 2, -2, 3}) {
        dialog->OnMouseDown(50, 20, code);
        EXPECT_FALSE(dialog->mIsDragging) << code;
    }
}

TEST(DialogDrawTest, CodeFrameHeaderLinesAndFooter)
{
    auto dialog = MakeDialog(0, "Head", "body", "Foot");
    FixedFont font(12, 16);
    font.mAscentPadding = 2;
    dialog->SetTitleFont(&font);
    dialog->SetBodyFont(&font);
    // Without a frame image, the pixel at x 12 is white, x 50 is the 0x505050 fill, and x 195
    // keeps the black canvas. The header is centred: "Head" is 4*10=40 wide, so it starts at
    // (200-40)/2=80. Its baseline is at 24 border + 12 ascent - 2 padding = 34.
    dialog->Resize(0, 0, 200, 150);
    std::unique_ptr<MemoryImage> canvas(NewCanvas(200, 150, 0xFF000000));
    Graphics g(canvas.get());
    dialog->Draw(g);
    EXPECT_EQ(At(*canvas, 12, 50), 0xFFFFFFu);
    EXPECT_EQ(At(*canvas, 50, 50), 0x505050u);
    EXPECT_EQ(At(*canvas, 195, 50), 0x000000u);
    const auto& drawn = *font.mDrawn;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "Head");
    EXPECT_EQ(drawn[0].x, (200 - 40) / 2);
    EXPECT_EQ(drawn[0].y, 24 + 10);
    EXPECT_EQ(drawn[0].color, Color(255, 255, 255));
    EXPECT_EQ(drawn[1].text, "body");
    EXPECT_EQ(drawn[1].color, Color(255, 255, 0));
    EXPECT_EQ(drawn[2].text, "Foot");
}

std::unique_ptr<MemoryImage> FramePicture(int changedAt, uint32_t changedAlpha)
{
    // The cases pass -1 for the frame as FrameTexels gives it. Otherwise, texel changedAt receives
    // the alpha changedAlpha.
    auto picture = std::make_unique<MemoryImage>();
    picture->SetBits(FrameTexels(changedAt, changedAlpha).data(), kFrameSide, kFrameSide);
    return picture;
}

// Where the frame's middle is opaque, a dialog shows the same pixels over any background; where it
// says so nowhere, the frame has a clear or translucent texel inside its rim or the box is too small
// for the grid's corners to stay apart.
TEST(DialogDrawTest, TheFramesOpaqueAreaShowsTheSameOverAnyBackground)
{
    struct Case {
        const char* what;
        int changedAt;
        uint32_t changedAlpha;
        int width, height;
        Rect expected;
    } cases[] = {
        {"clear rim, cut corners", -1, 0, 60, 40, Rect(2, 2, 56, 36)},
        {"rim made opaque", 0, 255, 60, 40, Rect(2, 2, 56, 36)},
        {"a translucent texel in the middle", 6 * 12 + 6, 254, 60, 40, Rect()},
        {"a clear texel on an edge", 5 * 12 + 2, 0, 60, 40, Rect(3, 3, 54, 34)},
        {"the smallest box", -1, 0, 8, 8, Rect(2, 2, 4, 4)},
        {"narrower than two corners", -1, 0, 7, 40, Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = FramePicture(c.changedAt, c.changedAlpha);
        auto dialog = std::make_unique<Dialog>(frame.get(), nullptr, 9, true, "", "", "", Dialog::BUTTONS_NONE);
        FixedFont font;
        dialog->SetTitleFont(&font);
        dialog->SetBodyFont(&font);
        dialog->Resize(0, 0, c.width, c.height);
        const Rect area = dialog->OpaqueArea();
        EXPECT_EQ(area, c.expected);
        std::unique_ptr<MemoryImage> dark(NewCanvas(c.width, c.height, 0xFF000000));
        std::unique_ptr<MemoryImage> light(NewCanvas(c.width, c.height, 0xFFF0E0D0));
        for (MemoryImage* canvas : {dark.get(), light.get()}) {
            Graphics g(canvas);
            dialog->Draw(g);
        }
        // Every pixel inside OpaqueArea must match whether it was drawn over the dark or the light
        // canvas.
        for (int y = area.mY; y < area.mY + area.mHeight; ++y)
            for (int x = area.mX; x < area.mX + area.mWidth; ++x) {
                ASSERT_EQ(At(*dark, x, y), At(*light, x, y)) << x << "," << y;
            }
        // The area is no smaller than it must be: the translucent ring just outside it shows the background.
        if (c.changedAt < 0 && area.mWidth > 0) {
            EXPECT_NE(At(*dark, area.mX - 1, area.mY + area.mHeight / 2),
                      At(*light, area.mX - 1, area.mY + area.mHeight / 2));
        }
    }
}

} // namespace
