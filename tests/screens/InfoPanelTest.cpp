// The info panel: its rows turned into buttons, labels and the hint area, what each button does,
// the refusals (locked, unaffordable, unusable), the snail's clock and the score's drawing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardFixture.h"
#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "data/CConstantsRegistry.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "graphics/Graphics.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/TestWater.h"
#include "screens/CInfoPanel.h"
#include "screens/COptionsDialog.h"
#include "shell/CHintRegistry.h"
#include "shell/ShellTestSupport.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{

// Layout rows for the panel as the tests expect them read. Fractional places are cut to whole
// pixels, so the rectangle from 889.7,96 to 1013,122.9 becomes an area at 889,96 of 123 by 26. A
// button size of 0 0 takes its image's size. Of the fifteen rows, four are labels, one is the
// rectangle and one is the image, which leaves nine button rows. Only eight of them become
// buttons, because the row with id "id_nxet_ice" gets none. The "weather" label never shows among
// the texts the score test records as drawn.
const char* kRows = R"(<data>
  <info_panel_label id="score" text="Score" text_pos="890 60" info_pos="890 80"/>
  <info_panel_label id="level" text="Level" text_pos="890 30" info_pos="980 30"/>
  <info_panel_label id="points" text="Pearls" text_pos="890 110" info_pos="980 110"/>
  <info_panel_label id="weather" text="Sunny" text_pos="1 1" info_pos="2 2"/>
  <info_panel_pointrect lt_pos="889.7 96" rb_pos="1013 122.9"/>
  <info_panel_image id="IMAGE_DECOR" pos="900.6 300"/>
  <info_panel_button id="id_next_ice" pos="896 572" size="110 34" text="Next" image="IMAGE_BTN"/>
  <info_panel_button id="id_menu" pos="896 664" size="110 34" text="Menu" image="IMAGE_BTN"/>
  <info_panel_button id="id_help" pos="896 618" size="110 34" text="Help" image="IMAGE_BTN"/>
  <info_panel_button id="id_create" pos="884 180" size="96 60" front_image="IMAGE_FRONT" image="IMAGE_BTN"/>
  <info_panel_button id="id_create_plus" pos="984.9 195" size="0 0" image="IMAGE_BUY"/>
  <info_panel_button id="id_pause" pos="884 270" size="96 60" front_image="IMAGE_FRONT" image="IMAGE_BTN"/>
  <info_panel_button id="id_pause_plus" pos="984 285" size="0 0" image="IMAGE_BUY"/>
  <info_panel_button id="id_nxet_ice" pos="1 1" size="5 5" image="IMAGE_BTN"/>
  <info_panel_button id="id_close" pos="956 708" size="0 0" front_image="IMAGE_FRONT" image="IMAGE_BUY"/>
</data>)";

// The events script's stand-in: the panel's calls are noted as text.
class PanelScript : public shelltest::CapturingScript<>
{
public:
    // The script file is written after the base is given its path, and the fixture only runs the
    // script later in its constructor, so the file already exists by then.
    explicit PanelScript(const testsupport::TempDir& dir) : CapturingScript<>(dir.File("panel.lua"), "main")
    {
        // Each hook appends a marker to the global "calls". A click notes the id, the flag and
        // whether a cursor object arrived, for example "click 7 true true;".
        dir.WriteFile("panel.lua", R"(
            calls = ""
            function main() end
            function hint_main() calls = calls .. "hint_main;" end
            function on_mouse_click(id, x, y, cursor, flag)
                calls = calls .. "click " .. id .. " " .. tostring(flag) .. " " .. tostring(cursor ~= nil) .. ";"
            end
        )");
    }
    // Reads the log of hook calls and empties it, so each check sees only the calls made since the
    // previous read.
    std::string Calls()
    {
        lua_getglobal(State(), "calls");
        std::string text = lua_tostring(State(), -1);
        lua_pop(State(), 1);
        // The global is reset to an empty string, not to nil, so the next append in the script
        // still has a string to join onto.
        lua_pushstring(State(), "");
        lua_setglobal(State(), "calls");
        return text;
    }

protected:
    // The cursor class is registered with luabind so that the CCursor the panel passes to
    // on_mouse_click can be pushed to Lua as an object, which the script's "cursor ~= nil" test
    // relies on.
    void RegisterBindings(lua_State* state) override
    {
        CapturingScript<>::RegisterBindings(state);
        luabind::module(state)[luabind::class_<CCursor>("cursor_class")];
    }
};

