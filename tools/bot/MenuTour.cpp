// tamberlo-menu-tour: presses every button of the main menu through the game's own input path (mouse
// and key messages into the application's queue), checks what each one opens, changes the music
// volume in the options, and ends the game through the quit question. One line per check; exit 0
// only when every check held and the settings file kept the new volume.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BotInput.h"
#include "app/OlvarnAppBase.h"
#include "core/Random.h"
#include "data/CStringTable.h"
#include "entry/GameRegistrations.h"
#include "graphics/Image.h"
#include "platform/Clock.h"
#include "platform/files/Paths.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/AppMessage.h"
#include "platform/input/EventPump.h"
#include "play/CLevel.h"
#include "play/CPlay.h"
#include "records/CCreateProfileDialog.h"
#include "screens/CGameScreen.h"
#include "screens/CMainMenu.h"
#include "screens/CMapWindow.h"
#include "screens/COptionsDialog.h"
#include "screens/ScreenQuery.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameApp.h"
#include "shell/CGameButton.h"
#include "shell/GameServices.h"
#include "widgets/Checkbox.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/RedrawCheck.h"
#include "widgets/Slider.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace
{

using namespace tilvan;

// Key codes as carried in a KeyDown message's first parameter.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
// Ids in the string table of the map's captions, looked up and matched by MapButton.
constexpr int kMapMenuCaption = 353;
constexpr int kMapPlayCaption = 355;
// The value the music slider is dragged to. It is checked within 0.011 while the game runs, and
// within 0.001 in the settings file after it ends.
constexpr double kNewMusicVolume = 0.3;
// How long a step may take, in seconds of real time (the game's clock runs as fast as it can): the
// first one waits for the start-up loading.
constexpr double kLoadingSeconds = 120;
constexpr double kStepSeconds = 20;

// One step of the tour: it acts once, then waits until its check holds (or gives up).
struct Step {
    std::string name;
    // Run once, when the step begins.
    std::function<void()> act;
    // Polled on each later update until it holds or the step's time runs out. It may itself act,
    // as the first step and the level-start step do.
    std::function<bool()> done;
};

// A widget put under the game's widget manager so that its Update runs with the game's. It walks
// the steps in order, and each step starts from the screen the last one left.
class Tour : public Olvarn::Widget
{
public:
    Tour(CGameApp& app, int pauseMs) : app(app), pauseMs(pauseMs) { Resize(0, 0, 1, 1); }

    void Update() override;
    void Build();
    // The last step ends the game, so its check runs once the main loop has stopped.
    void Conclude()
    {
        // Does nothing after a failure, once the tour has finished by itself, or when the last
        // step never acted.
        if (finished || current + 1 != steps.size() || !acted)
            return;
        // The quit step checks that the app is shutting down, which can only be read once RunApp
        // has returned.
        bool ok = steps[current].done();
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", steps[current].name.c_str());
        failures += ok ? 0 : 1;
        finished = true;
    }

    int failures = 0;
    bool finished = false;

private:
    void Post(Olvarn::AppMessageKind kind, int x, int y, int64_t buttons = 0)
    {
        bot::PostMouse(app, kind, x, y, buttons);
    }
    // A whole click at the widget's centre, turned into root coordinates: a move, a press with
    // button 1 held, and a release. A missing widget counts as a failure and posts nothing.
    void Click(Olvarn::Widget* w)
    {
        if (!w) {
            Fail("nothing to click");
            return;
        }
        int x = 0, y = 0;
        w->ToRootCoords(w->mWidth / 2, w->mHeight / 2, x, y);
        Post(Olvarn::AppMessageKind::MouseMove, x, y);
        Post(Olvarn::AppMessageKind::LButtonDown, x, y, 1);
        Post(Olvarn::AppMessageKind::LButtonUp, x, y);
    }
    // Grabs the slider's thumb and lets it go where the value is `value`.
    void Drag(Olvarn::Slider* slider, double value)
    {
        if (!slider || !slider->mThumbImage) {
            Fail("no slider");
            return;
        }
        int thumb = slider->mThumbImage->GetWidth();
        int x0 = 0, y = 0, x1 = 0;
        slider->ToRootCoords(int((slider->mWidth - thumb) * slider->mValue) + thumb / 2, slider->mHeight / 2, x0, y);
        slider->ToRootCoords(int(std::lround((slider->mWidth - thumb) * value)) + thumb / 2, slider->mHeight / 2, x1,
                             y);
        Post(Olvarn::AppMessageKind::MouseMove, x0, y);
        Post(Olvarn::AppMessageKind::LButtonDown, x0, y, 1);
        Post(Olvarn::AppMessageKind::MouseMove, (x0 + x1) / 2, y, 1);
        Post(Olvarn::AppMessageKind::MouseMove, x1, y, 1);
        Post(Olvarn::AppMessageKind::LButtonUp, x1, y);
    }
    // Only a KeyDown is posted; no key-up follows.
    void Key(int key)
    {
        Olvarn::AppMessage m;
        m.mKind = Olvarn::AppMessageKind::KeyDown;
        m.mParam1 = key;
        app.Input().QueueMessage(m);
    }
    // Counts the failure and shows which screens were up, but does not stop the tour. Update does
    // that on a timeout.
    void Fail(const std::string& why)
    {
        std::printf("FAIL %s: %s (menu %d, game %d, dialogs %d)\n", steps[current].name.c_str(), why.c_str(),
                    Menu() != nullptr, Game() != nullptr, app.Dialogs().Count());
        std::fflush(stdout);
        ++failures;
    }

    CMainMenu* Menu() const { return query.MainMenu(); }
    CGameScreen* Game() const { return query.GameScreen(); }
    bool HelpShown() const { return query.HelpShown(); }
    // The menu counts as shown only when no dialog covers it and no screen change is waiting.
    bool MenuShown() const { return Menu() && app.Dialogs().Empty() && !app.ScreenHolder().Pending(); }
    COptionsDialog* Options() const { return query.OptionsDialog(); }
    CDialogBuilder* Question() const { return query.QuestionBox(); }
    Olvarn::Widget* MenuButton(int id) const { return query.MenuButton(id); }
    Olvarn::Widget* MapButton(int caption) const { return query.ButtonByLabel(GetStringTable().GetString(caption)); }
    Olvarn::Widget* MapMenuButton() const { return MapButton(kMapMenuCaption); }
    CPlay* Play() const { return query.Play(); }
    // A window another folder has not built yet: the click opens nothing and the menu stays.
    void AddAbsentWindowStep(const std::string& name, int buttonId, bool present)
    {
        steps.push_back({name + (present ? " opens its window" : " opens nothing while its window is absent"),
                         [this, buttonId] {
                             // Reset so the first poll of the check sets the mark at the frame
                             // count of that moment.
                             openedAt = -1;
                             // The profile link is not one of the menu's buttons and is reached
                             // through the menu itself.
                             Click(buttonId == CMainMenu::kProfileLink ? Menu()->ProfileLink() : MenuButton(buttonId));
                         },
                         [this, present] {
                             if (!present)
                                 return MenuShown();
                             if (app.Dialogs().Empty())
                                 return false;
                             // A few frames of it are drawn (and checked, with the redraw check);
                             // then it is closed again for the next step.
                             if (!FramesDrawnSince(openedAt))
                                 return false;
                             services::CloseDialog(app.Dialogs().First());
                             return true;
                         }});
    }

    // Whether a few frames were drawn since the first call (at marks -1, which it sets).
    bool FramesDrawnSince(int& mark)
    {
        constexpr int kFrames = 4;
        const int drawn = app.Loop().DrawCount();
        if (mark < 0)
            mark = drawn;
        return drawn - mark >= kFrames;
    }

    CGameApp& app;
    ScreenQuery query{app};
    int pauseMs;
    std::vector<Step> steps;
    size_t current = 0;
    bool acted = false;
    int waited = 0;
    int settle = 0;
    int openedAt = -1;
    double oldMusic = 0;
    bool clicked = false;
    std::chrono::steady_clock::time_point stepStart;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The order is what the steps rely on. For example, the slider steps call Options() without a
// check, since the step before each one has just seen the dialog open.
void Tour::Build()
{
    // With no act, this step waits out the start-up. Its check presses OK on a name dialog that
    // appears, and then waits for the bare menu.
    steps.push_back({"the main menu is the first screen; a first start asks for a name", [] {},
                     [this] {
                         // The proposed name is taken.
                         CCreateProfileDialog* named = query.ProfileDialog();
                         if (named && named->OkButton() && app.Input().QueuedMessages().empty())
                             Click(named->OkButton());
                         return MenuShown();
                     }});
    // A "shot:" step's check always holds; Update does its waiting.
    steps.push_back({"shot: menu", [] {}, [] { return true; }});
    steps.push_back({"options opens the options dialog", [this] { Click(MenuButton(CMainMenu::kOptions)); },
                     [this] { return Options() != nullptr; }});
    steps.push_back({"shot: options", [] {}, [] { return true; }});
    steps.push_back({"dragging the music slider changes the music at once",
                     [this] {
                         // Kept so that the next step can check that cancelling restores exactly
                         // this value.
                         oldMusic = services::MusicVolume();
                         Drag(Options()->MusicSlider(), kNewMusicVolume);
                     },
                     [] { return std::abs(services::MusicVolume() - kNewMusicVolume) < 0.011; }});
    // The options' Continue button closes them without keeping the new volume.
    steps.push_back({"cancel puts the old volume back", [this] { Click(Options()->ContinueButton()); },
                     [this] { return MenuShown() && services::MusicVolume() == oldMusic; }});
    steps.push_back(
        {"options again", [this] { Click(MenuButton(CMainMenu::kOptions)); }, [this] { return Options() != nullptr; }});
    steps.push_back({"the new music volume is kept by OK", [this] { Drag(Options()->MusicSlider(), kNewMusicVolume); },
                     [] { return services::MusicVolume() == services::StoredVolume(services::MusicVolume()); }});
    // The options' MenuButton is the OK that keeps the change.
    steps.push_back({"OK closes the options", [this] { Click(Options()->MenuButton()); },
                     [this] { return MenuShown() && std::abs(services::MusicVolume() - kNewMusicVolume) < 0.011; }});
    AddAbsentWindowStep("high scores", CMainMenu::kHighscores, bool(MainMenuWindows().mRecords));
    AddAbsentWindowStep("help", CMainMenu::kHelp, bool(MainMenuWindows().mHelp));
    AddAbsentWindowStep("the profile link", CMainMenu::kProfileLink, bool(MainMenuWindows().mUserManagement));
    steps.push_back({"quit asks exit_game", [this] { Click(MenuButton(CMainMenu::kQuit)); },
                     [this] { return Question() != nullptr; }});
    steps.push_back({"shot: quit", [] {}, [] { return true; }});
    // RightButton is the question's No; LeftButton, in the last step, is its Yes.
    steps.push_back(
        {"its No keeps the menu", [this] { Click(Question()->RightButton()); }, [this] { return MenuShown(); }});
    // Enter on the main menu leads to the level map, as the Play button does.
    steps.push_back(
        {"Enter acts as play", [this] { Key(kKeyEnter); }, [this] { return query.Map() && MapMenuButton(); }});
    steps.push_back({"shot: map", [] {}, [] { return true; }});
    steps.push_back({"the map's menu button returns to the main menu", [this] { Click(MapMenuButton()); },
                     [this] { return MenuShown(); }});
    steps.push_back({"shot: menu2", [] {}, [] { return true; }});
    steps.push_back({"play opens the game screen at the level map", [this] { Click(MenuButton(CMainMenu::kPlay)); },
                     [this] { return query.Map() && MapMenuButton(); }});
    // The check answers what comes before the level starts: rules shown get an Escape, and a
    // question box gets its centre button, or else its left one. clicked stops the same answer
    // being sent again until the queue has drained.
    steps.push_back({"the map's play button starts a level", [this] { Click(MapButton(kMapPlayCaption)); },
                     [this] {
                         // The level's own messages before it starts are answered as they come; the
                         // rules offered at the first level are closed with Escape.
                         if (HelpShown() && !clicked) {
                             Key(kKeyEscape);
                             clicked = true;
                             return false;
                         }
                         if (CDialogBuilder* box = Question(); box && !clicked) {
                             Click(box->CenterButton() ? box->CenterButton() : box->LeftButton());
                             clicked = true;
                             return false;
                         }
                         if (app.Input().QueuedMessages().empty())
                             clicked = false;
                         CPlay* play = Play();
                         // The level must be under way and not held by a dialog.
                         return play && play->Level().get_state() == CLevel::normal && !play->IsBusy();
                     }});
    // In a level, Escape opens the options, and the level is then busy.
    steps.push_back({"Escape in the level opens the options, which pause it", [this] { Key(kKeyEscape); },
                     [this] { return Options() && Play() && Play()->IsBusy(); }});
    steps.push_back({"shot: options in a level", [] {}, [] { return true; }});
    steps.push_back({"their Continue goes back to the level", [this] { Click(Options()->ContinueButton()); },
                     [this] { return !Options() && Play() && !Play()->IsBusy(); }});
    steps.push_back({"Escape again", [this] { Key(kKeyEscape); }, [this] { return Options() != nullptr; }});
    steps.push_back({"their Main menu leaves the level for the main menu", [this] { Click(Options()->MenuButton()); },
                     [this] { return MenuShown(); }});
    steps.push_back({"Escape asks exit_game", [this] { Key(kKeyEscape); }, [this] { return Question() != nullptr; }});
    steps.push_back({"its Yes ends the game", [this] { Click(Question()->LeftButton()); },
                     [this] { return app.Lifecycle().ShuttingDown(); }});
}

// Called each update. It waits for the queue to empty and then for settle to count down. It runs a
// step's act once, then polls its check until it holds or the step's time runs out.
void Tour::Update()
{
    // Done before the finished test, so it goes on after the tour has ended.
    app.Idle().NoteUserInput(app.GetClock().NowMs());
    if (finished || current >= steps.size())
        return;
    // Messages still queued are not yet taken in, so nothing is judged or posted on top of them.
    if (!app.Input().QueuedMessages().empty())
        return;
    // Let the game take in what the last messages did.
    if (settle > 0) {
        --settle;
        return;
    }
    Step& step = steps[current];
    if (!acted) {
        acted = true;
        waited = 0;
        stepStart = std::chrono::steady_clock::now();
        step.act();
        // Five more updates pass before the first poll of the check.
        settle = 5;
        return;
    }
    // A shot waits at least 30 updates and at least four drawn frames. It then prints its name
    // and, with --pause-ms, holds the game so that an outside screenshot can be taken.
    if (step.name.rfind("shot: ", 0) == 0) {
        // A few frames to draw what the last step opened; then the picture stands while a
        // screenshot is taken from outside.
        if (++waited == 1)
            openedAt = -1;
        if (!FramesDrawnSince(openedAt) || waited < 30)
            return;
        std::printf("%s\n", step.name.c_str());
        std::fflush(stdout);
        if (pauseMs > 0)
            app.GetClock().SleepMs(pauseMs);
    }
    if (step.done()) {
        std::printf("ok   %s\n", step.name.c_str());
        std::fflush(stdout);
    } else if (Seconds(std::chrono::steady_clock::now() - stepStart) <
               (current == 0 ? kLoadingSeconds : kStepSeconds)) {
        return;
    } else {
        // Later steps build on this one: the tour ends here.
        Fail("it did not happen");
        finished = true;
        // Ends the main loop, so main goes on to its closing checks.
        app.Quit();
        return;
    }
    ++current;
    acted = false;
    if (current == steps.size())
        finished = true;
}

// Reads the stored music volume as hundredths in the two low bytes of a 4-byte value, least
// significant first. Bytes 30, 0, 0, 0 give 0.30. It returns -1 when the value is missing or of
// another size, which then fails the 0.001 check.
double StoredMusicVolume()
{
    Olvarn::SettingsStore store(Olvarn::SettingsStore::PathForKey(CGameApp::kRegistryKey));
    store.Load();
    Olvarn::SettingsStore::Value value;
    if (!store.Get("MusicVolume", value) || value.mData.size() != 4)
        return -1;
    return (value.mData[0] | value.mData[1] << 8) / 100.0;
}

// Written before InitApp, so the game starts in full screen from the stored setting, as a player's
// would.
bool StoreFullScreen()
{
    Olvarn::SettingsStore store(Olvarn::SettingsStore::PathForKey(CGameApp::kRegistryKey));
    store.Load();
    const unsigned char on[4] = {1, 0, 0, 0};
    store.Set("ScreenMode", Olvarn::SettingsStore::kDWord, on, sizeof(on));
    if (store.Save())
        return true;
    std::fprintf(stderr, "the full-screen setting could not be stored\n");
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    bool show = false, checkRedraw = false, fullScreen = false;
    int pauseMs = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--show")
            show = true;
        else if (a == "--pause-ms" && i + 1 < argc)
            pauseMs = std::atoi(argv[++i]);
        else if (a == "--check-redraw")
            checkRedraw = true;
        else if (a == "--full-screen")
            fullScreen = true;
        else {
            std::fprintf(stderr,
                         "usage: tamberlo-menu-tour [--show [--pause-ms N]] [--check-redraw] [--full-screen]\n");
            return 2;
        }
    }
    // Relative paths are resolved from the executable's folder. A path with no slash leaves the
    // working directory as it is.
    tilvan::RegisterGameFolders();
    std::string path = Olvarn::Paths::ExecutablePath();
    size_t cut = path.find_last_of('/');
    if (cut != std::string::npos)
        Olvarn::Paths::ChangeDirectory(path.substr(0, cut));
    // A fixed seed, so each run sees the same random choices.
    Olvarn::SeedRand(1);

    // Full screen as a player who chose it starts: from the stored setting. On a desktop of another
    // size the picture is scaled into its letterbox.
    if (fullScreen && !StoreFullScreen())
        return 2;
    tilvan::CGameApp& app = tilvan::CGameApp::Instance();
    // Static, so it lives as long as the app that keeps a pointer to it. It is used only when the
    // game is not shown.
    static Olvarn::FastClock fast;
    if (!show)
        app.SetClock(&fast);
    app.Lifecycle().SetOnlyOneCopy(false);
    // Every frame the tour's screens present is compared with a whole draw of them.
    app.SetRedrawCheck(checkRedraw);
    app.InitApp();
    // Twenty game updates per loop pass, only when not shown, so the tour runs faster than real
    // time.
    if (!show)
        app.Loop().SetUpdateMultiplier(20);
    // The pause is only used when the game is shown.
    Tour tour(app, show ? pauseMs : 0);
    tour.Build();
    // The tour's Update runs only once it is added here; it is removed again after the run.
    if (app.GetWidgetManager())
        app.GetWidgetManager()->AddWidget(&tour);
    app.RunApp();
    // Judges the last step, whose check could not run inside the loop.
    tour.Conclude();
    if (app.GetWidgetManager())
        app.GetWidgetManager()->RemoveWidget(&tour);
    app.RemoveScreen();
    double stored = StoredMusicVolume();
    bool kept = std::abs(stored - kNewMusicVolume) < 0.001;
    std::printf("%s  the settings file keeps the music volume (%.2f)\n", kept ? "ok  " : "FAIL", stored);
    bool redrawn = true;
    if (const Olvarn::RedrawCheck* check = app.GetRedrawCheck()) {
        // When a redraw check is present, it passes only if at least one frame was checked and
        // none differed. Without one, this check holds.
        redrawn = check->FramesDiffering() == 0 && check->FramesChecked() > 0;
        std::printf("%s  every frame shown equals a whole draw (%d checked, %d differ)\n", redrawn ? "ok  " : "FAIL",
                    check->FramesChecked(), check->FramesDiffering());
    }
    // Exit 0 needs the tour to have reached its end with no failure, the volume to be in the
    // settings file, and the redraw check to have passed.
    return tour.finished && tour.failures == 0 && kept && redrawn ? 0 : 1;
}
