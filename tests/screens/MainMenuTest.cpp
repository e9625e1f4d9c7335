// The main menu without a running game: its property rows, greeting, buttons, logos and scene.
// Pressing the buttons in the running game is the menu tour's (tamberlo-menu-tour under CTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "records/CProfiles.h"
#include "screens/CMainMenu.h"
#include "screens/CMainMenuScene.h"
#include "shell/CGameButton.h"
#include "shell/CGuiDescriptions.h"
#include "shell/CLayerObject.h"
#include "shell/ShellTestSupport.h"
#include "widgets/HyperlinkWidget.h"
#include "widgets/WidgetManager.h"

using namespace tilvan;

namespace
{

// Declares the row schema on a fresh reader before the text is parsed, wraps the rows in a single
// `<data>` root, then hands the filled reader to `load`, which adds the rows to the global menu
// config.
void LoadRows(const std::string& rows, void (*declare)(CXmlDataReader&), void (*load)(CXmlDataReader&))
{
    CXmlDataReader reader;
    declare(reader);
    reader.LoadFromMemory("<data>" + rows + "</data>");
    load(reader);
}

// Each test gets a 1024x768 display, the test resource manager in place of the app's own, a fresh
// menu config, three described main-menu buttons, fixed string-table texts and a URL opener that
// only records. The destructor undoes these so the singletons are clean for the next test.
class Menu : public testing::Test
{
protected:
    Menu()
    {
        // The width of 1024 makes 512 the centre that later checks use: the play button at 392 =
        // 512 - 240 / 2, the profile link and the greeting centred on 512.
        mApp.DisplayControl().Mode().mWidth = 1024;
        mApp.DisplayControl().Mode().mHeight = 768;
        // The app's own manager is kept so the destructor can put it back after the test resources
        // are swapped in.
        mOwnResources = mApp.GetResourceManager();
        mApp.SetResourceManager(&mResources);
        // The 240x52 button picture is the size a "-1 -1" size takes, and 200x60 is the box the
        // logo test expects.
        mResources.AddImage("IMAGE_MENU_BUTTON", 240, 52);
        mResources.AddImage("IMAGE_LOGO", 200, 60);
        mResources.AddImage("IMAGE_PICTURE", 50, 40);
        mResources.AddFont("FONT_MAINMENU");
        mResources.AddFont("FONT_GREET");
        mResources.AddFont("FONT_TEXT");
        mResources.AddFont("FONT_HYPERLINK");
        // Sound id 3 is the click that the logo test counts in mApp.mSounds.
        mResources.AddSound("SOUND_BUTTON_CLICK", 3);
        // The menu config is global, so rows left by another test would add pictures or logos to
        // this one.
        MainMenuConfig() = CMainMenuConfig();
        CGuiDescriptions::Instance().Clear();
        CXmlDataReader reader;
        CGuiDescriptions::DeclareSchema(reader);
        // Play is centred and takes its picture's size, options has an explicit size and colour,
        // and quit names IMAGE_MISSING, which is never added here, so its -1 size ends up 0.
        reader.LoadFromMemory(
            "<data><window id=\"mainmenu\" size=\"1024 768\" pos=\"0 0\"/>"
            "<widget window_id=\"mainmenu\" id=\"play\" pos=\"512 300\" size=\"-1 -1\" x_centered=\"1\" "
            "image=\"IMAGE_MENU_BUTTON\" text=\"Play\"/>"
            "<widget window_id=\"mainmenu\" id=\"options\" pos=\"100 400\" size=\"120 30\" image=\"IMAGE_MENU_BUTTON\" "
            "text=\"Options\" color=\"10 20 30 255\"/>"
            "<widget window_id=\"mainmenu\" id=\"quit\" pos=\"512 500\" size=\"-1 -1\" x_centered=\"1\" "
            "image=\"IMAGE_MISSING\"/></data>");
        CGuiDescriptions::Instance().Load(reader);
        // Entry 136 is the greeting with no profile, 138 welcomes a new player, 137 a returning
        // one, 5 is what "$5" expands to, and 141 is the profile link's label.
        GetStringTable().Set(136, "Welcome!");
        GetStringTable().Set(137, "Hello %s, $5 ");
        GetStringTable().Set(138, "Welcome %s");
        GetStringTable().Set(5, "friend");
        GetStringTable().Set(141, "Change player");
        // The opener appends each URL to mOpened instead of opening it, so a logo press can be
        // checked.
        CMainMenu::SetUrlOpener([this](const std::string& url) { mOpened.push_back(url); });
    }
    ~Menu() override
    {
        // The opener's lambda captures this fixture, so it is removed before the fixture is gone.
        CMainMenu::SetUrlOpener(nullptr);
        CGuiDescriptions::Instance().Clear();
        MainMenuConfig() = CMainMenuConfig();
        // Profiles live in a singleton that outlives the fixture: only the names this test added
        // are deleted.
        for (const std::string& name : mProfiles)
            CProfiles::Instance().DeleteProfile(name);
        mApp.SetResourceManager(mOwnResources);
    }
    // The name is recorded so the destructor deletes exactly the profiles a test made.
    void AddProfile(const std::string& name)
    {
        CProfiles::Instance().AddProfile(name, true);
        mProfiles.push_back(name);
    }