// The schema must be declared before the text is loaded. LoadConfig adds to the panel's static
// configuration instead of starting over: a second load appends buttons and replaces labels and
// the area, as the second test shows.
void LoadRows(const char* text)
{
    CXmlDataReader reader;
    CInfoPanel::DeclareSchema(reader);
    reader.LoadFromMemory(text);
    CInfoPanel::LoadConfig(reader);
}

// Builds one CPlay with its CInfoPanel over a 1024 by 768 display, with test images, fonts, a
// capturing script and a five-row bonus table. The destructor puts the shared singletons back for
// the next test.
class InfoPanelTest : public testing::Test
{
protected:
    // Members are initialised in declaration order, so dir exists before script's constructor
    // writes panel.lua into it.
    InfoPanelTest() : script(dir)
    {
        app.DisplayControl().Mode().mWidth = 1024;
        app.DisplayControl().Mode().mHeight = 768;
        // The application's own resource manager is kept so the destructor can restore it after
        // the test resources go away.
        ownResources = app.GetResourceManager();
        app.SetResourceManager(&resources);
        // The image sizes feed the expectations. IMAGE_BUY's 30 by 28 becomes the size of the
        // buttons declared as 0 0, and IMAGE_FRONT's width of 40 sets the front scale, for example
        // 96 / 2 / 40 = 1.2.
        resources.AddImage("IMAGE_GUI_INFO_PANEL", 147, 768);
        resources.AddImage("IMAGE_GUI_BUTTON_SHADOW", 72, 72);
        resources.AddImage("IMAGE_BTN", 60, 40);
        resources.AddImage("IMAGE_BUY", 30, 28);
        resources.AddImage("IMAGE_FRONT", 40, 20);
        resources.AddImage("IMAGE_DECOR", 10, 10);
        defaultFont = resources.AddFont("FONT_DEFAULT");
        panelFont = resources.AddFont("FONT_PANEL");
        // The panel reads its font from this constant, and CheckConfig rejects button rows when it
        // is missing.
        CConstantsRegistry::Instance().Get("info_panel", "font") = "FONT_PANEL";
        // The script must run and be installed as the hint registry's host before the panel is
        // built, because Init calls hint_main at once.
        script.Run();
        CHintRegistry::Instance().SetScriptHost(&script);
        CHintRegistry::Instance().Reset();
        SetPlayHooksEnabled(false);
        boardtest::LoadTestTypes();
        CPlayerInfo::Instance().Reset();
        ClearBonusTable();
        // Slot costs by kind: none, pufferfish 3, hammerfish 5, snail 4, octopus 6.
        AddBonusRow("", 0, 0, 0, 0, 1, 0);
        AddBonusRow("", 0, 3, 0, 0, 1, 0);
        AddBonusRow("", 0, 5, 0, 0, 1, 0);
        AddBonusRow("", 0, 4, 0, 0, 1, 0);
        AddBonusRow("", 0, 6, 0, 0, 1, 0);
        // The configuration is static and gathers rows across loads, so it is cleared before this
        // test's rows go in.
        CInfoPanel::ClearConfig();
        LoadRows(kRows);
        // CPlay builds its panel through this factory, and that is what makes the cast of
        // play->Panel() to CInfoPanel valid.
        PlayMakers().mPanel = [](CPlay& play) { return std::make_unique<CInfoPanel>(play); };
        play = std::make_unique<CPlay>(nullptr);
        panel = static_cast<CInfoPanel*>(play->Panel());
        panel->Init();
        // Init's single call to hint_main is checked here, which also empties the log before the
        // test body runs.
        EXPECT_EQ(script.Calls(), "hint_main;");
    }
    // The play goes first, so the panel removes its widgets while the application still exists.
    // After that, the static configuration, the bonus table, the constants and the hint host are
    // cleared.
    ~InfoPanelTest() override
    {
        play.reset();
        PlayMakers().mPanel = nullptr;
        CInfoPanel::ClearConfig();
        ClearBonusTable();
        CConstantsRegistry::Instance()["info_panel"].clear();
        CHintRegistry::Instance().SetScriptHost(nullptr);
        app.SetResourceManager(ownResources);
    }
    // Looks a button up by its panel id. A missing id is reported as a test failure.
    CInfoPanelButton& Button(int id)
    {
        CInfoPanelButton* button = panel->FindButton(id);
        EXPECT_NE(button, nullptr) << id;
        return *button;
    }
    // Only the widget manager's top-level children are searched.
    bool InManager(Olvarn::Widget* widget)
    {
        for (Olvarn::Widget* w : app.GetWidgetManager()->mChildren)
            if (w == widget)
                return true;
        return false;
    }

