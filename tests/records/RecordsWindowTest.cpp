// The records window and its scrollbar: tables, highlighting, tabs and the first connection, clearing,
// and the scrollbar at its edges.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "WindowsFixture.h"
#include "graphics/Graphics.h"
#include "net/LoopbackServer.h"
#include "records/CConnectingDialog.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/CRecordsScrollbar.h"
#include "records/CRecordsWindow.h"
#include "shell/CGameButton.h"
#include "widgets/RedrawCheck.h"
#include "widgets/WidgetManager.h"

using tilvan::CDialogBuilder;
using tilvan::CRecordsWindow;

namespace
{

class RecordsWindow : public recordstest::WindowsTest
{
protected:
    // "Me" is made current, so online rows named "Me" are the player's own.
    void SetUp() override
    {
        WindowsTest::SetUp();
        mProfiles.AddProfile("Me", true);
    }
    // A profile's result entered now.
    int Enter(const std::string& name, int score)
    {
        // A fresh profile with no medals. The clock reading becomes the result's date, and the
        // return value is the place gained.
        tilvan::CProfile profile(name);
        return mRecords.AddResult(profile, score, 4, tilvan::SystemTimeTicks());
    }
    // An online table of 100 made-up entries, with the player's own at index.
    void FillOnline(std::vector<tilvan::CRecord>& table, int index)
    {
        // Scores fall from 10000 by one per row, so the table is already sorted. An index of -1
        // gives the player no row.
        for (int i = 0; i < int(table.size()); ++i) {
            table[size_t(i)].name = i == index ? "Me" : "other" + std::to_string(i);
            table[size_t(i)].score = 10000 - i;
            // Rows left as generated are shown empty, so every online row is marked as real.
            table[size_t(i)].mGenerated = false;
        }
    }

    tilvan::CProfiles mProfiles{false};
    tilvan::CRecords mRecords{"Player", false};
};

TEST_F(RecordsWindow, TheLocalTableShowsTenRowsWithTheLatestResultInYellow)
{
    Enter("Ana", 900);
    Enter("Bo", 800);
    Enter("Me", 700);
    // "Me" scored lowest of the three results and took place 3, which is row index 2.
    ASSERT_EQ(mRecords.last_record, 3);
    // A star count of 7 is shown with two digits as "07".
    mRecords.mLocal[0].star_medal = 7;
    mRecords.mLocal[0].mCrown = true;
    CRecordsWindow window(true, mRecords, mProfiles);
    std::vector<CRecordsWindow::CShownRow> rows = window.ShownRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].mRankAndName, "  1. Ana");
    EXPECT_EQ(rows[0].mStar, "07");
    EXPECT_EQ(rows[2].mScore, "700");
    // Places nobody has reached stay empty instead of showing made-up players.
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(rows[size_t(i)].mRankAndName + rows[size_t(i)].mScore + rows[size_t(i)].mStar, "") << i;
    // Only row 2, the latest result, is yellow, because the window was made with true.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rows[size_t(i)].mColor, i == 2 ? Olvarn::Color(255, 255, 0) : Olvarn::Color(255, 255, 255)) << i;
    // One icon heads each medal column.
    EXPECT_EQ(window.MedalIcons().size(), 3u);
    EXPECT_EQ(window.CrownIcons().size(), 1u);

    // Made with false, the same row is plain white.
    CRecordsWindow plain(false, mRecords, mProfiles);
    EXPECT_EQ(plain.ShownRows()[2].mColor, Olvarn::Color(255, 255, 255));
}

