// The game's own feedback script in a level: a level played in danger is marked on the player's
// record (which costs the sun medal), the free end of a filling row lights up, the level's music
// comes in at the start, dips while the pause menu holds play and comes back, sinks to a bed under a
// loss's box, and a level continued from its saved game keeps its music.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/OlvarnAppBase.h"
#include "shell/GameServices.h"
#include "sound/MusicInfo.h"
#include "sound/MusicInterface.h"

#include "board/BoardFixture.h"
#include "board/BoardSave.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/StartupRegistrations.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/PlayRegistrations.h"
#include "play/PlaySave.h"
#include "play/SaveClasses.h"
#include "play/TestWater.h"
#include "records/CProfiles.h"
#include "records/RecordsSaveClasses.h"
#include "screens/CGameScreen.h"
#include "screens/ScreensSave.h"
#include "shell/CImage.h"
#include "support/TempDir.h"
#include "world/WorldRegistrations.h"
#include "world/environment/CEnvironment.h"

using namespace tilvan;

namespace
{

struct SilentPanel : CPlayPanel {
    void Init() override {}
    void SetBonusLevel(bool) override {}
    void Update(float) override {}
    void Draw(Olvarn::Graphics&) override {}
    void OnButton(int, CCursor&) override {}
    void KeyDown(int, CCursor&) override {}
};

// Music as the back ends keep it: a volume per track moved by the fade step at each update.
class ModelMusic : public Olvarn::MusicInterface
{
public:
    void Play(int id, int, bool) override
    {
        Olvarn::MusicInfo& t = tracks[id];
        t.mVolume = t.mMaxVolume;
        t.mFadeStep = 0;
        playing[id] = true;
        ++starts[id];
    }
    void Stop(int id) override
    {
        tracks[id].mVolume = 0;
        playing[id] = false;
    }
    void SetFadeSpeed(int id, double step) override { tracks[id].mFadeStep = step; }
    void FadeOut(int id, bool stopWhenSilent, double speed) override
    {
        Olvarn::MusicInfo& t = tracks[id];
        if (t.mVolume != 0)
            t.mFadeStep = -speed;
        t.mStopWhenSilent = stopWhenSilent;
    }
    void SetSongVolume(int id, double volume) override { tracks[id].mVolume = volume; }
    void SetSongMaxVolume(int id, double volume) override
    {
        tracks[id].mMaxVolume = volume;
        tracks[id].mVolume = std::min(tracks[id].mVolume, volume);
    }
    bool IsPlaying(int id) override { return playing[id]; }
    void Update() override
    {
        for (auto& [id, t] : tracks)
            if (t.mFadeStep != 0 && Olvarn::StepFade(t))
                playing[id] = false;
    }
    // What is heard of a track: its volume while it plays.
    double Heard(int id) { return playing[id] ? tracks[id].mVolume : 0; }

    std::map<int, Olvarn::MusicInfo> tracks;
    std::map<int, bool> playing;
    std::map<int, int> starts;
};

// Just enough of an application for the game's services to find its music.
class MusicApp : public Olvarn::OlvarnAppBase
{
public:
    explicit MusicApp(Olvarn::MusicInterface* music)
    {
        Sound().SetNoSound(true);
        Lifecycle().SetOnlyOneCopy(false);
        Lifecycle().SetCmdLineParsed(true);
        Sound().SetMusic(music);
        services::InstallFrameworkApp(this);
    }
    ~MusicApp() override { services::InstallFrameworkApp(nullptr); }
};

class FeedbackScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPlayHooksEnabled(false);
        boardtest::LoadTestTypes();
        CPlayerInfo::Instance().Reset();
        static bool registered = false;
        if (!registered)
            RunStartupRegistrations({&RegisterPlay});
        registered = true;
        // The script is read from the data sources, as the game reads it beside itself.
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(testsupport::SourceDir()) / "data");
        ASSERT_TRUE(std::filesystem::exists("scripts/feedback.lua"));
        PlayMakers().mPanel = [](CPlay&) { return std::make_unique<SilentPanel>(); };
        app = std::make_unique<MusicApp>(music);
        play = std::make_unique<CPlay>(nullptr);
        play->Level().Environment().Start();
    }
    void TearDown() override
    {
        play.reset();
        app.reset();
        PlayMakers().mPanel = nullptr;
        std::filesystem::current_path(oldDir);
    }
    // Updates of the game screen (its tick, then its frame) and of the application's music.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The tick runs the end flows, whose dialogs need a running application: only where the
            // level cannot end.
            if (ticks)
                play->Update();
            play->UpdateF(10);
            music->Update();
        }
    }
    // The lights the script shows along the row: every particle of every system it keeps.
    int Lights()
    {
        CLayerParticleSystemController& feedback = play->Level().Environment().Feedback();
        int count = 0;
        for (int id = 0; id < 8; ++id)
            if (CParticleSystem* system = feedback.GetSystem(id))
                count += system->EnumAllParticles();
        return count;
    }

    TestWater water;
    ModelMusic* music = new ModelMusic; // the application owns it
    std::unique_ptr<MusicApp> app;
    std::unique_ptr<CPlay> play;
    std::filesystem::path oldDir;
    bool ticks = false;
};

} // namespace

