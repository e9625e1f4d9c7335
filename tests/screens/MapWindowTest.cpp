// The level map between levels: a finished section melts away, the dots of a new section fade in
// one after another, and the start-of-game map picks a level by hover and click or by the keys.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "CountingStateHost.h"
#include "PatternPaint.h"
#include "board/BoardFixture.h"
#include "board/CPlayerInfo.h"
#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "play/PlayHooks.h"
#include "play/TestWater.h"
#include "records/CProfiles.h"
#include "screens/CMapWindow.h"
#include "shell/CGuiDescriptions.h"
#include "shell/ShellTestSupport.h"

using namespace tilvan;

namespace
{

using Host = screenstest::CountingStateHost;

// Sound ids registered by the fixture and then compared against app.mSounds.
constexpr int kHover = 1, kClick = 2, kMelt = 3;
constexpr int kLevels = 8;

// Eight levels in two sections: big dots at 0 and 5, 50 pixels apart on one line.
class MapTest : public ::testing::Test
{
protected:
    MapTest()
    {
        // The fixture's setup reloads the GUI descriptions, level list, map config, timing
        // constants and profiles on each run because they are all singletons.
        SetPlayHooksEnabled(false);
        boardtest::LoadTestTypes();
        ownResources = app.GetResourceManager();
        app.SetResourceManager(&resources);
        // Each dot size has four looks (plain, pressed, off, hover), all 20x20.
        for (const char* size : {"BIG", "SMALL"})
            for (const char* look : {"", "_PRESS", "_OFF", "_OVER"})
                resources.AddImage(std::string("IMAGE_GUI_MAP_") + size + "DOT" + look, 20, 20);
        resources.AddImage("IMAGE_BUTTON", 120, 36);
        resources.AddFont("FONT_DEFAULT");
        resources.AddImage("IMAGE_FIRST_SECTION", 50, 50);
        resources.AddImage("IMAGE_EVERYWHERE", 50, 50);
        resources.AddSound("SOUND_MAP_BUTTON_ON", kHover);
        resources.AddSound("SOUND_BUTTON_CLICK", kClick);
        resources.AddSound("SOUND_MELT", kMelt);
        CGuiDescriptions::Instance().Clear();
        CLevelDefinitions::Instance().Clear();
        for (int i = 0; i < kLevels; ++i)
            CLevelDefinitions::Instance().mLevels.emplace_back();
        MapConfig() = CMapConfig{};
        for (int i = 0; i < kLevels; ++i)
            MapConfig().dots.push_back({100.0f + 50 * i, 300, i == 0 || i == 5});
        // Levels 0 to 4, and every level.
        MapConfig().images.push_back({"IMAGE_FIRST_SECTION", 0, 0, 0, 4});
        MapConfig().images.push_back({"IMAGE_EVERYWHERE", 0, 0, 0, kLevels});
        CConstantsRegistry& constants = CConstantsRegistry::Instance();
        // A melt lasts 1000 ms and a new dot fades in over 400 ms, each one 100 ms after the one
        // before; the fade numbers in the melt test come from these.
        constants.Get("main_menu", "melt_time") = "1000";
        constants.Get("main_menu", "dot_show_time") = "400";
        constants.Get("main_menu", "dot_show_delay") = "100";
        CProfiles& profiles = CProfiles::Instance();
        // With no profile left, the map behaves as for a player without progress.
        while (profiles.GetCount() > 0)
            profiles.DeleteProfile(profiles.GetProfile(0)->name);
        CPlayerInfo::Instance().Reset();
    }
    ~MapTest() override
    {
        CGuiDescriptions::Instance().Clear();
        CLevelDefinitions::Instance().Clear();
        MapConfig() = CMapConfig{};
        app.SetResourceManager(ownResources);
    }
    // With these described, Enter and Escape act; without them, the key test expects no action at
    // all.
    void DescribeButtons()
    {
        CXmlDataReader reader;
        CGuiDescriptions::DeclareSchema(reader);
        reader.LoadFromMemory(R"(<data><window id="map_window" size="1024 768" pos="0 0"/>
            <widget window_id="map_window" id="menu" pos="10 700" size="-1 -1" image="IMAGE_BUTTON"/>
            <widget window_id="map_window" id="replay" pos="400 700" size="-1 -1" image="IMAGE_BUTTON"/>
            <widget window_id="map_window" id="play" pos="800 700" size="-1 -1" image="IMAGE_BUTTON"/></data>)");
        CGuiDescriptions::Instance().Load(reader);
    }
    static int DotX(int i) { return 100 + 50 * i; }

