// Game windows from descriptions, game dialogs, game buttons and the message boxes of the dialog
// builder: placement, buttons, shortcuts and results.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameButton.h"
#include "shell/CGameDialog.h"
#include "shell/CGuiDescriptions.h"
#include "support/TempDir.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

using tilvan::CDialogBuilder;
using tilvan::CGuiDescriptions;

namespace
{

class Windows : public testing::Test
{
protected:
    // Every test starts on a 1024x768 display mode, so a dialog whose position is "-1 -1" is
    // centred on (1024 - w) / 2, (768 - h) / 2. The fake resources replace the application's own
    // manager for the life of the fixture.
    Windows()
    {
        mApp.DisplayControl().Mode().mWidth = 1024;
        mApp.DisplayControl().Mode().mHeight = 768;
        // Kept so the destructor can hand the application its own resource manager back once the
        // fake resources go out of scope.
        mOwnResources = mApp.GetResourceManager();
        mApp.SetResourceManager(&mResources);
        mResources.AddImage("IMAGE_GUI_FRAME", 96, 96, 3, 3);
        mResources.AddImage("IMAGE_GUI_STANDARDBUTTON", 140, 40);
        mResources.AddImage("IMAGE_BUTTON", 120, 36);
        mResources.AddImage("IMAGE_GUI_DEKOR", 72, 72);
        mResources.AddFont("FONT_DEFAULT");
        mResources.AddFont("FONT_HEADER");
        // The sound ids 1 and 2 are what ACentredDialogSitsInTheMiddle expects to hear when a
        // window opens and closes.
        mResources.AddSound("SOUND_WINDOW_OPEN", 1);
        mResources.AddSound("SOUND_WINDOW_CLOSE", 2);
        mResources.AddSound("SOUND_BUTTON_CLICK", 3);
        // The schema is declared on the reader before any Describe call loads rows through it. The
        // description registry is a shared instance, so it is cleared here and again in the
        // destructor; otherwise one test's windows would be visible to the next.
        CGuiDescriptions::DeclareSchema(mReader);
        CGuiDescriptions::Instance().Clear();
    }
    ~Windows() override
    {
        CGuiDescriptions::Instance().Clear();
        mApp.SetResourceManager(mOwnResources);
    }
    // Wraps the given rows in one <data> root, loads them into the shared registry, then clears
    // the reader so the next call parses only its own rows.
    void Describe(const std::string& rows)
    {
        mReader.LoadFromMemory("<data>" + rows + "</data>");
        CGuiDescriptions::Instance().Load(mReader);
        mReader.Clear();
    }

    shelltest::TestApp mApp;
    shelltest::TestResources mResources;
    Olvarn::ResourceManager* mOwnResources = nullptr;
    tilvan::CXmlDataReader mReader;
};

class TestDialog : public tilvan::CGameDialog
{
public:
    // Every TestDialog is built with id 7. The decoration flag is passed through, so a test can
    // choose whether the window gets its ornament.
    TestDialog(const std::string& window, bool decoration = false) : CGameDialog(7, window, decoration) {}
    void OnButtonRelease(int id) override
    {
        // The base handler runs first, so the recorded id comes after whatever the dialog itself
        // does on a release.
        CGameDialog::OnButtonRelease(id);
        mReleased.push_back(id);
    }
    std::vector<int> mReleased;
};

// Gives x, y, width and height as one vector, so a whole placement is compared in a single
// expectation.
std::vector<int> Box(const Olvarn::Widget* w)
{
    return {w->mX, w->mY, w->mWidth, w->mHeight};
}

} // namespace

