// The bonus level statistics window.
#include "records/CBonusStatisticsWindow.h"

#include "board/CPlayerInfo.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/CStatisticsWindow.h"
#include "records/RecordsConstants.h"
#include "shell/CGameButton.h"
#include "shell/GameServices.h"

namespace tilvan
{

// The countdown is built from the time left and the layout's time speed and time-to-score factor;
// it later turns that time into points step by step.
CBonusStatisticsWindow::CBonusStatisticsWindow(bool completed, int timeLeftMs, int levelCount, CPlayerInfo& player,
                                               CProfiles& profiles, CRecords& records)
    : CGameDialog(kDialogId, "bonus_statistics_window", true), mPlayer(player), mProfiles(profiles), mRecords(records),
      mLevelCount(levelCount), mCountDown(timeLeftMs, StatisticsLayout().time_speed, StatisticsLayout().time_to_score_k)
{
    // The numbers count and the badge pulses with every update, which asks for no draw.
    mWatchesDraw = true;
    // Copied before the completion points are added below and before any counting, so the level
    // score shown stays fixed while the total climbs.
    mLevelScore = float(mPlayer.statistic.score);
    mPause = StatisticsLayout().pause_time;
    // CreateButton leaves mOk null when the description has no "ok", so every later use checks it.
    // The button stays disabled until Finish, so the window cannot be closed mid-count.
    if (CreateButton(mOk, "ok"))
        mOk->SetDisabled(true);
    if (completed) {
        mPlayer.AddScore(kCompletionPoints, true);
        mPlayer.AddPearls(1);
    }
}

void CBonusStatisticsWindow::Finish()
{
    // Once, whether or not the description has an ok button.
    mFinished = true;
    if (mOk)
        mOk->SetDisabled(false);
    CProfile* profile = mProfiles.GetCurrentProfile();
    // The result enters the records with the score after all counting. A return other than -1
    // means it placed, which makes the new-record badge.
    if (profile && mRecords.AddResult(*profile, mPlayer.score, mLevelCount, SystemTimeTicks()) != -1)
        mBadge.Make(StatisticsLayout().new_record_font, StatisticsLayout().new_record);
}

void CBonusStatisticsWindow::Update()
{
    // Advanced before the pause check, so the badge animation keeps running through the pause and
    // the count.
    mTime += 10;
    CGameDialog::Update();
    // The pause counts down 10 per update; for example, a pause_time of 500 holds the count for 50
    // updates.
    mPause -= 10;
    if (mPause > 0)
        return;
    // One countdown step per update, each step's points added to the score. The return makes
    // Finish wait for the update after the last step.
    if (!mCountDown.IsDone()) {
        CTimeCountDown::Step step = mCountDown.Update();
        mPlayer.AddScore(step.mPoints, true);
        if (step.mTick)
            services::PlaySound("SOUND_COUNT");
        return;
    }
    // mFinished makes Finish run once, whichever path reaches it first.
    if (!mFinished)
        Finish();
}

int CBonusStatisticsWindow::RunUntilClosed(bool autoKill)
{
    // The lambda empties the countdown in one go, adding every remaining point without sounds,
    // then finishes; RunCountingWindow decides when it runs.
    return RunCountingWindow(*this, autoKill, [this] {
        while (!mCountDown.IsDone())
            mPlayer.AddScore(mCountDown.Update().mPoints, true);
        if (!mFinished)
            Finish();
    });
}

std::vector<std::string> CBonusStatisticsWindow::Texts() const
{
    return {std::to_string(mPlayer.score), std::to_string(int(mLevelScore)), FormatMinutes(mPlayer.statistic.time),
            FormatMinutes(float(mCountDown.TimeLeft())), std::to_string(mPlayer.statistic.mPearls)};
}

void CBonusStatisticsWindow::Draw(Olvarn::Graphics& g)
{
    CGameDialog::Draw(g);
    const CStatisticsLayout& layout = StatisticsLayout();
    // The badge is drawn whether or not the font is found below.
    mBadge.Draw(g, layout, mTime, 200, 54);
    Olvarn::Font* font = services::FindFont(layout.font);
    // Without the layout's font, only the dialog and the badge are drawn.
    if (!font)
        return;
    // The saver restores the font and colour that were set before the texts are drawn.
    Olvarn::GraphicsStateSaver saver(g);
    g.SetFont(font);
    g.SetColor(Olvarn::Color(255, 255, 255, 255));
    std::vector<std::string> texts = Texts();
    // Every value ends at its position, so the column stays straight while the numbers count up.
    const CPointF* right[] = {&layout.score_pos, &layout.level_score_pos, &layout.time_pos, &layout.time_left_pos,
                              &layout.pearls_pos};
    for (int i = 0; i < 5; ++i)
        g.DrawString(texts[size_t(i)], int(right[i]->mX) - font->TextWidth(texts[size_t(i)]), int(right[i]->mY));
}

void CBonusStatisticsWindow::OnButtonRelease(int id)
{
    CGameDialog::OnButtonRelease(id);
    if (mOk && id == mOk->mId)
        Close(0);
}

void CBonusStatisticsWindow::OnKeyDown(int key)
{
    // Any key presses ok, but only once Finish has enabled it.
    if (mOk && !mOk->mIsDisabled)
        OnButtonRelease(mOk->mId);
}

} // namespace tilvan
