// The info panel: its rows, its buttons and what a press on each does.
#include "screens/CInfoPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "board/BonusKinds.h"
#include "board/CElementType.h"
#include "board/CPlayerInfo.h"
#include "data/CConstantsRegistry.h"
#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Log.h"
#include "screens/COptionsDialog.h"
#include "shell/CScreen.h"
#include "shell/GameServices.h"
#include "shell/help/CHelpWindow.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

// Key codes that KeyDown routes to the menu and help buttons, so a key takes the same path as a
// click on that button.
constexpr int kKeyPause = 19;
constexpr int kKeyEscape = 27;
constexpr int kKeyP = 80;
constexpr int kKeyF1 = 112;
// The panel is laid out for the game's fixed 1024-pixel width.
constexpr float kDesignWidth = 1024;
// The smallest total Init gives the snail's clock. With a pause of 2500 ms left, the total is
// 10000 and the clock starts at floor(360 - 2500*360/10000) = 270, so a short leftover shows as a
// small sector rather than a full clock.
constexpr float kClockMinimum = 10000;

// One known button: the name used in the "id" attribute of its row, its control id, its tool slot
// (-1 for a button without one) and whether it buys a use of that slot rather than spending one.
struct ButtonName {
    const char* mName;
    int mId;
    int mSlot;
    bool mBuy;
};

// The only buttons the panel knows; a row whose id is not listed here is skipped by LoadConfig and
// never becomes a widget.
const ButtonName kButtonNames[] = {
    {"id_next_ice", CInfoPanel::kNextIce, -1, false},
    {"id_menu", CInfoPanel::kMenu, -1, false},
    {"id_help", CInfoPanel::kHelp, -1, false},
    {"id_create", CInfoPanel::kCreate, kSlotPufferfish, false},
    {"id_create_plus", CInfoPanel::kCreatePlus, kSlotPufferfish, true},
    {"id_pause", CInfoPanel::kPause, kSlotSnail, false},
    {"id_pause_plus", CInfoPanel::kPausePlus, kSlotSnail, true},
    {"id_destroy", CInfoPanel::kDestroy, kSlotHammerfish, false},
    {"id_destroy_plus", CInfoPanel::kDestroyPlus, kSlotHammerfish, true},
    {"id_move", CInfoPanel::kMove, kSlotOctopus, false},
    {"id_move_plus", CInfoPanel::kMovePlus, kSlotOctopus, true},
    {"id_minimize", CInfoPanel::kMinimize, -1, false},
    {"id_close", CInfoPanel::kClose, -1, false},
};

// Linear search by control id; null for an id outside the table, which CreateButtons takes as a
// reason to skip the row.
const ButtonName* FindName(int id)
{
    for (const ButtonName& n : kButtonNames)
        if (n.mId == id)
            return &n;
    return nullptr;
}

// The font id comes from the constant that CheckConfig requires whenever there are buttons;
// FindFont's result can still be null, and callers check it.
Olvarn::Font* PanelFont()
{
    return services::FindFont(CConstantsRegistry::Instance().Get("info_panel", "font"));
}

// At least two digits, zero-padded: 7 gives "07", 123 gives "123", -1 gives "-1". Sixteen bytes
// hold any int with its sign.
std::string Format2(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02i", n);
    return text;
}

} // namespace

// --- configuration -----------------------------------------------------------------------------

CInfoPanelConfig& CInfoPanel::Config()
{
    // One configuration shared by every panel; LoadConfig adds to it and ClearConfig resets it.
    static CInfoPanelConfig config;
    return config;
}

void CInfoPanel::ClearConfig()
{
    // Needed before the rows are read again, since LoadConfig appends buttons and images and would
    // otherwise double them.
    Config() = CInfoPanelConfig();
}

// Exact, case-sensitive match against the table; the first entry with that name wins.
int CInfoPanel::ButtonIdOf(const std::string& name)
{
    for (const ButtonName& n : kButtonNames)
        if (name == n.mName)
            return n.mId;
    return -1;
}

int CInfoPanel::ToolButtonId(int slot)
{
    // Relies on the enum placing each tool button directly before its buy button, in slot order.
    // OnButton turns ids back into slots with the inverse, (id - kCreate) / 2 and (id -
    // kCreatePlus) / 2.
    return slot >= 0 && slot < 4 ? kCreate + 2 * slot : -1;
}