    shelltest::TestApp mApp;
    shelltest::TestResources mResources;
    Olvarn::ResourceManager* mOwnResources = nullptr;
    std::vector<std::string> mOpened;
    std::vector<std::string> mProfiles;
};

// A rectangle as one vector lets a single EXPECT_EQ compare all four values and print them on
// failure.
std::vector<int> Box(const Olvarn::Widget* w)
{
    return {w->mX, w->mY, w->mWidth, w->mHeight};
}

} // namespace

// The rows from several data files build one global config: picture rows append in load order,
// "top" becomes kTop, a number stays as written, an unknown word such as "deep" and a missing
// position both give 0, and the last water row wins.
TEST(MainMenuRows, PicturesLogosAndWaterAsTheFilesGiveThem)
{
    MainMenuConfig() = CMainMenuConfig();
    LoadRows("<mainmenu_image image=\"A\" pos=\"1.5 2\" z=\"top\"/>"
             "<mainmenu_image image=\"B\" pos=\"3 4\" z=\"500\"/>"
             "<mainmenu_image image=\"C\" z=\"deep\"/>"
             "<mainmenu_water y=\"600\" z=\"3\"/><mainmenu_water y=\"640\" z=\"7\"/>",
             &DeclareMainMenuImageSchema, &LoadImageConfig);
    // The branches file adds to what the menu file gave.
    LoadRows("<mainmenu_image image=\"D\" pos=\"5 6\" z=\"-20\"/>", &DeclareMainMenuImageSchema, &LoadImageConfig);
    // A logo row without a hyperlink keeps an empty address, which the logo test treats as not
    // clickable.
    LoadRows("<mainmenu_logo image=\"L1\" pos=\"10 20\" hyperlink=\"https://example.org/\"/>"
             "<mainmenu_logo image=\"L2\"/>",
             &DeclareMainMenuLogoSchema, &LoadLogoConfig);

    const CMainMenuConfig& c = MainMenuConfig();
    struct Case {
        std::string image;
        float x, y;
        int z;
    };
    // Row D comes last because the second LoadRows call appends to what the first gave.
    const Case cases[] = {
        {"A", 1.5f, 2, CMainMenuPictureRow::kTop}, {"B", 3, 4, 500}, {"C", 0, 0, 0}, {"D", 5, 6, -20}};
    ASSERT_EQ(c.pictureRows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].image);
        EXPECT_EQ(c.pictureRows[i].image, cases[i].image);
        EXPECT_EQ(c.pictureRows[i].x, cases[i].x);
        EXPECT_EQ(c.pictureRows[i].y, cases[i].y);
        EXPECT_EQ(c.pictureRows[i].z, cases[i].z);
    }
    // Two water rows were given, and only the second (y 640, z 7) remains.
    EXPECT_EQ(c.waterY, 640);
    EXPECT_EQ(c.waterZ, 7);
    ASSERT_EQ(c.logoRows.size(), 2u);
    EXPECT_EQ(c.logoRows[0].hyperlink, "https://example.org/");
    EXPECT_EQ(c.logoRows[0].x, 10);
    EXPECT_EQ(c.logoRows[1].image, "L2");
    EXPECT_EQ(c.logoRows[1].hyperlink, "");
    // Reset again so the rows read here do not reach the fixture tests.
    MainMenuConfig() = CMainMenuConfig();
}