TEST_F(FeedbackScriptTest, ALevelPlayedInDangerIsMarkedAndOneOutOfDangerIsNot)
{
    play->Level().Start();
    CPipeline& pipeline = play->Level().Pipeline();
    Steps(50);
    EXPECT_FALSE(CPlayerInfo::Instance().statistic.feedback);
    // A piece waiting with no room in the row puts the level in danger; the script sees it a step later.
    pipeline.is_nearly_full = true;
    Steps(2);
    ASSERT_EQ(play->Level().get_state(), CLevel::danger);
    EXPECT_TRUE(CPlayerInfo::Instance().statistic.feedback);

    // Out of danger again the mark stays: the level was played in danger.
    pipeline.is_nearly_full = false;
    Steps(10);
    EXPECT_EQ(play->Level().get_state(), CLevel::normal);
    EXPECT_TRUE(CPlayerInfo::Instance().statistic.feedback);

    // A level started again begins unmarked, and stays so while it keeps out of danger.
    CPlayerInfo::Instance().StartLevel();
    Steps(50);
    EXPECT_FALSE(CPlayerInfo::Instance().statistic.feedback);
}

TEST_F(FeedbackScriptTest, TheFreeEndOfAFillingRowLightsUpOneLightPerSlot)
{
    play->Level().Start();
    CPipeline& pipeline = play->Level().Pipeline();
    struct Case {
        int freeSlots;
        int lights;
    } cases[] = {
        {CPipeline::kSlots, 0}, // an empty row: nothing to warn of
        {20, 0},                // about half full: still calm
        {15, 15},               // two thirds: the free slots light up
        {3, 3},                 // nearly full
        {0, 0},                 // full: no free slot left to light
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeSlots);
        pipeline.free_space = c.freeSlots;
        Steps(10);
        EXPECT_EQ(Lights(), c.lights);
    }
    // Once the level has ended the lights go out.
    pipeline.free_space = 10;
    Steps(10);
    ASSERT_EQ(Lights(), 10);
    pipeline.is_full = true;
    Steps(10);
    EXPECT_EQ(Lights(), 0);
}

TEST_F(FeedbackScriptTest, TheLevelsTrackFadesInDipsWhilePausedAndComesBack)
{
    // A level without a place plays the first place's day track.
    constexpr int kTrack = 1;
    ticks = true;
    ASSERT_EQ(music->starts[kTrack], 1);
    EXPECT_DOUBLE_EQ(music->Heard(kTrack), 0.0);
    Steps(100);
    const double rising = music->Heard(kTrack);
    EXPECT_GT(rising, 0.1);
    EXPECT_LT(rising, 0.6);
    play->Level().Start();
    Steps(300);
    const double full = music->Heard(kTrack);
    EXPECT_GT(full, 0.6);
    EXPECT_LE(full, 1.0);

    // The pause menu holds play: the track falls silent but keeps its place, and comes back after.
    play->SetFlags(true);
    Steps(150);
    EXPECT_TRUE(music->IsPlaying(kTrack));
    EXPECT_DOUBLE_EQ(music->tracks[kTrack].mVolume, 0.0);
    play->SetFlags(false);
    Steps(150);
    EXPECT_DOUBLE_EQ(music->Heard(kTrack), full);
    EXPECT_EQ(music->starts[kTrack], 1);
    for (int other : {2, 3, 4, 5})
        EXPECT_FALSE(music->IsPlaying(other)) << other;
}

namespace
{

// A level of its own place and track. It can be played a while, left for the menu and continued from
// its saved game, as the menu's "continue" does it: through the profile's save file and a game screen
// that restores it.
class LevelMusicTest : public FeedbackScriptTest
{
protected:
    // The night place of the second pair of tunes: its own track, so a restored level that lost its
    // place would be heard on another.
    static constexpr int kNightTrack = 4;