    testsupport::TempDir dir;
    PanelScript script;
    shelltest::TestApp app;
    shelltest::TestResources resources;
    Olvarn::ResourceManager* ownResources = nullptr;
    widgettest::FixedFont* defaultFont = nullptr;
    widgettest::FixedFont* panelFont = nullptr;
    TestWater water;
    std::unique_ptr<CPlay> play;
    CInfoPanel* panel = nullptr;
};

} // namespace

TEST_F(InfoPanelTest, RowsBecomeButtonsAtTheirPlacesWithThePanelIds)
{
    struct Expected {
        int id, x, y, w, h, slot;
        bool buy;
    };
    // The misspelt row is skipped; a size of 0 0 takes the image's.
    const Expected expected[] = {
        {1, 896, 572, 110, 34, -1, false}, {2, 896, 664, 110, 34, -1, false}, {3, 896, 618, 110, 34, -1, false},
        {4, 884, 180, 96, 60, 0, false},   {5, 984, 195, 30, 28, 0, true},    {6, 884, 270, 96, 60, 1, false},
        {7, 984, 285, 30, 28, 1, true},    {13, 956, 708, 30, 28, -1, false},
    };
    // Nine button rows minus the one with an unknown id gives eight buttons, kept in row order.
    ASSERT_EQ(panel->Buttons().size(), std::size(expected));
    auto it = panel->Buttons().begin();
    for (const Expected& e : expected) {
        const CInfoPanelButton& b = **it++;
        SCOPED_TRACE(e.id);
        EXPECT_EQ(b.mId, e.id);
        EXPECT_EQ(b.control.id, e.id);
        EXPECT_EQ(b.mX, e.x);
        EXPECT_EQ(b.mY, e.y);
        EXPECT_EQ(b.mWidth, e.w);
        EXPECT_EQ(b.mHeight, e.h);
        EXPECT_EQ(b.mBonusSlot, e.slot);
        EXPECT_EQ(b.mBuyButton, e.buy);
        // The control's x is the button's middle, for example 896 + 110 / 2 = 951.
        EXPECT_FLOAT_EQ(b.control.x, float(e.x) + float(e.w) / 2);
        EXPECT_EQ(b.mFont != nullptr, true) << "the buttons take the panel's font constant";
        EXPECT_TRUE(InManager(const_cast<CInfoPanelButton*>(&b)));
    }
    EXPECT_EQ(Button(1).mLabel, "Next");
    // Tool fronts are half the button wide and face the other way; other fronts keep their size.
    EXPECT_FLOAT_EQ(Button(4).normalLayer.GetScale(), 96.0f / 2 / 40);
    EXPECT_TRUE(Button(4).normalLayer.GetFlags() & CImage::MIRRORED);
    // The close button takes IMAGE_BUY's width of 30 from its 0 0 size, so its front scale is 30 /
    // 2 / 40 = 0.375, unmirrored.
    EXPECT_FLOAT_EQ(Button(13).normalLayer.GetScale(), 30.0f / 2 / 40);
    EXPECT_FALSE(Button(13).normalLayer.GetFlags() & CImage::MIRRORED);

    CInfoPanelArea* area = panel->Area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->mControl.id, 0);
    EXPECT_EQ(area->mX, 889);
    EXPECT_EQ(area->mY, 96);
    // The width is 1013 - 889.7 = 123.3 cut to 123, and the height is 122.9 - 96 = 26.9 cut to 26.
    EXPECT_EQ(area->mWidth, 123);
    EXPECT_EQ(area->mHeight, 26);
    EXPECT_TRUE(InManager(area));

    int x = 0, y = 0, w = 0, h = 0;
    // ButtonRect answers from the static configuration by id, without needing a built button.
    EXPECT_TRUE(CInfoPanel::ButtonRect(5, x, y, w, h));
    EXPECT_EQ(x, 984);
    EXPECT_EQ(w, 30);
    EXPECT_FALSE(CInfoPanel::ButtonRect(9, x, y, w, h)) << "no row for the hammerfish's buy button";
}

