// The records window: tabs, rows, icons, scrolling, clearing and the first connection.
#include "records/CRecordsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "records/CConnectingDialog.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/CRecordsScrollbar.h"
#include "records/ProfileDialogParts.h"
#include "records/RecordsConstants.h"
#include "records/RecordsModal.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameButton.h"
#include "shell/GameServices.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

using namespace records;

namespace
{

// Rows are drawn white unless ShownRows marks them as the player's own.
const Olvarn::Color kWhite(255, 255, 255, 255);
// The player's own rows: locally the place of the latest result, online every real entry bearing
// the current profile's name.
const Olvarn::Color kYellow(255, 255, 0, 255);

// "%3s. " of the rank, then the name as it stands.
std::string RankAndName(int rank, const std::string& name)
{
    std::string number = std::to_string(rank);
    // Pads on the left only up to three characters: rank 7 gives "  7. Name", while rank 1000
    // stays four wide as "1000. Name".
    if (number.size() < 3)
        number.insert(0, 3 - number.size(), ' ');
    return number + ". " + name;
}

// "%.2i": at least two digits.
std::string TwoDigits(int value)
{
    char text[16];
    // Medal counts come out as 5 → "05" and 123 → "123"; sixteen bytes hold any int with its sign.
    std::snprintf(text, sizeof text, "%.2i", value);
    return text;
}

CImage Icon(const char* id, const CPointF& start, int row)
{
    CImage image(id);
    image.AddFlags(CImage::CENTER_POS);
    // Row 0 sits at the start position and each further row one line_space lower, the same step
    // DrawText uses, so a crown lines up with its row's text.
    image.SetPosition(int(start.mX), int(start.mY) + RecordsWindowLayout().line_space * row);
    image.RandomizeTime();
    return image;
}

// How wide each text of a row may be: the rank and name end before the crown (or the score), the
// score before the first medal column, and each medal count stays inside its column. 0: no bound
// (a layout that does not give one).
struct CRowColumns {
    // Pixel widths; mCount is shared by all three medal columns.
    int mName = 0;
    int mScore = 0;
    int mCount = 0;
};

// Pixels kept free between the end of one text and whatever starts after it.
constexpr int kColumnGap = 4;

CRowColumns RowColumns(const CRecordsWindowLayout& layout, Olvarn::Font& font)
{
    CRowColumns columns;
    int counts[] = {int(layout.star_count_pos.mX), int(layout.fish_count_pos.mX), int(layout.sun_count_pos.mX)};
    // Sorted, so the columns may appear in any order in the layout. The narrowest gap between
    // neighbouring count centres bounds every count column.
    std::sort(std::begin(counts), std::end(counts));
    const int spacing = std::min(counts[1] - counts[0], counts[2] - counts[1]);
    // A count is two digits; three fit, so the score keeps room for the nine digits a game reaches.
    if (spacing > kColumnGap)
        columns.mCount = std::min(spacing - kColumnGap, font.TextWidth("000"));
    const int scoreX = int(layout.score_start_pos.mX);
    // Counts are centred, so the leftmost count column begins half a column left of its centre.
    // With the numbers above and a score at x 300: 400 - 23 = 377, and mScore = 377 - 4 - 300 =
    // 73.
    const int scoreEnd = counts[0] - columns.mCount / 2;
    columns.mScore = std::max(scoreEnd - kColumnGap - scoreX, 0);
    Olvarn::Image* crown = services::FindImage("IMAGE_GUI_MEDALS_CROWN");
    // The crown is drawn centred, so its left edge lies half a cell left of crown_start_pos;
    // without the image, its centre is used.
    const int crownLeft = int(layout.crown_start_pos.mX) - (crown ? crown->GetCellWidth() / 2 : 0);
    const int nameX = int(layout.name_start_pos.mX);
    int nameEnd = scoreX;
    // The crown only bounds the name when it lies between the name's start and the score's start;
    // otherwise the name runs up to the score.
    if (crownLeft > nameX && crownLeft < nameEnd)
        nameEnd = crownLeft;
    columns.mName = std::max(nameEnd - kColumnGap - nameX, 0);
    return columns;
}

// The text as it fits the width: cut at its end with "..." when it is wider (a name of 64 bytes, a
// number of ten digits), nothing when not even that fits.
std::string FitText(Olvarn::Font& font, const std::string& text, int width)
{
    // A width of 0 or less means no bound, and the text is drawn whole.
    if (width <= 0 || font.TextWidth(text) <= width)
        return text;
    std::string cut = text;
    // Drops bytes from the end until the shortened text plus "..." fits.
    while (!cut.empty() && font.TextWidth(cut + "...") > width)
        cut.pop_back();
    cut += "...";
    // When "..." alone is wider than the width, the loop empties cut, and the check here returns
    // nothing.
    return font.TextWidth(cut) <= width ? cut : std::string();
}

void DrawText(Olvarn::Graphics& g, Olvarn::Font& font, const std::string& text, int width, const CPointF& at, int row)
{
    g.DrawString(FitText(font, text, width), int(at.mX), int(at.mY) + RecordsWindowLayout().line_space * row);
}

// A medal count sits centred under its column's icon.
void DrawCentredText(Olvarn::Graphics& g, Olvarn::Font& font, const std::string& text, int width, const CPointF& at,
                     int row)
{
    const std::string shown = FitText(font, text, width);
    // Centres the text as drawn, so a shortened count stays under its icon.
    g.DrawString(shown, int(at.mX) - font.TextWidth(shown) / 2, int(at.mY) + RecordsWindowLayout().line_space * row);
}

} // namespace

