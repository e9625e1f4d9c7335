// Saved games: a level saved in the middle of play comes back equal, saves that cannot be continued
// start the game from the map and keep the profile, a continued game keeps its pearl levels, and the
// end of a level reaches the profile and the records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <thread>

#include "board/BoardFixture.h"
#include "board/BoardSave.h"
#include "board/CElementType.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/CSaveObject.h"
#include "data/DataCodecs.h"
#include "data/SaveRanges.h"
#include "play/CFire.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/PlaySave.h"
#include "play/SaveClasses.h"
#include "play/TestWater.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/PlayerFiles.h"
#include "records/RecordsSaveClasses.h"
#include "screens/CGameScreen.h"
#include "screens/CMapWindow.h"
#include "screens/ScreensSave.h"
#include "shell/CImage.h"
#include "shell/ShellTestSupport.h"
#include "support/FileBytes.h"
#include "support/SavedGameLevels.h"
#include "support/TempDir.h"
#include "world/WorldRegistrations.h"

using namespace tilvan;

namespace
{
using testsupport::ReadBytes;
using testsupport::WriteBytes;

constexpr float kOffset = testsupport::kSavedGameLevelOffset;

// Levels of one second, a piece every 600 ms.
void MakeLevels(int columns = 3, int rows = 5)
{
    testsupport::MakeSavedGameLevels({1, 600, columns, rows});
}

void ForgetProfiles()
{
    CProfiles& profiles = CProfiles::Instance();
    while (profiles.GetCount() > 0)
        profiles.DeleteProfile(profiles.GetProfile(0)->name);
    CRecords::Instance().Reset();
    CRecords::Instance().send_records.clear();
}

// The first line in which two saves differ, the transform undone; "" when they are the same.
std::string FirstDifference(std::string a, std::string b)
{
    XmlDataCrypt(a);
    XmlDataCrypt(b);
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return std::string();
    size_t start = a.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return a.substr(start, a.find('\n', at) - start) + "\n  became\n" + b.substr(start, b.find('\n', at) - start);
}

// Sets one value of the first saved row of the element (a number, or any text of the attribute), the
// transform undone and done again.
void SetSavedValue(const std::string& path, const std::string& element, const std::string& name,
                   const std::string& value)
{
    std::string text = ReadBytes(path);
    XmlDataCrypt(text);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, std::regex("<" + element + "(?:\\s[^>]*)?\\s" + name + "=\"([^\"]*)\"")))
        << element << " " << name;
    // Spliced by position: a value that starts with a digit would read as part of a "$1" format.
    text.replace(static_cast<size_t>(found.position(1)), static_cast<size_t>(found.length(1)), value);
    XmlDataCrypt(text);
    WriteBytes(path, text);
}

void SetPlayerValue(const std::string& path, const std::string& name, const std::string& value)
{
    SetSavedValue(path, "player", name, value);
}

class SaveGameTest : public ::testing::Test
{
protected:
    TestWater water;

    static constexpr int kTold = CPlayerInfo::start_game_told | CPlayerInfo::last_level_told |
                                 CPlayerInfo::bonus_level_described | CPlayerInfo::first_help_shown |
                                 CPlayerInfo::second_help_shown;

    void SetUp() override
    {
        SetPlayHooksEnabled(false);
        boardtest::LoadTestTypes();
        Olvarn::ThreadRandom().Seed(5);
        playtest::RegisterSavedGameClasses();
        MakeLevels();
        FireConfig().delay[0] = 4000;
        PlayMakers() = CPlayMakers{};
        RecordsWindowMakers() = CRecordsWindowMakers{};
        ForgetProfiles();
    }
    void TearDown() override
    {
        CloseScreen();
        ForgetProfiles();
        CLevelDefinitions::Instance().Clear();
        FireConfig().delay[0] = 0;
    }

    // The screen goes as the screen holder lets it go: its leaving step writes the player's files.
    void CloseScreen()
    {
        if (screen)
            screen->Leave();
        screen.reset();
    }