int CInfoPanel::BuyButtonId(int slot)
{
    return slot >= 0 && slot < 4 ? kCreatePlus + 2 * slot : -1;
}

void CInfoPanel::DeclareSchema(CXmlDataReader& reader)
{
    // Every attribute defaults to "", so a row that leaves one out reads it as empty; the order
    // declared here is the order GetRow fills its arguments in LoadConfig.
    for (const char* a :
         {"id", "pos", "front_image", "image", "press_image", "over_image", "off_image", "size", "text", "count_pos"})
        reader.DeclareAttribute("info_panel_button", a, "");
    for (const char* a : {"id", "text", "text_pos", "info_pos"})
        reader.DeclareAttribute("info_panel_label", a, "");
    for (const char* a : {"id", "pos"})
        reader.DeclareAttribute("info_panel_image", a, "");
    for (const char* a : {"lt_pos", "rb_pos"})
        reader.DeclareAttribute("info_panel_pointrect", a, "");
}

void CInfoPanel::LoadConfig(CXmlDataReader& reader)
{
    CInfoPanelConfig& c = Config();
    for (int i = 0, n = reader.GetRowCount("info_panel_button"); i < n; ++i) {
        std::string name;
        CInfoPanelButtonInfo info;
        CLocalizedText text;
        std::string countPos;
        // The arguments follow the declared attribute order, id first, count_pos last.
        reader.GetRow("info_panel_button", i, name, info.pos, info.mFrontImage, info.image, info.mPressImage,
                      info.mOverImage, info.mOffImage, info.mSize, text, countPos);
        // An empty count_pos keeps the default position {5, 37}.
        if (!countPos.empty())
            ParseFloatPair(countPos.c_str(), info.mCountPos.mX, info.mCountPos.mY);
        info.id = ButtonIdOf(name);
        if (info.id < 0) {
            // A misspelt id would make a button vanish without a trace.
            Olvarn::LogWrite(
                Olvarn::LogLevel::Warning, "%s: info_panel_button row %i has the unknown id \"%s\" and is skipped",
                reader.Source().empty() ? "info panel rows" : reader.Source().c_str(), i + 1, name.c_str());
            continue;
        }
        // The localized text is resolved once, at load time.
        info.text = text.Get();
        c.buttons.push_back(info);
    }
    for (int i = 0, n = reader.GetRowCount("info_panel_image"); i < n; ++i) {
        CInfoPanelImageInfo info;
        reader.GetRow("info_panel_image", i, info.id, info.pos);
        c.images.push_back(info);
    }
    // Each row replaces the area, so the last row wins. The corners become position and size,
    // truncated: lt (800, 300) and rb (860, 330) give the area 800, 300, 60 by 30.
    for (int i = 0, n = reader.GetRowCount("info_panel_pointrect"); i < n; ++i) {
        CFloatPair lt, rb;
        reader.GetRow("info_panel_pointrect", i, lt, rb);
        c.mAreaX = static_cast<int>(lt.mX);
        c.mAreaY = static_cast<int>(lt.mY);
        c.mAreaWidth = static_cast<int>(rb.mX - lt.mX);
        c.mAreaHeight = static_cast<int>(rb.mY - lt.mY);
    }
    // Only the ids "score", "level" and "points" are used; any other id is dropped without a
    // warning, and a later row with the same id replaces the earlier one.
    for (int i = 0, n = reader.GetRowCount("info_panel_label"); i < n; ++i) {
        std::string id;
        CLocalizedText text;
        CInfoPanelLabel label;
        reader.GetRow("info_panel_label", i, id, text, label.mTextPos, label.mInfoPos);
        label.text = text.Get();
        if (id == "score")
            c.score = label;
        else if (id == "level")
            c.level = label;
        else if (id == "points")
            c.points = label;
    }
}

void CInfoPanel::CheckConfig()
{
    // A panel without buttons draws no button labels, so it needs no font constant.
    if (Config().buttons.empty())
        return;
    if (CConstantsRegistry::Instance().Get("info_panel", "font").empty())
        throw std::runtime_error("The info panel's buttons need the constant \"font\" of the group \"info_panel\" "
                                 "(the id of a font resource), and properties/constants.xml has none.");
}