TEST_F(Windows, FactoriesBuildDescribedWidgetsAndRefuseUnknownNames)
{
    Describe(R"(<window id="opts" size="500 300" pos="10 20"/>
                <widget window_id="opts" id="ok" pos="200 100" size="-1 -1" image="IMAGE_BUTTON" text="Fine"
                        x_centered="1"/>
                <widget window_id="opts" id="check" pos="5 6" size="20 -1" image="IMAGE_NOT_THERE"/>
                <widget window_id="opts" id="slide" pos="1 2" size="100 10" image="IMAGE_BUTTON"/>)");
    tilvan::CGuiWindow window("opts");
    tilvan::CGameButton* ok = nullptr;
    ASSERT_TRUE(window.CreateButton(ok, "ok"));
    EXPECT_EQ(ok->mId, 0);
    // The size "-1 -1" takes the picture's 120x36. With x_centered, the button is centred on the
    // 500-wide window: 250 - 60 = 190. The y of 100 is kept.
    EXPECT_EQ(Box(ok), (std::vector<int>{250 - 60, 100, 120, 36}));
    EXPECT_EQ(ok->mLabel, "Fine");
    EXPECT_TRUE(ok->mShowsHandCursor);
    Olvarn::Checkbox* check = nullptr;
    ASSERT_TRUE(window.CreateCheckbox(check, "check"));
    // The checkbox names a picture that isn't loaded, so its height of -1 is left as written.
    EXPECT_EQ(check->mHeight, -1); // no image to take the height from
    Olvarn::Slider* slider = nullptr;
    ASSERT_TRUE(window.CreateSlider(slider, "slide"));
    // Ids follow creation order: ok gets 0, check gets 1 and slide gets 2.
    EXPECT_EQ(slider->mId, 2);

    tilvan::CGameButton* none = ok;
    // A failed lookup nulls the pointer, even though it held a live button before the call.
    EXPECT_FALSE(window.CreateButton(none, "missing"));
    EXPECT_EQ(none, nullptr);
    tilvan::CGuiWindow undescribed("nowhere");
    EXPECT_FALSE(undescribed.CreateButton(none, "ok"));
    // Only the three successful creations joined the window. Neither the unknown id nor the
    // undescribed window added a widget.
    EXPECT_EQ(window.Widgets().size(), 3u);
}

TEST_F(Windows, ACentredDialogSitsInTheMiddleAndCarriesItsWidgetsAlong)
{
    Describe(R"(<window id="box" size="400 300" pos="-1 -1"/>
                <widget window_id="box" id="ok" pos="20 250" size="100 30" image="IMAGE_BUTTON"/>)");
    auto* dialog = new TestDialog("box");
    // Centred on 1024x768: (1024 - 400) / 2 = 312 and (768 - 300) / 2 = 234.
    EXPECT_EQ(Box(dialog), (std::vector<int>{312, 234, 400, 300}));
    tilvan::CGameButton* ok = nullptr;
    ASSERT_TRUE(dialog->CreateButton(ok, "ok"));
    mApp.GetWidgetManager()->AddWidget(dialog);
    // Widgets take screen positions when the dialog joins the manager, and follow a drag.
    EXPECT_EQ(ok->mX, 332);
    // The description's offset of 20, 250 is added to the dialog's 312, 234, which gives 332, 484.
    EXPECT_EQ(ok->mY, 484);
    dialog->Resize(dialog->mX + 10, dialog->mY, dialog->mWidth, dialog->mHeight);
    EXPECT_EQ(ok->mX, 342);
    EXPECT_EQ(mApp.mSounds, (std::vector<int>{1}));
    mApp.GetWidgetManager()->RemoveWidget(dialog);
    delete dialog;
    // The open sound played once the dialog joined the manager. The close sound has been heard by
    // the time the dialog is removed and deleted.
    EXPECT_EQ(mApp.mSounds, (std::vector<int>{1, 2}));
}