    // A new game screen playing the level of the index, past its start dialogs.
    CPlay& Playing(int levelIndex, std::set<int> pearlLevels = {0})
    {
        CloseScreen();
        screen = std::make_unique<CGameScreen>(false);
        CPlayerInfo& player = CPlayerInfo::Instance();
        player.level = levelIndex;
        player.flags = kTold;
        player.pearl_creator.SetLevels(pearlLevels);
        auto* play = new CPlay(nullptr);
        play->SetOwner(screen.get());
        screen->SetState(play);
        // The loader thread has nothing to load; the play state takes over once it has finished.
        for (int i = 0; i < 5000 && screen->State() != play; ++i) {
            screen->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(screen->State(), play);
        return *play;
    }
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i)
            screen->Update();
    }
    CPlay* PlayOf(CGameScreen& s) { return dynamic_cast<CPlay*>(s.State()); }

    // Fills a board of the one up cell (0, 0), so the next step wins the level.
    void FillBoard(CLevel& level)
    {
        CElement e(0, 0);
        e.SetPosition(kOffset + e.GetCenter().x, kOffset - 35 + e.GetCenter().y);
        ASSERT_TRUE(level.Grid().InsertElement(e));
    }

    testsupport::TempDir dir;
    std::unique_ptr<CGameScreen> screen;
};

} // namespace

TEST_F(SaveGameTest, ALevelSavedInTheMiddleOfPlayLoadsBackEqual)
{
    CPlay& play = Playing(0, {0, 2});
    CLevel& level = play.Level();
    CPlayerInfo& player = CPlayerInfo::Instance();
    Run(300);
    // A piece on the board, one carried, the fire out, a slow-down running, pearls and score.
    CElement onBoard(1, 0);
    onBoard.SetPosition(kOffset + onBoard.GetCenter().x, kOffset - 35 + onBoard.GetCenter().y);
    ASSERT_TRUE(level.Grid().InsertElement(onBoard));
    CElement carried(2, 0);
    carried.SetRotation(1);
    play.Cursor().SetState(CCursor::element_state);
    play.Cursor().SetElement(carried);
    play.Cursor().pos = FPoint(400, 300);
    level.Fire().Use();
    play.AddPause(0.5f, 10000);
    player.AddScore(1234, false);
    player.AddPearls(3);
    Run(120);
    ASSERT_FALSE(level.Pipeline().GetElements().empty());
    ASSERT_EQ(level.Grid().GetPearls().size(), 1u) << "level index 0 is a pearl level";
    ASSERT_TRUE(level.Fire().IsFaded());
    ASSERT_GT(play.GetPause(), 0.0f);

    std::string error;
    ASSERT_TRUE(save::WriteSaveFile(dir.File("first"), *screen, &error)) << error;
    CGameScreen loadedScreen(false);
    ASSERT_EQ(save::LoadSaveFile(dir.File("first"), loadedScreen, &error), save::ESaveLoad::Loaded) << error;
    CPlay* loaded = PlayOf(loadedScreen);
    ASSERT_NE(loaded, nullptr);

    CLevel& back = loaded->Level();
    EXPECT_EQ(back.get_number(), 1);
    EXPECT_EQ(back.get_state(), level.get_state());
    EXPECT_TRUE(back.IsStarted());
    EXPECT_TRUE(back.Effects().empty()) << "no start sequence again";
    EXPECT_EQ(back.Grid().GetElements().size(), level.Grid().GetElements().size());
    EXPECT_EQ(back.Grid().GetPearls().size(), 1u);
    EXPECT_FLOAT_EQ(back.Grid().GetCompletion(), level.Grid().GetCompletion());
    ASSERT_EQ(back.Pipeline().GetElements().size(), level.Pipeline().GetElements().size());
    for (size_t i = 0; i < back.Pipeline().GetElements().size(); ++i)
        EXPECT_EQ(back.Pipeline().GetElements()[i]->element.GetType(),
                  level.Pipeline().GetElements()[i]->element.GetType());
    EXPECT_EQ(loaded->Cursor().GetState(), CCursor::element_state);
    EXPECT_EQ(loaded->Cursor().Element().GetRotation(), 1);
    EXPECT_TRUE(back.Fire().IsFaded());
    EXPECT_FLOAT_EQ(back.Fire().DelayTimeLeft(), level.Fire().DelayTimeLeft());
    EXPECT_FLOAT_EQ(loaded->GetPause(), play.GetPause());
    EXPECT_EQ(player.score, 1234);
    EXPECT_EQ(player.points, 3);
    EXPECT_TRUE(player.IsPearlLevel(0) && player.IsPearlLevel(2) && !player.IsPearlLevel(1));
    EXPECT_GT(back.Creator().NormalTable().total, 0) << "the creator is restored with its tables";

    // The loaded game saves to the same bytes.
    ASSERT_TRUE(save::WriteSaveFile(dir.File("second"), loadedScreen, &error)) << error;
    EXPECT_EQ(FirstDifference(ReadBytes(dir.File("first")), ReadBytes(dir.File("second"))), "");

    // And it goes on: the creator still brings pieces.
    const size_t before = back.Pipeline().GetElements().size() + back.Grid().GetElements().size();
    for (int i = 0; i < 400; ++i)
        loadedScreen.Update();
    EXPECT_GT(back.Pipeline().GetElements().size() + back.Grid().GetElements().size(), before);
}