// Applies the same sizing rule as CreateButtons, from the first row with that id only. A size of 0
// by 0 takes the cell size of the button's image, and stays 0 by 0 when the image is not found.
bool CInfoPanel::ButtonRect(int id, int& x, int& y, int& w, int& h)
{
    for (const CInfoPanelButtonInfo& info : Config().buttons) {
        if (info.id != id)
            continue;
        float width = info.mSize.mX, height = info.mSize.mY;
        if (width == 0 && height == 0) {
            if (Olvarn::Image* image = services::FindImage(info.image)) {
                width = static_cast<float>(image->GetCellWidth());
                height = static_cast<float>(image->GetCellHeight());
            }
        }
        x = static_cast<int>(info.pos.mX);
        y = static_cast<int>(info.pos.mY);
        w = static_cast<int>(width);
        h = static_cast<int>(height);
        return true;
    }
    return false;
}

// --- buttons -----------------------------------------------------------------------------------

CInfoPanelButton::CInfoPanelButton(int id, Olvarn::ButtonListener* listener, int bonusSlot, bool buyButton)
    : CGameButton(id, listener), mBonusSlot(bonusSlot), mBuyButton(buyButton), control(id),
      clock(services::FindImage("IMAGE_GUI_BUTTON_SHADOW"), Olvarn::OlvarnVector2(0, 0))
{
    // Its look follows the player's counts and pearls, the level's state and the slow-down's clock,
    // none of which asks the button to be drawn again.
    mWatchesDraw = true;
}

// The script control is updated with the fraction scaled by ten as its milliseconds.
void CInfoPanelButton::UpdateFraction(float fraction)
{
    const float ms = fraction * 10;
    control.Update(ms);
    // The creature on the button only moves while the pointer is on a usable button.
    if ((mIsHovered || mIsPressed) && !mInactive && !mLocked) {
        normalLayer.RemoveFlags(CImage::STOP_ANIMATION);
    } else {
        normalLayer.AddFlags(CImage::STOP_ANIMATION);
        // Resetting the time makes the creature start again from its first frame on the next
        // hover.
        normalLayer.ResetTime();
    }
    CGameButton::UpdateFraction(fraction);
    // Runs every frame after the base update, so the look follows the player's counts and pearls
    // even when nothing asks for it.
    RefreshUse();
}

void CInfoPanelButton::RefreshUse()
{
    // Buttons without a tool slot, and locked ones, keep the visibility and state the panel gave
    // them.
    if (mBonusSlot < 0 || mLocked)
        return;
    const CPlayerInfo& player = CPlayerInfo::Instance();
    // A buy button is unusable while the pearls do not cover the price; a tool button is unusable
    // at a count of zero or below.
    mInactive = mBuyButton ? !player.CanAffordBonus(mBonusSlot) : player.GetBonusCount(mBonusSlot) <= 0;
    // The snail's clock is the only sign of a running slow-down: its button stays in sight, in its
    // unusable look, until the clock has run out, even when that was the last snail.
    SetVisible(!mInactive || mClockTotal != 0);
}

void CInfoPanelButton::Draw(Olvarn::Graphics& g)
{
    // mIsDisabled is forced only for this draw, so the base draws the disabled image, and is then
    // restored, so what SetDisabled stored is kept.
    const bool wasDisabled = mIsDisabled;
    if (mInactive || mLocked)
        mIsDisabled = true;
    CGameButton::Draw(g);
    mIsDisabled = wasDisabled;
    // The clock sector is drawn over the button, modulated at alpha 100 so the button shows
    // through it.
    if (mClockTotal != 0) {
        Olvarn::GraphicsStateSaver saver(g);
        g.SetModulateImages(true);
        g.SetColor(Olvarn::Color(255, 255, 255, 100));
        clock.Draw(g);
    }
    // Only tool buttons show their count; buy buttons share the slot but show none.
    if (mBonusSlot >= 0 && !mBuyButton) {
        if (Olvarn::Font* font = services::FindFont("FONT_DEFAULT")) {
            Olvarn::GraphicsStateSaver saver(g);
            g.SetFont(font);
            g.SetColor(Olvarn::Color(10, 79, 130, 255));
            g.DrawString(Format2(CPlayerInfo::Instance().GetBonusCount(mBonusSlot)), int(mCountPos.mX),
                         int(mCountPos.mY));
        }
    }
}

void CInfoPanelButton::SetDisabled(bool disabled)
{
    // A locked button ignores the call, so the panel's lock is not undone by others enabling it.
    if (!mLocked)
        CGameButton::SetDisabled(disabled);
}