TEST_F(InfoPanelTest, AnotherFileAddsButtonsAndReplacesTheLabelsAndTheArea)
{
    LoadRows(R"(<data>
      <info_panel_label id="score" text="Points" text_pos="1 2" info_pos="3 4"/>
      <info_panel_pointrect lt_pos="10 20" rb_pos="30 50"/>
      <info_panel_button id="id_minimize" pos="918 708" size="30 30" image="IMAGE_BUY"/>
    </data>)");
    const CInfoPanelConfig& c = CInfoPanel::Config();
    // The eight kept rows plus id_minimize make nine, so the row with the unknown id never reached
    // the configuration.
    EXPECT_EQ(c.buttons.size(), 9u);
    EXPECT_EQ(c.buttons.back().id, CInfoPanel::kMinimize);
    EXPECT_EQ(c.score.text, "Points");
    EXPECT_EQ(c.level.text, "Level") << "a label the file does not name stays";
    // The width is 30 - 10 = 20 and the height is 50 - 20 = 30.
    EXPECT_EQ(c.mAreaWidth, 20);
    EXPECT_EQ(c.mAreaHeight, 30);
    // A new level rebuilds the buttons from the rows; the old ones leave the manager.
    const size_t others = app.GetWidgetManager()->mChildren.size() - panel->Buttons().size() - 1;
    panel->Init();
    EXPECT_NE(panel->FindButton(CInfoPanel::kMinimize), nullptr);
    EXPECT_EQ(panel->Buttons().size(), 9u);
    EXPECT_EQ(app.GetWidgetManager()->mChildren.size(), others + 9 + 1) << "the buttons and the area, once";
    play.reset();
    // Destroying the play removes every button and the area, and no other widgets were left
    // either.
    EXPECT_TRUE(app.GetWidgetManager()->mChildren.empty()) << "the panel leaves nothing behind";
}

TEST_F(InfoPanelTest, ButtonsDoWhatTheirRolesSay)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    CCursor* cursor = nullptr;
    struct Case {
        const char* name;
        int id;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"next piece scores 10 and marks its use", 1, [] {},
         [&] {
             EXPECT_EQ(player.score, 10);
             EXPECT_TRUE(player.HasFlag(CPlayerInfo::next_ice_used));
         }},
        {"menu opens the paused options", 2, [] {},
         [&] { EXPECT_NE(app.FindDialog(COptionsDialog::kDialogId), nullptr); }},
        {"buy takes the price and gives one use", 5, [&] { player.points = 7; },
         [&] {
             EXPECT_EQ(player.points, 4);
             EXPECT_EQ(player.GetBonusCount(kSlotPufferfish), 1);
         }},
        {"the snail slows the level and starts its clock", 6, [&] { player.bonus_count[kSlotSnail] = 2; },
         [&] {
             EXPECT_FLOAT_EQ(play->GetPause(), CInfoPanel::kSnailTime);
             EXPECT_EQ(player.GetBonusCount(kSlotSnail), 1);
             EXPECT_TRUE(player.IsBonusUsed(kSlotSnail));
             EXPECT_FLOAT_EQ(Button(6).mClockTotal, CInfoPanel::kSnailTime);
         }},
        {"a tool goes onto the cursor", 4, [&] { player.bonus_count[kSlotPufferfish] = 1; },
         [&] { EXPECT_EQ(cursor->GetState(), CCursor::pufferfish); }},
        {"the same tool again is put away", 4,
         [&] {
             player.bonus_count[kSlotPufferfish] = 1;
             cursor->SetState(CCursor::pufferfish);
         },
         [&] { EXPECT_EQ(cursor->GetState(), CCursor::free); }},
        {"a carried piece stays in hand", 4,
         [&] {
             player.bonus_count[kSlotPufferfish] = 1;
             cursor->SetState(CCursor::element_state);
         },
         [&] { EXPECT_EQ(cursor->GetState(), CCursor::element_state); }},
        {"a tool without uses stays away", 4, [] {}, [&] { EXPECT_EQ(cursor->GetState(), CCursor::free); }},
        {"the snail without uses does nothing", 6, [] {},
         [&] {
             EXPECT_FLOAT_EQ(play->GetPause(), 0);
             EXPECT_FALSE(player.IsBonusUsed(kSlotSnail));
         }},
    };
    // Each case gets a freshly reset player and a new play. The old play is destroyed before the
    // new one is made, so pauses, cursor states and panel widgets from one case cannot carry into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.Reset();
        play = nullptr;
        play = std::make_unique<CPlay>(nullptr);
        panel = static_cast<CInfoPanel*>(play->Panel());
        panel->Init();
        // Drains the hint_main call made by Init, so only the press is checked.
        script.Calls();
        cursor = &play->Cursor();
        c.arrange();
        panel->OnButton(c.id, play->Cursor());
        // Every press is told to the scripts, with the cursor, as a usable button's.
        EXPECT_EQ(script.Calls(), "click " + std::to_string(c.id) + " false true;");
        c.check();
        // The menu case opens the options dialog, and it is closed so that later cases start
        // without one.
        if (Olvarn::Dialog* dialog = app.FindDialog(COptionsDialog::kDialogId))
            app.CloseDialogOf(dialog);
    }
}