TEST_F(SaveGameTest, ASaveThatCannotBeContinuedIsMovedAsideAndTheGameStartsFromTheMap)
{
    struct Case {
        const char* name;
        // Spoils the save file written for level index 2.
        void (*spoil)(const std::string& path);
        bool movedAside;
    };
    const Case cases[] = {
        {"corrupt bytes", [](const std::string& path) { WriteBytes(path, "\x01\x7f not a saved game"); }, true},
        {"cut short", [](const std::string& path) { WriteBytes(path, ReadBytes(path).substr(0, 200)); }, true},
        {"a level the game does not have", [](const std::string&) { CLevelDefinitions::Instance().mLevels.pop_back(); },
         true},
        {"a player row past the campaign", [](const std::string& path) { SetPlayerValue(path, "level", "2147483647"); },
         true},
        {"a player row before the first level", [](const std::string& path) { SetPlayerValue(path, "level", "-5"); },
         true},
        {"a fire past its last upgrade", [](const std::string& path) { SetPlayerValue(path, "fire_level", "9"); },
         true},
        {"a score adding to it would overflow",
         [](const std::string& path) { SetPlayerValue(path, "score", "2147483000"); }, true},
        {"a score past any game", [](const std::string& path) { SetPlayerValue(path, "score", "1000000001"); }, true},
        {"a negative score", [](const std::string& path) { SetPlayerValue(path, "score", "-1"); }, true},
        {"negative pearls", [](const std::string& path) { SetPlayerValue(path, "points", "-1"); }, true},
        {"pearls past any game", [](const std::string& path) { SetPlayerValue(path, "points", "1000001"); }, true},
        {"a level-start score past any game",
         [](const std::string& path) { SetPlayerValue(path, "save_score", "2147483000"); }, true},
        {"negative level-start pearls", [](const std::string& path) { SetPlayerValue(path, "save_points", "-5"); },
         true},
        {"a level score past any game",
         [](const std::string& path) { SetPlayerValue(path, "statistic", "2147483000 0 0.000000 0 0 0 0"); }, true},
        {"negative level pearls",
         [](const std::string& path) { SetPlayerValue(path, "statistic", "0 -1 0.000000 0 0 0 0"); }, true},
        {"a FIFO in its place",
         [](const std::string& path) {
             std::filesystem::remove(path);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         true},
        {"a link to an endless device",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_symlink("/dev/zero", path);
         },
         true},
        {"larger than any save",
         [](const std::string& path) { std::filesystem::resize_file(path, records::kMaxPlayerFileBytes + 1); }, true},
        {"the file has gone", [](const std::string& path) { std::filesystem::remove(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseScreen();
        MakeLevels();
        ForgetProfiles();
        CProfiles& profiles = CProfiles::Instance();
        profiles.AddProfile("Ann", true);
        Playing(2).Level();
        CPlayerInfo::Instance().score = 777;
        CloseScreen();
        CProfile* ann = profiles.FindProfile("Ann");
        ASSERT_TRUE(ann && ann->HasSavedGame());
        const std::string path = records::UserDataPath(ann->save_path);
        c.spoil(path);

        ASSERT_TRUE(CGameScreen::CanContinue());
        CGameScreen continued(true);
        continued.OnAttached(nullptr);
        EXPECT_NE(dynamic_cast<CMapWindow*>(continued.State()), nullptr);
        EXPECT_EQ(continued.RestoreProblem().empty(), !c.movedAside);
        EXPECT_EQ(CPlayerInfo::Instance().score, 0) << "nothing of the refused save is kept";
        EXPECT_EQ(profiles.FindProfile("Ann"), ann) << "the profile stays";
        EXPECT_FALSE(ann->HasSavedGame()) << "not offered again";
        EXPECT_FALSE(CGameScreen::CanContinue());
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path + ".damaged")), c.movedAside)
            << "kept for the player";
        std::filesystem::remove(path + ".damaged");
    }
}

