// The level map: background by progress, level dots, caption, and starting the chosen level.
#include "screens/CMapWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "board/CPlayerInfo.h"
#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "play/CPlay.h"
#include "records/CProfiles.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameButton.h"
#include "shell/CGuiWindow.h"
#include "shell/GameServices.h"
#include "shell/GameTiming.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{
const Olvarn::Color kCaptionInk(72, 44, 18, 255);
} // namespace

namespace
{

// Compared with the key codes KeyDown receives: 13 is the ASCII carriage return sent by Enter, and
// 27 is Escape.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

// The map's window, whose buttons report to the map.
class CMapGui : public CGuiWindow
{
public:
    // Each released button's id goes straight to the map's ButtonDepress, which sorts it into
    // menu, replay or play.
    explicit CMapGui(CMapWindow& map) : CGuiWindow("map_window"), mMap(map) {}
    void OnButtonRelease(int id) override { mMap.ButtonDepress(id); }
    // The window's own images are exposed so that TakeChangedAreas and QuietUpdates can watch them
    // alongside the map's.
    const std::vector<CImage>& Images() const { return images; }

private:
    CMapWindow& mMap;
};

int ConstantInt(const char* group, const char* key)
{
    // v starts at 0, so the result is 0 if the registry leaves it untouched.
    int v = 0;
    CConstantsRegistry::Instance().GetInt(group, key, v);
    return v;
}

} // namespace

CMapConfig& MapConfig()
{
    // Built on first use and shared by the loader and every map window; the loader only appends,
    // so loading twice doubles the rows.
    static CMapConfig config;
    return config;
}

void DeclareMapSchema(CXmlDataReader& reader)
{
    // Declared in the same order in which LoadMapConfig passes the values to GetRow.
    for (const char* a : {"image", "pos", "from_level", "to_level"})
        reader.DeclareAttribute("map_window_image", a, "");
    for (const char* a : {"pos", "is_big"})
        reader.DeclareAttribute("map_window_dot", a, "");
    reader.DeclareAttribute("config_map", "text_pos", "");
}

void LoadMapConfig(CXmlDataReader& reader)
{
    CMapConfig& c = MapConfig();
    for (int i = 0, n = reader.GetRowCount("map_window_image"); i < n; ++i) {
        CMapImageRow row;
        CFloatPair pos;
        int from = 0, to = 0;
        reader.GetRow("map_window_image", i, row.image, pos, from, to);
        row.x = static_cast<int>(pos.mX);
        row.y = static_cast<int>(pos.mY);
        // The data counts levels from 1, and the rows hold 0-based indices; for example,
        // from_level 3 gives mFirst 2, while 0 or a missing value gives 0.
        row.mFirst = from - 1 < 0 ? 0 : from - 1;
        // A to_level below 1 leaves the range open: mLast becomes GetLevelCount(), one past the
        // last index, so BuildBackground never treats that picture as melting inside the campaign.
        row.mLast = to - 1 < 0 ? GetLevelCount() : to - 1;
        c.images.push_back(row);
    }
    for (int i = 0, n = reader.GetRowCount("map_window_dot"); i < n; ++i) {
        CMapDotRow row;
        CFloatPair pos;
        reader.GetRow("map_window_dot", i, pos, row.mBig);
        row.x = pos.mX;
        row.y = pos.mY;
        c.dots.push_back(row);
    }
    // Each row overwrites the caption position, so the last row read wins.
    for (int i = 0, n = reader.GetRowCount("config_map"); i < n; ++i) {
        CFloatPair pos;
        reader.GetRow("config_map", i, pos);
        c.mTextX = pos.mX;
        c.mTextY = pos.mY;
    }
}

CMapWindow::CMapWindow(CGameStateHost* host, bool newGame) : newGame(newGame)
{
    owner = host;
}

CMapWindow::~CMapWindow() = default;

namespace
{
int gAskedStartLevel = 0;
} // namespace

void CMapWindow::AskStartLevel(int number)
{
    // Kept only until the next start-of-game Activate, which reads it and clears it.
    gAskedStartLevel = number;
}