void CInfoPanelButton::Resize(int x, int y, int width, int height)
{
    CGameButton::Resize(x, y, width, height);
    // The script control and the clock are both centred on the button, so each resize rebuilds the
    // clock sector at the new centre.
    control.SetPosition(static_cast<float>(x) + static_cast<float>(width) / 2,
                        static_cast<float>(y) + static_cast<float>(height) / 2);
    clock = CImageSector(services::FindImage("IMAGE_GUI_BUTTON_SHADOW"),
                         Olvarn::OlvarnVector2(static_cast<float>(width) / 2, static_cast<float>(height) / 2));
    // Puts the running clock's angle back on the rebuilt sector without taking any time off.
    AdvanceClock(0);
}

void CInfoPanelButton::OnMouseEnter()
{
    control.MouseEnter();
    CGameButton::OnMouseEnter();
}

void CInfoPanelButton::OnMouseLeave()
{
    control.MouseLeave();
    CGameButton::OnMouseLeave();
}

void CInfoPanelButton::OnMouseMove(int x, int y)
{
    control.MouseMove(x, y);
    CGameButton::OnMouseMove(x, y);
}

void CInfoPanelButton::SetClock(float t, float total)
{
    // A negative time left counts as zero before t is added. With 3000 ms left, SetClock(10000,
    // -1) gives 13000 left and a total of 13000, so the angle starts at 0.
    mClockLeft = std::max(mClockLeft, 0.0f) + t;
    mClockTotal = total == -1 ? mClockLeft : total;
    AdvanceClock(0);
}

void CInfoPanelButton::AdvanceClock(float ms)
{
    // No clock is running, so there is nothing to advance or draw.
    if (mClockTotal == 0)
        return;
    mClockLeft -= ms;
    // The first angle grows from 0 toward 360 as time runs out: with a total of 10000 and 7500
    // left it is floor(360 - 270) = 90.
    clock.SetAngles(static_cast<int>(std::floor(360 - mClockLeft * 360 / mClockTotal)), 360);
    // Once the time has run out, both values drop to zero. That ends the overlay, and RefreshUse
    // may then hide a snail button with no uses left.
    if (mClockLeft <= 0)
        mClockLeft = mClockTotal = 0;
}

void CInfoPanelButton::StopClock()
{
    // Drawing stops, but a positive time left is kept, so a later SetClock adds its time to it.
    mClockLeft = std::max(mClockLeft, 0.0f);
    mClockTotal = 0;
}

// The area reports to the scripts under the pearl counter's control id.
CInfoPanelArea::CInfoPanelArea() : mControl(CInfoPanel::kPearlCountArea) {}

void CInfoPanelArea::UpdateFraction(float fraction)
{
    mControl.Update(fraction * 10);
}

void CInfoPanelArea::Resize(int x, int y, int width, int height)
{
    // The widget's own Resize is used; then the script control is centred on the area.
    Olvarn::Widget::Resize(x, y, width, height);
    mControl.SetPosition(static_cast<float>(x) + static_cast<float>(width) / 2,
                         static_cast<float>(y) + static_cast<float>(height) / 2);
}

// --- the panel ---------------------------------------------------------------------------------

CInfoPanel::CInfoPanel(CPlay& play) : owner(play)
{
    // The panel is put against the right edge of the design width. The image is already set by the
    // member initializer, so its width is known here; an image 224 wide gives x 800.
    mPanelX = kDesignWidth - mPanel.GetDimensions().x;
    mPanelY = 0;
    // The panel's images are taken from the configuration once; rows loaded later reach only
    // panels made after them.
    for (const CInfoPanelImageInfo& info : Config().images)
        images.emplace_back(info.id, static_cast<int>(info.pos.mX), static_cast<int>(info.pos.mY));
}

CInfoPanel::~CInfoPanel()
{
    // Takes the widgets off the manager and deletes them, so no widget outlives the panel.
    RemoveButtons();
}

void CInfoPanel::RemoveButtons()
{
    // Without a widget manager, the widgets are still deleted; they were never added.
    Olvarn::WidgetManager* widgets = services::WidgetManager();
    if (mArea) {
        if (widgets)
            widgets->RemoveWidget(mArea);
        delete mArea;
        mArea = nullptr;
    }
    for (CInfoPanelButton* button : buttons) {
        if (widgets)
            widgets->RemoveWidget(button);
        delete button;
    }
    buttons.clear();
    // These point into the deleted buttons and must not be used again before CreateButtons sets
    // them.
    mNextButton = mCloseButton = mMinimizeButton = mClockButton = nullptr;
}