namespace
{

// A value written over one attribute of a saved game.
struct HostileValue {
    const char* element;
    const char* attribute;
    const char* value;
    // Null: the save is damaged. Otherwise it loads, and this says whether the value is in range.
    bool (*inRange)(CPlay& play);
};
const HostileValue kHostileValues[] = {
    {"water", "amplitude", "2147483647", nullptr},
    {"water", "y", "-2147483648", nullptr},
    {"water", "time", "nan", nullptr},
    {"water", "time", "-5000",
     [](CPlay& p) { return p.Level().Water().GetTime() >= 0 && p.Level().Water().GetTime() < 1100; }},
    {"fire", "rect", "-2147483648 0 10 10", nullptr},
    {"fire", "rect", "0 0 99999999999 10", nullptr},
    {"fire", "delay", "-1", nullptr},
    {"fire", "delay_time_left", "inf", nullptr},
    {"fire", "pos", "nan 0 ", nullptr},
    {"fire", "add_y", "100000000",
     [](CPlay& p) { return p.Level().Fire().GetAddY() >= -5 && p.Level().Fire().GetAddY() <= 0; }},
    {"element", "type", "2147483647", nullptr},
    {"element", "pos", "inf 0 ", nullptr},
    {"element", "pos", "1e+30 0 ", nullptr},
    {"element", "target_pos", "0 -nan ", nullptr},
    {"element", "rotate_sign", "-2147483648", [](CPlay&) { return true; }},
    {"grid", "offset", "1e+20 0 ", nullptr},
    {"grid_element", "x", "2147483647", nullptr},
    {"grid_element", "y", "-1", nullptr},
    {"grid_pearl", "x", "40", nullptr},
    {"grid_pearl", "min_percent", "-1000",
     [](CPlay& p) { return p.Level().Grid().GetPearls().at(0)->min_percent == 0; }},
    {"pearl", "pos", "nan nan ", nullptr},
    {"pearl", "time", "900000000",
     [](CPlay& p) { return p.Level().Grid().GetPearls().at(0)->mPearl.GetTime() <= CPearl::kLifeTime; }},
    {"pearl_creator", "pearl_levels", "0 2147483647 ", nullptr},
    {"pearl_creator", "pearl_levels", "-3 ", nullptr},
    {"pipeline_element", "space_pos", "2147483647", nullptr},
    {"pipeline", "free_space", "-2147483648",
     [](CPlay& p) { return p.Level().Pipeline().free_space >= 0 && p.Level().Pipeline().free_space <= 43; }},
    {"creator", "repeat_num", "2147483647", [](CPlay& p) { return p.Level().Creator().RepeatCount() <= 1000; }},
    {"creator", "time_left", "nan", nullptr},
    {"level", "time_left", "-1e+08", [](CPlay&) { return true; }},
    {"play", "pause_k", "1e+08", [](CPlay& p) { return p.GetPause() >= 0; }},
    {"cursor", "pos", "inf -inf ", nullptr},
    {"image", "scale", "nan", nullptr},
    {"image", "dimensions", "-5 3 ", nullptr},
    {"environment", "level", "-2147483648", nullptr},
    {"environment", "sun_pos", "1e+09 0 ", nullptr},
    {"player", "bonus_count", "30000 30000 30000 30000 ", nullptr},
    {"player", "save_bonus_count", "2147483647 0 0 0 ", nullptr},
    {"player", "lost_count", "2147483647", nullptr},
    {"player", "elements_num", "2147483647",
     [](CPlay&) { return CPlayerInfo::Instance().elements_num <= CPipeline::kSlots; }},
    {"player", "statistic", "0 0 nan 0 0 0 0", [](CPlay&) { return CPlayerInfo::Instance().statistic.time == 0; }},
};

} // namespace

