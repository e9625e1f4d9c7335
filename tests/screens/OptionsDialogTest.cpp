// The options dialog in its two settings: what it shows, what changes at once, what is kept or put
// back on leaving, the refusals of the display choices, and what reaches the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "data/CXmlDataReader.h"
#include "records/CProfiles.h"
#include "screens/COptionsDialog.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameButton.h"
#include "shell/CGameState.h"
#include "shell/CGuiDescriptions.h"
#include "shell/ShellTestSupport.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

using namespace tilvan;

namespace
{

// A modal message box is answered at once instead of waiting for a player.
class AnsweringApp : public shelltest::TestApp
{
public:
    // Each pump step answers the message box, if one is open, with result 0 and records its text
    // first. A modal box the dialog opens therefore closes within the same step instead of
    // blocking the test.
    bool PumpStep(bool& updated) override
    {
        updated = true;
        if (Olvarn::Dialog* box = FindDialog(CDialogBuilder::kDialogId)) {
            mBoxes.push_back(static_cast<CDialogBuilder*>(box)->GetText());
            box->mResult = 0;
        }
        return true;
    }
    bool mSupports3D = true;
    // Texts of the answered boxes, in the order they appeared. The display-choice test compares
    // this whole list, so both the order and the count matter.
    std::vector<std::string> mBoxes;
};

// Exposes the state's protected flag. The tests expect it to be true while the dialog opened from
// this state is up, and false once the dialog has been left.
class PausableState : public CGameState
{
public:
    bool Flag() const { return flag; }
};

// Two window layouts are described. "options" has every control. "fullscreen_only" has only the
// full-screen box and the continue button, so it checks that the dialog copes when lookups find
// nothing. The three dialog entries give the texts that mBoxes is compared with.
const char* kWindow =
    "<data><window id=\"options\" size=\"440 430\" pos=\"-1 -1\"/>"
    "<widget window_id=\"options\" id=\"music_slider\" pos=\"190 95\" size=\"200 28\" image=\"IMAGE_TRACK\" "
    "image_over=\"IMAGE_THUMB\"/>"
    "<widget window_id=\"options\" id=\"sound_slider\" pos=\"190 140\" size=\"200 28\" image=\"IMAGE_TRACK\" "
    "image_over=\"IMAGE_THUMB\"/>"
    "<widget window_id=\"options\" id=\"fullscreen_checkbox\" pos=\"40 185\" size=\"-1 -1\" image=\"IMAGE_BOX\"/>"
    "<widget window_id=\"options\" id=\"customcursors_checkbox\" pos=\"40 225\" size=\"-1 -1\" image=\"IMAGE_BOX\"/>"
    "<widget window_id=\"options\" id=\"hardwareaccelerate_checkbox\" pos=\"40 265\" size=\"-1 -1\" "
    "image=\"IMAGE_BOX\"/>"
    "<widget window_id=\"options\" id=\"showhelp_checkbox\" pos=\"40 305\" size=\"-1 -1\" image=\"IMAGE_BOX\"/>"
    "<widget window_id=\"options\" id=\"menu_button\" pos=\"60 362\" size=\"140 40\" text=\"OK\"/>"
    "<widget window_id=\"options\" id=\"continue_button\" pos=\"240 362\" size=\"140 40\" text=\"Cancel\"/>"
    "<window id=\"fullscreen_only\" size=\"440 430\" pos=\"-1 -1\"/>"
    "<widget window_id=\"fullscreen_only\" id=\"fullscreen_checkbox\" pos=\"40 185\" size=\"-1 -1\" "
    "image=\"IMAGE_BOX\"/>"
    "<widget window_id=\"fullscreen_only\" id=\"continue_button\" pos=\"240 362\" size=\"140 40\" text=\"Go\"/>"
    "<dialog id=\"hardware_acc_not_supported\" size=\"400 200\" text=\"unsupported\" center=\"OK\"/>"
    "<dialog id=\"hardware_acc_not_recommended\" size=\"400 200\" text=\"not recommended\" center=\"OK\"/>"
    "<dialog id=\"window_mode_not_available\" size=\"400 200\" text=\"no window\" center=\"OK\"/></data>";

class Options : public testing::Test
{
protected:
    // Each test starts with a 1024 by 768 display, the test's own images and sound, stored volumes
    // of 0.5 and 0.6 (the slider values the first test expects), and a settings key used only by
    // these tests, which Stored then reads back.
    Options()
    {
        mApp.DisplayControl().Mode().mWidth = 1024;
        mApp.DisplayControl().Mode().mHeight = 768;
        mOwnResources = mApp.GetResourceManager();
        mApp.SetResourceManager(&mResources);
        mResources.AddImage("IMAGE_TRACK", 48, 14, 3);
        mResources.AddImage("IMAGE_THUMB", 20, 20);
        mResources.AddImage("IMAGE_BOX", 28, 28);
        mResources.AddSound("SOUND_VOLUME_SAMPLE", 9);
        // Descriptions are cleared before loading so that none left by an earlier test mix in. The
        // schema must be declared on the reader before LoadFromMemory parses the text.
        CGuiDescriptions::Instance().Clear();
        CXmlDataReader reader;
        CGuiDescriptions::DeclareSchema(reader);
        reader.LoadFromMemory(kWindow);
        CGuiDescriptions::Instance().Load(reader);
        mApp.Sound().SetStoredMusicVolume(0.5);
        mApp.Sound().SetStoredSfxVolume(0.6);
        mApp.Settings().SetKey("Quendril\\TamberloOptionsTest");
    }
    // Undoes the constructor's changes in reverse: descriptions are cleared, the profile is
    // deleted only if a test made one, and the app gets its own resource manager back.
    ~Options() override
    {
        CGuiDescriptions::Instance().Clear();
        if (mProfile)
            CProfiles::Instance().DeleteProfile("Options Tester");
        mApp.SetResourceManager(mOwnResources);
    }
    // The dialog as its opener shows it: registered and focused.
    COptionsDialog* Open(CGameState* owner, const char* window = "options")
    {
        // The tests never delete the dialog themselves. Leaving it by a button or key is expected
        // to take it out of the app, which IsOpen checks.
        auto* dialog = new COptionsDialog(owner, window);
        mApp.RegisterDialog(COptionsDialog::kDialogId, dialog);
        return dialog;
    }
    bool IsOpen() { return mApp.FindDialog(COptionsDialog::kDialogId) != nullptr; }
    // Drags the thumb to the value and lets it go: the slider reports while dragged and on release.
    static void Drag(Olvarn::Slider* slider, double value)
    {
        // Presses at the thumb's centre and moves in whole pixels. With the 200-wide slider, range
        // is 180. From 0.5 the press lands at 100, and going to 0.2 gives travel lround(180 *
        // -0.3) = -54. The drag stops at 73, then at 46, so the slider reports mid-drag and again
        // on release.
        int range = slider->mWidth - 20;
        int start = int(range * slider->mValue) + 10;
        int travel = int(std::lround(range * (value - slider->mValue)));
        slider->OnMouseDown(start, 10, 1);
        slider->OnMouseDrag(start + travel / 2, 10);
        slider->OnMouseDrag(start + travel, 10);
        slider->OnMouseUpAt(0, 0);
    }
    // Settings values are read as DWORDs; the volumes are written in hundredths, so 0.5 reads as
    // 50.
    uint32_t Stored(const char* name)
    {
        uint32_t value = 0;
        mApp.Settings().ReadDWORD(name, value);
        return value;
    }

