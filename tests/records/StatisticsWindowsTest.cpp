// The level and bonus statistics windows: medals and crown awarded in turn with their sounds, the
// pearl and time count-ups finishing whatever the constants say, the records entry and the ok button.
#include <gtest/gtest.h>

#include <algorithm>

#include "WindowsFixture.h"
#include "board/CPlayerInfo.h"
#include "records/CBonusStatisticsWindow.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/CRecordsWindow.h"
#include "records/CStatisticsWindow.h"
#include "screens/WholeRedraw.h"
#include "shell/CGameButton.h"
#include "shell/GameServices.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

using tilvan::CBonusStatisticsWindow;
using tilvan::CProfile;
using tilvan::CStatisticsWindow;

namespace
{

constexpr int kLevels = 4;
const Olvarn::Color kWhite(255, 255, 255, 255);

// Each test starts with one current profile, "Me", which receives the medals, crown and records.
// The global statistics layout is copied before the test and restored after it, so a test's timing
// or scoring changes never reach the next test.
class StatisticsWindows : public recordstest::WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        mProfiles.AddProfile("Me", true);
        mLayout = tilvan::StatisticsLayout();
        // The other tests count updates on the basis that this 100 ms pause lasts 10 updates, that
        // is 10 ms of window time for each Update call.
        tilvan::StatisticsLayout().pause_time = 100;
    }
    void TearDown() override
    {
        // The layout is restored before the base teardown, so nothing left over from the base
        // class can see the altered values.
        tilvan::StatisticsLayout() = mLayout;
        WindowsTest::TearDown();
    }
    // The profile is dereferenced without a check; it cannot be missing, because SetUp added it as
    // the current profile.
    CProfile& Me() { return *mProfiles.GetCurrentProfile(); }
    // Updates until the window has finished; the number of updates it took (at most limit).
    template <typename Window> int RunToEnd(Window& window, int limit = 100000)
    {
        int updates = 0;
        while (!window.IsFinished() && updates < limit) {
            window.Update();
            ++updates;
        }
        return updates;
    }
    // The medal sounds played, in order.
    std::vector<int> MedalSounds() const
    {
        std::vector<int> out;
        for (int s : mApp.mSounds)
            if (s == kMedal1 || s == kMedal2 || s == kMedal3)
                out.push_back(s);
        return out;
    }

    tilvan::CStatisticsLayout mLayout;
    tilvan::CProfiles mProfiles{false};
    tilvan::CRecords mRecords{"Player", false};
    // One player object is shared by every window in a test, so each case resets the fields the
    // window reads from it.
    tilvan::CPlayerInfo mPlayer;
};