// Every class of a saved game brings what it reads into range: a value the game never writes (past an
// int's range, NaN, infinite, a type or slot it does not have) makes the save damaged, so it is moved
// aside and the game starts from the map; a clock or a share only past its end is held at it, and the
// game goes on. The sanitiser build runs this table to catch what would overflow.
TEST_F(SaveGameTest, HostileSavedValuesAreDamageOrAreBroughtIntoRange)
{
    for (const HostileValue& c : kHostileValues) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute + "=\"" + c.value + "\"");
        CloseScreen();
        MakeLevels();
        ForgetProfiles();
        CProfiles& profiles = CProfiles::Instance();
        profiles.AddProfile("Ivy", true);
        // A level with a piece on the board, a pearl, pieces in the pipeline and a lit fire.
        CPlay& play = Playing(0, {0, 2});
        Run(300);
        CElement onBoard(1, 0);
        onBoard.SetPosition(kOffset + onBoard.GetCenter().x, kOffset - 35 + onBoard.GetCenter().y);
        ASSERT_TRUE(play.Level().Grid().InsertElement(onBoard));
        play.Level().Fire().Use();
        play.AddPause(0.5f, 10000);
        ASSERT_FALSE(play.Level().Pipeline().GetElements().empty());
        ASSERT_EQ(play.Level().Grid().GetPearls().size(), 1u);
        CloseScreen();
        CProfile* ivy = profiles.FindProfile("Ivy");
        ASSERT_TRUE(ivy && ivy->HasSavedGame());
        const std::string path = records::UserDataPath(ivy->save_path);
        // The backup would stand in for a damaged save; without it the damage shows as the map.
        std::filesystem::remove(path + ".bak");
        SetSavedValue(path, c.element, c.attribute, c.value);

        CGameScreen continued(true);
        continued.OnAttached(nullptr);
        CPlay* loaded = PlayOf(continued);
        if (!c.inRange) {
            EXPECT_EQ(loaded, nullptr) << "refused as damaged";
            EXPECT_NE(dynamic_cast<CMapWindow*>(continued.State()), nullptr);
            EXPECT_FALSE(continued.RestoreProblem().empty());
            EXPECT_TRUE(std::filesystem::exists(path + ".damaged")) << "kept aside for the player";
            std::filesystem::remove(path + ".damaged");
            continue;
        }
        ASSERT_NE(loaded, nullptr) << continued.RestoreProblem();
        EXPECT_TRUE(continued.RestoreProblem().empty()) << continued.RestoreProblem();
        EXPECT_TRUE(c.inRange(*loaded));
        // And the game goes on from it: water, pieces, fire and creator all take steps.
        for (int i = 0; i < 60; ++i)
            continued.Update();
        EXPECT_GE(loaded->Level().Water().GetSurfaceY(100), -save::kMaxPixel);
    }
}

// The highest score and pearls the record holds load, and adding to them stops there: the game never
// holds a score its saved game would refuse, and nothing overflows.
TEST_F(SaveGameTest, AScoreAtItsBoundContinuesAndAddsNoFurther)
{
    CProfiles& profiles = CProfiles::Instance();
    profiles.AddProfile("Dee", true);
    Playing(2);
    CloseScreen();
    CProfile* dee = profiles.FindProfile("Dee");
    ASSERT_TRUE(dee && dee->HasSavedGame());
    const std::string path = records::UserDataPath(dee->save_path);
    const std::string score = std::to_string(CPlayerInfo::kMaxScore);
    const std::string pearls = std::to_string(CPlayerInfo::kMaxPearls);
    SetPlayerValue(path, "score", score);
    SetPlayerValue(path, "save_score", score);
    SetPlayerValue(path, "points", pearls);
    SetPlayerValue(path, "save_points", pearls);
    SetPlayerValue(path, "statistic", score + " " + pearls + " 0.000000 0 0 0 0");

    CGameScreen continued(true);
    continued.OnAttached(nullptr);
    ASSERT_NE(PlayOf(continued), nullptr);
    EXPECT_TRUE(continued.RestoreProblem().empty()) << continued.RestoreProblem();
    CPlayerInfo& player = CPlayerInfo::Instance();
    ASSERT_EQ(player.score, CPlayerInfo::kMaxScore);
    ASSERT_EQ(player.points, CPlayerInfo::kMaxPearls);
    player.AddScore(std::numeric_limits<int>::max(), true);
    player.AddPearls(std::numeric_limits<int>::max());
    EXPECT_EQ(player.score, CPlayerInfo::kMaxScore);
    EXPECT_EQ(player.statistic.score, CPlayerInfo::kMaxScore);
    EXPECT_EQ(player.points, CPlayerInfo::kMaxPearls);
    EXPECT_EQ(player.statistic.mPearls, CPlayerInfo::kMaxPearls);
}