    shelltest::TestApp app;
    shelltest::TestResources resources;
    Olvarn::ResourceManager* ownResources = nullptr;
    TestWater water;
    Host host;
};

} // namespace

TEST_F(MapTest, AfterTheLastLevelOfASectionItMeltsAwayAndTheNewDotsFadeIn)
{
    // Level 4 is the last of the first section, so the map moves on to 5 and melts that section's
    // picture.
    CPlayerInfo::Instance().level = 4;
    CMapWindow map(&host, false);
    map.Activate();
    EXPECT_EQ(CPlayerInfo::Instance().level, 5) << "the map offers the level after the one won";
    ASSERT_EQ(map.Images().size(), 1u);
    ASSERT_EQ(map.MeltImages().size(), 1u);
    EXPECT_EQ(app.mSounds, std::vector<int>{kMelt});

    // Dots 6 and 7 belong to the new section: off, and shown one after another.
    const auto& dots = map.Dots();
    ASSERT_EQ(dots.size(), size_t(kLevels));
    struct Expected {
        bool off, pressed;
        float showTime, showRemaining;
    } expected[] = {{false, false, 0, 0}, {false, false, 0, 0}, {false, false, 0, 0},    {false, false, 0, 0},
                    {false, false, 0, 0}, {true, true, 0, 0},   {true, false, 400, 400}, {true, false, 400, 500}};
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dots[size_t(i)].off, expected[i].off);
        EXPECT_EQ(dots[size_t(i)].pressed, expected[i].pressed);
        EXPECT_FLOAT_EQ(dots[size_t(i)].showTime, expected[i].showTime);
        EXPECT_FLOAT_EQ(dots[size_t(i)].showRemaining, expected[i].showRemaining);
    }

    // (ms run, melt alpha or -1 once melted, remaining fade of dots 6 and 7)
    const struct {
        float ms;
        int alpha;
        float dot6, dot7;
    } steps[] = {{250, 191, 150, 250}, {200, 140, 0, 50}, {300, 63, 0, 0}, {250, -1, 0, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ms);
        map.UpdateF(s.ms);
        EXPECT_EQ(map.IsMelting(), s.alpha >= 0);
        if (s.alpha >= 0) {
            EXPECT_EQ(map.MeltImages()[0].GetAlpha(), s.alpha);
        }
        EXPECT_FLOAT_EQ(dots[6].showRemaining, s.dot6);
        EXPECT_FLOAT_EQ(dots[7].showRemaining, s.dot7);
    }
    map.Deactivate();
}

TEST_F(MapTest, TheStartOfAGameBeginsAtTheFirstLevelAndAClickSelectsThenStarts)
{
    // On a new game the map starts at level 0 whatever level was set before.
    CPlayerInfo::Instance().level = 6;
    CMapWindow map(&host, true);
    map.Activate();
    EXPECT_EQ(CPlayerInfo::Instance().level, 0);
    EXPECT_TRUE(map.MeltImages().empty());
    const auto& dots = map.Dots();
    ASSERT_EQ(dots.size(), size_t(kLevels));
    // Without a profile every level but the last may be chosen.
    EXPECT_FALSE(dots[6].off);
    EXPECT_TRUE(dots[7].off);

    struct Click {
        const char* name;
        int dot, clicks;
        int levelAfter, started, pressed;
        std::vector<int> sounds;
    } clicks[] = {
        {"the right button", 2, -1, 0, 0, 0, {}},           {"a dot that is off", 7, 1, 0, 0, 0, {}},
        {"a click selects", 2, 1, 2, 0, 2, {kClick}},       {"another click selects another", 3, 1, 3, 0, 3, {kClick}},
        {"a second click starts", 3, 1, 3, 1, 3, {kClick}}, {"a double click starts at once", 4, 2, 4, 2, 3, {kClick}},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        app.mSounds.clear();
        // The third argument is the click count: -1 is the right button, which does nothing, and 2
        // is a double click.
        map.MouseDown(DotX(c.dot), 300, c.clicks);
        EXPECT_EQ(CPlayerInfo::Instance().level, c.levelAfter);
        EXPECT_EQ(host.started, c.started);
        EXPECT_EQ(app.mSounds, c.sounds);
        for (int i = 0; i < kLevels; ++i)
            EXPECT_EQ(dots[size_t(i)].pressed, i == c.pressed) << i;
    }
    // The game that started from the double click began at level 4.
    EXPECT_EQ(CPlayerInfo::Instance().start_level, 4) << "the game starts where it was started";
    map.Deactivate();
}