// A medal already held plays no sound again. The sounds go in turn to the medals newly won, not by
// medal kind: in "star held, sun lost" only the fish is new, and it plays kMedal1. On the last
// level, the crown plays kMedal1 again after the three medals.
TEST_F(StatisticsWindows, EveryMedalWonIsAwardedInTurnAndTheProfileKeepsIt)
{
    struct Case {
        const char* what;
        int held;
        bool fishLost, starLost, sunLost;
        int level;
        int bitsAfter;
        std::vector<int> sounds;
        bool crown;
    } cases[] = {
        {"all three", 0, false, false, false, 0, 7, {kMedal1, kMedal2, kMedal3}, false},
        {"star held, sun lost: the fish sounds first",
         CProfile::kStarMedal,
         false,
         false,
         true,
         1,
         3,
         {kMedal1},
         false},
        {"star held, sun due", CProfile::kStarMedal, false, false, false, 1, 7, {kMedal1, kMedal2}, false},
        {"nothing earned", 0, true, true, true, 2, 0, {}, false},
        {"last level with the crown",
         0,
         false,
         false,
         false,
         kLevels - 1,
         7,
         {kMedal1, kMedal2, kMedal3, kMedal1},
         true},
    };
    // The profile and the sound log persist across cases, so the medals, the crown and the
    // recorded sounds are cleared before each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mApp.mSounds.clear();
        Me().mMedals.clear();
        Me().mCrown = false;
        if (c.held)
            Me().AddMedals(c.level, c.held);
        // Each lost flag goes into the statistic field the window checks for that medal: fish to
        // bonus_lost, star to bonus_used and sun to feedback.
        mPlayer.statistic.bonus_lost = c.fishLost;
        mPlayer.statistic.bonus_used = c.starLost;
        mPlayer.statistic.feedback = c.sunLost;
        // With no pearls, the crown case on the last level has nothing to convert.
        mPlayer.points = 0;
        CStatisticsWindow window(c.level, kLevels, mPlayer, mProfiles, mRecords);
        // Four medal slots are indexed by kSun, kStar, kFish and kCrown.
        ASSERT_EQ(window.Medals().size(), 4u);
        // A medal held before the level is shown fully white from construction. A medal not yet
        // held is not white.
        EXPECT_EQ(window.Medals()[CStatisticsWindow::kStar].GetColor() == kWhite, bool(c.held & CProfile::kStarMedal));
        // The crown starts fully transparent.
        EXPECT_EQ(window.Medals()[CStatisticsWindow::kCrown].GetColor(), Olvarn::Color(0, 0, 0, 0));
        ASSERT_TRUE(window.OkButton()->mIsDisabled);
        RunToEnd(window);
        EXPECT_FALSE(window.OkButton()->mIsDisabled);
        // Medals keep fading in and sounding after IsFinished; the fade test shows the fish
        // arriving 560 ms later. These 200 extra updates cover 2000 ms, enough for every medal and
        // the crown.
        for (int i = 0; i < 200; ++i)
            window.Update();
        EXPECT_EQ(MedalSounds(), c.sounds);
        EXPECT_EQ(Me().GetMedals(c.level), c.bitsAfter);
        EXPECT_EQ(Me().HasCrown(), c.crown);
        // Whatever the window ends up awarding must have reached full white.
        for (const tilvan::CStatisticsMedal& medal : window.Medals()) {
            if (medal.IsAwarded()) {
                EXPECT_EQ(medal.GetColor(), kWhite);
            }
        }
    }
}

TEST_F(StatisticsWindows, MedalsFadeInOneAfterAnother)
{
    CStatisticsWindow window(0, kLevels, mPlayer, mProfiles, mRecords);
    for (int i = 0; i < 10; ++i) // the pause
        window.Update();
    // With a zero score and no pearls there is nothing to count, so the pause alone finishes the
    // window.
    ASSERT_TRUE(window.IsFinished());
    // Sun at once, star 280 ms later, fish 560 ms later; each fades over 80 ms.
    auto whiteAfter = [&](int index) {
        // The loop is bounded at 1000 updates, so a medal that never turns white gives a large gap
        // instead of an endless loop.
        int updates = 0;
        while (!(window.Medals()[size_t(index)].GetColor() == kWhite) && updates < 1000) {
            window.Update();
            ++updates;
        }
        return updates;
    };
    int sun = whiteAfter(CStatisticsWindow::kSun);
    int star = sun + whiteAfter(CStatisticsWindow::kStar);
    int fish = star + whiteAfter(CStatisticsWindow::kFish);
    // Every medal fades over the same 80 ms, so the gap between medals reaching white is just the
    // 280 ms stagger: 280 / 10 ms = 28 updates.
    EXPECT_EQ(star - sun, 28);
    EXPECT_EQ(fish - star, 28);
}