void CMapWindow::Activate()
{
    // After a won level the map offers the next one; at the start of a game it begins at the first.
    CPlayerInfo& player = CPlayerInfo::Instance();
    if (newGame) {
        // A start-of-game map begins at the first level, unless a recorded run asked for another.
        player.level = 0;
        // With no level asked, an empty text is passed; atoi turns empty or non-numeric text into
        // 0, which fails the range check. For example, an asked 3 becomes "3", and the player's
        // level becomes 2.
        const std::string asked =
            services::SyncTextWithDemo(gAskedStartLevel > 0 ? std::to_string(gAskedStartLevel) : std::string());
        // Cleared so that a later new game begins at the first level unless a level is asked for
        // again.
        gAskedStartLevel = 0;
        const int number = std::atoi(asked.c_str());
        if (number >= 1 && number <= GetLevelCount())
            player.level = number - 1;
    } else {
        player.level += 1;
    }
    mWindow = std::make_unique<CMapGui>(*this);
    mWindow->CreateButton(menuButton, "menu");
    mWindow->CreateButton(replayButton, "replay");
    mWindow->CreateButton(playButton, "play");
    // CreateButton may leave a button null, so each one is checked before it is used here and in
    // KeyDown.
    if (playButton)
        playButton->blinkFlags = 1;
    if (replayButton && newGame)
        replayButton->SetDisabled(true);
    // The builds run before melted is set: BuildBackground may start the melt, and BuildDots may
    // fade dots in, only while melted is still false.
    BuildBackground();
    BuildCaption();
    BuildDots();
    melted = true;
    if (Olvarn::WidgetManager* widgets = services::WidgetManager())
        mWindow->AddWidgetsToManager(widgets);
    CProfiles& profiles = CProfiles::Instance();
    // The level now on the map is recorded as reached, so a later start-of-game map offers it.
    if (profiles.EnsureCurrentProfile())
        profiles.RaiseMaxLevel(player.level);
}

void CMapWindow::Deactivate()
{
    // Only the widgets leave the manager; the window itself stays until the map is destroyed.
    if (mWindow)
        if (Olvarn::WidgetManager* widgets = services::WidgetManager())
            mWindow->RemoveWidgetsFromManager(widgets);
}

void CMapWindow::BuildBackground()
{
    images.clear();
    meltImages.clear();
    const int level = CPlayerInfo::Instance().level;
    // A picture is shown while the level lies in its range. After a won level, a picture whose
    // range ended just before it melts away: a row covering 0 to 4 melts when the level becomes 5.
    for (const CMapImageRow& row : MapConfig().images) {
        if (row.mFirst <= level && level <= row.mLast)
            images.emplace_back(row.image, row.x, row.y);
        else if (!newGame && level == row.mLast + 1)
            meltImages.emplace_back(row.image, row.x, row.y);
    }
    // The melt starts at most once per map, with its length taken from the constants and a sound.
    if (!meltImages.empty() && !melted) {
        meltTime = meltRemaining = CConstantsRegistry::Instance().GetFloat("main_menu", "melt_time");
        services::PlaySound("SOUND_MELT");
    }
}

void CMapWindow::BuildCaption()
{
    // A dot under the mouse names its own level in the caption; otherwise the caption names the
    // current level.
    int index = lightDot != -1 ? lightDot : CPlayerInfo::Instance().level;
    const CLevelInfo* info = GetLevelInfo(index);
    if (!info) {
        caption = "Error: level is missing!";
        return;
    }
    // The caption text comes from the data: its codes are filled, never handed to printf.
    caption = SubstituteTextCodes(GetStringTable().GetString(142), {std::to_string(index + 1), info->name.Get()});
}

void CMapWindow::ChooseDotImage(Dot& dot)
{
    // The suffixes are tried in order of priority: pressed, then off, then over; a dot in none of
    // these states keeps the plain image.
    std::string id = dot.isBig ? "IMAGE_GUI_MAP_BIGDOT" : "IMAGE_GUI_MAP_SMALLDOT";
    if (dot.pressed)
        id += "_PRESS";
    else if (dot.off)
        id += "_OFF";
    else if (dot.over)
        id += "_OVER";
    dot.image = services::FindImage(id);
}