TEST_F(SaveGameTest, ADamagedSaveContinuesFromTheSaveBeforeIt)
{
    CProfiles& profiles = CProfiles::Instance();
    profiles.AddProfile("Cal", true);
    Playing(1);
    CloseScreen();
    Playing(2);
    CloseScreen();
    CProfile* cal = profiles.FindProfile("Cal");
    ASSERT_TRUE(cal && cal->HasSavedGame());
    const std::string path = records::UserDataPath(cal->save_path);
    ASSERT_TRUE(std::filesystem::exists(path + ".bak"));
    WriteBytes(path, ReadBytes(path).substr(0, 300));

    CGameScreen continued(true);
    continued.OnAttached(nullptr);
    ASSERT_NE(PlayOf(continued), nullptr) << "the game goes on from the save before";
    EXPECT_EQ(CPlayerInfo::Instance().level, 1);
    EXPECT_NE(continued.RestoreProblem().find("last good copy"), std::string::npos) << continued.RestoreProblem();
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
    EXPECT_TRUE(cal->HasSavedGame());
}

// Only the leaving step writes: a game screen deleted without it leaves the player's files alone.
TEST_F(SaveGameTest, AScreenDeletedWithoutLeavingWritesNothing)
{
    CProfiles& profiles = CProfiles::Instance();
    profiles.AddProfile("Gil", true);
    Playing(1);
    screen.reset();
    EXPECT_FALSE(profiles.FindProfile("Gil")->HasSavedGame());
    EXPECT_FALSE(CProfiles(true).FindProfile("Gil")) << "the profiles file was not written either";
    Playing(1);
    CloseScreen();
    EXPECT_TRUE(profiles.FindProfile("Gil")->HasSavedGame());
    EXPECT_TRUE(CProfiles(true).FindProfile("Gil"));
}

TEST_F(SaveGameTest, AGameWithoutALevelDefinitionIsNotSaved)
{
    CProfiles::Instance().AddProfile("Bea", true);
    CPlay& play = Playing(0);
    CPlayerInfo::Instance().level = 7;
    play.Level().Begin(7);
    EXPECT_FALSE(play.IsSaveable());
    CloseScreen();
    EXPECT_FALSE(CProfiles::Instance().FindProfile("Bea")->HasSavedGame());
}

TEST_F(SaveGameTest, AContinuedGameKeepsItsPearlLevelsInEitherStoredForm)
{
    CProfiles& profiles = CProfiles::Instance();
    profiles.AddProfile("Dee", true);
    Playing(0, {0, 2});
    CloseScreen();
    CProfile* dee = profiles.GetCurrentProfile();
    ASSERT_TRUE(dee && dee->HasSavedGame());
    const std::string path = records::UserDataPath(dee->save_path);
    const std::string asSaved = ReadBytes(path);

    // The player's row names the pearl creator's row; a save may also carry the levels inline.
    std::string text = asSaved;
    XmlDataCrypt(text);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, std::regex("<player [^>]*pearl_creator=\"([0-9]+)\"")));
    std::string inlined = text;
    inlined.replace(static_cast<size_t>(found.position(1)), static_cast<size_t>(found.length(1)), "0 2 ");
    ASSERT_NE(inlined, text);
    XmlDataCrypt(inlined);

    for (const std::string& bytes : {asSaved, inlined}) {
        WriteBytes(path, bytes);
        CPlayerInfo::Instance().Reset();
        CPlayerInfo::Instance().pearl_creator.SetLevels({1});
        CGameScreen continued(true);
        continued.OnAttached(nullptr);
        CPlay* play = PlayOf(continued);
        ASSERT_NE(play, nullptr) << continued.RestoreProblem();
        EXPECT_EQ(play->GetOwner(), &continued);
        const CPlayerInfo& player = CPlayerInfo::Instance();
        EXPECT_TRUE(player.IsPearlLevel(0) && player.IsPearlLevel(2) && !player.IsPearlLevel(1));
        EXPECT_EQ(play->Level().Grid().GetPearls().size(), 1u);
    }
}