// The window on a screen drawn by parts, as the game draws it: the medals brightening as they are won
// and the badge's pulse show in every frame as a whole redraw of the same state shows them, though
// the window never asks to be drawn again for them.
TEST_F(StatisticsWindows, AWindowDrawnByPartsShowsTheMedalsWonAndTheBadgePulsing)
{
    // Each medal image is filled with a single nonzero pixel value, so any change in a medal's
    // colour changes the pixels drawn.
    for (const char* id : {"IMAGE_GUI_MEDALS_SUN", "IMAGE_GUI_MEDALS_STAR", "IMAGE_GUI_MEDALS_FISH"}) {
        auto* medal = static_cast<Olvarn::MemoryImage*>(tilvan::services::FindImage(id));
        ASSERT_NE(medal, nullptr) << id;
        std::vector<uint32_t> bits(size_t(medal->mWidth) * size_t(medal->mHeight), 0xFFF0D060u);
        medal->SetBits(bits.data(), medal->mWidth, medal->mHeight);
    }
    Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
    // The level below the window, drawn whole again wherever the window is.
    screenstest::LevelScreen screen(manager, 0xFF203040u);
    CStatisticsWindow window(0, kLevels, mPlayer, mProfiles, mRecords);
    manager.AddWidget(&window);
    // The first full draw; every later check compares the part-drawn screen with a whole redraw of
    // the same state.
    manager.DrawWidgets();
    int differing = 0, firstFrame = -1;
    // Over 150 updates (1500 ms), every fifth frame is checked. firstFrame records the first
    // mismatch, so the failure message points at it.
    for (int update = 1; update <= 150; ++update) {
        window.Update();
        if (update % 5 != 0)
            continue;
        const bool same = screen.AgainstWholeRedraw().count == 0;
        differing += same ? 0 : 1;
        if (!same && firstFrame < 0)
            firstFrame = update;
    }
    // The sun starts at once, so by the end it must be white. This proves the medal fade happened
    // during the frames that were compared.
    EXPECT_TRUE(window.IsFinished());
    EXPECT_TRUE(window.Medals()[CStatisticsWindow::kSun].GetColor() == kWhite);
    EXPECT_EQ(differing, 0) << "the first after update " << firstFrame;
    manager.RemoveWidget(&window);
}