void CMapWindow::BuildDots()
{
    dots.clear();
    const auto& rows = MapConfig().dots;
    const int n = static_cast<int>(rows.size());
    const int p = CPlayerInfo::Instance().level;
    // A start-of-game map offers the levels the profile has reached.
    int first = p;
    if (newGame) {
        CProfile* profile = CProfiles::Instance().EnsureCurrentProfile();
        // With no profile, only the last row is offered. If max_level is below n, the first
        // max_level + 1 dots are offered; otherwise all are. For example, n 10 and max_level 3
        // give first 4, so dots 0 to 3 are offered.
        first = !profile ? n - 1 : profile->max_level < n ? profile->max_level + 1 : n;
    }
    // The loaders keep these inside the campaign; the dots are only ever looked up inside the rows.
    first = std::clamp(first, 0, n);
    // Dots are listed up to and including the first big dot after first, or to the end if there is
    // none. For example, with first 1 and a big dot at 2, dots 0 to 2 are shown.
    int last = first + 1;
    while (last < n && !rows[static_cast<size_t>(last)].mBig)
        ++last;
    // After a win, while the melt has not run, the dots past a big current dot fade in one after
    // another.
    bool fadeIn = !newGame && !melted && p >= 0 && p < n && rows[static_cast<size_t>(p)].mBig;
    int k = 0;
    for (int i = 0; i <= last && i < n; ++i) {
        const CMapDotRow& row = rows[static_cast<size_t>(i)];
        Dot dot;
        dot.isBig = row.mBig;
        dot.x = row.x;
        dot.y = row.y;
        dot.off = i >= first;
        dot.pressed = i == p;
        if (fadeIn && i > p) {
            dot.showTime = static_cast<float>(ConstantInt("main_menu", "dot_show_time"));
            // Each later dot waits one more delay. With a show time of 500 and a delay of 200, the
            // third fading dot (k 2) starts at 900 and stays hidden until 500 remain.
            dot.showRemaining = dot.showTime + static_cast<float>(k++ * ConstantInt("main_menu", "dot_show_delay"));
        }
        ChooseDotImage(dot);
        dots.push_back(dot);
    }
}

namespace
{

// How opaque a dot is drawn now: 255 when settled, 0 while it waits or has not yet begun to show.
int DotAlpha(const CMapWindow::Dot& dot)
{
    if (dot.showTime == 0)
        return 255;
    if (dot.showRemaining > dot.showTime)
        return 0;
    // The opacity is the fraction of the show time that has passed; for example, showTime 500 and
    // 250 remaining give floor(0.5 * 255) = 127.
    return std::clamp(static_cast<int>(std::floor((1 - dot.showRemaining / dot.showTime) * 255)), 0, 255);
}

Olvarn::Rect DotArea(const CMapWindow::Dot& dot)
{
    if (!dot.image)
        return Olvarn::Rect();
    const int w = dot.image->GetWidth(), h = dot.image->GetHeight();
    // The dot is centred on its position, as Draw and HitDot also place it; a dot with no image
    // gives an empty rect.
    return Olvarn::Rect(static_cast<int>(dot.x) - w / 2, static_cast<int>(dot.y) - h / 2, w, h);
}

uint64_t DotLook(const CMapWindow::Dot& dot)
{
    // Changes when the image or the opacity changes; since the alpha stays below 257, two
    // opacities of the same image never share a value.
    return reinterpret_cast<uintptr_t>(dot.image) * 257 + uint64_t(DotAlpha(dot));
}

// The band the caption is written in: its line, a line above and below for the font's reach.
Olvarn::Rect CaptionArea()
{
    Olvarn::Font* font = services::FindFont("FONT_DEFAULT");
    const int height = font ? font->Height() : 0;
    const int y = static_cast<int>(MapConfig().mTextY);
    // With a height of 20 and mTextY 400, the area is (-20, 360, 4096, 82), which covers the text
    // Draw writes at y + height/2.
    return Olvarn::Rect(-height, y - 2 * height, 4096, 4 * height + 2);
}

} // namespace

bool CMapWindow::HitDot(const Dot& dot, int px, int py)
{
    if (!dot.image)
        return false;
    int w = dot.image->GetWidth(), h = dot.image->GetHeight();
    int left = static_cast<int>(dot.x) - w / 2, top = static_cast<int>(dot.y) - h / 2;
    // Half-open bounds: the right and bottom edges are outside the dot.
    return left <= px && px < left + w && top <= py && py < top + h;
}

void CMapWindow::UpdateF(float ms)
{
    for (CImage& image : images)
        image.Update(ms);
    for (Dot& dot : dots)
        if (dot.showTime != 0) {
            dot.showRemaining -= ms;
            // Reaching zero clears both values, so the dot counts as settled for DotAlpha, Draw
            // and QuietUpdates.
            if (dot.showRemaining <= 0)
                dot.showRemaining = dot.showTime = 0;
        }
    if (meltTime != 0) {
        meltRemaining -= ms;
        if (meltRemaining <= 0) {
            meltRemaining = meltTime = 0;
        } else {
            // The alpha falls linearly; for example, meltTime 1000 with 250 remaining gives 63.
            // When the melt ends, meltTime becomes 0 and Draw stops drawing the melt images.
            int alpha = meltRemaining >= meltTime ? 255 : static_cast<int>(std::floor(meltRemaining * 255 / meltTime));
            for (CImage& image : meltImages)
                image.SetAlpha(std::min(alpha, 255));
        }
    }
    if (mWindow)
        mWindow->UpdateImages(ms);
}