TEST_F(SaveGameTest, TheEndOfALevelReachesTheProfileAndTheRecords)
{
    struct Case {
        const char* name;
        int levelIndex;
        bool withProfile;
        bool current;
        int heldMedals;
        bool starLost;
        // expected
        int medals;
        bool crown;
        int maxLevel;
        bool newRecord;
    };
    const Case cases[] = {
        {"first level, nothing lost", 0, true, true, 0, false, 7, false, 1, false},
        {"star lost, fish held", 0, true, true, CProfile::kFishMedal, true, CProfile::kFishMedal | CProfile::kSunMedal,
         false, 1, false},
        {"no current profile: the first stands in", 0, true, false, 0, false, 7, false, 1, false},
        {"bonus level: no medals", 1, true, true, 0, false, 0, false, 2, false},
        {"last level: the crown and the records table", 2, true, true, 0, false, 7, true, 2, true},
        {"no profile at all", 0, false, false, 0, false, 0, false, 0, false},
    };
    // A board of one cell; after a won level the game goes to a state of no interest here.
    MakeLevels(1, 1);
    struct Idle : CGameState {
    };
    PlayMakers().mMap = [](CGameStateHost*, bool) -> CGameState* { return new Idle; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseScreen();
        ForgetProfiles();
        CProfiles& profiles = CProfiles::Instance();
        if (c.withProfile) {
            profiles.AddProfile("Eve", c.current);
            profiles.FindProfile("Eve")->AddMedals(c.levelIndex, c.heldMedals);
        }
        CPlay& play = Playing(c.levelIndex);
        CPlayerInfo& player = CPlayerInfo::Instance();
        player.score = 5000;
        player.statistic.bonus_used = c.starLost;
        if (c.levelIndex == 1)
            Run(150); // the bonus level's second runs out
        else
            FillBoard(play.Level());
        Run(3);

        CProfile* eve = profiles.FindProfile("Eve");
        if (!c.withProfile) {
            EXPECT_EQ(profiles.GetCount(), 0);
            EXPECT_TRUE(CRecords::Instance().send_records.empty());
            continue;
        }
        ASSERT_NE(eve, nullptr);
        EXPECT_EQ(profiles.GetCurrentProfile(), eve);
        EXPECT_EQ(eve->GetMedals(c.levelIndex), c.medals | c.heldMedals);
        EXPECT_EQ(eve->HasCrown(), c.crown);
        EXPECT_EQ(eve->max_level, c.maxLevel);
        ASSERT_EQ(CRecords::Instance().send_records.size(), 1u);
        EXPECT_EQ(CRecords::Instance().mLocal[0].name, "Eve");
        EXPECT_GE(CRecords::Instance().mLocal[0].score, 5000);
        EXPECT_EQ(player.mNewRecord, c.newRecord);
        // Both files were written at the level's end.
        CProfiles reread(true);
        ASSERT_NE(reread.FindProfile("Eve"), nullptr);
        EXPECT_EQ(reread.FindProfile("Eve")->GetMedals(c.levelIndex), c.medals | c.heldMedals);
        CRecords rereadRecords("placeholder", true);
        EXPECT_EQ(rereadRecords.mLocal[0].name, "Eve");
        if (c.crown) {
            EXPECT_FALSE(play.IsSaveable()) << "a finished game is not saved";
            EXPECT_FALSE(eve->HasSavedGame());
        }
    }
}