TEST_F(InfoPanelTest, BuyingIsRefusedWhileThePearlsDoNotCoverThePrice)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    // The pearls cover the pufferfish's price of 3 but not the snail's price of 4.
    player.points = 3; // the snail costs 4
    player.bonus_count[kSlotPufferfish] = 0;
    player.bonus_count[kSlotSnail] = 1;
    play->Level().Start();
    // Update recomputes each button's inactive and visible state from the level, the pearls and
    // the counts.
    panel->Update(16);
    EXPECT_TRUE(Button(7).mInactive);
    EXPECT_FALSE(Button(7).mIsVisible);
    EXPECT_FALSE(Button(5).mInactive) << "the pufferfish costs 3";
    EXPECT_TRUE(Button(5).mIsVisible);
    EXPECT_TRUE(Button(4).mInactive) << "a tool without uses is hidden";
    EXPECT_FALSE(Button(4).mIsVisible);
    EXPECT_TRUE(Button(6).mIsVisible);

    // An unaffordable buy is still told to the scripts, with the flag true, but no pearls are
    // taken and no use is added.
    panel->OnButton(7, play->Cursor());
    EXPECT_EQ(script.Calls(), "click 7 true true;");
    EXPECT_EQ(player.points, 3);
    EXPECT_EQ(player.GetBonusCount(kSlotSnail), 1);
}

TEST_F(InfoPanelTest, KeysOfALockedMenuAreToldToTheScriptsAndOpenNothing)
{
    // Before the start, as while a level ends, every button is locked and hidden.
    ASSERT_EQ(play->Level().get_state(), CLevel::before_start);
    panel->Update(16);
    for (CInfoPanelButton* button : panel->Buttons()) {
        EXPECT_TRUE(button->mLocked) << button->mId;
        EXPECT_FALSE(button->mIsVisible) << button->mId;
    }
    // While locked, each of these three keys is reported as a press of the menu button, id 2, with
    // the flag true.
    for (int key : {80, 27, 19})
        panel->KeyDown(key, play->Cursor());
    EXPECT_EQ(script.Calls(), "click 2 true true;click 2 true true;click 2 true true;");
    EXPECT_EQ(app.FindDialog(COptionsDialog::kDialogId), nullptr);
    // A key the panel does not map produces no script call.
    panel->KeyDown(78, play->Cursor());
    EXPECT_EQ(script.Calls(), "") << "other keys are not the panel's";

    play->Level().Start();
    panel->Update(16);
    EXPECT_FALSE(Button(2).mLocked);
    EXPECT_TRUE(Button(1).mIsVisible) << "the next piece is offered in normal play";
    // A disabled button's press is still reported, with the flag true.
    Button(3).SetDisabled(true);
    panel->KeyDown(112, play->Cursor());
    EXPECT_EQ(script.Calls(), "click 3 true true;") << "F1 is the help button";
}

