// The main menu drawn by changed areas, and drawn over a kept picture of what lies below its snow,
// shows every pixel a whole redraw and a draw without that picture show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "PatternPaint.h"
#include "core/HashMix.h"
#include "data/CXmlDataReader.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/CAreaWatch.h"
#include "screens/CMainMenu.h"
#include "screens/CMainMenuScene.h"
#include "shell/CGuiDescriptions.h"
#include "shell/CLayerObject.h"
#include "shell/ShellTestSupport.h"
#include "widgets/WidgetManager.h"
#include "world/scenery/CSun.h"

using namespace tilvan;
using screenstest::Paint;

namespace
{

constexpr int kWidth = 1024, kHeight = 768;

// Flakes that fall and turn at their own speeds, each a picture drawn like the world's effects draw
// theirs: some by their corner, some about their centre, some larger than the picture. With `moves`,
// they move only in the steps it names and stand still in the others; with `tellsParts`, they tell
// each flake as a part, as the particles do.
class FallingPictures : public CSceneEffect
{
public:
    explicit FallingPictures(int count, std::function<bool(int step)> moves = {}, bool tellsParts = false)
        : mMoves(std::move(moves)), mTellsParts(tellsParts)
    {
        for (int i = 0; i < count; ++i) {
            Flake f{CImage("IMAGE_FLAKE"), float((i * 97) % kWidth), float((i * 61) % kHeight), 0.3f + float(i % 4),
                    float(i % 3) * 0.05f};
            f.image.SetScale(i % 5 == 0 ? 1.5f : 1.0f);
            if (i % 2)
                f.image.AddFlags(CImage::CENTER_POS);
            flakes.push_back(f);
        }
    }
    void Update(float) override
    {
        if (mMoves && !mMoves(++mStep))
            return;
        for (Flake& f : flakes) {
            f.y += f.speed;
            f.x += f.speed * 0.4f;
            f.angle += f.turn;
            if (f.y > kHeight + 20)
                f.y = -20;
        }
    }
    void Draw(Olvarn::Graphics& g) override
    {
        for (Flake& f : flakes)
            f.image.DrawRotated(g, int(f.x), int(f.y), f.angle, -1, -1);
    }
    bool AddReach(std::vector<Olvarn::Rect>& areas) const override
    {
        for (const Flake& f : flakes)
            areas.push_back(ImageReach(f.image, int(f.x), int(f.y)));
        return true;
    }
    bool AddParts(std::vector<CWatchedPart>& parts) const override
    {
        if (!mTellsParts)
            return false;
        for (const Flake& f : flakes)
            parts.push_back(
                {ImageReach(f.image, int(f.x), int(f.y)),
                 Olvarn::HashMix(uint64_t(uint32_t(int(f.x))) << 32 | uint32_t(int(f.y)), Olvarn::FloatBits(f.angle))});
        return true;
    }

private:
    struct Flake {
        CImage image;
        float x, y, speed, turn;
        float angle = 0;
    };
    std::vector<Flake> flakes;
    std::function<bool(int)> mMoves;
    bool mTellsParts = false;
    int mStep = 0;
};

// A box over the menu, as a dialog lies there: translucent, so every blend over it shows.
class Veil : public Olvarn::Widget
{
public:
    Veil() { mIsTranslucent = true; }
    void Draw(Olvarn::Graphics& g) override
    {
        g.SetColor(Olvarn::Color(20, 40, 90 + mShade, 150));
        g.FillRect(0, 0, mWidth, mHeight);
        g.SetColor(Olvarn::Color(250, 250, 250, 90));
        g.FillRect(30, 30, 200, 60);
    }
    int mShade = 0;
};

uint64_t Fingerprint(const uint32_t* pixels, size_t count)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ pixels[i]) * 1099511628211ull;
    return hash;
}