CRecordsWindow::CRecordsWindow(bool highlight, CRecords& records, CProfiles& profiles)
    : CGameDialog(kDialogId, "records", false), mRecords(records), mProfiles(profiles)
{
    // The medals heading the columns and the crowns animate with every update, which asks for no draw.
    mWatchesDraw = true;
    // last_record is a 1-based place, the same scale as the rank ShownRows compares against.
    mHighlight = highlight ? mRecords.last_record : -1;
    const CRecordsWindowLayout& layout = RecordsWindowLayout();
    auto* scrollbar = new CRecordsScrollbar(0, this);
    CGuiWindow::AddWidget(scrollbar);
    scrollbar->SetInvisibleWhenNoScroll(true);
    // The maximum is the row count and the page is the rows shown, so the scrollbar's value is the
    // first row shown (see ScrollPosition).
    scrollbar->SetMaxValue(double(mRecords.mLocal.size()));
    scrollbar->SetPageSize(kShownRows);
    scrollbar->ResizeScrollbar(int(layout.scroll_pos.mX), int(layout.scroll_pos.mY), int(layout.scroll_size.mX),
                               int(layout.scroll_size.mY));
    scrollbar->SetValue(0);
    mScrollbar = scrollbar;

    CreateButton(mOk, "ok");
    CreateButton(mClear, "clear");
    // Without a score server address, the daily and global tabs are never created. Every later use
    // of them checks for null.
    if (CRecords::HasRecordsUrl()) {
        CreateButton(mGlobalTab, "global");
        CreateButton(mDailyTab, "daily");
    }
    CreateButton(mLocalTab, "local");
    const int colors[][4] = {{255, 255, 255, 128}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    for (CGameButton* tab : {mLocalTab, mDailyTab, mGlobalTab}) {
        if (!tab)
            continue;
        tab->SetColorTableRGBA(colors, 3);
        if (Olvarn::Font* font = services::FindFont("FONT_TEXT"))
            tab->SetFont(font);
    }
    BuildIcons();
    PlaceTabs();
}

CRecordsWindow::~CRecordsWindow() = default;

CGameButton* CRecordsWindow::TabButton(int tab) const
{
    // Returns null for an unknown tab; SetTabLook ignores null.
    return tab == kLocal ? mLocalTab : tab == kDaily ? mDailyTab : tab == kGlobal ? mGlobalTab : nullptr;
}

const std::vector<CRecord>& CRecordsWindow::Table() const
{
    // Any tab other than daily or global shows the local table.
    return mTab == kDaily ? mRecords.mDaily : mTab == kGlobal ? mRecords.mGlobal : mRecords.mLocal;
}

void CRecordsWindow::SetTabLook(CGameButton* tab, bool active, int top)
{
    if (!tab)
        return;
    // The active tab is disabled so it cannot be pressed again, drawn with the active bookmark and
    // brought to the front. Inactive tabs sit bookmark_offset lower.
    if (active) {
        tab->mDisabledImage = services::FindImage("IMAGE_GUI_RECORDS_BOOKMARK_ACTIVE");
        tab->SetDisabled(true);
        if (tab->mManager)
            tab->mManager->BringToFront(tab);
        tab->Resize(tab->mX, top, tab->mWidth, tab->mHeight);
    } else {
        tab->mButtonImage = services::FindImage("IMAGE_GUI_RECORDS_BOOKMARK_NORMAL");
        tab->mOverImage = services::FindImage("IMAGE_GUI_RECORDS_BOOKMARK_OVER");
        tab->mDownImage = tab->mOverImage;
        tab->SetDisabled(false);
        tab->Resize(tab->mX, top + RecordsWindowLayout().bookmark_offset, tab->mWidth, tab->mHeight);
    }
}

void CRecordsWindow::PlaceTabs()
{
    if (mLocalTab && mDailyTab && mGlobalTab) {
        // With a non-negative bookmark_offset, the active tab always sits at this minimum.
        // Repeated calls therefore place the tabs the same way instead of lowering them again on
        // every switch.
        int top = std::min({mLocalTab->mY, mDailyTab->mY, mGlobalTab->mY});
        for (int tab : {kLocal, kDaily, kGlobal})
            SetTabLook(TabButton(tab), tab == mTab, top);
    } else if (mLocalTab) {
        // With only the local tab, it is always the active one and keeps its own position.
        SetTabLook(mLocalTab, true, mLocalTab->mY);
    }
}

void CRecordsWindow::BuildIcons()
{
    const CRecordsWindowLayout& layout = RecordsWindowLayout();
    const std::vector<CRecord>& table = Table();
    mCrownIcons.clear();
    // Crowns are rebuilt for the visible rows on every call; i is the row on screen, not in the
    // table.
    for (int i = 0; i < kShownRows && mFirstRow >= 0 && mFirstRow + i < int(table.size()); ++i)
        if (table[size_t(mFirstRow + i)].mCrown)
            mCrownIcons.push_back(Icon("IMAGE_GUI_MEDALS_CROWN", layout.crown_start_pos, i));
    // The medal icons are made only once; later calls refresh only the crowns.
    if (!mMedalIcons.empty())
        return;
    // One icon heads each medal column; the rows carry only the counts.
    mMedalIcons.push_back(Icon("IMAGE_GUI_MEDALS_STAR", layout.star_start_pos, 0));
    mMedalIcons.push_back(Icon("IMAGE_GUI_MEDALS_FISH", layout.fish_start_pos, 0));
    mMedalIcons.push_back(Icon("IMAGE_GUI_MEDALS_SUN", layout.sun_start_pos, 0));
}

bool CRecordsWindow::Connect()
{
    int result = RunModal(new CConnectingDialog(mRecords, SystemTimeTicks()), -1);
    // Success is remembered, so later switches to an online tab do not connect again.
    mConnected = result == CConnectingDialog::kSucceeded;
    if (!mConnected) {
        services::PlaySound("SOUND_CONNECTION_ERROR");
        RunModal(new CDialogBuilder("connection_failed", true), kMessageDialogId);
    }
    // Gives focus back to the window after the modal dialogs.
    Focus(this);
    return mConnected;
}

void CRecordsWindow::SwitchTab(int tab)
{
    if (tab != kLocal && tab != kDaily && tab != kGlobal)
        return;
    const bool online = tab != kLocal;
    if (online && !CRecords::HasRecordsUrl())
        return;
    // Only an actual switch to an online tab while not connected tries to connect; a failed
    // attempt leaves the current tab unchanged.
    if (tab != mTab && online && !mConnected && !Connect())
        return;
    const bool changed = tab != mTab;
    mTab = tab;
    if (changed) {
        const std::vector<CRecord>& table = Table();
        const int size = int(table.size());
        int first = 0;
        CProfile* current = mProfiles.GetCurrentProfile();
        // Online, the view starts at the current profile's first real entry, pulled back so that a
        // full page shows. Example: found at 95 of 100 rows, 95 + kShownRows reaches the end, so
        // first becomes 100 - kShownRows. The local table starts at the top.
        if (online && current) {
            for (int i = 0; i < size; ++i)
                if (!table[size_t(i)].mGenerated && table[size_t(i)].name == current->name) {
                    first = i;
                    break;
                }
            if (first + kShownRows >= size)
                first = std::max(size - kShownRows, 0);
        }
        mFirstRow = first;
        PlaceTabs();
        BuildIcons();
        mScrollbar->SetMaxValue(size);
        mScrollbar->SetValue(first);
    }
    // Only the local table can be cleared. This runs even when the tab did not change.
    if (mClear)
        mClear->SetDisabled(online);
}

void CRecordsWindow::Clear()
{
    // Only a plain yes clears: a box closed any other way keeps the table.
    if (RunModal(new CDialogBuilder("clear_records", true), kMessageDialogId) != CDialogBuilder::LEFT) {
        Focus(this);
        return;
    }
    Focus(this);
    // The highlighted place no longer exists once the table is cleared.
    mHighlight = -1;
    mRecords.ClearLocalRecords();
    // The placeholders have no crown, so the crown icons go.
    BuildIcons();
}

void CRecordsWindow::OnButtonRelease(int id)
{
    // The null checks are needed because the daily and global tabs may not exist.
    CGameDialog::OnButtonRelease(id);
    if (mOk && id == mOk->mId)
        Close(0);
    else if (mClear && id == mClear->mId)
        Clear();
    else if (mLocalTab && id == mLocalTab->mId)
        SwitchTab(kLocal);
    else if (mDailyTab && id == mDailyTab->mId)
        SwitchTab(kDaily);
    else if (mGlobalTab && id == mGlobalTab->mId)
        SwitchTab(kGlobal);
}

void CRecordsWindow::OnKeyDown(int key)
{
    // Enter and Escape both act as the OK button.
    if ((key == kKeyEnter || key == kKeyEscape) && mOk)
        OnButtonRelease(mOk->mId);
}

void CRecordsWindow::Update()
{
    CGameDialog::Update();
    for (CImage& icon : mMedalIcons)
        icon.Update(10);
    for (CImage& icon : mCrownIcons)
        icon.Update(10);
}

void CRecordsWindow::ScrollPosition(int id, double value)
{
    if (!mScrollbar)
        return;
    // Rounded down and kept at 0 or more; ShownRows and BuildIcons stop at the table's end.
    mFirstRow = std::max(int(std::floor(value)), 0);
    BuildIcons();
}

std::vector<CRecordsWindow::CShownRow> CRecordsWindow::ShownRows()
{
    std::vector<CShownRow> rows;
    const std::vector<CRecord>& table = Table();
    CProfile* current = mProfiles.GetCurrentProfile();
    // A table shorter than the page gives fewer rows.
    for (int i = 0; i < kShownRows && mFirstRow + i < int(table.size()); ++i) {
        const CRecord& r = table[size_t(mFirstRow + i)];
        const int rank = mFirstRow + i + 1;
        // A place nobody has reached yet stays an empty line instead of a made-up player.
        if (r.mGenerated) {
            rows.push_back({"", "", "", "", "", kWhite});
            continue;
        }
        // Locally, only the place of the latest result is marked; online, every entry with the
        // current profile's name is marked.
        bool mine = mTab == kLocal ? rank == mHighlight : (current && !r.mGenerated && r.name == current->name);
        // Example: place 3 with score 1200 and 5 stars gives "  3. Name", "1200" and "05".
        rows.push_back({RankAndName(rank, r.name), std::to_string(r.score), TwoDigits(r.star_medal),
                        TwoDigits(r.fish_medal), TwoDigits(r.sun_medal), mine ? kYellow : kWhite});
    }
    return rows;
}

void CRecordsWindow::Draw(Olvarn::Graphics& g)
{
    CGameDialog::Draw(g);
    for (CImage& icon : mMedalIcons)
        icon.Draw(g);
    for (CImage& icon : mCrownIcons)
        icon.Draw(g);
    const CRecordsWindowLayout& layout = RecordsWindowLayout();
    Olvarn::Font* font = services::FindFont(layout.font);
    // Without the font, only the icons are drawn.
    if (!font)
        return;
    // Restores the caller's font and colour when Draw returns.
    Olvarn::GraphicsStateSaver saver(g);
    g.SetFont(font);
    // Column widths are worked out on every draw from the layout and the font.
    const CRowColumns columns = RowColumns(layout, *font);
    std::vector<CShownRow> rows = ShownRows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const CShownRow& row = rows[size_t(i)];
        g.SetColor(row.mColor);
        DrawText(g, *font, row.mRankAndName, columns.mName, layout.name_start_pos, i);
        DrawText(g, *font, row.mScore, columns.mScore, layout.score_start_pos, i);
        DrawCentredText(g, *font, row.mStar, columns.mCount, layout.star_count_pos, i);
        DrawCentredText(g, *font, row.mFish, columns.mCount, layout.fish_count_pos, i);
        DrawCentredText(g, *font, row.mSun, columns.mCount, layout.sun_count_pos, i);
    }
}

} // namespace tilvan