TEST_F(InfoPanelTest, OnABonusLevelOnlyMenuHelpMinimiseAndCloseStay)
{
    // On a bonus level, every button other than the menu and help buttons is locked and hidden.
    panel->SetBonusLevel(true);
    for (CInfoPanelButton* button : panel->Buttons()) {
        const bool kept = button->mId == CInfoPanel::kMenu || button->mId == CInfoPanel::kHelp;
        EXPECT_EQ(button->mLocked, !kept) << button->mId;
        EXPECT_EQ(button->mIsVisible, kept) << button->mId;
    }
    // A locked button keeps its look whatever the framework asks.
    Button(4).SetDisabled(true);
    // SetDisabled has no effect while the button is locked.
    EXPECT_FALSE(Button(4).mIsDisabled);
    EXPECT_FALSE(panel->ClickButton(4, play->Cursor()));
    // Leaving the bonus level unlocks the buttons and shows the tool button again.
    panel->SetBonusLevel(false);
    EXPECT_TRUE(Button(4).mIsVisible);
}

TEST_F(InfoPanelTest, TheSnailUsedTwiceShowsAFullClockForTheSummedTime)
{
    CInfoPanelButton& snail = Button(CInfoPanel::kPause);
    EXPECT_FLOAT_EQ(snail.mClockTotal, 0) << "no slow-down at the start: no clock";
    // Starts a 10000 ms clock. After 4000 ms, 6000 of 10000 remains, which is 216 of 360 degrees;
    // with a full clock drawn as 8 triangles, that comes to 5.
    panel->SetClock(10000, -1);
    snail.AdvanceClock(4000);
    EXPECT_EQ(snail.clock.TriangleCount(), 5) << "216 of 360 degrees left";
    // A second start adds to what is left instead of replacing it: 6000 + 10000 = 16000. The total
    // becomes the same sum, so the clock shows as full.
    panel->SetClock(10000, -1);
    EXPECT_FLOAT_EQ(snail.mClockLeft, 16000);
    EXPECT_FLOAT_EQ(snail.mClockTotal, 16000);
    EXPECT_EQ(snail.clock.TriangleCount(), 8) << "full again";
    // Running the whole time out clears both the total and what is left.
    snail.AdvanceClock(16000);
    EXPECT_FLOAT_EQ(snail.mClockTotal, 0);
    EXPECT_FLOAT_EQ(snail.mClockLeft, 0);

    // The last snail used: its button stays in sight, unusable, while its clock runs.
    CPlayerInfo::Instance().bonus_count[kSlotSnail] = 1;
    play->Level().Start();
    // Pressing the last snail leaves a count of zero while the clock runs, so the button is
    // inactive but stays visible.
    panel->OnButton(CInfoPanel::kPause, play->Cursor());
    panel->Update(1000);
    EXPECT_TRUE(snail.mInactive);
    EXPECT_TRUE(snail.mIsVisible);
    EXPECT_FALSE(panel->ClickButton(CInfoPanel::kPause, play->Cursor()));
    // After updates totalling 10016 ms the clock has run out, and the used-up snail is hidden.
    panel->Update(9000);
    panel->Update(16);
    EXPECT_FALSE(snail.mIsVisible) << "hidden once the clock has run out";

    // A level that ends stops the clock where it is.
    panel->SetClock(5000, -1);
    // A stopped clock ignores later advances, so 5000 ms stays left.
    snail.StopClock();
    snail.AdvanceClock(1000);
    EXPECT_FLOAT_EQ(snail.mClockLeft, 5000);
}