// With 137 as "Hi %s (%i%%) $5 ", "Ann" gives "Hi Ann (%i%) friend": the name replaces %s, the
// table's own %i stays, %% becomes %, $5 becomes "friend" and the trailing space goes; the name
// itself is never expanded.
TEST(MainMenuGreeting, TheNameShowsAsTypedAndReferencesAreExpandedFirst)
{
    GetStringTable().Set(136, "Welcome, stranger");
    GetStringTable().Set(137, "Hi %s (%i%%) $5 ");
    GetStringTable().Set(5, "friend");
    struct Case {
        std::string name, greeting;
    } cases[] = {
        {"Ann", "Hi Ann (%i%) friend"},
        // Codes and references inside the name are the player's text, not the table's.
        {"100%s %n %i", "Hi 100%s %n %i (%i%) friend"},
        {"$5 $$", "Hi $5 $$ (%i%) friend"},
        {"", "Hi  (%i%) friend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainMenuGreeting(&c.name), c.greeting);
    }
    // With no name the greeting is entry 136 as it stands.
    EXPECT_EQ(MainMenuGreeting(nullptr), "Welcome, stranger");
    // A 5000-character name yields a greeting cut to 4095 characters.
    std::string longName(5000, 'x');
    EXPECT_EQ(MainMenuGreeting(&longName).size(), 4095u);
}

TEST_F(Menu, DescribedButtonsAreMadeInOrderAndTheLinkSitsUnderTheGreeting)
{
    // Buttons come in a fixed order, play, options and quit, with the profile link last.
    CMainMenu menu;
    const std::vector<Olvarn::Widget*>& buttons = menu.Buttons();
    // "highscores" and "help" are not described: no button; the profile link comes last.
    ASSERT_EQ(buttons.size(), 4u);
    auto* play = dynamic_cast<CGameButton*>(buttons[0]);
    auto* options = dynamic_cast<CGameButton*>(buttons[1]);
    auto* quit = dynamic_cast<CGameButton*>(buttons[2]);
    ASSERT_TRUE(play && options && quit);
    EXPECT_EQ(play->mId, CMainMenu::kPlay);
    EXPECT_EQ(options->mId, CMainMenu::kOptions);
    EXPECT_EQ(quit->mId, CMainMenu::kQuit);
    // The hand shows while the mouse is over each button, not at once when it is made.
    for (const CGameButton* button : {play, options, quit})
        EXPECT_TRUE(button->mShowsHandCursor);
    // -1 takes the picture's size and a centred button sits on its x.
    EXPECT_EQ(Box(play), (std::vector<int>{392, 300, 240, 52}));
    // An explicit size is kept as given.
    EXPECT_EQ(Box(options), (std::vector<int>{100, 400, 120, 30}));
    EXPECT_EQ(play->mLabel, "Play");
    // The described colour "10 20 30 255" shows as colour 1's red of 10.
    EXPECT_EQ(options->GetColor(1).mRed, 10);
    // Without its picture a -1 size is 0.
    EXPECT_EQ(quit->mWidth, 0);
    EXPECT_EQ(menu.ProfileLink(), buttons[3]);
    EXPECT_EQ(menu.ProfileLink()->mId, CMainMenu::kProfileLink);
    EXPECT_EQ(menu.ProfileLink()->mLabel, "Change player");
    // The link sits 10 pixels under the greeting and is centred on 512 by its own width.
    EXPECT_EQ(menu.ProfileLink()->mY, int(menu.GreetingY() + 10));
    EXPECT_EQ(menu.ProfileLink()->mX, 512 - menu.ProfileLink()->mWidth / 2);
}

TEST_F(Menu, TheGreetingFollowsTheCurrentProfileAtTheNextUpdate)
{
    CMainMenu menu;
    // With no profile the greeting is entry 136 expanded.
    EXPECT_EQ(menu.Greeting(), GetStringTable().Expand("$136"));
    EXPECT_FALSE(menu.ProfileLink()->mIsVisible) << "no player to change yet";
    // The "%s" in the name checks that a player's name is shown as typed and not used as a format.
    AddProfile("Zoe %s");
    // The menu only picks up the new profile at its next Update.
    menu.Update();
    EXPECT_TRUE(menu.ProfileLink()->mIsVisible);
    // A player who has not played yet is welcomed, not welcomed back.
    EXPECT_EQ(menu.Greeting(), "Welcome Zoe %s");
    // Each case does one thing that makes the profile count as played, after which the greeting
    // becomes entry 137's.
    struct Case {
        const char* what;
        std::function<void(CProfile&)> played;
    } cases[] = {
        {"reached a level", [](CProfile& p) { p.max_level = 1; }},
        {"won a medal", [](CProfile& p) { p.AddMedals(0, CProfile::kFishMedal); }},
        {"kept a game", [](CProfile& p) { p.is_saved = true, p.save_file_num = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProfile& profile = *CProfiles::Instance().GetCurrentProfile();
        c.played(profile);
        menu.Update();
        EXPECT_EQ(menu.Greeting(), "Hello Zoe %s, friend");
        // The profile is reset to a new player's values so the next case's greeting comes only
        // from its own change.
        profile.max_level = 0;
        profile.mMedals.clear();
        profile.is_saved = false;
        profile.save_file_num = -1;
    }
    EXPECT_GT(menu.GreetingY(), 0);
    // The greeting is centred on 512 by its width in FONT_GREET.
    EXPECT_FLOAT_EQ(menu.GreetingX(), 512 - float(mResources.FindFont("FONT_GREET")->TextWidth(menu.Greeting())) / 2);
}

// Logo buttons take ids 8, 9, ... in row order; a logo with an empty address is disabled, and
// releasing it opens nothing but still clicks.
TEST_F(Menu, LogosTakeIdsFromEightAndOnlyThoseWithAnAddressAct)
{
    // The fields are image, x, y and address.
    MainMenuConfig().logoRows = {{"IMAGE_LOGO", 806, 690, "https://example.org/"}, {"IMAGE_LOGO", 10, 20, ""}};
    CMainMenu menu;
    ASSERT_EQ(menu.LogoLinks().size(), 2u);
    const auto& first = *menu.LogoLinks()[0].mButton;
    const auto& second = *menu.LogoLinks()[1].mButton;
    EXPECT_EQ(first.mId, 8);
    EXPECT_EQ(second.mId, 9);
    // A logo's box takes its picture's 200x60 size.
    EXPECT_EQ(Box(&first), (std::vector<int>{806, 690, 200, 60}));
    EXPECT_FALSE(first.mIsDisabled);
    EXPECT_TRUE(second.mIsDisabled);
    menu.OnButtonRelease(9);
    EXPECT_TRUE(mOpened.empty());
    menu.OnButtonRelease(8);
    EXPECT_EQ(mOpened, (std::vector<std::string>{"https://example.org/"}));
    // Every press clicks.
    EXPECT_EQ(std::count(mApp.mSounds.begin(), mApp.mSounds.end(), 3), 2);
}

TEST_F(Menu, TheSceneDrawsItsPicturesBetweenSunAndParticlesAndTopOnesAboveTheMenu)
{
    // The third row names an image that is never loaded; the second goes over the menu as a top
    // picture instead of into the layers.
    MainMenuConfig().pictureRows = {{"IMAGE_PICTURE", 10, 20, 500},
                                    {"IMAGE_PICTURE", 30, 40, CMainMenuPictureRow::kTop},
                                    {"IMAGE_NOT_LOADED", 0, 0, 2}};
    MainMenuConfig().waterY = 650;
    MainMenuConfig().waterZ = 4;
    CMainMenu menu;
    mApp.GetWidgetManager()->AddWidget(&menu);
    CMainMenuScene& scene = menu.Scene();
    // Two layer images are the 500 row and the unloaded row, while the kTop row is kept apart as
    // the single top picture.
    ASSERT_EQ(scene.LayerImages().size(), 2u);
    ASSERT_EQ(scene.TopPictures().size(), 1u);
    EXPECT_EQ(scene.Water().GetY(), 650);
    EXPECT_EQ(scene.WaterLayer(), 4);

    std::vector<int> layers;
    for (CLayerObject* object : CLayerRegistry::Instance().Objects())
        layers.push_back(object->GetLayer());
    // The registry lists its objects by layer: the unloaded picture at 2, the water at 4 and the
    // picture at 500, all between the objects on layers 1 and 1000.
    EXPECT_EQ(layers, (std::vector<int>{1, 2, 4, 500, 1000}));
    EXPECT_TRUE(scene.LayerImages()[0]->image.GetFlags() & CImage::SMOOTH_ANIMATION);

    // Buttons first, then the top picture, the snow last: each drawn over the one before.
    auto& children = mApp.GetWidgetManager()->mChildren;
    auto at = [&](Olvarn::Widget* w) {
        return std::distance(children.begin(), std::find(children.begin(), children.end(), w));
    };
    EXPECT_LT(at(menu.Buttons().back()), at(scene.TopPictures()[0].get()));
    EXPECT_LT(at(scene.TopPictures()[0].get()), at(&scene.SnowWidget()));
    EXPECT_EQ(scene.TopPictures()[0]->mImage.GetPosition().x, 30);

    // A picture that is not loaded draws nothing; the loaded ones do.
    shelltest::RecordingImage screen;
    Olvarn::Graphics g(&screen);
    CLayerRegistry::Instance().DrawAll(g);
    // Only IMAGE_PICTURE is 50x40, and the top picture is a widget rather than a layer object, so
    // exactly one blit comes from the layer at 500.
    size_t pictures = std::count_if(screen.mBlits.begin(), screen.mBlits.end(),
                                    [](const auto& b) { return b.source.mWidth == 50 && b.source.mHeight == 40; });
    EXPECT_EQ(pictures, 1u);

    // The menu is taken out of the manager before it goes out of scope.
    mApp.GetWidgetManager()->RemoveWidget(&menu);
}

// The menu's button, logo, top picture and snow widgets are children of the manager itself, so
// adding or removing the menu must carry them along.
TEST_F(Menu, LeavingTheWidgetTreeTakesTheButtonsLogosTopPicturesAndSnowAlong)
{
    // Drawn over whatever the next screen left on the screen, they would blend over the menu's last
    // picture frame after frame until the menu object went.
    MainMenuConfig().logoRows = {{"IMAGE_LOGO", 0, 0, "x"}};
    MainMenuConfig().pictureRows = {{"IMAGE_PICTURE", 30, 40, CMainMenuPictureRow::kTop}};
    // Held by unique_ptr so it can be removed first and destroyed later while the manager still
    // lives.
    auto menu = std::make_unique<CMainMenu>();
    Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
    manager.AddWidget(menu.get());
    // The menu goes in first and its extra widgets follow it.
    EXPECT_EQ(manager.mChildren.front(), menu.get());
    ASSERT_EQ(menu->Scene().TopPictures().size(), 1u);
    EXPECT_EQ(menu->Scene().TopPictures()[0]->mParent, static_cast<Olvarn::WidgetContainer*>(&manager));
    manager.RemoveWidget(menu.get());
    EXPECT_TRUE(manager.mChildren.empty());
    // Back in the tree, all of it is there again.
    manager.AddWidget(menu.get());
    EXPECT_EQ(menu->Scene().SnowWidget().mParent, static_cast<Olvarn::WidgetContainer*>(&manager));
    EXPECT_EQ(menu->Scene().TopPictures()[0]->mParent, static_cast<Olvarn::WidgetContainer*>(&manager));
    manager.RemoveWidget(menu.get());
    // Destroying a menu that is already out of the tree leaves the manager's children untouched.
    menu.reset();
    EXPECT_TRUE(manager.mChildren.empty());
}