TEST_F(RecordsWindow, OverlongNamesAndNumbersAreCutInsideTheirColumns)
{
    // Ten pixels a character. The first row holds what a damaged file or a hostile table could.
    widgettest::FixedFont* font = mResources.AddFont("FONT_DEFAULT");
    tilvan::CRecord& wide = mRecords.mLocal[0];
    // 64 characters, 640 pixels, is wider than the name column allows.
    wide.name = std::string(64, 'W');
    wide.score = 1000000000;
    wide.star_medal = 2147483647;
    wide.fish_medal = -2147483647;
    wide.sun_medal = 1234567890;
    wide.mCrown = true;
    wide.mGenerated = false;
    Enter("Ann", 5);
    CRecordsWindow window(false, mRecords, mProfiles);
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    window.Draw(g);

    const tilvan::CRecordsWindowLayout& layout = tilvan::RecordsWindowLayout();
    const int crownX = int(layout.crown_start_pos.mX);
    // The crown icon covers 24 pixels on each side of its x.
    std::vector<std::pair<int, int>> spans = {{crownX - 24, crownX + 24}}; // the crown icon, 48 wide
    std::string name, score, nextName;
    int firstRowY = -1;
    // The "  1. " rank prefix finds the first row's y; the "  2. " prefix finds the second row's
    // name.
    for (const widgettest::FixedFont::Drawn& d : *font->mDrawn) {
        if (d.text.rfind("  1. ", 0) == 0)
            firstRowY = d.y;
        if (d.text.rfind("  2. ", 0) == 0)
            nextName = d.text;
    }
    // Every text on the first row adds its pixel span. The name and the score are picked out by
    // their column's start x.
    for (const widgettest::FixedFont::Drawn& d : *font->mDrawn) {
        if (d.y != firstRowY)
            continue;
        spans.push_back({d.x, d.x + font->TextWidth(d.text)});
        if (d.x == int(layout.name_start_pos.mX))
            name = d.text;
        if (d.x == int(layout.score_start_pos.mX))
            score = d.text;
    }
    // The crown plus five texts: name, score and the three medal counts.
    ASSERT_EQ(spans.size(), 6u); // the crown and five texts
    std::sort(spans.begin(), spans.end());
    // Once sorted by start, each span must end at or before the next one begins.
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first) << "columns overlap at " << spans[i].first;
    EXPECT_EQ(name.substr(0, 8), "  1. WWW") << name;
    // A name too wide for its column is cut and ends in "...".
    EXPECT_EQ(name.substr(name.size() - 3), "...");
    EXPECT_EQ(score, "1000000000") << "the highest score a game reaches fits";
    EXPECT_EQ(nextName, "  2. Ann") << "a name that fits is drawn whole";
}