// The panel owns every widget made here as a raw pointer; RemoveButtons must run first or the old
// ones are leaked and stay on screen, and Init does this.
void CInfoPanel::CreateButtons()
{
    Olvarn::WidgetManager* widgets = services::WidgetManager();
    const CInfoPanelConfig& c = Config();
    // The hint area is made even without a pointrect row, and is then 0 by 0 at the origin.
    mArea = new CInfoPanelArea();
    mArea->Resize(c.mAreaX, c.mAreaY, c.mAreaWidth, c.mAreaHeight);
    if (widgets)
        widgets->AddWidget(mArea);
    Olvarn::Font* font = PanelFont();
    for (const CInfoPanelButtonInfo& info : c.buttons) {
        const ButtonName* name = FindName(info.id);
        // Cannot happen for rows LoadConfig accepted, but rows pushed into Config() by other code
        // are checked again here.
        if (!name)
            continue;
        Olvarn::Image* image = services::FindImage(info.image);
        float width = info.mSize.mX, height = info.mSize.mY;
        if (width == 0 && height == 0 && image) {
            width = static_cast<float>(image->GetCellWidth());
            height = static_cast<float>(image->GetCellHeight());
        }
        auto* button = new CInfoPanelButton(info.id, this, name->mSlot, name->mBuy);
        button->mCountPos = info.mCountPos;
        button->normalLayer = CImage(info.mFrontImage);
        // The front image is scaled to half the button's width for every id from kCreate up,
        // minimise and close included. A 64-wide button with a 64-wide front image gets scale 0.5.
        if (info.id >= kCreate && button->normalLayer.GetDimensions().x > 0)
            button->normalLayer.SetScale(width / 2 / button->normalLayer.GetDimensions().x);
        // Only the tool buttons and their buy buttons, ids 4 to 11, are mirrored.
        if (info.id >= kCreate && info.id <= kMovePlus)
            button->normalLayer.AddFlags(CImage::MIRRORED);
        button->Resize(static_cast<int>(info.pos.mX), static_cast<int>(info.pos.mY), static_cast<int>(width),
                       static_cast<int>(height));
        button->mButtonImage = image;
        button->mOverImage = services::FindImage(info.mOverImage);
        button->mDownImage = services::FindImage(info.mPressImage);
        button->mDisabledImage = services::FindImage(info.mOffImage);
        button->SetColor(0, Olvarn::Color(0, 97, 146, 255));
        button->SetColor(1, Olvarn::Color(0, 95, 202, 255));
        button->SetColor(2, Olvarn::Color(0, 157, 206, 128));
        button->mLabel = info.text;
        if (font)
            button->SetFont(font);
        // Every button starts visible; the next Update and RefreshUse hide the locked and unusable
        // ones.
        button->SetVisible(true);
        if (widgets)
            widgets->AddWidget(button);
        buttons.push_back(button);
        // When two rows share one of these ids, the later button is the one cached.
        if (info.id == kNextIce)
            mNextButton = button;
        else if (info.id == kClose)
            mCloseButton = button;
        else if (info.id == kMinimize)
            mMinimizeButton = button;
        else if (info.id == kPause)
            mClockButton = button;
    }
}

void CInfoPanel::Init()
{
    mPanel = std::string("IMAGE_GUI_INFO_PANEL");
    // Lets Init run again without duplicating the widgets.
    RemoveButtons();
    CreateButtons();
    CHintRegistry::Instance().ScriptHost().CallFunction("hint_main");
    // A bonus level locks and hides every button but menu and help from the start.
    if (owner.Level().is_bonus())
        SetBonusLevel(true);
    // Resumes the owner's running pause on the clock. A pause of 0 gives SetClock(0, 10000), whose
    // AdvanceClock(0) finds no time left and clears the clock at once.
    if (mClockButton) {
        const float t = std::max(owner.GetPause(), 0.0f);
        mClockButton->SetClock(t, std::max(t, kClockMinimum));
    }
}

void CInfoPanel::SetBonusLevel(bool bonus)
{
    // Menu and help are never touched; passing false unlocks and shows every other button.
    for (CInfoPanelButton* button : buttons) {
        if (button->mId == kMenu || button->mId == kHelp)
            continue;
        button->mLocked = bonus;
        button->SetVisible(!bonus);
    }
}