TEST_F(Windows, TheDecorationRisesAboveTheTopEdgeAndCannotBeClicked)
{
    Describe(R"(<window id="box" size="400 300" pos="0 0"/>)");
    TestDialog dialog("box", true);
    ASSERT_EQ(dialog.Widgets().size(), 1u);
    auto* dekor = dynamic_cast<Olvarn::ButtonWidget*>(dialog.Widgets().front());
    ASSERT_NE(dekor, nullptr);
    // The 72-wide picture is centred on the 400-wide window (200 - 36 = 164) and lifted 48 pixels
    // above its top edge. It is disabled and has no listener, so clicks do nothing.
    EXPECT_EQ(Box(dekor), (std::vector<int>{200 - 36, -48, 72, 72}));
    EXPECT_TRUE(dekor->mIsDisabled);
    EXPECT_EQ(dekor->mButtonListener, nullptr);

    // Without its picture the dialog is built without the decoration rather than failing.
    mResources.UnloadGroup("");
    TestDialog plain("box", true);
    EXPECT_TRUE(plain.Widgets().empty());
}

TEST_F(Windows, GameButtonsActOnReleaseOnlyAndBlinkWhileNotHovered)
{
    struct Listener : Olvarn::ButtonListener {
        void OnButtonPress(int id) override { log.push_back("press"); }
        void OnButtonRelease(int id) override { log.push_back("release"); }
        std::vector<std::string> log;
    } listener;
    auto* button = new tilvan::CGameButton(4, &listener);
    button->Resize(10, 10, 40, 20);
    mApp.GetWidgetManager()->AddWidget(button);
    // The mouse is moved over the button first, so the following press and release land on it as a
    // hovered button.
    mApp.GetWidgetManager()->OnMouseMove(20, 20);
    mApp.GetWidgetManager()->OnMouseDown(20, 20, 1);
    mApp.GetWidgetManager()->OnMouseUp(20, 20, 1);
    // A full click reports only the release; the press never reaches the listener.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"release"}));

    button->blinkFlags = 1;
    button->lit = true;
    button->Update();
    // While the mouse is over it, the blinking button keeps its timer at 1000 and stays lit.
    EXPECT_EQ(button->blinkTimer, 1000); // hovered: held, lit kept
    EXPECT_TRUE(button->lit);
    mApp.GetWidgetManager()->OnMouseMove(500, 500);
    button->Update();
    // Once the mouse leaves, each Update takes 10 off the timer, so one update gives 990, and the
    // light goes out.
    EXPECT_EQ(button->blinkTimer, 990);
    EXPECT_FALSE(button->lit);
    // After fifty more 10-unit steps, the light is expected to be on again.
    for (int i = 0; i < 50; ++i)
        button->Update();
    EXPECT_TRUE(button->lit);
    mApp.GetWidgetManager()->RemoveWidget(button);
    delete button;
}

TEST_F(Windows, AWideLayerIsCentredOnANarrowButton)
{
    Olvarn::DDImage* layer = mResources.AddImage("IMAGE_LAYER", 100, 20);
    tilvan::CGameButton button(0, nullptr);
    button.Resize(0, 0, 40, 20);
    button.mNoDraw = false;
    button.normalLayer = layer;
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    // The frame is switched off, so the last blit on the canvas is the layer itself.
    button.mFrameNoDraw = true;
    button.Draw(g);
    ASSERT_FALSE(canvas.mBlits.empty());
    // Placed at x -30: the 30 columns left of the canvas are cut off.
    EXPECT_EQ(canvas.mBlits.back().dest.mX, 0);
    // Centring 100 across 40 gives (40 - 100) / 2 = -30. The blit is clipped to start at canvas x
    // 0, taking its source from column 30.
    EXPECT_EQ(canvas.mBlits.back().source.mX, 30);
}

namespace
{

struct BoxCase {
    const char* name;
    std::string attributes;
    bool left, right, center;
    // -1 here means the key must leave the result at Dialog::kNoResult; otherwise it is the id the
    // key must set.
    int enterResult; // -1: nothing
    int escapeResult;
};

} // namespace

