// Answers a driving program's questions about what the game shows, in one place.
#include "ScreenQuery.h"

#include "play/CPlay.h"
#include "records/CBonusStatisticsWindow.h"
#include "records/CCreateProfileDialog.h"
#include "records/CRecordsWindow.h"
#include "records/CStatisticsWindow.h"
#include "screens/CGameScreen.h"
#include "screens/CMainMenu.h"
#include "screens/CMapWindow.h"
#include "screens/COptionsDialog.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameApp.h"
#include "shell/CGameButton.h"
#include "shell/help/CHelpWindow.h"
#include "sound/BassLibrary.h"
#include "sound/BassMusicInterface.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

CMainMenu* ScreenQuery::MainMenu() const
{
    // Each screen getter downcasts the holder's current screen, so it is null unless that screen
    // is of its type.
    return dynamic_cast<CMainMenu*>(mApp.ScreenHolder().Current());
}

CGameScreen* ScreenQuery::GameScreen() const
{
    return dynamic_cast<CGameScreen*>(mApp.ScreenHolder().Current());
}

CMapWindow* ScreenQuery::Map() const
{
    CGameScreen* screen = GameScreen();
    // Map and Play look at the game screen's current state and are null outside a game screen.
    return screen ? dynamic_cast<CMapWindow*>(screen->State()) : nullptr;
}

CPlay* ScreenQuery::Play() const
{
    CGameScreen* screen = GameScreen();
    return screen ? dynamic_cast<CPlay*>(screen->State()) : nullptr;
}

DialogView ScreenQuery::Describe(Olvarn::Widget* dialog)
{
    DialogView view;
    // The help flag is set on its own. The records checks stop at the first match.
    view.mHelp = dynamic_cast<CHelpWindow*>(dialog) != nullptr;
    if (auto* stats = dynamic_cast<CStatisticsWindow*>(dialog)) {
        view.mRecords = true;
        // The statistics windows give their OK button only once IsFinished is true; the records
        // window gives its button at once.
        view.mRecordsOk = stats->IsFinished() ? stats->OkButton() : nullptr;
    } else if (auto* bonus = dynamic_cast<CBonusStatisticsWindow*>(dialog)) {
        view.mRecords = true;
        view.mRecordsOk = bonus->IsFinished() ? bonus->OkButton() : nullptr;
    } else if (auto* records = dynamic_cast<CRecordsWindow*>(dialog)) {
        view.mRecords = true;
        view.mRecordsOk = records->OkButton();
    }
    // mBox is null unless the dialog is a question box.
    view.mBox = dynamic_cast<CDialogBuilder*>(dialog);
    return view;
}

bool ScreenQuery::HelpShown() const
{
    // Every open dialog is checked, not only the top one.
    for (Olvarn::Dialog* dialog : mApp.Dialogs().All())
        if (Describe(dialog).mHelp)
            return true;
    return false;
}

CCreateProfileDialog* ScreenQuery::ProfileDialog() const
{
    // Each dialog getter finds the dialog by its id, then downcasts it; another class under the
    // same id gives null.
    return dynamic_cast<CCreateProfileDialog*>(mApp.FindDialog(CCreateProfileDialog::kDialogId));
}

COptionsDialog* ScreenQuery::OptionsDialog() const
{
    return dynamic_cast<COptionsDialog*>(mApp.FindDialog(COptionsDialog::kDialogId));
}

CDialogBuilder* ScreenQuery::QuestionBox() const
{
    return dynamic_cast<CDialogBuilder*>(mApp.FindDialog(CDialogBuilder::kDialogId));
}

CGameButton* ScreenQuery::ButtonByLabel(const std::string& label) const
{
    if (!mApp.GetWidgetManager())
        return nullptr;
    // Only the manager's direct children are searched, and the first button with a matching label
    // wins.
    for (Olvarn::Widget* w : mApp.GetWidgetManager()->mChildren)
        if (auto* button = dynamic_cast<CGameButton*>(w); button && button->mLabel == label)
            return button;
    return nullptr;
}

Olvarn::ButtonWidget* ScreenQuery::MenuButton(int id) const
{
    // The result is null when the main menu is not the current screen or none of its buttons has
    // the id.
    if (CMainMenu* menu = MainMenu())
        for (Olvarn::Widget* w : menu->Buttons())
            if (auto* button = dynamic_cast<Olvarn::ButtonWidget*>(w); button && button->mId == id)
                return button;
    return nullptr;
}

Olvarn::MusicEngine* ScreenQuery::MusicEngine() const
{
    // The result is null unless the music goes through the BASS interface and that interface has a
    // library.
    auto* music = dynamic_cast<Olvarn::BassMusicInterface*>(mApp.Sound().Music());
    return music && music->GetLibrary() ? &music->GetLibrary()->Engine() : nullptr;
}

} // namespace tilvan