class MenuRedraw : public testing::Test
{
protected:
    MenuRedraw()
    {
        mApp.DisplayControl().Mode().mWidth = kWidth;
        mApp.DisplayControl().Mode().mHeight = kHeight;
        mOwnResources = mApp.GetResourceManager();
        mApp.SetResourceManager(&mResources);
        Paint(mResources.AddImage("IMAGE_BACKGROUND", kWidth, kHeight), 1, true);
        Paint(mResources.AddImage("IMAGE_MENU_BUTTON", 240, 52), 2, false);
        Paint(mResources.AddImage("IMAGE_FLAKE", 12, 9), 3, false);
        Paint(mResources.AddImage("IMAGE_SUN", 60, 60), 4, false);
        // The halo a glow, as the game's: clear beyond its middle's ring, inside its turned corners.
        Olvarn::DDImage* halo = mResources.AddImage("IMAGE_SUN_BACK", 90, 80);
        Paint(halo, 5, false);
        uint32_t* texels = halo->GetBits();
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 90; ++x)
                if ((x - 45) * (x - 45) + (y - 40) * (y - 40) > 30 * 30)
                    texels[y * 90 + x] &= 0x08FFFFFFu;
        halo->BitsChanged();
        Paint(mResources.AddImage("IMAGE_WATER_ANIM", 22 * 16, 40, 22, 1), 6, false);
        Olvarn::DDImage* animated = mResources.AddImage("IMAGE_BIRD", 4 * 30, 20, 4, 1);
        Paint(animated, 7, false);
        mResources.Animate(animated, 4, 130);
        mResources.AddFont("FONT_MAINMENU");
        mResources.AddFont("FONT_GREET");
        mResources.AddFont("FONT_HYPERLINK");
        mResources.AddSound("SOUND_BUTTON_CLICK", 3);
        MainMenuConfig() = CMainMenuConfig();
        // The sun turns and pulses as the game's does, a little faster.
        mOwnSun = CSun::Config();
        CSun::Config() =
            CSunConfig{0.6f, 0.5f, -0.3f, {1, 1.08f, 400}, {1, 1.2f, 600}, {255, 230, 300}, {150, 220, 500}};
        MainMenuConfig().pictureRows = {{"IMAGE_BACKGROUND", 0, 0, -10},
                                        {"IMAGE_BIRD", 600, 200, 5},
                                        {"IMAGE_FLAKE", 500, 330, CMainMenuPictureRow::kTop}};
        MainMenuConfig().waterY = 640;
        CGuiDescriptions::Instance().Clear();
        CXmlDataReader reader;
        CGuiDescriptions::DeclareSchema(reader);
        reader.LoadFromMemory("<data><window id=\"mainmenu\" size=\"1024 768\" pos=\"0 0\"/>"
                              "<widget window_id=\"mainmenu\" id=\"play\" pos=\"512 300\" size=\"-1 -1\" "
                              "x_centered=\"1\" image=\"IMAGE_MENU_BUTTON\" text=\"Play\"/></data>");
        CGuiDescriptions::Instance().Load(reader);
        mOwnMakers = MainMenuSceneMakers();
        MainMenuSceneMakers().mSnow = [](const std::string&) { return std::make_unique<FallingPictures>(60); };
        MainMenuSceneMakers().mParticles = [](CScript&) { return std::make_unique<FallingPictures>(7); };
    }
    ~MenuRedraw() override
    {
        MainMenuSceneMakers() = mOwnMakers;
        CSun::Config() = mOwnSun;
        CGuiDescriptions::Instance().Clear();
        MainMenuConfig() = CMainMenuConfig();
        mApp.SetResourceManager(mOwnResources);
    }

    // What a run shows: a fingerprint of every frame, and the whole of the frames asked for.
    struct Shown {
        std::vector<uint64_t> fingerprints;
        std::vector<std::vector<uint32_t>> frames;
        int keptFrames = 0;
        size_t keptWaterBands = 0;
    };

    // The menu for as many updates as the script has, drawn as the application draws it, with or
    // without the kept picture under its snow. The script's steps run before the draw of their update.
    Shown RunScript(bool keep, int updates, const std::vector<std::pair<int, std::function<void()>>>& script,
                    const std::vector<int>& shots)
    {
        Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
        Olvarn::Image* previous = manager.mScreenImage;
        mScreen.reset(widgettest::NewCanvas(kWidth, kHeight, 0xFF808080));
        manager.mScreenImage = mScreen.get();
        manager.SetScreenSize(kWidth, kHeight);
        Shown shown;
        {
            CMainMenu menu;
            menu.Resize(0, 0, kWidth, kHeight);
            manager.AddWidget(&menu);
            if (!keep)
                manager.KeepPictureBelow(nullptr);
            for (int update = 1; update <= updates; ++update) {
                manager.UpdateWidgets();
                for (const auto& step : script)
                    if (step.first == update)
                        step.second();
                shown.keptFrames += manager.KeepsPictureBelow(&menu.Scene().SnowWidget()) ? 1 : 0;
                manager.DrawWidgets();
                auto* screen = static_cast<Olvarn::MemoryImage*>(manager.mScreenImage);
                const uint32_t* bits = screen->GetBits();
                const size_t count = size_t(screen->mWidth) * size_t(screen->mHeight);
                shown.fingerprints.push_back(Fingerprint(bits, count));
                if (std::find(shots.begin(), shots.end(), update) != shots.end())
                    shown.frames.emplace_back(bits, bits + count);
            }
            shown.keptWaterBands = menu.Scene().KeptWaterBands();
            manager.RemoveWidget(&menu);
        }
        manager.mScreenImage = previous;
        mScreen.reset();
        return shown;
    }

    // As the application does when the display starts again: a new screen image, drawn whole.
    void NewScreen(int width, int height, uint32_t pixel)
    {
        Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
        mScreen.reset(widgettest::NewCanvas(width, height, pixel));
        manager.mScreenImage = mScreen.get();
        manager.SetScreenSize(width, height);
        manager.InvalidateTree();
    }

    // The frames after the given updates, each drawn whole or only where the menu said it changed. A
    // frame is drawn after every update, or after each group of as many updates as `perFrame` names in
    // turn; the shots must be updates a frame follows.
    std::vector<std::vector<uint32_t>> Run(bool whole, bool keep, const std::vector<int>& shots, long* drawnPixels,
                                           const std::vector<int>& perFrame = {1})
    {
        Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
        std::unique_ptr<Olvarn::MemoryImage> screen(widgettest::NewCanvas(kWidth, kHeight, 0xFF808080));
        Olvarn::Image* previous = manager.mScreenImage;
        manager.mScreenImage = screen.get();
        manager.SetScreenSize(kWidth, kHeight);
        std::vector<std::vector<uint32_t>> frames;
        std::vector<uint32_t> shown(screen->GetBits(), screen->GetBits() + size_t(kWidth) * kHeight);
        {
            CMainMenu menu;
            menu.Resize(0, 0, kWidth, kHeight);
            manager.AddWidget(&menu);
            if (!keep)
                manager.KeepPictureBelow(nullptr);
            size_t group = 0;
            int nextFrame = perFrame[0];
            for (int update = 1; update <= shots.back(); ++update) {
                manager.UpdateWidgets();
                // The button under the mouse now and then, as a player's pointer passes.
                if (update % 7 == 0)
                    manager.OnMouseMove(update % 14 == 0 ? 512 : 10, 320);
                if (update < nextFrame)
                    continue;
                group = (group + 1) % perFrame.size();
                nextFrame += perFrame[group];
                // The areas the draw marks as it begins, marked here to be counted.
                menu.MarkChangesForDraw();
                if (whole)
                    manager.InvalidateTree();
                long pieces = 0;
                for (const Olvarn::Rect& piece : manager.mDirtyAreas)
                    pieces += long(piece.mWidth) * long(piece.mHeight);
                // Drawn by pieces, only they count; otherwise what was drawn is all in one area.
                const bool byPieces = !whole && manager.mDirtyAreas.size() > 1;
                const bool drew = manager.DrawWidgets();
                const Olvarn::Rect& drawn = manager.DrawnArea();
                *drawnPixels += byPieces ? pieces : long(drawn.mWidth) * long(drawn.mHeight);
                // The desktop copies only the pieces a present names (or the drawn area without them):
                // what it shows must be the whole picture.
                const uint32_t* bits = screen->GetBits();
                if (drew)
                    for (const Olvarn::Rect& r :
                         manager.DrawnPieces().empty() ? std::vector<Olvarn::Rect>{drawn} : manager.DrawnPieces())
                        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
                            std::copy(bits + size_t(y) * kWidth + size_t(r.mX),
                                      bits + size_t(y) * kWidth + size_t(r.mX + r.mWidth),
                                      shown.begin() + std::ptrdiff_t(size_t(y) * kWidth + size_t(r.mX)));
                if (std::find(shots.begin(), shots.end(), update) != shots.end()) {
                    const std::vector<uint32_t> onScreen(bits, bits + size_t(kWidth) * kHeight);
                    const screenstest::PixelDiff missed = screenstest::ComparePixels(onScreen, shown, kWidth);
                    EXPECT_EQ(missed.count, 0u)
                        << "not presented after update " << update << ", first at " << missed.x << "," << missed.y;
                    frames.push_back(shown);
                }
            }
            manager.RemoveWidget(&menu);
        }
        manager.mScreenImage = previous;
        return frames;
    }

    // Frames drawn by areas, over the kept picture or not, show at every shot what whole redraws of
    // the same updates show, and the areas drew less than the whole redraws did.
    void ExpectAreasShowWhatWholeShows(bool keep, const std::vector<int>& shots, const std::vector<int>& perFrame = {1})
    {
        SCOPED_TRACE(keep ? "over the kept picture" : "without the kept picture");
        long wholePixels = 0, areaPixels = 0;
        const auto whole = Run(true, keep, shots, &wholePixels, perFrame);
        const auto byArea = Run(false, keep, shots, &areaPixels, perFrame);
        ASSERT_EQ(whole.size(), shots.size());
        ASSERT_EQ(byArea.size(), shots.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "after update " << shots[i]);
            const screenstest::PixelDiff diff = screenstest::ComparePixels(whole[i], byArea[i], kWidth);
            EXPECT_EQ(diff.count, 0u) << "first at " << diff.x << "," << diff.y;
        }
        // The net is only worth its name if the areas were smaller than the screen.
        EXPECT_LT(areaPixels, wholePixels);
    }

    std::unique_ptr<Olvarn::MemoryImage> mScreen;
    shelltest::TestApp mApp;
    shelltest::TestResources mResources;
    Olvarn::ResourceManager* mOwnResources = nullptr;
    CMainMenuSceneMakers mOwnMakers;
    CSunConfig mOwnSun;
};

} // namespace

