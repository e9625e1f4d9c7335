// The game's own feedback script in a level: a level played in danger is marked on the player's
// record (which costs the sun medal), and the free end of a filling row lights up.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/BoardFixture.h"
#include "board/CPlayerInfo.h"
#include "data/StartupRegistrations.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/PlayRegistrations.h"
#include "play/TestWater.h"
#include "support/TempDir.h"
#include "world/CEnvironment.h"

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
        PlayMakers().panel = [](CPlay&) { return std::make_unique<SilentPanel>(); };
        play = std::make_unique<CPlay>(nullptr);
        play->Level().Environment().Start();
        play->Level().Start();
    }
    void TearDown() override
    {
        play.reset();
        PlayMakers().panel = nullptr;
        std::filesystem::current_path(oldDir);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            play->UpdateF(10);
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
    std::unique_ptr<CPlay> play;
    std::filesystem::path oldDir;
};

} // namespace

TEST_F(FeedbackScriptTest, ALevelPlayedInDangerIsMarkedAndOneOutOfDangerIsNot)
{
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