    void SetUp() override
    {
        FeedbackScriptTest::SetUp();
        // This test's level is the one the game screen begins; the fixture's bare one goes, and the
        // music starts from nothing.
        play.reset();
        *music = ModelMusic();
        playtest::RegisterSavedGameClasses();
        CLevelDefinitions& defs = CLevelDefinitions::Instance();
        defs.Clear();
        CLocationInfo& place = defs.mLocations.emplace_back();
        place.mNumber = 3;
        place.mNight = true;
        place.fire_pos = CFloatPair{820, 520};
        CDropTable& drops = defs.mDrops.emplace_back();
        drops.mRanges = {{1, 0, 9}, {2, 10, 19}};
        drops.total = 20;
        CLevelInfo& level = defs.mLevels.emplace_back();
        level.mNumber = 1;
        level.mOffx = level.mOffy = 100;
        level.speed = 0.5f;
        level.mGravity = 0.001f;
        // Few pieces, so the row stays far from full while the test listens.
        level.creation_time = 5000;
        level.location = &place;
        level.drop_table = &drops;
        for (int r = 0; r < 5; ++r)
            level.grid[r] = true;
        CProfiles::Instance().AddProfile("Ann", true);
    }
    void TearDown() override
    {
        CProfiles& profiles = CProfiles::Instance();
        while (profiles.GetCount() > 0)
            profiles.DeleteProfile(profiles.GetProfile(0)->name);
        CLevelDefinitions::Instance().Clear();
        FeedbackScriptTest::TearDown();
    }
    // Updates of a game screen and of the application's music.
    void Run(CGameScreen& screen, int updates)
    {
        for (int i = 0; i < updates; ++i) {
            screen.Update();
            music->Update();
        }
    }
    // The player at the first level, told everything already: no start dialog holds the level.
    static CPlayerInfo& AtFirstLevelToldEverything()
    {
        CPlayerInfo& player = CPlayerInfo::Instance();
        player.level = 0;
        player.flags = CPlayerInfo::start_game_told | CPlayerInfo::last_level_told | CPlayerInfo::first_help_shown |
                       CPlayerInfo::second_help_shown;
        return player;
    }
    // Plays the level a while, then leaves it: the leaving step keeps it for "continue".
    void PlayAndLeave()
    {
        CGameScreen screen(false);
        AtFirstLevelToldEverything();
        auto* begun = new CPlay(nullptr);
        begun->SetOwner(&screen);
        screen.SetState(begun);
        for (int i = 0; i < 5000 && screen.State() != begun; ++i) {
            screen.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(screen.State(), begun);
        Run(screen, 500);
        ASSERT_EQ(begun->Level().get_state(), CLevel::normal);
        ASSERT_GT(music->Heard(kNightTrack), 0.6);
        ASSERT_TRUE(screen.Leave());
    }
    // The main menu's music: its own track comes in, the level tracks fade out and stop when silent.
    void MenuFor(int updates)
    {
        music->Play(0, 0, false);
        for (int track = 1; track <= 5; ++track)
            music->FadeOut(track, true, 0.004);
        for (int i = 0; i < updates; ++i)
            music->Update();
    }
};

} // namespace

TEST_F(LevelMusicTest, AContinuedLevelKeepsItsTrackWhileItIsPlayed)
{
    struct Case {
        const char* name;
        int menuUpdates;
    } cases[] = {
        {"the level's track had stopped under the menu", 1000},
        {"continued at once, the track still fading out", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *music = ModelMusic();
        PlayAndLeave();
        MenuFor(c.menuUpdates);
        ASSERT_EQ(music->IsPlaying(kNightTrack), c.menuUpdates < 100);

        CPlayerInfo::Instance().Reset();
        CGameScreen continued(true);
        continued.OnAttached(nullptr);
        CPlay* restored = dynamic_cast<CPlay*>(continued.State());
        ASSERT_NE(restored, nullptr) << continued.RestoreProblem();
        // Well past the few seconds the track needs to come in, with the level still in play.
        Run(continued, 1000);
        ASSERT_EQ(restored->Level().get_state(), CLevel::normal);
        EXPECT_TRUE(music->IsPlaying(kNightTrack));
        EXPECT_GT(music->Heard(kNightTrack), 0.6);
        EXPECT_FALSE(music->IsPlaying(0)) << "the menu's track gave way";
        for (int other : {1, 2, 3, 5})
            EXPECT_FALSE(music->IsPlaying(other)) << other;
    }
}

// The pipeline overflows: the level is lost, and its box ("try again?") holds play while the program
// goes on updating. The track sinks to a quiet bed under the box instead of leaving the wait silent,
// and rises again when the player tries again.
TEST_F(LevelMusicTest, ALostLevelsTrackSinksToABedUnderItsBoxAndRisesOnTryingAgain)
{
    constexpr int kTrack = kNightTrack;
    CPlayerInfo& player = AtFirstLevelToldEverything();
    play = std::make_unique<CPlay>(nullptr);
    play->Activate();
    play->Level().Start();
    Steps(400);
    const double full = music->Heard(kTrack);
    ASSERT_GT(full, 0.6);
    play->Level().Pipeline().is_full = true;
    Steps(3);
    ASSERT_EQ(play->Level().get_state(), CLevel::lose);

    // As the lose flow holds play while its box is open.
    play->SetFlags(true);
    ticks = true;
    Steps(100);
    const double bed = music->Heard(kTrack);
    EXPECT_TRUE(music->IsPlaying(kTrack));
    EXPECT_GT(bed, 0.15);
    EXPECT_LT(bed, 0.45);
    Steps(1000);
    EXPECT_DOUBLE_EQ(music->Heard(kTrack), bed) << "the bed holds however long the player takes";

    // "Try again", as the lose flow answers it.
    ticks = false;
    player.RestoreLevelStartSnapshot();
    play->Activate();
    play->SetFlags(false);
    Steps(300);
    EXPECT_NE(play->Level().get_state(), CLevel::lose);
    EXPECT_DOUBLE_EQ(music->Heard(kTrack), full);
    EXPECT_EQ(music->starts[kTrack], 1) << "the same track goes on";
}