TEST_F(MapTest, HoveringADotSoundsOnceShowsTheHandAndNamesItsLevel)
{
    // The caption shows level + 1, so level 0 reads "Level 1".
    GetStringTable().Set(142, "Level %i");
    CMapWindow map(&host, true);
    map.Activate();
    EXPECT_EQ(map.Caption(), "Level 1");
    struct Move {
        const char* name;
        int x;
        bool hand;
        std::vector<int> sounds;
        const char* caption;
    } moves[] = {
        {"onto dot 1", DotX(1), true, {kHover}, "Level 2"},
        {"within dot 1", DotX(1) + 5, true, {}, "Level 2"},
        {"onto dot 2", DotX(2), true, {kHover}, "Level 3"},
        {"between the dots", DotX(2) + 25, false, {}, "Level 1"},
        {"onto a dot that is off", DotX(7), false, {}, "Level 1"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        app.mSounds.clear();
        map.MouseMove(m.x, 300);
        EXPECT_EQ(app.GetCursor(), m.hand ? 1 : 0);
        EXPECT_EQ(app.mSounds, m.sounds);
        EXPECT_EQ(map.Caption(), m.caption);
    }
    map.Deactivate();
}

TEST_F(MapTest, EnterPlaysAndEscapeLeavesOnlyWhenTheButtonsExist)
{
    for (bool described : {false, true}) {
        SCOPED_TRACE(described);
        if (described)
            DescribeButtons();
        // The host is shared by both passes, so its counters are reset each time.
        host.started = host.menus = 0;
        CMapWindow map(&host, false);
        map.Activate();
        // 13 (Enter) starts a game and 27 (Escape) returns to the menu, but only once the buttons
        // are described; any other key does nothing.
        map.KeyDown(13);
        EXPECT_EQ(host.started, described ? 1 : 0);
        map.KeyDown(27);
        EXPECT_EQ(host.menus, described ? 1 : 0);
        map.KeyDown('A');
        EXPECT_EQ(host.started + host.menus, described ? 2 : 0);
        map.Deactivate();
    }
}

// The game screen draws the map again only where it says its picture changed: a map drawn that way
// through a melt, fading dots and a hovering pointer shows what one drawn whole every update shows.
TEST_F(MapTest, DrawnWhereItSaysItChangedTheMapShowsWhatAWholeDrawShows)
{
    // Each dot look gets its own pattern seed (look length * 3 + size length: 3, 21, 15, 18 for
    // BIG and 5, 23, 17, 20 for SMALL) so a wrong look in a redrawn area shows in the pixels.
    for (const char* size : {"BIG", "SMALL"})
        for (const char* look : {"", "_PRESS", "_OFF", "_OVER"})
            screenstest::Paint(resources.AddImage(std::string("IMAGE_GUI_MAP_") + size + "DOT" + look, 20, 20),
                               uint32_t(std::string(look).size() * 3 + std::string(size).size()), false);
    // Larger section pictures replace the 50x50 ones, so the melt covers a large part of the
    // canvas.
    screenstest::Paint(resources.AddImage("IMAGE_FIRST_SECTION", 300, 200), 1, true);
    screenstest::Paint(resources.AddImage("IMAGE_EVERYWHERE", 500, 400), 2, false);
    constexpr int kW = 600, kH = 420;
    // Each run plays 160 updates of 10 ms from level 4 (a melt and fading dots), moving the
    // pointer every nine updates. An area is cleared to black under its clip and the whole map
    // drawn into it; `drawn` adds up the area pixels painted.
    auto run = [&](bool whole) {
        CPlayerInfo::Instance().level = 4;
        std::unique_ptr<Olvarn::MemoryImage> canvas(widgettest::NewCanvas(kW, kH, 0xFF000000));
        std::vector<std::vector<uint32_t>> frames;
        CMapWindow map(&host, false);
        map.Activate();
        long drawn = 0;
        for (int update = 1; update <= 160; ++update) {
            map.UpdateF(10);
            if (update % 9 == 0)
                map.MouseMove(update % 18 == 0 ? DotX(2) : DotX(3) + 30, 300);
            std::vector<Olvarn::Rect> areas;
            // A false answer means the map cannot name its changes, so the whole canvas is drawn
            // that update.
            if (!map.TakeChangedAreas(areas) || whole)
                areas.assign(1, Olvarn::Rect(0, 0, kW, kH));
            for (const Olvarn::Rect& area : areas) {
                Olvarn::Graphics g(canvas.get());
                g.IntersectClip(area.mX, area.mY, area.mWidth, area.mHeight);
                g.SetColor(Olvarn::Color(0, 0, 0, 255));
                g.FillRect(0, 0, kW, kH);
                map.Draw(g);
                drawn += long(area.mWidth) * long(area.mHeight);
            }
            // The frames are taken after updates 2, 40, 80, 120 and 160.
            if (update % 40 == 0 || update == 2) {
                const uint32_t* bits = canvas->GetBits();
                frames.emplace_back(bits, bits + size_t(kW) * kH);
            }
        }
        map.Deactivate();
        return std::make_pair(frames, drawn);
    };
    const auto whole = run(true);
    const auto byArea = run(false);
    ASSERT_EQ(whole.first.size(), byArea.first.size());
    for (size_t i = 0; i < whole.first.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const screenstest::PixelDiff diff = screenstest::ComparePixels(whole.first[i], byArea.first[i], kW);
        EXPECT_EQ(diff.count, 0u) << "first at " << diff.x << "," << diff.y;
    }
    // Drawing only the named areas has to paint less than half the pixels of whole draws.
    EXPECT_LT(byArea.second * 2, whole.second) << "most updates change little of the map";
}

TEST_F(MapTest, TheQuietUpdatesItAnswersEndExactlyAtItsPicturesNextChange)
{
    struct Case {
        int level; // 4: the section ends, it melts and new dots fade in
        int frameDelay;
    };
    // The cases use level 2 with the picture animated at 70 ms or 35 ms per frame or kept still,
    // and level 4, whose melt and dot fades change every update.
    const Case cases[] = {{2, 70}, {2, 35}, {2, 0}, {4, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", frames of " << c.frameDelay << " ms");
        // Four 50x50 cels replace the still picture each case, and animate only when a delay is
        // given.
        Olvarn::DDImage* everywhere = resources.AddImage("IMAGE_EVERYWHERE", 50, 50, 4, 1);
        if (c.frameDelay > 0)
            resources.Animate(everywhere, 4, c.frameDelay);
        CPlayerInfo::Instance().level = c.level;
        CMapWindow map(&host, false);
        map.Activate();
        std::vector<int> quiet;
        std::vector<bool> changed;
        for (int update = 0; update < 300; ++update) {
            quiet.push_back(map.QuietUpdates());
            map.UpdateF(10);
            std::vector<Olvarn::Rect> areas;
            // An update counts as changed when the map cannot name its areas or names any.
            changed.push_back(!map.TakeChangedAreas(areas) || !areas.empty());
        }
        map.Deactivate();
        // quiet[u] is asked before update u: updates u .. u + q - 1 change nothing, update u + q may.
        int sleeps = 0;
        // Update 0 and the last 20 are skipped, so every answer checked has room to be proven. An
        // answer below 16, such as 3, means updates u to u + 2 change nothing and u + 3 does; 16
        // is the most it answers, so that answer only promises at least 16 quiet updates.
        for (size_t u = 1; u + 20 < quiet.size(); ++u) {
            SCOPED_TRACE(testing::Message() << "update " << u << " answered " << quiet[u]);
            size_t next = u;
            while (next < changed.size() && !changed[next])
                ++next;
            if (quiet[u] < 16)
                ASSERT_EQ(next, u + size_t(quiet[u])) << "the answer is the next change, no earlier or later";
            else
                ASSERT_GE(next, u + 16);
            // At least one nonzero answer is required, so a map that always answers 0 would fail.
            sleeps += quiet[u] > 0;
        }
        if (c.frameDelay == 0 && c.level == 2) {
            EXPECT_EQ(quiet[150], 16) << "a still map answers as far as it looks";
        }
        if (c.level == 4) {
            EXPECT_EQ(quiet[50], 0) << "not while it melts";
        }
        EXPECT_GT(sleeps, 0);
    }
}