void CMapWindow::Draw(Olvarn::Graphics& g)
{
    // Restores g's colour, font and modulation when Draw returns.
    Olvarn::GraphicsStateSaver saver(g);
    for (CImage& image : images)
        image.Draw(g);
    if (meltTime != 0)
        for (CImage& image : meltImages)
            image.Draw(g);
    if (mWindow)
        mWindow->DrawWindow(g);
    // Dots and the caption are drawn after the window, so they lie above its images.
    for (const Dot& dot : dots) {
        if (!dot.image)
            continue;
        int x = static_cast<int>(dot.x) - dot.image->GetWidth() / 2;
        int y = static_cast<int>(dot.y) - dot.image->GetHeight() / 2;
        // A dot still waiting to show is skipped entirely.
        if (dot.showTime == 0) {
            g.DrawImage(dot.image, x, y);
        } else if (dot.showRemaining <= dot.showTime) {
            const int alpha = DotAlpha(dot);
            if (alpha > 0) {
                // Modulation lets the colour's alpha scale the image; it is switched off again so
                // that later draws are unaffected.
                g.SetModulateImages(true);
                g.SetColor(Olvarn::Color(255, 255, 255, alpha));
                g.DrawImage(dot.image, x, y);
                g.SetModulateImages(false);
            }
        }
    }
    if (Olvarn::Font* font = services::FindFont("FONT_DEFAULT")) {
        g.SetFont(font);
        // Dark ink: the caption is written on the map's pale parchment.
        g.SetColor(kCaptionInk);
        // The caption is centred horizontally on mTextX.
        float x = MapConfig().mTextX - static_cast<float>(font->TextWidth(caption)) / 2;
        float y = MapConfig().mTextY + static_cast<float>(font->Height()) / 2;
        g.DrawString(caption, static_cast<int>(x), static_cast<int>(y));
    }
}

bool CMapWindow::TakeChangedAreas(std::vector<Olvarn::Rect>& areas)
{
    std::vector<CWatchedPart> parts;
    auto addImage = [&parts](const CImage& image, bool shown) {
        const Olvarn::OlvarnVector2 at = image.GetPosition();
        parts.push_back({ImageRect(image, int(at.x), int(at.y)), shown ? ImageLook(image) : 0});
    };
    for (const CImage& image : images)
        addImage(image, true);
    // A hidden melt image gets look 0, so its area is reported as changed when the melt ends.
    for (const CImage& image : meltImages)
        addImage(image, meltTime != 0);
    if (mWindow)
        for (const CImage& image : static_cast<const CMapGui&>(*mWindow).Images())
            addImage(image, true);
    for (const Dot& dot : dots)
        parts.push_back({DotArea(dot), DotLook(dot)});
    // The caption is drawn again whole when its text changes; it never leaves its band.
    std::hash<std::string> hashText;
    parts.push_back({CaptionArea(), hashText(caption)});
    // The watch compares these parts with the previous take and adds to areas only what differs.
    return mAreaWatch.Take(std::move(parts), areas);
}

namespace
{

// Looks no further: the loop does not wait longer than this many updates anyway.
constexpr int kQuietLookAhead = 16;

// The updates before the image's own update next changes what a draw of it shows.
int ImageQuietUpdates(const CImage& image, float ms)
{
    // Steps a second CImage built from this one, up to the look-ahead, and returns the number of
    // updates before its rect or look differs; 0 means the very next update changes it.
    const Olvarn::Rect area = ImageRect(image, int(image.GetPosition().x), int(image.GetPosition().y));
    const uint64_t look = ImageLook(image);
    CImage ahead(image);
    for (int n = 0; n < kQuietLookAhead; ++n) {
        ahead.Update(ms);
        if (ImageLook(ahead) != look ||
            !(ImageRect(ahead, int(ahead.GetPosition().x), int(ahead.GetPosition().y)) == area))
            return n;
    }
    return kQuietLookAhead;
}

int DotQuietUpdates(const CMapWindow::Dot& dot, float ms)
{
    // A settled dot never changes by itself.
    if (dot.showTime == 0)
        return kQuietLookAhead;
    const uint64_t look = DotLook(dot);
    CMapWindow::Dot ahead = dot;
    for (int n = 0; n < kQuietLookAhead; ++n) {
        // Repeats UpdateF's countdown on a copy of the dot.
        ahead.showRemaining -= ms;
        if (ahead.showRemaining <= 0)
            ahead.showRemaining = ahead.showTime = 0;
        if (DotLook(ahead) != look)
            return n;
    }
    return kQuietLookAhead;
}

} // namespace