    AnsweringApp mApp;
    shelltest::TestResources mResources;
    // The app's own resource manager, put back by the destructor.
    Olvarn::ResourceManager* mOwnResources = nullptr;
    // Set only by the show-hints test; when it is non-null, the destructor deletes that profile by
    // name.
    CProfile* mProfile = nullptr;
};

} // namespace

TEST_F(Options, FromTheMenuCancelPutsTheVolumesBackAndOkKeepsThem)
{
    COptionsDialog* dialog = Open(nullptr);
    // ASSERT rather than EXPECT, because every later line dereferences these controls.
    ASSERT_TRUE(dialog->MusicSlider() && dialog->SoundSlider() && dialog->ContinueButton() && dialog->MenuButton());
    EXPECT_DOUBLE_EQ(dialog->MusicSlider()->mValue, 0.5);
    EXPECT_DOUBLE_EQ(dialog->SoundSlider()->mValue, 0.6);
    // No level behind it: nothing is darkened.
    EXPECT_EQ(dialog->Shade().mParent, nullptr);

    Drag(dialog->MusicSlider(), 0.2);
    // A tolerance of 0.011 covers the one-pixel step of 1/180 plus rounding to hundredths.
    EXPECT_NEAR(mApp.Sound().MusicVolume(), 0.2, 0.011);
    // Let go, the volume is what the settings keep: in hundredths, and written at once.
    EXPECT_DOUBLE_EQ(mApp.Sound().MusicVolume() * 100, std::round(mApp.Sound().MusicVolume() * 100));
    EXPECT_EQ(Stored("MusicVolume"), uint32_t(std::lround(mApp.Sound().MusicVolume() * 100)));
    // continue_button is labelled Cancel in this layout. It brings the volume back to the stored
    // 0.5, and the setting back to 50.
    dialog->OnButtonRelease(dialog->ContinueButton()->mId);
    EXPECT_FALSE(IsOpen());
    EXPECT_DOUBLE_EQ(mApp.Sound().MusicVolume(), 0.5);
    EXPECT_EQ(Stored("MusicVolume"), 50u);

    dialog = Open(nullptr);
    Drag(dialog->MusicSlider(), 0.8);
    double kept = mApp.Sound().MusicVolume();
    // menu_button is labelled OK. It keeps the dragged volume both live and stored.
    dialog->OnButtonRelease(dialog->MenuButton()->mId);
    EXPECT_FALSE(IsOpen());
    EXPECT_NEAR(kept, 0.8, 0.011);
    EXPECT_DOUBLE_EQ(mApp.Sound().MusicVolume(), kept);
    EXPECT_EQ(Stored("MusicVolume"), uint32_t(std::lround(kept * 100)));
}