void CInfoPanel::Update(float ms)
{
    mPanel.Update(ms);
    for (CImage& image : images)
        image.Update(ms);
    const CLevel& level = owner.Level();
    const int state = level.get_state();
    // Before the start and while the level ends, every button is locked and hidden, bonus level or
    // not.
    const bool lock = state == CLevel::ending || state == CLevel::before_start;
    for (CInfoPanelButton* button : buttons) {
        // On a bonus level in play, only menu, help, minimise and close are unlocked; the tool and
        // next buttons keep the locks SetBonusLevel gave them.
        if (!lock && level.is_bonus()) {
            const int id = button->mId;
            if (id == kMenu || id == kHelp || id == kMinimize || id == kClose) {
                button->mLocked = false;
                button->SetVisible(true);
            }
        } else {
            button->mLocked = lock;
            button->SetVisible(!lock);
        }
        // A tool that cannot be used stays hidden rather than flashing up until its next update.
        button->RefreshUse();
    }
    // The slow-down clock is cut off as the level ends, whatever is left on it.
    if (mClockButton && state == CLevel::ending)
        mClockButton->StopClock();
    // The next-piece button is shown and usable only in the normal state, unless a lock already
    // hides it.
    if (mNextButton && !mNextButton->mLocked) {
        const bool normal = state == CLevel::normal;
        mNextButton->mInactive = !normal;
        mNextButton->SetVisible(normal);
    }
    // The clock runs on the same milliseconds as the panel.
    if (mClockButton)
        mClockButton->AdvanceClock(ms);
}

std::string CInfoPanel::ScoreText(int score)
{
    // Counts the decimal digits: 1234 has four, so five padding zeros come first in the first
    // colour marker, then "1234" in the second. A negative score such as -5 counts one digit and
    // gets eight zeros before "-5". Nine digits or more get no padding.
    int digits = 1;
    for (int n = score / 10; n != 0; n /= 10)
        ++digits;
    std::string text;
    if (digits < 9)
        text = "^6E99C31" + std::string(static_cast<size_t>(9 - digits), '0');
    return text + "^FFFFFF1" + std::to_string(score);
}

void CInfoPanel::Draw(Olvarn::Graphics& g)
{
    mPanel.DrawAt(g, static_cast<int>(mPanelX), static_cast<int>(mPanelY));
    for (CImage& image : images)
        image.Draw(g);
    Olvarn::Font* font = services::FindFont("FONT_DEFAULT");
    // Without the default font, the panel image and its images are drawn but no label or value is.
    if (!font)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    g.SetFont(font);
    g.SetColor(Olvarn::Color(255, 255, 255, 255));
    const CInfoPanelConfig& c = Config();
    const CPlayerInfo& player = CPlayerInfo::Instance();
    auto at = [](const CFloatPair& p, int& x, int& y) {
        x = static_cast<int>(p.mX);
        y = static_cast<int>(p.mY);
    };
    int x = 0, y = 0;
    at(c.score.mTextPos, x, y);
    g.DrawString(c.score.text, x, y);
    at(c.score.mInfoPos, x, y);
    g.DrawTextJustified(ScoreText(player.score), x, y, 0, Olvarn::Graphics::JUSTIFY_LEFT);
    g.SetColor(Olvarn::Color(255, 255, 255, 255));
    at(c.level.mTextPos, x, y);
    g.DrawString(c.level.text, x, y);
    at(c.level.mInfoPos, x, y);
    // The player's level is stored from zero and shown from one, so level 0 shows as "01".
    g.DrawString(Format2(player.level + 1), x, y);
    at(c.points.mTextPos, x, y);
    g.DrawString(c.points.text, x, y);
    at(c.points.mInfoPos, x, y);
    g.DrawString(Format2(player.points), x, y);
}

// The first button with that id, or null when the panel has none, for example before Init.
CInfoPanelButton* CInfoPanel::FindButton(int id) const
{
    for (CInfoPanelButton* button : buttons)
        if (button->mId == id)
            return button;
    return nullptr;
}