TEST_F(Windows, MessageBoxButtonsAndTheirKeys)
{
    // Left, right and centre set results 0, 1 and 2. Without named keys, Enter picks left when
    // there are two buttons, and the centre when it stands alone. A right button without a left
    // makes no buttons at all.
    const std::vector<BoxCase> cases = {
        {"left and right", R"(left="Yes" right="No")", true, true, false, 0, 1},
        {"only centre", R"(center="OK")", false, false, true, 2, 2},
        {"left and centre", R"(left="Go" center="Back")", true, false, true, -1, 2},
        {"right needs a left", R"(right="No")", false, false, false, -1, -1},
        {"keys named", R"(left="A" right="B" on_enter="right" on_escape="left")", true, true, false, 1, 0},
        {"a key naming a missing button does nothing", R"(left="A" right="B" on_enter="center")", true, true, false, -1,
         1},
        {"unknown key names keep the defaults", R"(center="OK" on_enter="middle")", false, false, true, 2, 2},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same id "ask" is described again on each pass, so the registry is emptied first.
        CGuiDescriptions::Instance().Clear();
        Describe(R"(<dialog id="ask" size="400 200" title="T" text="Body" )" + c.attributes + "/>");
        CDialogBuilder box("ask", false);
        EXPECT_EQ(box.LeftButton() != nullptr, c.left);
        EXPECT_EQ(box.RightButton() != nullptr, c.right);
        EXPECT_EQ(box.CenterButton() != nullptr, c.center);
        for (const auto* button : {box.LeftButton(), box.RightButton(), box.CenterButton()})
            if (button) {
                EXPECT_TRUE(button->mShowsHandCursor);
            }
        box.OnKeyDown(13);
        EXPECT_EQ(box.mResult, c.enterResult == -1 ? Olvarn::Dialog::kNoResult : c.enterResult);
        // The result is reset between keys, so each key is judged on its own. The values 13, 27
        // and 9 are the character codes of Enter, Escape and Tab.
        box.mResult = Olvarn::Dialog::kNoResult;
        box.OnKeyDown(27);
        EXPECT_EQ(box.mResult, c.escapeResult == -1 ? Olvarn::Dialog::kNoResult : c.escapeResult);
        box.mResult = Olvarn::Dialog::kNoResult;
        box.OnKeyDown(9); // Tab does nothing
        EXPECT_EQ(box.mResult, Olvarn::Dialog::kNoResult);
    }
}

TEST_F(Windows, TheBalanceSplitsTheRowAndTheBoxIsCentredOnTheFixedScreen)
{
    Describe(R"(<dialog id="half" size="400 200" title="T" text="B" left="Y" right="N" left_right_balance="0.5"
                        left_blink="1"/>
                <dialog id="none" size="300 200" left="Y" right="N"/>)");
    CDialogBuilder half("half", false);
    // The row less the gap between the two buttons, split evenly.
    EXPECT_EQ(half.LeftButton()->mX, 25);
    EXPECT_EQ(half.LeftButton()->mWidth, 169);
    EXPECT_EQ(half.RightButton()->mX, 25 + 169 + CDialogBuilder::kButtonGap);
    EXPECT_EQ(half.RightButton()->mWidth, 169);
    EXPECT_EQ(half.LeftButton()->mY, half.RightButton()->mY);
    // Buttons are 40 high and end 25 pixels above the box's bottom edge.
    EXPECT_EQ(half.LeftButton()->mY + 40, half.mHeight - 25);
    EXPECT_EQ(half.LeftButton()->blinkFlags, 1);
    EXPECT_EQ(half.RightButton()->blinkFlags, 0);
    EXPECT_EQ(half.mX, 312);

    mApp.DisplayControl().Mode().mWidth = 640; // the box is centred on 1024 x 768 whatever the window
    CDialogBuilder none("none", false);
    // Even with a 640-wide mode, the box sits at (1024 - 300) / 2 = 362.
    EXPECT_EQ(none.mX, 362);
    EXPECT_EQ(none.LeftButton()->mWidth, 0);
    // With no balance given, the left button gets no width. The right button takes the whole 300 -
    // 50 = 250 row, less the gap.
    EXPECT_EQ(none.RightButton()->mWidth, 250 - CDialogBuilder::kButtonGap);
}