TEST_F(MenuRedraw, DrawnByAreasTheMenuShowsWhatAWholeRedrawShows)
{
    for (bool keep : {false, true})
        ExpectAreasShowWhatWholeShows(keep, {1, 2, 9, 40, 150});
}

// The game updates more often than it draws. With several updates between two frames, while the
// flakes and particles move in some updates and stand still in others, a frame drawn by areas still
// shows what a whole redraw shows: where a part was drawn last is drawn again even when it moved in
// an earlier update than the last one, whether the particles are told by their reach or their parts.
TEST_F(MenuRedraw, AfterSeveralUpdatesAFrameByAreasShowsWhatAWholeRedrawShows)
{
    struct Case {
        const char* what;
        std::function<bool(int)> moves;
        bool tellsParts;
    } cases[] = {
        {"moving in the first update of two", [](int step) { return step % 2 == 1; }, false},
        {"moving in the first update of three, by parts", [](int step) { return step % 3 == 1; }, true},
        {"moving now and then, by parts", [](int step) { return step % 7 < 2 || step % 11 == 0; }, true},
    };
    // Two updates to a frame, then one, then three.
    const std::vector<int> perFrame = {2, 1, 3};
    const std::vector<int> shots = {2, 3, 6, 8, 9, 12, 30, 42, 60, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainMenuSceneMakers().mSnow = [&](const std::string&) {
            return std::make_unique<FallingPictures>(60, c.moves);
        };
        MainMenuSceneMakers().mParticles = [&](CScript&) {
            return std::make_unique<FallingPictures>(7, c.moves, c.tellsParts);
        };
        for (bool keep : {false, true})
            ExpectAreasShowWhatWholeShows(keep, shots, perFrame);
    }
}