TEST_F(InfoPanelTest, TheScoreIsNineDigitsWithMutedLeadingZeros)
{
    struct Case {
        int score;
        std::string text;
    };
    // Scores are padded to nine digits. The padding zeros carry the muted colour code and the
    // significant digits the white one. Zero keeps one white digit, and a score longer than nine
    // digits has no muted part.
    const Case cases[] = {
        {0, "^6E99C3100000000^FFFFFF10"},
        {123, "^6E99C31000000^FFFFFF1123"},
        {123456789, "^FFFFFF1123456789"},
        {1234567890, "^FFFFFF11234567890"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInfoPanel::ScoreText(c.score), c.text) << c.score;

    CPlayerInfo& player = CPlayerInfo::Instance();
    player.score = 123;
    player.level = 4;
    player.points = 7;
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    // With score 123, the muted "000000" is drawn at 890 and the white "123" 60 pixels further on.
    // The level and pearls are drawn as two digits.
    panel->Draw(g);
    std::vector<std::string> texts;
    std::vector<Olvarn::Color> colors;
    for (const auto& d : *defaultFont->mDrawn) {
        if (d.text.empty())
            continue;
        texts.push_back(d.text + "@" + std::to_string(d.x) + "," + std::to_string(d.y));
        colors.push_back(d.color);
    }
    const std::vector<std::string> expected = {"Score@890,60", "000000@890,80",  "123@950,80", "Level@890,30",
                                               "05@980,30",    "Pearls@890,110", "07@980,110"};
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(colors.size(), expected.size());
    EXPECT_EQ(colors[1], Olvarn::Color(0x6E, 0x99, 0xC3, 255));
    EXPECT_EQ(colors[2], Olvarn::Color(255, 255, 255, 255));
    EXPECT_EQ(colors[3], Olvarn::Color(255, 255, 255, 255)) << "the colour codes do not leak into the labels";
}

// The shipped layout on a font whose characters are 10 pixels wide, as the game's digits are: the
// texts keep 8 pixels clear of the score window (x 891 to 1014 of the panel picture), and the score
// ends where the level and the pearl count end, whatever the number of its significant digits.
TEST_F(InfoPanelTest, TheShippedTextsKeepClearOfTheScoreWindowAndTheValuesEndTogether)
{
    constexpr int kWindowLeft = 891, kWindowRight = 1014, kMargin = 8;
    LoadStringTable(GetStringTable(), testsupport::SourceDir() + "/data/properties/strings.xml");
    // The shipped rows replace the test rows, and Init rebuilds the buttons from them.
    CInfoPanel::ClearConfig();
    CXmlDataReader reader;
    CInfoPanel::DeclareSchema(reader);
    reader.LoadFile(testsupport::SourceDir() + "/data/properties/gui.xml");
    CInfoPanel::LoadConfig(reader);
    panel->Init();
    script.Calls();
    CPlayerInfo& player = CPlayerInfo::Instance();
    player.level = 4;
    player.points = 7;
    // The scores have one, three and nine significant digits, so the right alignment is checked
    // whether the padding is long, short or absent.
    for (int score : {0, 123, 987654321}) {
        SCOPED_TRACE(score);
        player.score = score;
        defaultFont->mDrawn->clear();
        shelltest::RecordingImage canvas;
        Olvarn::Graphics g(&canvas);
        panel->Draw(g);
        std::vector<int> valueEnds;
        int texts = 0;
        for (const auto& d : *defaultFont->mDrawn) {
            if (d.text.empty())
                continue;
            ++texts;
            // Each text's right edge is its x plus its measured width.
            const int end = d.x + defaultFont->TextWidth(d.text);
            EXPECT_GE(d.x, kWindowLeft + kMargin) << d.text;
            EXPECT_LE(end, kWindowRight - kMargin) << d.text;
            // Texts made only of digits and drawn in white are the values: the significant part of
            // the score, the level and the pearls. The muted padding zeros are left out by their
            // colour.
            if (d.text.find_first_not_of("0123456789") == std::string::npos &&
                (d.color == Olvarn::Color(255, 255, 255, 255)))
                valueEnds.push_back(end);
        }
        EXPECT_GE(texts, 6);
        ASSERT_EQ(valueEnds.size(), 3u) << "the score's significant digits, the level and the pearls";
        // All three values end at the same x, so the score lines up on the right with the level
        // and the pearl count.
        EXPECT_EQ(valueEnds[0], valueEnds[1]);
        EXPECT_EQ(valueEnds[1], valueEnds[2]);
    }
}

// This test has no fixture, so it clears the static configuration and the constants itself, both
// before and after.
TEST(InfoPanelConfig, ButtonsWithoutTheFontConstantAreRejectedWithTheirReason)
{
    CInfoPanel::ClearConfig();
    CConstantsRegistry::Instance()["info_panel"].clear();
    // With no rows loaded, a missing font constant is not an error.
    EXPECT_NO_THROW(CInfoPanel::CheckConfig()) << "no panel rows, nothing to check";
    LoadRows(kRows);
    try {
        CInfoPanel::CheckConfig();
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        // The message names both the section and the key, each in quotes.
        EXPECT_NE(std::string(e.what()).find("\"info_panel\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"font\""), std::string::npos) << e.what();
    }
    CConstantsRegistry::Instance().Get("info_panel", "font") = "FONT_DEFAULT";
    EXPECT_NO_THROW(CInfoPanel::CheckConfig());
    CInfoPanel::ClearConfig();
    CConstantsRegistry::Instance()["info_panel"].clear();
}