TEST_F(Windows, ALongerTextGrowsTheBoxUpwardAndKeepsTheButtonsAtTheBottom)
{
    Describe(R"(<dialog id="msg" size="300 150" title="T" text="Short" center="OK"/>)");
    CDialogBuilder box("msg", false);
    int height = box.mHeight, y = box.mY;
    box.SetText(std::string(400, 'x') + " " + std::string(400, 'y'));
    EXPECT_EQ(box.GetText().size(), 801u);
    EXPECT_GT(box.mHeight, height);
    // The grown box is centred again on the 768-high screen, so its top moves up. The button stays
    // 25 pixels above the new bottom.
    EXPECT_EQ(box.mY, 384 - box.mHeight / 2);
    EXPECT_LT(box.mY, y);
    EXPECT_EQ(box.CenterButton()->mY + box.CenterButton()->mHeight, box.mHeight - 25);
}

TEST_F(Windows, AMissingDescriptionGivesTheErrorBoxWhoseOkEndsIt)
{
    CDialogBuilder box("no_such_box", false);
    EXPECT_EQ(box.mHeaderText, "Dialog error!");
    EXPECT_EQ(box.GetText(), "Dialog \"no_such_box\" not found");
    EXPECT_EQ(box.mWidth, 300);
    ASSERT_NE(box.CenterButton(), nullptr);
    EXPECT_EQ(box.CenterButton()->mLabel, "OK");
    box.OnKeyDown(13);
    box.OnKeyDown(27);
    // The error box ignores both Enter and Escape. Only a button release, here with id 3, sets a
    // result.
    EXPECT_EQ(box.mResult, Olvarn::Dialog::kNoResult);
    box.OnButtonRelease(3);
    EXPECT_EQ(box.mResult, 3);
}

TEST_F(Windows, MessageBoxesWorkWithoutTheirButtonPicture)
{
    mResources.UnloadGroup("");
    Describe(R"(<dialog id="msg" size="300 150" title="T" text="Short" center="OK"/>)");
    CDialogBuilder box("msg", false);
    ASSERT_NE(box.CenterButton(), nullptr);
    // Without the button picture, the height comes from kFallbackButtonHeight. The draw that
    // follows only has to complete.
    EXPECT_EQ(box.CenterButton()->mHeight, CDialogBuilder::kFallbackButtonHeight);
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    box.CenterButton()->Draw(g);
}

TEST_F(Windows, ClosingOnAClickAsksTheApplicationToCloseTheBox)
{
    Describe(R"(<dialog id="ask" size="400 200" left="Y" right="N"/>)");
    auto* box = new CDialogBuilder("ask", true);
    mApp.RegisterDialog(CDialogBuilder::kDialogId, box);
    // The box was registered under kDialogId and is found by 100. Once the button release closes
    // it, the application no longer finds it.
    EXPECT_EQ(mApp.FindDialog(100), box);
    box->OnButtonRelease(1);
    EXPECT_EQ(box->mResult, 1);
    EXPECT_EQ(mApp.FindDialog(100), nullptr);
    // Lets the application carry out its pending deletions before the fixture goes.
    mApp.PerformDeferredDeletions();
}

TEST_F(Windows, LabelFontsAreLookedUpWhenDrawnSoAnUnloadedFontIsNeverUsed)
{
    Describe(R"(<window id="w" size="200 100"/>
                <label window_id="w" text="Hi" pos="3 4" font="FONT_LABEL" color="1 2 3 4"/>
                <image window_id="w" id="IMAGE_BUTTON" pos="5 6" alpha="300"/>)");
    // The font is added after the descriptions were loaded. The label names it only as a string
    // and resolves it at draw time.
    widgettest::FixedFont* font = mResources.AddFont("FONT_LABEL");
    tilvan::CGuiWindow window("w");
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    g.SetColor(Olvarn::Color(9, 9, 9, 9));
    window.DrawWindow(g);
    ASSERT_EQ(font->mDrawn->size(), 1u);
    EXPECT_EQ((*font->mDrawn)[0].text, "Hi");
    // The description's colour "1 2 3 4" reaches the font; its blue part is 3.
    EXPECT_EQ((*font->mDrawn)[0].color.GetBlue(), 3);
    // The canvas colour set before drawing, with red 9, must be back after the labels.
    EXPECT_EQ(g.GetColor().GetRed(), 9); // the colour before the labels is back
    ASSERT_EQ(canvas.mBlits.size(), 1u);
    EXPECT_EQ(canvas.mBlits[0].dest.mX, 5);

    // The font's group goes; the label is skipped instead of drawing with a freed font.
    mResources.UnloadGroup("");
    shelltest::RecordingImage after;
    Olvarn::Graphics g2(&after);
    tilvan::CGuiWindow rebuilt("w");
    // This draw runs while the font is unloaded, so the label must be skipped. The reloaded font
    // then records only the one line from the second draw.
    rebuilt.DrawWindow(g2);
    widgettest::FixedFont* reloaded = mResources.AddFont("FONT_LABEL");
    rebuilt.DrawWindow(g2);
    EXPECT_EQ(reloaded->mDrawn->size(), 1u);
}