// Every frame over the kept picture equals the frame without it: while the pointer passes over a
// button and presses it (a widget below changes), while a translucent box lies over the menu as the
// modal layer and changes (above), and after the screen is made anew at another size.
TEST_F(MenuRedraw, OverAKeptPictureEveryFrameIsTheFrameWithoutIt)
{
    Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
    Veil veil;
    const std::vector<std::pair<int, std::function<void()>>> script = {
        {20, [&] { manager.OnMouseMove(512, 320); }},
        {30, [&] { manager.OnMouseDown(512, 320, 1); }},
        {34, [&] { manager.OnMouseMove(10, 320); }},
        {38, [&] { manager.OnMouseUp(10, 320, 1); }},
        {45, [&] { manager.OnMouseMove(500, 310); }},
        {60,
         [&] {
             veil.mShade = 0;
             veil.Resize(300, 250, 420, 260);
             manager.AddWidget(&veil);
             manager.AddBaseModal(&veil);
         }},
        {80,
         [&] {
             veil.mShade = 60;
             veil.Invalidate();
         }},
        {90, [&] { veil.Resize(250, 200, 420, 260); }},
        {110,
         [&] {
             manager.RemoveBaseModal(&veil);
             manager.RemoveWidget(&veil);
         }},
        {140, [&] { NewScreen(kWidth - 224, kHeight - 168, 0xFF203040); }},
        {150, [&] { manager.OnMouseMove(512, 320); }},
        {170, [&] { NewScreen(kWidth, kHeight, 0xFF000000); }},
    };
    const int updates = 220;
    const std::vector<int> shots = {21, 31, 39, 61, 81, 91, 111, 141, 171, updates};
    const Shown kept = RunScript(true, updates, script, shots);
    const Shown plain = RunScript(false, updates, script, shots);
    EXPECT_EQ(kept.keptFrames, updates);
    EXPECT_EQ(plain.keptFrames, 0);
    ASSERT_EQ(kept.fingerprints.size(), size_t(updates));
    ASSERT_EQ(plain.fingerprints.size(), size_t(updates));
    for (int i = 0; i < updates; ++i)
        EXPECT_EQ(kept.fingerprints[size_t(i)], plain.fingerprints[size_t(i)]) << "after update " << i + 1;
    ASSERT_EQ(kept.frames.size(), shots.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "after update " << shots[i]);
        const int width = shots[i] > 140 && shots[i] < 170 ? kWidth - 224 : kWidth;
        const screenstest::PixelDiff diff = screenstest::ComparePixels(plain.frames[i], kept.frames[i], width);
        EXPECT_EQ(diff.count, 0u) << "first at " << diff.x << "," << diff.y;
    }
}