TEST_F(Options, TheSoundSampleSoundsOnceWhenTheThumbIsLetGo)
{
    COptionsDialog* dialog = Open(nullptr);
    Drag(dialog->SoundSlider(), 0.9);
    // Sound 9 is SOUND_VOLUME_SAMPLE from the constructor. It is counted once even though the drag
    // reports twice before release.
    EXPECT_EQ(std::count(mApp.mSounds.begin(), mApp.mSounds.end(), 9), 1);
    EXPECT_NEAR(mApp.Sound().SfxVolume(), 0.9, 0.011);
}

TEST_F(Options, InALevelItPausesDarkensAndEveryResumeKeyApplies)
{
    // Each key gets a fresh level and a fresh dialog, so one run cannot leave the next paused or
    // closed.
    for (int key : {13, 19, 27, 80}) {
        SCOPED_TRACE(key);
        PausableState level;
        // Custom cursors start off so the test can see that ticking the box is held back (185) and
        // applied and stored only on leaving (189, 190).
        mApp.Cursors().SetCustomEnabled(false);
        COptionsDialog* dialog = Open(&level);
        EXPECT_TRUE(level.Flag());
        ASSERT_NE(dialog->Shade().mParent, nullptr);
        // The shade lies right behind the dialog, over everything else.
        auto& children = mApp.GetWidgetManager()->mChildren;
        // The shade must sit immediately before the dialog among the manager's children, so it
        // covers everything except the dialog.
        auto shade = std::find(children.begin(), children.end(), &dialog->Shade());
        ASSERT_NE(shade, children.end());
        EXPECT_EQ(*std::next(shade), dialog);
        dialog->CustomCursorsCheckbox()->SetChecked(true, true);
        EXPECT_FALSE(mApp.Cursors().CustomEnabled());
        dialog->OnKeyDown(key);
        EXPECT_FALSE(IsOpen());
        EXPECT_FALSE(level.Flag());
        EXPECT_TRUE(mApp.Cursors().CustomEnabled());
        EXPECT_EQ(Stored("CustomCursors"), 1u);
    }
}

TEST_F(Options, OtherKeysDoNothing)
{
    COptionsDialog* dialog = Open(nullptr);
    // A letter key and code 9 both leave the dialog open.
    dialog->OnKeyDown('A');
    dialog->OnKeyDown(9);
    EXPECT_TRUE(IsOpen());
}