bool CInfoPanel::ClickButton(int id, CCursor& cursor)
{
    CInfoPanelButton* button = FindButton(id);
    if (!button)
        return false;
    int x = 0, y = 0;
    // The scripts get the last mouse position, since a key press can reach this path with no
    // click.
    services::LastMousePosition(x, y);
    const bool inert = button->IsInert();
    // The scripts hear of the click even on an inert button, flagged as such, while the false
    // result keeps the caller from acting on it.
    button->control.MouseClick(x, y, &cursor, inert);
    return !inert;
}

void CInfoPanel::SetClock(float t, float total)
{
    if (mClockButton)
        mClockButton->SetClock(t, total);
}

void CInfoPanel::OnButtonRelease(int id)
{
    // Every release clicks, usable or not, before the owner hears of it.
    services::PlaySound("SOUND_BUTTON_CLICK");
    owner.ButtonDepress(id);
}

void CInfoPanel::UseTool(int slot, int tool, CCursor& cursor)
{
    const int state = cursor.GetState();
    // Choosing the tool already in hand puts it back and frees the cursor.
    if (state == tool) {
        cursor.SetState(CCursor::free);
        return;
    }
    // A piece in hand stays there.
    if (state == CCursor::element_state || state == CCursor::octopus_element)
        return;
    // With no uses left in the slot, the cursor stays as it is.
    if (CPlayerInfo::Instance().GetBonusCount(slot) > 0)
        cursor.SetState(tool);
}

void CInfoPanel::OnButton(int id, CCursor& cursor)
{
    // Close and minimise act at once, without telling the scripts, and only while their own
    // buttons exist and are usable.
    if (id == kClose && mCloseButton && !mCloseButton->IsInert()) {
        // Offsets tuned in the running game are kept; nothing is written when none changed.
        if (!SaveOffsetsFile(""))
            Olvarn::LogWrite(Olvarn::LogLevel::Error, "The offsets file could not be written");
        services::Quit();
        return;
    }
    if (id == kMinimize && mMinimizeButton && !mMinimizeButton->IsInert()) {
        services::MinimizeWindow();
        return;
    }
    CPlayerInfo& player = CPlayerInfo::Instance();
    switch (id) {
    case kMenu:
        if (ClickButton(id, cursor))
            services::OpenDialog(new COptionsDialog(&owner, "paused"), COptionsDialog::kDialogId);
        break;
    case kNextIce:
        if (ClickButton(id, cursor)) {
            // Bringing the next piece early sets the player's flag and adds 10 to the score.
            owner.Level().BringNextElement();
            player.SetFlag(CPlayerInfo::next_ice_used);
            player.AddScore(10, true);
        }
        break;
    case kHelp:
        if (ClickButton(id, cursor)) {
            // Help opens only when the owner's own owner is a screen; otherwise the press does
            // nothing.
            if (auto* screen = dynamic_cast<CScreen*>(owner.GetOwner()))
                CHelpWindow::Open(screen, true);
        }
        break;
    case kCreatePlus:
    case kPausePlus:
    case kDestroyPlus:
    case kMovePlus:
        if (ClickButton(id, cursor))
            player.BuyBonus((id - kCreatePlus) / 2);
        break;
    case kPause:
        // The click is reported before the count is checked, so the scripts hear of a press even
        // with no snail left. Play then runs at half speed for kSnailTime, and the clock gets that
        // time added to what is left.
        if (ClickButton(id, cursor) && player.GetBonusCount(kSlotSnail) > 0) {
            services::PlaySound("SOUND_SNAIL");
            owner.AddPause(0.5f, kSnailTime);
            SetClock(kSnailTime, -1);
            player.AddBonusCount(kSlotSnail, -1);
            player.SetBonusUsed(kSlotSnail);
        }
        break;
    case kCreate:
    case kDestroy:
    case kMove:
        if (ClickButton(id, cursor)) {
            // The tool's slot: kMove (10) gives (10 - 4) / 2 = 3. kPause is handled apart because
            // the snail acts at once rather than going to the cursor.
            const int slot = (id - kCreate) / 2;
            UseTool(slot, SlotToCursorState(slot), cursor);
        }
        break;
    default:
        break;
    }
}

void CInfoPanel::KeyDown(int key, CCursor& cursor)
{
    // Escape, Pause and P all open the menu as a click on its button would, with the same checks.
    if (key == kKeyEscape || key == kKeyPause || key == kKeyP)
        OnButton(kMenu, cursor);
    else if (key == kKeyF1)
        OnButton(kHelp, cursor);
}

} // namespace tilvan