TEST_F(StatisticsWindows, TheLastLevelsPearlsTurnIntoScoreAndTheCountAlwaysEnds)
{
    // Each later pearl is worth 10 more than the one before, so three pearls give 100 + 110 + 120
    // = 330.
    tilvan::StatisticsLayout().pearl_score = 100;
    tilvan::StatisticsLayout().pearl_score_delta = 10;
    // The speed is the number of pearls converted per second of window time. At 10 ms an update,
    // 50 gives one pearl every second update, so 3 pearls take 6 updates. A speed of 250 gives 2.5
    // pearls an update, so 5 pearls take 2 updates. A speed of zero or below converts one pearl
    // every 100 updates.
    struct Case {
        int speed;
        int pearls;
        int updates; // after the pause
        int points;
        long ticks;
    } cases[] = {
        {50, 3, 6, 100 + 110 + 120, 3}, // one pearl every second update
        {100, 1, 1, 100, 1},
        {250, 5, 2, 100 + 110 + 120 + 130 + 140, 2}, // several an update, never more than are left
        {0, 2, 200, 100 + 110, 2},                   // no speed still converts, at the slowest pace
        {-40, 1, 100, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        tilvan::StatisticsLayout().pearl_speed = c.speed;
        // On this window, points holds the pearls being converted into score.
        mPlayer.points = c.pearls;
        mPlayer.score = 0;
        mApp.mSounds.clear();
        CStatisticsWindow window(kLevels - 1, kLevels, mPlayer, mProfiles, mRecords);
        int updates = RunToEnd(window) - 10; // the pause and the finishing update
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(mPlayer.points, 0);
        EXPECT_EQ(mPlayer.score, c.points);
        // The first text is the total score, shown after the conversion.
        EXPECT_EQ(window.Texts()[0], std::to_string(c.points));
        // A tick for every update that converted pearls.
        EXPECT_EQ(std::count(mApp.mSounds.begin(), mApp.mSounds.end(), kCountSound), c.ticks);
    }
    // Pearls stay on any level but the last.
    mPlayer.points = 4;
    // Level 0 is not the last level, so its pearls are left untouched.
    CStatisticsWindow window(0, kLevels, mPlayer, mProfiles, mRecords);
    RunToEnd(window);
    EXPECT_EQ(mPlayer.points, 4);
}

TEST_F(StatisticsWindows, ARecordShowsTheBadgeAndOnTheLastLevelAsksForHighlighting)
{
    mPlayer.score = 5000;
    CStatisticsWindow window(kLevels - 1, kLevels, mPlayer, mProfiles, mRecords);
    // Keys are ignored until the window has finished.
    window.OnKeyDown(recordstest::kEnter); // not finished: nothing
    EXPECT_EQ(window.mResult, Olvarn::Dialog::kNoResult);
    RunToEnd(window);
    // A record on the last level both shows the badge and sets the player's mNewRecord flag. The
    // profile's name heads the local table with the score.
    EXPECT_TRUE(window.HasNewRecord());
    EXPECT_TRUE(mPlayer.mNewRecord);
    EXPECT_EQ(mRecords.mLocal[0].name, "Me");
    EXPECT_EQ(mRecords.mLocal[0].score, 5000);
    // Once the window has finished, any key closes it with result 0.
    window.OnKeyDown('x');
    EXPECT_EQ(window.mResult, 0);

    // No record: no badge, but ok all the same.
    mPlayer.mNewRecord = false;
    mPlayer.score = 0;
    CStatisticsWindow second(0, kLevels, mPlayer, mProfiles, mRecords);
    RunToEnd(second);
    EXPECT_FALSE(second.HasNewRecord());
    EXPECT_FALSE(mPlayer.mNewRecord);
    EXPECT_FALSE(second.OkButton()->mIsDisabled);
}

TEST_F(StatisticsWindows, TheTextsShowScoreTimeCreaturesAndPearls)
{
    mPlayer.score = 12345;
    mPlayer.statistic.score = 800;
    // The time is in milliseconds, and seconds are truncated: 125900 ms is 125 s, shown as 2:05. A
    // negative time shows as 0:00.
    mPlayer.statistic.time = 125900;
    mPlayer.statistic.mBonuses = 3;
    mPlayer.statistic.mPearls = 6;
    CStatisticsWindow window(0, kLevels, mPlayer, mProfiles, mRecords);
    EXPECT_EQ(window.Texts(), (std::vector<std::string>{"12345", "800", "2:05", "3", "6"}));
    EXPECT_EQ(tilvan::FormatMinutes(-5000), "0:00");
}

// The clock moves speed ms per second of window time, so 1000 takes 10 ms off per 10 ms update:
// 2500 ms takes 250 updates. The last step is shorter when the time left is not a whole number of
// steps: 1005 ms takes 100 steps of 10 plus one of 5, which is 101 updates. A speed below 100, or
// none at all, takes 1 ms an update. Each ms counted adds k points to the score.
TEST_F(StatisticsWindows, TheBonusClockCountsIntoScoreAndNeverBelowZero)
{
    struct Case {
        const char* what;
        bool completed;
        int timeLeft;
        int speed;
        float k;
        int updates; // of the count-down
        int points;
        int ticks;
    } cases[] = {
        {"out of time", false, 0, 1000, 0.5f, 0, 0, 0},
        {"2500 ms at 1000/s", true, 2500, 1000, 0.5f, 250, 1000 + 1250, 0},
        {"9000 ms at 2000/s", true, 9000, 2000, 1.0f, 450, 1000 + 9000, 2},
        {"a shorter last step", true, 1005, 1000, 1.0f, 101, 1000 + 1005, 0},
        {"negative time left", false, -700, 1000, 1.0f, 0, 0, 0},
        {"a speed below 100", false, 30, 50, 1.0f, 30, 30, 0},
        {"no speed at all", false, 20, 0, 2.0f, 20, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tilvan::StatisticsLayout().time_speed = c.speed;
        tilvan::StatisticsLayout().time_to_score_k = c.k;
        mPlayer.score = 0;
        mPlayer.points = 0;
        mApp.mSounds.clear();
        CBonusStatisticsWindow window(c.completed, c.timeLeft, kLevels, mPlayer, mProfiles, mRecords);
        // A completed bonus level gives one pearl at construction. As the cases show, it also adds
        // 1000 points on top of the clock's score, and an uncompleted one adds none.
        EXPECT_EQ(mPlayer.points, c.completed ? 1 : 0);
        // Negative time left is clamped to zero at construction.
        EXPECT_GE(window.TimeLeft(), 0);
        int updates = RunToEnd(window) - 10;
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(window.TimeLeft(), 0);
        EXPECT_EQ(window.Texts()[3], "0:00");
        EXPECT_EQ(mPlayer.score, c.points);
        EXPECT_EQ(std::count(mApp.mSounds.begin(), mApp.mSounds.end(), kCountSound), c.ticks);
        EXPECT_FALSE(window.OkButton()->mIsDisabled);
    }
}

TEST_F(StatisticsWindows, TheBonusWindowEntersTheRecordsOnceAndThenClosesOnAnyKey)
{
    tilvan::StatisticsLayout().time_speed = 1000;
    mPlayer.score = 700;
    CBonusStatisticsWindow window(false, 100, kLevels, mPlayer, mProfiles, mRecords);
    window.OnKeyDown(recordstest::kEscape);
    EXPECT_EQ(window.mResult, Olvarn::Dialog::kNoResult);
    RunToEnd(window);
    // After the window has finished, 50 more updates must not enter the score again; the records
    // still hold exactly one entry.
    for (int i = 0; i < 50; ++i)
        window.Update();
    EXPECT_EQ(mRecords.send_records.size(), 1u);
    EXPECT_TRUE(window.HasNewRecord());
    // Unlike the last level of the level window, the bonus window's record leaves the player's
    // highlight flag unset.
    EXPECT_FALSE(mPlayer.mNewRecord);
    window.OnKeyDown(recordstest::kEscape);
    EXPECT_EQ(window.mResult, 0);
}

// The program's end closes a window before its pause is over: it enters at once, and silently,
// everything it would have counted and awarded, so the level's win is not lost with it.
TEST_F(StatisticsWindows, AWindowTheProgramsEndClosesCountsTheRestAtOnce)
{
    // The pause is set far longer than the test, so the program's end arrives before any counting
    // starts.
    tilvan::StatisticsLayout().pause_time = 100000;
    tilvan::StatisticsLayout().pearl_score = 100;
    tilvan::StatisticsLayout().pearl_score_delta = 10;
    tilvan::StatisticsLayout().pearl_speed = 1;
    tilvan::StatisticsLayout().time_speed = 1000;
    tilvan::StatisticsLayout().time_to_score_k = 1.0f;
    // The shutdown happens before the dialog runs, so RunDialog closes it with no result.
    mApp.ShutDownApp();
    mPlayer.score = 5000;
    mPlayer.points = 3;
    mApp.mSounds.clear();
    int result = tilvan::services::RunDialog(new CStatisticsWindow(kLevels - 1, kLevels, mPlayer, mProfiles, mRecords),
                                             -1, true);
    EXPECT_EQ(result, Olvarn::Dialog::kNoResult);
    EXPECT_EQ(mPlayer.points, 0);
    // Three pearls convert at 100, 110 and 120, as in the pearl test, but with no ticks.
    EXPECT_EQ(mPlayer.score, 5000 + 100 + 110 + 120);
    // The default statistics lose no medal, so all three are entered, and on the last level the
    // crown is entered too.
    EXPECT_EQ(Me().GetMedals(kLevels - 1), CProfile::kSunMedal | CProfile::kStarMedal | CProfile::kFishMedal);
    EXPECT_TRUE(Me().HasCrown());
    EXPECT_EQ(mRecords.send_records.size(), 1u);
    EXPECT_TRUE(mPlayer.mNewRecord);
    EXPECT_EQ(std::count(mApp.mSounds.begin(), mApp.mSounds.end(), kCountSound), 0) << "no count ticks";

    mPlayer.score = 100;
    result = tilvan::services::RunDialog(new CBonusStatisticsWindow(true, 2500, kLevels, mPlayer, mProfiles, mRecords),
                                         -1, true);
    EXPECT_EQ(result, Olvarn::Dialog::kNoResult);
    // The completion bonus of 1000 and 2500 ms at k 1.0 are added at once.
    EXPECT_EQ(mPlayer.score, 100 + 1000 + 2500);
    EXPECT_EQ(mRecords.send_records.size(), 2u);
}

TEST_F(StatisticsWindows, EveryValueEndsAtOneRightEdgeInBothWindows)
{
    // The shipped layout: score and level score line up with time, creatures and pearls.
    widgettest::FixedFont* font = mResources.AddFont("FONT_DEFAULT");
    mPlayer.score = 123456;
    mPlayer.statistic.score = 80;
    mPlayer.statistic.time = 65000;
    mPlayer.statistic.mBonuses = 3;
    mPlayer.statistic.mPearls = 12;
    // The font records each text drawn and its x position. A value's right edge is its x plus its
    // width. Only texts equal to one of the window's values are kept, and the five values here are
    // all different, so none is counted twice.
    auto rightEdges = [&](Olvarn::Widget& window, const std::vector<std::string>& values) {
        font->mDrawn->clear();
        shelltest::RecordingImage canvas;
        Olvarn::Graphics g(&canvas);
        window.Draw(g);
        std::vector<int> edges;
        for (const widgettest::FixedFont::Drawn& d : *font->mDrawn)
            if (std::find(values.begin(), values.end(), d.text) != values.end())
                edges.push_back(d.x + font->TextWidth(d.text));
        return edges;
    };
    CStatisticsWindow window(0, kLevels, mPlayer, mProfiles, mRecords);
    std::vector<int> edges = rightEdges(window, window.Texts());
    ASSERT_EQ(edges.size(), 5u);
    // All five right edges equal means every value ends at the same column.
    EXPECT_EQ(*std::min_element(edges.begin(), edges.end()), *std::max_element(edges.begin(), edges.end()));

    CBonusStatisticsWindow bonus(true, 5000, kLevels, mPlayer, mProfiles, mRecords);
    edges = rightEdges(bonus, bonus.Texts());
    ASSERT_EQ(edges.size(), 5u);
    EXPECT_EQ(*std::min_element(edges.begin(), edges.end()), *std::max_element(edges.begin(), edges.end()));
}

// A player who has just seen the medals of a level won finds them in the same order, left to right,
// at the head of the high-score table.
TEST_F(StatisticsWindows, TheMedalsStandInTheSameOrderAsInTheHighScores)
{
    CStatisticsWindow window(0, kLevels, mPlayer, mProfiles, mRecords);
    std::vector<std::pair<int, std::string>> won;
    // Each medal's x position is paired with the image id the records window uses for that medal,
    // so the two lists can be compared by name once both are sorted.
    for (auto [index, name] : {std::pair{CStatisticsWindow::kSun, "SUN"},
                               {CStatisticsWindow::kStar, "STAR"},
                               {CStatisticsWindow::kFish, "FISH"}})
        won.emplace_back(window.Medals()[size_t(index)].GetRect().mX, std::string("IMAGE_GUI_MEDALS_") + name);
    std::vector<std::pair<int, std::string>> heads;
    tilvan::CRecordsWindow records(false, mRecords, mProfiles);
    for (const tilvan::CImage& icon : records.MedalIcons())
        heads.emplace_back(int(icon.GetPosition().x), icon.GetId());
    // Sorting by x gives the left-to-right order of the medals in both windows.
    std::sort(won.begin(), won.end());
    std::sort(heads.begin(), heads.end());
    auto names = [](const std::vector<std::pair<int, std::string>>& v) {
        std::vector<std::string> out;
        for (const auto& p : v)
            out.push_back(p.second);
        return out;
    };
    EXPECT_EQ(names(heads), names(won));
}

} // namespace
