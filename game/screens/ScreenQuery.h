// What a program driving the game from outside (the bot, the menu tour) asks of it: which screen is
// up, the level in play, the dialogs and their buttons, without downcasting the game's widgets itself.
#pragma once

#include <string>

namespace Olvarn
{
class ButtonWidget;
class MusicEngine;
class Widget;
} // namespace Olvarn

namespace tilvan
{

class CCreateProfileDialog;
class CDialogBuilder;
class CGameApp;
class CGameButton;
class CGameScreen;
class CMainMenu;
class CMapWindow;
class COptionsDialog;
class CPlay;

// One open dialog as a driver sees it: the rules' help window, a records window with the button
// that closes it (none while its count-up runs), or a question box with its buttons.
struct DialogView {
    bool mHelp = false;
    bool mRecords = false;
    CGameButton* mRecordsOk = nullptr;
    CDialogBuilder* mBox = nullptr;
};

class ScreenQuery
{
public:
    explicit ScreenQuery(CGameApp& app) : mApp(app) {}

    CMainMenu* MainMenu() const;
    CGameScreen* GameScreen() const;
    // The game screen's state when it is the level map, or a level (whatever its state).
    CMapWindow* Map() const;
    CPlay* Play() const;

    static DialogView Describe(Olvarn::Widget* dialog);
    bool HelpShown() const;
    CCreateProfileDialog* ProfileDialog() const;
    COptionsDialog* OptionsDialog() const;
    CDialogBuilder* QuestionBox() const;

    // A top-level game button by its caption (the map's play and menu buttons).
    CGameButton* ButtonByLabel(const std::string& label) const;
    // A framework button among the main menu's buttons, by its id.
    Olvarn::ButtonWidget* MenuButton(int id) const;
    // The engine behind the application's music, when it has one a capture can pump.
    Olvarn::MusicEngine* MusicEngine() const;

private:
    CGameApp& mApp;
};

} // namespace tilvan