TEST_F(RecordsWindow, WithoutAScoreServerOnlyTheLocalTabExistsAndNothingScrolls)
{
    CRecordsWindow window(false, mRecords, mProfiles);
    ASSERT_NE(window.TabButton(CRecordsWindow::kLocal), nullptr);
    EXPECT_EQ(window.TabButton(CRecordsWindow::kDaily), nullptr);
    EXPECT_EQ(window.TabButton(CRecordsWindow::kGlobal), nullptr);
    // The active tab's button is disabled.
    EXPECT_TRUE(window.TabButton(CRecordsWindow::kLocal)->mIsDisabled); // the active tab
    // Exactly ten entries fit in one page, so the scrollbar is hidden.
    EXPECT_FALSE(window.Scrollbar()->mIsVisible);                       // exactly ten entries
    // Switching to an online tab that does not exist is ignored, and no box opens.
    window.SwitchTab(CRecordsWindow::kDaily);
    EXPECT_EQ(window.Tab(), CRecordsWindow::kLocal);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(RecordsWindow, AFailedConnectionKeepsTheLocalTableAndTheNextClickTriesAgain)
{
    // A server address makes the online tabs exist. The connecting box's outcome comes from the
    // queued answers.
    SetUrl("http://127.0.0.1:9/scores");
    CRecordsWindow window(false, mRecords, mProfiles);
    ASSERT_NE(window.TabButton(CRecordsWindow::kDaily), nullptr);
    size_t sounds = mApp.mSounds.size();
    // Answers are queued in order: the connecting box reports failure, then the failure box is
    // answered with 0.
    Answer(tilvan::CConnectingDialog::kFailed);
    Answer(0);
    window.OnButtonRelease(window.TabButton(CRecordsWindow::kDaily)->mId);
    ASSERT_EQ(mCalls.size(), 2u);
    EXPECT_EQ(mCalls[0].box, "connecting");
    EXPECT_EQ(mCalls[1].box, "connection_failed");
    // The click sound plays, then the connection error sound.
    EXPECT_EQ(SoundsSince(sounds), (std::vector<int>{kClickSound, kConnectionErrorSound}));
    EXPECT_EQ(window.Tab(), CRecordsWindow::kLocal);
    EXPECT_FALSE(window.IsConnected());
    // The window stays on the local tab, where Clear is enabled.
    EXPECT_FALSE(window.ClearButton()->mIsDisabled);

    // A second click connects again. It succeeds, and Clear is disabled on the online tab.
    Answer(tilvan::CConnectingDialog::kSucceeded);
    window.OnButtonRelease(window.TabButton(CRecordsWindow::kDaily)->mId);
    EXPECT_EQ(mCalls.size(), 3u);
    EXPECT_EQ(window.Tab(), CRecordsWindow::kDaily);
    EXPECT_TRUE(window.ClearButton()->mIsDisabled);
    // Connected once: the other online tab does not connect again.
    window.SwitchTab(CRecordsWindow::kGlobal);
    EXPECT_EQ(mCalls.size(), 3u);
    EXPECT_EQ(window.Tab(), CRecordsWindow::kGlobal);
    window.SwitchTab(CRecordsWindow::kLocal);
    EXPECT_FALSE(window.ClearButton()->mIsDisabled);
}

TEST_F(RecordsWindow, TheConnectingBoxFailsAtOnceWithoutAServerAddress)
{
    tilvan::CConnectingDialog box(mRecords, tilvan::SystemTimeTicks());
    // Without a server address, the first Update already ends the box as failed.
    box.Update();
    EXPECT_EQ(box.mResult, tilvan::CConnectingDialog::kFailed);
}

TEST_F(RecordsWindow, TheConnectingBoxEndsWhenTheServerHasAnsweredAndTheTablesTakeTheReply)
{
    // A reply whose first name and score, "Ana" and 900, must land in the daily table.
    const std::string reply = "1\nAna\n900\n3\n2\n1\n1\n0\n";
    httptest::LoopbackServer server(
        {httptest::Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(reply.size()) + "\r\n\r\n" + reply)});
    SetUrl("http://127.0.0.1:" + std::to_string(server.Port()) + "/scores");
    Enter("Me", 500);
    tilvan::CConnectingDialog box(mRecords, tilvan::SystemTimeTicks());
    // Polls up to 1000 times, 5 ms apart. The loop ends as soon as the box has a result.
    for (int i = 0; i < 1000 && box.mResult == Olvarn::Dialog::kNoResult; ++i) {
        box.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(box.mResult, tilvan::CConnectingDialog::kSucceeded);
    // The request carries a "Data=" field. After success the send queue is empty and the local
    // result is marked as sent.
    EXPECT_NE(server.Request().find("Data="), std::string::npos);
    EXPECT_EQ(mRecords.mDaily[0].name, "Ana");
    EXPECT_EQ(mRecords.mDaily[0].score, 900);
    EXPECT_TRUE(mRecords.send_records.empty());
    EXPECT_TRUE(mRecords.mLocal[0].mSended);
}

TEST_F(RecordsWindow, AfterConnectingThePlayersOwnOnlineEntryIsScrolledIntoView)
{
    SetUrl("http://127.0.0.1:9/scores");
    struct Case {
        int index;
        int firstRow;
    } cases[] = {{0, 0}, {42, 42}, {89, 89}, {90, 90}, {95, 90}, {99, 90}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        FillOnline(mRecords.mDaily, c.index);
        CRecordsWindow window(false, mRecords, mProfiles);
        Answer(tilvan::CConnectingDialog::kSucceeded);
        window.SwitchTab(CRecordsWindow::kDaily);
        EXPECT_EQ(window.FirstRow(), c.firstRow);
        EXPECT_EQ(int(window.Scrollbar()->mValue), c.firstRow);
        EXPECT_TRUE(window.Scrollbar()->mIsVisible);
        std::vector<CRecordsWindow::CShownRow> rows = window.ShownRows();
        ASSERT_EQ(rows.size(), 10u);
        // Only the row holding the player's own entry is yellow.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(rows[size_t(i)].mColor == Olvarn::Color(255, 255, 0), c.firstRow + i == c.index) << i;
    }
}

TEST_F(RecordsWindow, ScrollingMovesTheRowsAndTheCrowns)
{
    SetUrl("http://127.0.0.1:9/scores");
    FillOnline(mRecords.mGlobal, -1);
    // The crown on row 12 lies outside rows 0 to 9, so none is shown at first.
    mRecords.mGlobal[12].mCrown = true;
    CRecordsWindow window(false, mRecords, mProfiles);
    Answer(tilvan::CConnectingDialog::kSucceeded);
    window.SwitchTab(CRecordsWindow::kGlobal);
    EXPECT_TRUE(window.CrownIcons().empty());
    // Scrolling to 5 shows rows 5 to 14, which include row 12 and its crown.
    window.Scrollbar()->SetValue(5);
    EXPECT_EQ(window.FirstRow(), 5);
    EXPECT_EQ(window.ShownRows()[0].mRankAndName, "  6. other5");
    EXPECT_EQ(window.CrownIcons().size(), 1u);
    // 1000 is clamped to 90, the last full page, which ends at rank 100.
    window.Scrollbar()->SetValue(1000);
    EXPECT_EQ(window.FirstRow(), 90);
    EXPECT_EQ(window.ShownRows()[9].mRankAndName, "100. other99");
}

TEST_F(RecordsWindow, ClearingNeedsAPlainYes)
{
    Enter("Ana", 900);
    struct Case {
        int answer;
        bool cleared;
    } cases[] = {{CDialogBuilder::RIGHT, false}, {-1, false}, {CDialogBuilder::LEFT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case opens a new window over the same records, so the earlier cases must have left
        // Ana's result in place for the next case to see.
        CRecordsWindow window(true, mRecords, mProfiles);
        Answer(c.answer);
        window.OnButtonRelease(window.ClearButton()->mId);
        EXPECT_EQ(mCalls.back().box, "clear_records");
        EXPECT_EQ(mRecords.mLocal[0].name, c.cleared ? "Player" : "Ana");
        // Before clearing, place 1 is highlighted; after clearing, nothing is.
        EXPECT_EQ(window.Highlight(), c.cleared ? -1 : 1);
        EXPECT_FALSE(window.ClearButton()->mIsDisabled);
    }
    // Clearing left Ana's one queued result waiting to be sent.
    EXPECT_EQ(mRecords.send_records.size(), 1u); // the queue is not the local table
}

TEST_F(RecordsWindow, OkEnterAndEscapeCloseTheWindow)
{
    // Both Enter and Escape close the window with 0.
    for (int key : {recordstest::kEnter, recordstest::kEscape}) {
        CRecordsWindow window(false, mRecords, mProfiles);
        window.OnKeyDown(key);
        EXPECT_EQ(window.mResult, 0);
    }
}

class RecordsScrollbar : public recordstest::WindowsTest
{
protected:
    // Keeps every value the scrollbar reports, so the test can check the last one.
    struct Listener : Olvarn::ScrollListener {
        void ScrollPosition(int, double value) override { values.push_back(value); }
        std::vector<double> values;
    } mListener;
};

TEST_F(RecordsScrollbar, TheValueStaysWithinItsRangeAndTheThumbKeepsItsPictureHeight)
{
    tilvan::CRecordsScrollbar bar(0, &mListener);
    bar.SetInvisibleWhenNoScroll(true);
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    // A 400-pixel bar leaves a 360-pixel track after the two 20-pixel arrows, so the thumb's top
    // position at value 0 is 20.
    bar.ResizeScrollbar(0, 0, 20, 400);
    EXPECT_TRUE(bar.mIsVisible);
    EXPECT_EQ(bar.GetTrackSize(), 360);
    // The thumb is 360 × 10 / 100 = 36 pixels.
    EXPECT_EQ(bar.GetThumbSize(), 36); // the proportional 36 and the picture agree
    bar.SetValue(500);
    // The value is clamped to max minus page: 100 − 10 = 90. At 90 the thumb's top is at 20 + 360
    // − 36 = 344.
    EXPECT_EQ(bar.mValue, 90);
    EXPECT_EQ(bar.GetThumbPosition(), 20 + 360 - 36);
    // Button 1 steps down and button 0 steps up. At 90, a step down stays at 90.
    bar.OnButtonRelease(1); // down at the bottom
    EXPECT_EQ(bar.mValue, 90);
    bar.OnButtonRelease(0);
    EXPECT_EQ(bar.mValue, 89);
    bar.SetValue(-3);
    EXPECT_EQ(bar.mValue, 0);
    EXPECT_EQ(bar.GetThumbPosition(), 20);

    // Proportionally, 360 × 10 / 1000 gives a thumb under 4 pixels, yet the size stays 36.
    bar.SetMaxValue(1000); // a proportional thumb of 4 pixels keeps the picture's 36
    EXPECT_EQ(bar.GetThumbSize(), 36);
    bar.SetValue(50);
    // After this resize the value is 0, and the listener has been told 0.
    bar.ResizeScrollbar(0, 0, 20, 300);
    EXPECT_EQ(bar.mValue, 0);
    EXPECT_EQ(mListener.values.back(), 0);

    // A page of 10 holds all 10 values. The bar and both arrows are disabled, and the bar is
    // hidden because it was set to hide when nothing scrolls.
    bar.SetMaxValue(10); // a page that holds everything
    EXPECT_TRUE(bar.mIsDisabled);
    EXPECT_TRUE(bar.UpButton()->mIsDisabled);
    EXPECT_TRUE(bar.DownButton()->mIsDisabled);
    EXPECT_FALSE(bar.mIsVisible);
    EXPECT_EQ(bar.GetThumbSize(), 0);
}

TEST_F(RecordsScrollbar, HoldingAnArrowRepeatsAfterTwentyFiveUpdates)
{
    tilvan::CRecordsScrollbar bar(0, &mListener);
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    bar.ResizeScrollbar(0, 0, 20, 400);
    // Twenty-four holds move nothing. The 25th and 26th each step once, reaching 2.
    for (int i = 0; i < 24; ++i)
        bar.OnButtonHeld(1);
    EXPECT_EQ(bar.mValue, 0);
    bar.OnButtonHeld(1);
    bar.OnButtonHeld(1);
    EXPECT_EQ(bar.mValue, 2);
    // The release steps once more, to 3, and restarts the count, so one hold afterwards moves
    // nothing.
    bar.OnButtonRelease(1);
    EXPECT_EQ(bar.mValue, 3);
    bar.OnButtonHeld(1); // the count starts again after a release
    EXPECT_EQ(bar.mValue, 3);
}

} // namespace

namespace
{

class RecordsConstants : public recordstest::WindowsTest
{
};

TEST_F(RecordsConstants, TheShippedGroupsAreReadAndAMissingKeyKeepsItsValue)
{
    // These values come from the shipped constants groups.
    EXPECT_EQ(tilvan::RecordsWindowLayout().line_space, 34);
    EXPECT_EQ(tilvan::RecordsWindowLayout().font, "FONT_DEFAULT");
    EXPECT_EQ(tilvan::StatisticsLayout().new_record, "New record!"); // its string reference expanded
    EXPECT_EQ(tilvan::StatisticsLayout().medals_dark_color, Olvarn::Color(110, 140, 170, 170));
    EXPECT_FLOAT_EQ(tilvan::StatisticsLayout().time_to_score_k, 0.5f);

    // A group that lacks "font" (the registry keeps earlier keys, so it is emptied first).
    tilvan::CConstantsRegistry::Instance()["records_window"].clear();
    // The group was emptied just before. A value set now must survive a load that does not mention
    // "font".
    tilvan::RecordsWindowLayout().font = "FONT_KEPT";
    const std::string file = mDir.File("partial.xml");
    // The file holds only line_space for the group, so only that value changes.
    std::ofstream(file) << "<data><constant group=\"records_window\" name=\"line_space\" value=\"12\"/></data>";
    tilvan::CConstantsRegistry::Instance().Load(file);
    EXPECT_EQ(tilvan::RecordsWindowLayout().line_space, 12);
    EXPECT_EQ(tilvan::RecordsWindowLayout().font, "FONT_KEPT");
}

TEST_F(RecordsConstants, TheShippedScoreServerAddressNamesNoOutsideHost)
{
    tilvan::CConstantsRegistry registry;
    registry.Load(testsupport::SourceDir() + "/data/properties/constants.xml");
    const std::string url = registry.Get("records", "url");
    // Only an empty address or one on this machine's loopback host passes.
    EXPECT_TRUE(url.empty() || url.rfind("http://127.0.0.1", 0) == 0 || url.rfind("http://localhost", 0) == 0) << url;
    // The shipped placeholder player name must not be empty.
    EXPECT_FALSE(registry.Get("records", "player").empty());
}

} // namespace

TEST_F(RecordsWindow, AReplayEntersTheDateItsRecordingEntered)
{
    // The clock's reading goes into the records, so a recording keeps it.
    mApp.Demo().StartRecording();
    // The reading taken while recording is stored in the demo.
    const uint64_t recorded = tilvan::SystemTimeTicks();
    mApp.Demo().Stop();
    // The pause makes any fresh reading later than the recorded one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    mApp.Demo().StartPlaying();
    // While the demo plays, the clock gives back the recorded reading, not the current time.
    EXPECT_EQ(tilvan::SystemTimeTicks(), recorded);
    mApp.Demo().Stop();
    // Without a demo the clock is read afresh.
    EXPECT_GT(tilvan::SystemTimeTicks(), recorded);
}

// The medals heading the columns and the crowns animate with every update, which asks for no draw:
// on a screen drawn by parts every frame still shows what a whole draw of the window shows.
TEST_F(RecordsWindow, AnimatedMedalsAndCrownsShowInEveryFrameDrawnByParts)
{
    Enter("Ana", 900);
    mRecords.mLocal[0].mCrown = true;
    // Each picture a strip of two cels of their own colours, a cel for 30 ms.
    for (const char* id :
         {"IMAGE_GUI_MEDALS_SUN", "IMAGE_GUI_MEDALS_STAR", "IMAGE_GUI_MEDALS_FISH", "IMAGE_GUI_MEDALS_CROWN"}) {
        // A 96 × 48 strip of two 48-pixel cels laid side by side. Each half is filled with a
        // colour of its own, so a frame showing the wrong cel differs.
        Olvarn::DDImage* strip = mResources.AddImage(id, 96, 48, 2, 1);
        std::vector<uint32_t> bits(96u * 48u);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = i % 96 < 48 ? 0xFFF0D060u : 0xFF3060F0u;
        strip->SetBits(bits.data(), 96, 48);
        // Two cels, 30 ms each.
        mResources.Animate(strip, 2, 30);
    }
    constexpr int kWidth = 1024, kHeight = 768;
    Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
    // The manager's screen is swapped for a test canvas and restored at the end.
    Olvarn::Image* previous = manager.mScreenImage;
    std::unique_ptr<Olvarn::MemoryImage> screen(widgettest::NewCanvas(kWidth, kHeight, 0xFF203040u));
    manager.mScreenImage = screen.get();
    manager.SetScreenSize(kWidth, kHeight);
    {
        CRecordsWindow window(true, mRecords, mProfiles);
        ASSERT_EQ(window.CrownIcons().size(), 1u);
        manager.AddWidget(&window);
        // The check compares what a draw by parts leaves on the screen with a whole draw of the
        // window.
        Olvarn::RedrawCheck check;
        manager.DrawWidgets();
        // The first draw is whole, so no drawn area or pieces are passed.
        check.Sent(manager, nullptr, nullptr);
        for (int update = 1; update <= 40; ++update) {
            manager.UpdateWidgets();
            // Only updates that drew something are reported, with the area and the pieces they
            // drew.
            if (manager.DrawWidgets())
                check.Sent(manager, &manager.DrawnArea(), &manager.DrawnPieces());
            check.Check(manager);
        }
        // At least 20 of the 40 updates must have drawn, and no checked frame may differ from a
        // whole draw.
        EXPECT_GE(check.FramesChecked(), 20);
        EXPECT_EQ(check.FramesDiffering(), 0);
        // The window is removed before it is destroyed at the end of the block.
        manager.RemoveWidget(&window);
    }
    manager.mScreenImage = previous;
}