TEST_F(Options, DisplayChoicesTheMachineCannotHaveAreTakenBackWithAWord)
{
    // No 3D test ran here: 3D counts as unsupported.
    COptionsDialog* dialog = Open(nullptr);
    // With 3D unsupported, ticking the box is refused: it ends unticked and the "unsupported" box
    // is shown.
    dialog->HardwareAccelerateCheckbox()->SetChecked(true, true);
    EXPECT_FALSE(dialog->HardwareAccelerateCheckbox()->IsChecked());
    mApp.DisplayControl().Mode().mWindowedUnavailable = true;
    // The field is set directly so the handler does not run. Only the unticking below reaches the
    // handler, and with no windowed mode it is refused with "no window".
    dialog->FullscreenCheckbox()->mChecked = true;
    dialog->FullscreenCheckbox()->SetChecked(false, true);
    EXPECT_TRUE(dialog->FullscreenCheckbox()->IsChecked());
    EXPECT_EQ(mApp.mBoxes, (std::vector<std::string>{"unsupported", "no window"}));
    // The message boxes are gone and the focus is back on the options.
    EXPECT_EQ(mApp.FindDialog(CDialogBuilder::kDialogId), nullptr);
    EXPECT_EQ(mApp.GetWidgetManager()->mFocusWidget, dialog);
}

// Where the desktop allows no window the box shows full screen and cannot be changed, whatever
// the stored choice was; leaving keeps the game full screen.
TEST_F(Options, WithoutAWindowTheFullScreenBoxIsTickedAndCannotBeChanged)
{
    // Both stored choices must give the same locked, ticked box. Each run sets all three mode
    // fields afresh before opening.
    for (bool storedWindowed : {true, false}) {
        SCOPED_TRACE(storedWindowed ? "stored windowed" : "stored full screen");
        mApp.DisplayControl().Mode().mWindowedUnavailable = true;
        mApp.DisplayControl().Mode().mWindowed = false;
        mApp.DisplayControl().Mode().mFullScreenForced = storedWindowed;
        COptionsDialog* dialog = Open(nullptr);
        Olvarn::Checkbox* box = dialog->FullscreenCheckbox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsChecked());
        EXPECT_TRUE(box->mIsDisabled);
        // A press where the box is reaches nothing.
        int x = 0, y = 0;
        // The press is routed through the widget manager at the box's centre in root coordinates,
        // as a real click would be. The disabled box must neither change nor raise a message box.
        box->ToRootCoords(box->mWidth / 2, box->mHeight / 2, x, y);
        mApp.GetWidgetManager()->OnMouseMove(x, y);
        mApp.GetWidgetManager()->OnMouseDown(x, y, 1);
        mApp.GetWidgetManager()->OnMouseUp(x, y, 1);
        EXPECT_TRUE(box->IsChecked());
        EXPECT_TRUE(mApp.mBoxes.empty());
        dialog->OnButtonRelease(dialog->MenuButton()->mId);
        EXPECT_FALSE(mApp.DisplayControl().Mode().mWindowed);
        EXPECT_FALSE(IsOpen());
    }
}

TEST_F(Options, ShowHintsIsThePlayersOwnAndIsKeptOnLeaving)
{
    // The profile is recorded in mProfile so the destructor removes it from the profiles file even
    // if an assertion fails.
    mProfile = CProfiles::Instance().AddProfile("Options Tester", true);
    ASSERT_NE(mProfile, nullptr);
    mProfile->show_hints = true;
    PausableState level;
    COptionsDialog* dialog = Open(&level);
    EXPECT_TRUE(dialog->ShowHelpCheckbox()->IsChecked());
    // Unticking leaves the profile unchanged until the dialog is left; even leaving by
    // continue_button (labelled Cancel) then writes false.
    dialog->ShowHelpCheckbox()->SetChecked(false, true);
    EXPECT_TRUE(mProfile->show_hints);
    dialog->OnButtonRelease(dialog->ContinueButton()->mId);
    EXPECT_FALSE(mProfile->show_hints);
    // Kept in the profiles file at once: a fresh read sees it.
    CProfiles fresh(true);
    ASSERT_NE(fresh.FindProfile("Options Tester"), nullptr);
    EXPECT_FALSE(fresh.FindProfile("Options Tester")->show_hints);
}

TEST_F(Options, AWindowWithoutSomeControlsStillWorks)
{
    PausableState level;
    COptionsDialog* dialog = Open(&level, "fullscreen_only");
    // Controls the layout lacks come back as nullptr.
    EXPECT_EQ(dialog->MusicSlider(), nullptr);
    EXPECT_EQ(dialog->HardwareAccelerateCheckbox(), nullptr);
    EXPECT_EQ(dialog->MenuButton(), nullptr);
    // Key 27, one of the keys tried in the level test, must still close the dialog and unpause
    // even with most controls missing.
    dialog->OnKeyDown(27);
    EXPECT_FALSE(IsOpen());
    EXPECT_FALSE(level.Flag());
}
