// The options dialog: what it shows on opening, what each control changes at once, and what is
// applied on leaving.
#include "screens/COptionsDialog.h"

#include "graphics/Graphics.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/LevelResult.h"
#include "resources/ResourceManager.h"
#include "screens/CMainMenu.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameButton.h"
#include "shell/CGameState.h"
#include "shell/CLayerObject.h"
#include "shell/GameServices.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

// The key codes OnKeyDown treats as a press of the continue button.
constexpr int kKeyEnter = 13;
constexpr int kKeyPause = 19;
constexpr int kKeyEscape = 27;
constexpr int kKeyP = 80;
constexpr int kCursorPointer = 0;
// The alpha of the black the shade lays over the screen behind a dialog opened in a level.
constexpr int kShadeAlpha = 64;

// True only for a box that exists and is ticked, so Apply can ask about a checkbox the window did
// not make; a missing box counts as unticked.
bool Ticked(Olvarn::Checkbox* box)
{
    return box && box->IsChecked();
}

} // namespace

void COptionsDialog::CShade::Draw(Olvarn::Graphics& g)
{
    // The fill covers the size given to the shade by Resize in the constructor, which is the whole
    // screen.
    g.SetColor(Olvarn::Color(0, 0, 0, kShadeAlpha));
    g.FillRect(0, 0, mWidth, mHeight);
}

COptionsDialog::COptionsDialog(CGameState* owner_, const std::string& windowName)
    : CGameDialog(kDialogId, windowName, true), owner(owner_)
{
    // The shade is sized here but joins the widget manager only in OnAttached, and only when the
    // dialog has an owner.
    shade.Resize(0, 0, services::ScreenWidth(), services::ScreenHeight());
    // The volumes at opening are kept so that continue from the main menu's dialog, which has no
    // owner, can put them back.
    savedMusicVolume = services::MusicVolume();
    savedSoundVolume = services::SfxVolume();
    services::SetAppCursor(kCursorPointer);
    // Only the continue button calls SetFlags(false) again; the menu button leaves the screen
    // instead.
    if (owner)
        owner->SetFlags(true);
    MakeWidgets();
}

void COptionsDialog::OnAttached(Olvarn::WidgetManager* manager)
{
    CGameDialog::OnAttached(manager);
    // The mParent check keeps the shade from being added twice when the dialog is attached again.
    // Moving it behind this dialog darkens everything except the dialog itself.
    if (owner && !shade.mParent) {
        manager->AddWidget(&shade);
        manager->MoveBehind(&shade, this);
    }
}

void COptionsDialog::OnDetached(Olvarn::WidgetManager* manager)
{
    // The shade is removed before the base class detaches the dialog, so it never stays on screen
    // after the dialog is gone.
    if (shade.mParent)
        manager->RemoveWidget(&shade);
    CGameDialog::OnDetached(manager);
}

COptionsDialog::~COptionsDialog()
{
    // The shade is a member and dies with the dialog, so it is taken out of any parent still
    // holding it.
    if (shade.mParent)
        shade.mParent->RemoveWidget(&shade);
}

void COptionsDialog::MakeWidgets()
{
    // A control is set up only when its Create call reports success; every later use checks its
    // pointer for null first.
    if (CreateSlider(musicSlider, "music_slider"))
        musicSlider->SetValue(services::MusicVolume());
    if (CreateSlider(soundSlider, "sound_slider"))
        soundSlider->SetValue(services::SfxVolume());
    if (CreateCheckbox(fullscreenCheckbox, "fullscreen_checkbox")) {
        // Where no window is possible the box only shows that the game runs full screen.
        const bool windowedUnavailable = services::IsWindowedUnavailable();
        fullscreenCheckbox->mChecked = windowedUnavailable || !services::IsWindowed();
        fullscreenCheckbox->SetDisabled(windowedUnavailable);
    }
    if (CreateCheckbox(customCursorsCheckbox, "customcursors_checkbox"))
        customCursorsCheckbox->mChecked = services::CustomCursorsEnabled();
    if (CreateCheckbox(hardwareAccelerateCheckbox, "hardwareaccelerate_checkbox"))
        hardwareAccelerateCheckbox->mChecked = services::Is3DEnabled();
    if (CreateCheckbox(showHelpCheckbox, "showhelp_checkbox"))
        if (CProfile* profile = CProfiles::Instance().GetCurrentProfile())
            showHelpCheckbox->mChecked = profile->show_hints;
    CreateButton(menuButton, "menu_button");
    CreateButton(continueButton, "continue_button");
}

void COptionsDialog::OnKeyDown(int key)
{
    // Enter, pause, escape and P all go through the same OnButtonRelease path as a click on
    // continue, and only when that button exists.
    if (continueButton && (key == kKeyEnter || key == kKeyPause || key == kKeyEscape || key == kKeyP))
        OnButtonRelease(continueButton->mId);
}

