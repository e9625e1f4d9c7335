// The level statistics window.
#include "records/CStatisticsWindow.h"

#include <algorithm>
#include <cstdio>

#include "board/CPlayerInfo.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/RecordsConstants.h"
#include "shell/CGameButton.h"
#include "shell/GameServices.h"
#include "shell/script/ScriptApi.h"
#include "widgets/Widget.h"
#include "widgets/WidgetHost.h"

namespace tilvan
{

namespace
{

const Olvarn::Color kWhite(255, 255, 255, 255);

// Starts the text its own width left of at.mX so it ends there; a text 40 pixels wide at x 300
// starts at 260.
void DrawRightAligned(Olvarn::Graphics& g, Olvarn::Font& font, const std::string& text, const CPointF& at)
{
    g.DrawString(text, int(at.mX) - font.TextWidth(text), int(at.mY));
}

} // namespace

// Braced in CMedalsLost's field order: bonus_lost fills mFish, bonus_used mStar and feedback mSun,
// so reordering those fields would swap which medal each flag costs.
CMedalsLost MedalsLost(const CLevelStatistic& statistic)
{
    return {statistic.bonus_lost, statistic.bonus_used, statistic.feedback};
}

std::string FormatMinutes(float ms)
{
    // Whole seconds, cut toward zero and never below 0: 125500 ms gives 125 s and "2:05", and -500
    // ms gives 0 and "0:00".
    int seconds = std::max(int(ms / 1000), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%i:%02i", seconds / 60, seconds % 60);
    return text;
}

CStatisticsWindow::CStatisticsWindow(int levelIndex, int levelCount, CPlayerInfo& player, CProfiles& profiles,
                                     CRecords& records)
    : CGameDialog(kDialogId, "statistics_window", true), mPlayer(player), mProfiles(profiles), mRecords(records),
      mLevelCount(levelCount), mLevel(levelIndex)
{
    // The numbers count, the medals brighten and move and the badge pulses with every update, which
    // asks for no draw.
    mWatchesDraw = true;
    const CStatisticsLayout& layout = StatisticsLayout();
    mLevelScore = mPlayer.statistic.score;
    mPause = layout.pause_time;
    mPearlScore = layout.pearl_score;
    if (CreateButton(mOk, "ok"))
        mOk->SetDisabled(true);

    CProfile* profile = mProfiles.GetCurrentProfile();
    const int held = profile ? profile->GetMedals(mLevel) : 0;
    struct Kind {
        const char* mImage;
        int mControl;
        int mBit;
    };
    // Sun, star, fish is the order of EMedalIndex, and the crown is appended last as index 3, so
    // Finish reaches each medal by kSun, kStar, kFish and kCrown.
    const Kind kinds[] = {{"IMAGE_GUI_MEDALS_SUN", CONTROL_MEDAL_SUN, CProfile::kSunMedal},
                          {"IMAGE_GUI_MEDALS_STAR", CONTROL_MEDAL_STAR, CProfile::kStarMedal},
                          {"IMAGE_GUI_MEDALS_FISH", CONTROL_MEDAL_FISH, CProfile::kFishMedal}};
    mMedals.reserve(4);
    float x = layout.medals_pos.mX;
    const float y = layout.medals_pos.mY;
    for (const Kind& kind : kinds) {
        CImage image(kind.mImage);
        const Olvarn::OlvarnVector2& size = image.GetDimensions();
        // Each medal's right edge sits at x and its bottom at y, then x moves by medals_delta:
        // with medals_pos.mX 400, widths of 50 and a delta of 110 the medals span 350-400, 410-460
        // and 470-520.
        x -= size.x;
        image.SetPosition(int(x), int(y - size.y));
        image.RandomizeTime();
        mMedals.emplace_back(image, layout.medals_dark_color, kind.mControl);
        x += layout.medals_delta;
        if (held & kind.mBit)
            mMedals.back().ShowHeld();
    }
    CImage crown("IMAGE_GUI_MEDALS_CROWN");
    crown.AddFlags(CImage::CENTER_POS);
    crown.SetPosition(int(layout.crown_pos.mX), int(layout.crown_pos.mY));
    crown.RandomizeTime();
    mMedals.emplace_back(crown, Olvarn::Color(0, 0, 0, 0), CONTROL_MEDAL_CROWN);
    if (profile && profile->HasCrown())
        mMedals.back().ShowHeld();
}

int RunCountingWindow(Olvarn::Dialog& window, bool autoKill, const std::function<void()>& countAtOnce)
{
    Olvarn::WidgetHost* host = window.GetHost();
    // Calls the base run directly, not the virtual one, because CStatisticsWindow::RunUntilClosed
    // passes itself here and would otherwise call back into itself without end.
    const int result = window.Olvarn::Dialog::RunUntilClosed(false);
    if (result == Olvarn::Dialog::kNoResult)
        countAtOnce();
    if (autoKill && host)
        host->CloseDialog(window.mId);
    return result;
}

bool CStatisticsWindow::ConvertPearls(bool withSound)
{
    // False means nothing is left to count: not the last level, no points, or the count-up already
    // done.
    if (!IsLastLevel() || mPlayer.points <= 0 || (mPearls && mPearls->IsDone()))
        return false;
    if (!mPearls)
        mPearls.emplace(mPlayer.points, StatisticsLayout().pearl_speed);
    const int n = std::min(mPearls->Update(), mPlayer.points);
    if (n > 0) {
        mPlayer.AddPearls(-n);
        if (withSound)
            services::PlaySound("SOUND_COUNT");
        // Each pearl is worth more than the last: with pearl_score 100 and pearl_score_delta 10,
        // three pearls add 100 + 110 + 120 = 330 and leave mPearlScore at 130.
        for (int i = 0; i < n; ++i) {
            mPlayer.AddScore(mPearlScore, false);
            mPearlScore += StatisticsLayout().pearl_score_delta;
        }
    }
    // True even when this update moved no pearl, so Update keeps waiting instead of calling
    // Finish.
    return true;
}

void CStatisticsWindow::Finish()
{
    // Set first, so neither Update nor the count-at-once path of the run calls Finish a second
    // time.
    mFinished = true;
    const CMedalsLost lost = MedalsLost(mPlayer.statistic);
    CProfile* profile = mProfiles.GetCurrentProfile();
    if (profile) {
        const int held = profile->GetMedals(mLevel);
        // Sounds go by award order, not medal kind: the first medal awarded plays SOUND_MEDAL1,
        // and a crown after three medals plays the fourth entry.
        const char* sounds[] = {"SOUND_MEDAL1", "SOUND_MEDAL2", "SOUND_MEDAL3", "SOUND_MEDAL1"};
        int next = 0;
        float delay = 0;
        // Each award plays at the running delay; a medal adds 280 after it and the crown 500
        // before it, so three medals and the crown come at 0, 280, 560 and 1340.
        auto award = [&](int index, float extraDelay) {
            delay += extraDelay;
            mMedals[size_t(index)].Award(80, delay, services::FindSound(sounds[next++]));
        };
        const struct {
            bool mLost;
            int mIndex;
            int mBit;
        } medals[] = {{lost.mSun, kSun, CProfile::kSunMedal},
                      {lost.mStar, kStar, CProfile::kStarMedal},
                      {lost.mFish, kFish, CProfile::kFishMedal}};
        for (const auto& m : medals) {
            if (m.mLost || (held & m.mBit))
                continue;
            award(m.mIndex, 0);
            delay += 280;
            profile->AddMedals(mLevel, m.mBit);
        }
        if (IsLastLevel() && !profile->HasCrown()) {
            award(kCrown, 500);
            profile->SetCrown();
        }
        // Without a profile there is no one to enter the result for.
        if (mRecords.AddResult(*profile, mPlayer.score, mLevelCount, SystemTimeTicks()) != -1) {
            // The player's new-record flag is set only after the last level, while the badge is
            // made for any level whose score enters the table.
            if (IsLastLevel())
                mPlayer.mNewRecord = true;
            mBadge.Make(StatisticsLayout().new_record_font, StatisticsLayout().new_record);
        }
    }
    if (mOk)
        mOk->SetDisabled(false);
}

void CStatisticsWindow::Update()
{
    CGameDialog::Update();
    mTime += 10;
    for (CStatisticsMedal& medal : mMedals)
        medal.Update(10);
    mPause -= 10;
    // The stages follow one another: the pause runs out, then pearls convert while ConvertPearls
    // returns true, then Finish runs once; a pause_time of 1000 holds the first 100 updates.
    if (mPause > 0)
        return;
    if (ConvertPearls())
        return;
    if (!mFinished)
        Finish();
}

int CStatisticsWindow::RunUntilClosed(bool autoKill)
{
    // Counting at once converts the remaining pearls silently, then finishes, so medals and the
    // record are entered even for a window closed early.
    return RunCountingWindow(*this, autoKill, [this] {
        while (ConvertPearls(false)) {
        }
        if (!mFinished)
            Finish();
    });
}

std::vector<std::string> CStatisticsWindow::Texts() const
{
    return {std::to_string(mPlayer.score), std::to_string(mLevelScore), FormatMinutes(mPlayer.statistic.time),
            std::to_string(mPlayer.statistic.mBonuses), std::to_string(mPlayer.statistic.mPearls)};
}

void CStatisticsWindow::Draw(Olvarn::Graphics& g)
{
    CGameDialog::Draw(g);
    const CStatisticsLayout& layout = StatisticsLayout();
    mBadge.Draw(g, layout, mTime, 180, 74);
    for (CStatisticsMedal& medal : mMedals)
        medal.Draw(g);
    Olvarn::Font* font = services::FindFont(layout.font);
    if (!font)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    g.SetFont(font);
    g.SetColor(kWhite);
    std::vector<std::string> texts = Texts();
    // Every value ends at its position, so the column stays straight while the numbers count up.
    DrawRightAligned(g, *font, texts[0], layout.score_pos);
    DrawRightAligned(g, *font, texts[1], layout.level_score_pos);
    DrawRightAligned(g, *font, texts[2], layout.time_pos);
    DrawRightAligned(g, *font, texts[3], layout.animals_pos);
    DrawRightAligned(g, *font, texts[4], layout.pearls_pos);
}

void CStatisticsWindow::OnButtonRelease(int id)
{
    CGameDialog::OnButtonRelease(id);
    if (mOk && id == mOk->mId)
        Close(0);
}

void CStatisticsWindow::OnKeyDown(int key)
{
    // Any key acts as OK, but only once Finish has enabled it.
    if (mOk && !mOk->mIsDisabled)
        OnButtonRelease(mOk->mId);
}

void CStatisticsWindow::OnMouseMove(int x, int y)
{
    CGameDialog::OnMouseMove(x, y);
    for (CStatisticsMedal& medal : mMedals)
        medal.MouseMove(x, y);
}

void CStatisticsWindow::OnMouseDown(int x, int y, int clickCode)
{
    const int clicks = Olvarn::Widget::ClickCountForClickCode(clickCode);
    // Only single or double clicks of button 0 go to the medals, with x, y and the point shifted
    // by the dialog's position; a medal that takes the click ends it, and any other click goes to
    // the base class.
    if (Olvarn::Widget::ButtonForClickCode(clickCode) == 0 && (clicks == 1 || clicks == 2))
        for (CStatisticsMedal& medal : mMedals)
            if (medal.MouseDown(x, y, mX + x, mY + y))
                return;
    CGameDialog::OnMouseDown(x, y, clickCode);
}

} // namespace tilvan