TEST_F(SaveGameTest, AGameLeftOnTheMapAfterAWonLevelContinuesOnTheNextLevel)
{
    CProfiles::Instance().AddProfile("Fay", true);
    screen = std::make_unique<CGameScreen>(false);
    CPlayerInfo::Instance().level = 0;
    auto* map = new CMapWindow(nullptr, false);
    screen->SetState(map);
    for (int i = 0; i < 5000 && screen->State() != map; ++i) {
        screen->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(screen->State(), map);
    ASSERT_EQ(CPlayerInfo::Instance().level, 1) << "the map moves on to the level after the one won";
    CloseScreen();
    ASSERT_TRUE(CGameScreen::CanContinue());

    CPlayerInfo::Instance().Reset();
    CGameScreen continued(true);
    continued.OnAttached(nullptr);
    ASSERT_NE(dynamic_cast<CMapWindow*>(continued.State()), nullptr) << continued.RestoreProblem();
    EXPECT_EQ(CPlayerInfo::Instance().level, 1);
    EXPECT_TRUE(continued.State()->IsSaveable());
    EXPECT_GE(CProfiles::Instance().FindProfile("Fay")->max_level, 1);
}

// The program can end between a won level's hand-over to the map and the map's taking over (the end
// of the session goes through where the window's close is held back): what is kept is the map of
// the next level, not the ended level, whose continuing would end and record it a second time.
TEST_F(SaveGameTest, AWonLevelKeptBeforeTheMapTookOverContinuesOnTheMapAndIsRecordedOnce)
{
    MakeLevels(1, 1);
    PlayMakers().mMap = [](CGameStateHost* host, bool newGame) -> CGameState* { return new CMapWindow(host, newGame); };
    CProfiles::Instance().AddProfile("Gus", true);
    CPlay& play = Playing(0);
    CPlayerInfo::Instance().score = 5000;
    FillBoard(play.Level());
    for (int i = 0; i < 50 && !screen->PendingState(); ++i)
        screen->Update();
    ASSERT_NE(screen->PendingState(), nullptr) << "the won level hands over to the map";
    ASSERT_EQ(screen->State(), &play);
    ASSERT_EQ(CRecords::Instance().send_records.size(), 1u);
    CloseScreen();

    CPlayerInfo::Instance().Reset();
    CGameScreen continued(true);
    continued.OnAttached(nullptr);
    ASSERT_NE(dynamic_cast<CMapWindow*>(continued.State()), nullptr) << continued.RestoreProblem();
    EXPECT_EQ(CPlayerInfo::Instance().level, 1);
    EXPECT_GE(CProfiles::Instance().FindProfile("Gus")->max_level, 1);
    for (int i = 0; i < 20; ++i)
        continued.Update();
    EXPECT_EQ(CRecords::Instance().send_records.size(), 1u) << "the level is recorded once";
}

// The program's end closes "Try this level again?" without an answer: the level stays lost, not
// started again, and the continued game asks once more without counting the loss twice.
TEST_F(SaveGameTest, ALossWhoseBoxTheProgramsEndClosedStaysLostAndIsAskedAgain)
{
    CProfiles::Instance().AddProfile("Hal", true);
    CPlay& play = Playing(0);
    CPlayerInfo& player = CPlayerInfo::Instance();
    const int startScore = player.score;
    player.AddScore(300, false);
    play.Level().Pipeline().is_full = true;
    for (int i = 0; i < 50 && play.Level().get_state() != CLevel::lose; ++i)
        screen->Update();
    ASSERT_EQ(play.Level().get_state(), CLevel::lose);
    {
        shelltest::TestApp app;
        app.ShutDownApp();
        screen->Update();
        EXPECT_EQ(screen->State(), &play);
        EXPECT_EQ(play.Level().get_state(), CLevel::lose) << "not started again";
        EXPECT_EQ(player.lost_count, 1);
        EXPECT_FALSE(play.IsBusy()) << "the level's updates go on, to ask again";
    }
    CloseScreen();

    player.Reset();
    CGameScreen continued(true);
    continued.OnAttached(nullptr);
    CPlay* back = PlayOf(continued);
    ASSERT_NE(back, nullptr) << continued.RestoreProblem();
    ASSERT_EQ(back->Level().get_state(), CLevel::lose);
    // Without an application the box answers at once, and not with "no": the level starts again.
    continued.Update();
    EXPECT_EQ(player.lost_count, 1) << "the loss counted once";
    EXPECT_EQ(player.score, startScore);
    EXPECT_NE(back->Level().get_state(), CLevel::lose);
}

namespace
{

class FailingState : public CGameState
{
public:
    void UpdateF(float) override { throw "The level cannot go on."; }
    bool IsSaveable() const override { return false; }
};

} // namespace

// A state that cannot go on ends the game; offsets tuned during the run are written first, as on a quit.
TEST_F(SaveGameTest, AFailingStateStillKeepsTheTunedOffsets)
{
    screen = std::make_unique<CGameScreen>(false);
    screen->SetState(new FailingState);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::create_directories(dir.File("properties"));
    std::filesystem::current_path(dir.Path());
    ElementTypes()[1].mOffsets[2] = FPoint(3, 4);
    for (int i = 0; i < 5000 && !std::filesystem::exists("properties/offsets.xml"); ++i) {
        screen->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::filesystem::current_path(was);
    EXPECT_EQ(ReadBytes(dir.File("properties/offsets.xml")), FormatOffsetsFile());
    CloseScreen();
    boardtest::LoadTestTypes();
}