void COptionsDialog::VolumeReleased(bool music, double value)
{
    // What is heard is what a restart brings back.
    double stored = services::StoredVolume(value);
    if (music)
        services::SetMusicVolume(stored);
    else
        services::SetSfxVolume(stored);
    // Saving happens once per release, not at every step of a drag.
    services::SaveOptionSettings();
}

void COptionsDialog::SliderValueChanged(int id, double value)
{
    if (musicSlider && id == musicSlider->mId) {
        services::SetMusicVolume(value);
        // While the slider is being dragged only the live volume changes; the stored value is
        // written once mDragging is false.
        if (!musicSlider->mDragging)
            VolumeReleased(true, value);
    } else if (soundSlider && id == soundSlider->mId) {
        services::SetSfxVolume(value);
        if (!soundSlider->mDragging) {
            VolumeReleased(false, value);
            // The sample plays only then, so a drag does not fire it at every step.
            services::PlaySound("SOUND_VOLUME_SAMPLE");
        }
    }
}

void COptionsDialog::Warn(const char* dialogName)
{
    services::RunDialog(new CDialogBuilder(dialogName, false), CDialogBuilder::kDialogId, true);
    // Focus goes back to this dialog after the message box, so its key handling works again.
    if (Olvarn::WidgetManager* manager = services::WidgetManager())
        manager->SetFocusWidget(this);
}

void COptionsDialog::CheckboxChecked(int id, bool checked)
{
    // The base class sees the tick first.
    CGameDialog::CheckboxChecked(id, checked);
    // If ticking acceleration finds 3D unsupported, the box is unticked again and a warning shown.
    // If 3D is supported but not recommended, the tick stays and only a warning is shown.
    if (hardwareAccelerateCheckbox && id == hardwareAccelerateCheckbox->mId && checked) {
        if (!services::Is3DSupported()) {
            hardwareAccelerateCheckbox->SetChecked(false, true);
            Warn("hardware_acc_not_supported");
        } else if (!services::Is3DRecommended()) {
            Warn("hardware_acc_not_recommended");
        }
    } else if (fullscreenCheckbox && id == fullscreenCheckbox->mId && !checked && services::IsWindowedUnavailable()) {
        fullscreenCheckbox->SetChecked(true, true);
        Warn("window_mode_not_available");
    }
}

// Checkbox changes take effect only here, while volumes were applied as the sliders moved. Apply
// runs on continue when there is an owner, and on menu in both cases.
void COptionsDialog::Apply()
{
    if (customCursorsCheckbox)
        services::SetCustomCursorsEnabled(customCursorsCheckbox->IsChecked());
    if (showHelpCheckbox) {
        if (CProfile* profile = CProfiles::Instance().GetCurrentProfile(); profile) {
            bool changed = profile->show_hints != showHelpCheckbox->IsChecked();
            profile->show_hints = showHelpCheckbox->IsChecked();
            // The choice is the player's own: it is kept at once, not only when the menu goes.
            if (changed)
                records::SavePlayerFiles(CProfiles::Instance(), CRecords::Instance());
        }
    }
    // The screen mode needs both values. With an acceleration box, a missing full-screen box
    // counts as unticked. For example, acceleration ticked with no full-screen box gives
    // ChangeScreenMode(true, true), which is windowed and accelerated.
    if (hardwareAccelerateCheckbox)
        services::ChangeScreenMode(!Ticked(fullscreenCheckbox), hardwareAccelerateCheckbox->IsChecked());
    else if (fullscreenCheckbox)
        // A full-screen box alone still decides the screen mode.
        services::ChangeScreenMode(!fullscreenCheckbox->IsChecked(), services::Is3DEnabled());
    services::SaveOptionSettings();
}

void COptionsDialog::OnButtonRelease(int id)
{
    CGameDialog::OnButtonRelease(id);
    // Continue from a level resumes it and applies the checkboxes. From the main menu it drops the
    // checkbox changes and restores the volumes held at opening. Both paths close with 0.
    if (continueButton && id == continueButton->mId) {
        if (owner) {
            owner->SetFlags(false);
            Apply();
        } else {
            services::SetMusicVolume(savedMusicVolume);
            services::SetSfxVolume(savedSoundVolume);
            services::SaveOptionSettings();
        }
        Close(0);
    } else if (menuButton && id == menuButton->mId) {
        if (owner) {
            // The level's scene objects stay alive until the game screen goes; the menu must not draw them.
            CLayerRegistry::Instance().Clear();
            if (Olvarn::ResourceManager* resources = services::Resources())
                resources->LoadGroup("MainMenu");
            services::SetScreen([] { return new CMainMenu(); });
        }
        Apply();
        Close(1);
    }
}

} // namespace tilvan