// The band under the water's back rows, kept for each look of the rows and copied back wherever the
// menu draws there again, shows what drawing them shows, and so does the ground, which leaves that
// band to the copy: over many rounds of the rows' cels, while the pointer changes a button and a new
// screen comes. When an animated picture between the ground and the rows reaches into their band, or
// the rows lie under the ground, nothing is kept; when the ground moves, the bands kept for its old
// place are not copied over the new one.
TEST_F(MenuRedraw, TheKeptWaterBandShowsWhatDrawingTheRowsShows)
{
    Olvarn::WidgetManager& manager = *mApp.GetWidgetManager();
    struct Case {
        const char* what;
        float birdY;
        int waterZ;
        bool groundMoves;
        size_t keptBands;
    } cases[] = {
        {"the bird above the water", 200, 8, false, size_t(CWater::kCels)},
        {"the bird in the water's band", 630, 8, false, 0},
        {"the rows under the ground", 200, -20, false, 0},
        // The bands of both places fill the room kept for them.
        {"the ground moves", 200, 8, true, size_t(CWater::kCels) + 2},
    };
    const int updates = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, std::function<void()>>> script = {
            {50, [&] { manager.OnMouseMove(512, 320); }},
            {140, [&] { NewScreen(kWidth, kHeight, 0xFF000000); }},
        };
        if (c.groundMoves)
            script.push_back({200, [] {
                                  for (CLayerObject* object : CLayerRegistry::Instance().Objects())
                                      if (auto* ground = dynamic_cast<CLayerImage*>(object);
                                          ground && ground->GetLayer() == -10)
                                          ground->SetPosition(0, 3);
                              }});
        MainMenuConfig().pictureRows[1].y = c.birdY;
        MainMenuConfig().waterZ = c.waterZ;
        const Shown drawn = [&] {
            CMainMenuScene::SetKeepWaterBands(false);
            Shown s = RunScript(true, updates, script, {});
            CMainMenuScene::SetKeepWaterBands(true);
            return s;
        }();
        const Shown kept = RunScript(true, updates, script, {});
        EXPECT_EQ(drawn.keptWaterBands, 0u);
        EXPECT_EQ(kept.keptWaterBands, c.keptBands);
        ASSERT_EQ(kept.fingerprints.size(), drawn.fingerprints.size());
        for (size_t i = 0; i < drawn.fingerprints.size(); ++i)
            EXPECT_EQ(kept.fingerprints[i], drawn.fingerprints[i]) << "after update " << i + 1;
    }
}