int CMapWindow::QuietUpdates() const
{
    // During the melt, every update changes the picture. The melt images are left out below
    // because they change only while the melt runs.
    if (meltTime != 0)
        return 0;
    const float ms = kUpdateStepMs;
    int quiet = kQuietLookAhead;
    for (const CImage& image : images)
        quiet = std::min(quiet, ImageQuietUpdates(image, ms));
    if (mWindow)
        for (const CImage& image : static_cast<const CMapGui&>(*mWindow).Images())
            quiet = std::min(quiet, ImageQuietUpdates(image, ms));
    for (const Dot& dot : dots)
        quiet = std::min(quiet, DotQuietUpdates(dot, ms));
    // The caption is left out of this count, since it changes only on mouse input.
    return quiet;
}

void CMapWindow::StartLevel()
{
    if (!owner)
        return;
    // Blocks the caller, polling every 10 ms, until loading has finished or failed.
    while (!owner->IsLoaded() && !owner->LoadingFailed())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CPlayerInfo& player = CPlayerInfo::Instance();
    if (newGame)
        player.start_level = player.level;
    owner->SetState(new CPlay(owner));
}

void CMapWindow::ButtonDepress(int id)
{
    services::PlaySound("SOUND_BUTTON_CLICK");
    if (id == kMenu) {
        if (owner) {
            owner->AbortLoading();
            owner->ReturnToMainMenu();
        }
    } else if (id == kReplay) {
        auto* dialog = new CDialogBuilder("replay_warning", true);
        // A dialog result of 1 leaves the map as it is.
        if (services::RunDialog(dialog, -1, true) == 1)
            return;
        if (!owner)
            return;
        while (!owner->IsLoaded() && !owner->LoadingFailed())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The level's start state is restored before the level is played again.
        CPlayerInfo::Instance().RestoreLevelStartSnapshot();
        owner->SetState(new CPlay(owner));
    } else if (id == kPlay) {
        StartLevel();
    }
}

void CMapWindow::MouseMove(int x, int y)
{
    // Dots respond to the mouse only on a start-of-game map.
    if (!newGame)
        return;
    lightDot = -1;
    bool lost = false;
    for (size_t i = 0; i < dots.size(); ++i) {
        Dot& dot = dots[i];
        if (dot.off)
            continue;
        // Only the first dot hit lights up; any other dot that was lit loses its highlight.
        if (lightDot == -1 && HitDot(dot, x, y)) {
            if (!dot.over)
                services::PlaySound("SOUND_MAP_BUTTON_ON");
            dot.over = true;
            lightDot = static_cast<int>(i);
            services::SetAppCursor(1);
        } else if (dot.over) {
            dot.over = false;
            lost = true;
        }
        ChooseDotImage(dot);
    }
    // The cursor is reset only when a dot lost the mouse and no dot took it.
    if (lost && lightDot == -1)
        services::SetAppCursor(0);
    BuildCaption();
}

void CMapWindow::MouseDown(int x, int y, int clicks)
{
    // Only single and double clicks act.
    if (!newGame || (clicks != 1 && clicks != 2))
        return;
    for (size_t i = 0; i < dots.size(); ++i) {
        Dot& dot = dots[i];
        if (dot.off || !HitDot(dot, x, y))
            continue;
        services::PlaySound("SOUND_BUTTON_CLICK");
        CPlayerInfo::Instance().level = static_cast<int>(i);
        // A double click, or a click on the dot already pressed, starts that level; a first single
        // click only selects it.
        if (clicks == 2 || dot.pressed) {
            StartLevel();
            return;
        }
        for (Dot& other : dots) {
            other.pressed = &other == &dot;
            ChooseDotImage(other);
        }
        // The background follows the newly chosen level. No melt starts here, because melt
        // pictures are collected only when the map is not a new game.
        BuildBackground();
        BuildCaption();
        return;
    }
}

void CMapWindow::KeyDown(int key)
{
    // Keys work only if the matching button exists.
    if (key == kKeyEnter && playButton)
        ButtonDepress(kPlay);
    else if (key == kKeyEscape && menuButton)
        ButtonDepress(kMenu);
}

} // namespace tilvan