TEST_F(Windows, TheShippedBoxesKeepTheirTextClearOfTheButtonsAndTheirButtonsApart)
{
    // Uses the real string table and gui.xml from the source tree, so every shipped dialog is
    // measured with its own text.
    tilvan::LoadStringTable(tilvan::GetStringTable(), testsupport::SourceDir() + "/data/properties/strings.xml");
    mReader.LoadFile(testsupport::SourceDir() + "/data/properties/gui.xml");
    CGuiDescriptions::Instance().Load(mReader);
    mReader.Clear();
    // The body font as tall as the game's, with room below the baseline for descenders.
    widgettest::FixedFont* body = mResources.AddFont("FONT_DEFAULT");
    body->mAscent = 16;
    // An ascent of 16 in a 21-high font leaves 5 pixels below the baseline for descenders.
    body->mHeight = 21;
    // A profile name as long as one can be, so the delete box wraps its text.
    const std::string longName(20, 'W');
    int checked = 0;
    for (const CGuiDescriptions::DialogDescription& d : CGuiDescriptions::Instance().dialogs) {
        SCOPED_TRACE(d.id);
        CDialogBuilder box(d.id, false);
        if (d.id == "delete_profile")
            box.SetText(tilvan::SubstituteTextCodes(box.GetText(), {longName}));
        body->mDrawn->clear();
        shelltest::RecordingImage canvas;
        Olvarn::Graphics g(&canvas);
        box.Draw(g);
        int textBottom = 0;
        for (const widgettest::FixedFont::Drawn& line : *body->mDrawn)
            textBottom = std::max(textBottom, line.y + body->Height() - body->Ascent());
        ASSERT_GT(textBottom, 0) << "the box drew no text";
        // This starts at the box height and drops to the top of the highest button. At the same
        // time, each button must end at least kBorder above the box's bottom.
        int buttonsTop = box.mHeight;
        std::vector<tilvan::CGameButton*> row;
        for (tilvan::CGameButton* b : {box.LeftButton(), box.RightButton(), box.CenterButton()}) {
            if (b) {
                buttonsTop = std::min(buttonsTop, b->mY);
                EXPECT_LE(b->mY + b->mHeight, box.mHeight - CDialogBuilder::kBorder);
            }
        }
        EXPECT_LE(textBottom + CDialogBuilder::kTextToButtons, buttonsTop);
        if (box.LeftButton() && box.RightButton()) {
            EXPECT_EQ(box.LeftButton()->mY, box.RightButton()->mY);
            EXPECT_LE(box.LeftButton()->mX + box.LeftButton()->mWidth + CDialogBuilder::kButtonGap,
                      box.RightButton()->mX);
        }
        if (box.CenterButton() && box.LeftButton()) {
            EXPECT_LE(box.LeftButton()->mY + box.LeftButton()->mHeight + CDialogBuilder::kButtonGap,
                      box.CenterButton()->mY);
        }
        ++checked;
    }
    // Fewer than 18 checked dialogs means the shipped description file lost boxes.
    EXPECT_GE(checked, 18);
}
