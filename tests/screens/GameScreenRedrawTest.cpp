// The game screen on a screen drawn by parts: what input changes between two updates shows in the
// frame drawn before the next update, as a whole redraw of the same state shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PatternPaint.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/CGameScreen.h"
#include "shell/CGameState.h"
#include "shell/ShellTestSupport.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTestSupport.h"

using namespace tilvan;

namespace
{

constexpr int kScreenWidth = 320, kScreenHeight = 240;

// A state whose one piece is set where the player clicks, as a piece set on the board: it tells
// where its picture changed, as the play state does.
class ClickedPiece : public CGameState
{
public:
    void Draw(Olvarn::Graphics& g) override
    {
        g.SetColor(Olvarn::Color(250, 200, 40, 255));
        g.FillRect(mPiece.mX, mPiece.mY, mPiece.mWidth, mPiece.mHeight);
    }
    void MouseDown(int x, int y, int) override { mPiece = Olvarn::Rect(x - 6, y - 6, 12, 12); }
    bool TakeChangedAreas(std::vector<Olvarn::Rect>& areas) override
    {
        const bool known = mKnown;
        if (known && !(mPiece == mDrawn)) {
            areas.push_back(mDrawn);
            areas.push_back(mPiece);
        }
        mDrawn = mPiece;
        mKnown = true;
        return known;
    }

private:
    Olvarn::Rect mPiece{20, 20, 12, 12}, mDrawn;
    bool mKnown = false;
};

} // namespace

TEST(GameScreenRedraw, AClickShowsInTheFrameBeforeTheNextUpdate)
{
    shelltest::TestApp app;
    Olvarn::WidgetManager& manager = *app.GetWidgetManager();
    Olvarn::Image* previous = manager.mScreenImage;
    std::unique_ptr<Olvarn::MemoryImage> screen(widgettest::NewCanvas(kScreenWidth, kScreenHeight, 0xFF000000u));
    manager.mScreenImage = screen.get();
    manager.SetScreenSize(kScreenWidth, kScreenHeight);
    auto frameMatchesWholeRedraw = [&](const std::string& what) {
        manager.DrawWidgets();
        std::unique_ptr<Olvarn::MemoryImage> whole(widgettest::NewCanvas(kScreenWidth, kScreenHeight, 0xFF000000u));
        manager.mScreenImage = whole.get();
        manager.InvalidateTree();
        manager.DrawWidgets();
        manager.mScreenImage = screen.get();
        const size_t count = size_t(kScreenWidth) * kScreenHeight;
        const std::vector<uint32_t> a(screen->GetBits(), screen->GetBits() + count);
        const std::vector<uint32_t> b(whole->GetBits(), whole->GetBits() + count);
        const screenstest::PixelDiff diff = screenstest::ComparePixels(a, b, kScreenWidth);
        EXPECT_EQ(diff.count, 0u) << what << ": first at " << diff.x << "," << diff.y;
    };
    {
        CGameScreen game(false);
        game.Resize(0, 0, kScreenWidth, kScreenHeight);
        auto* piece = new ClickedPiece;
        game.SetState(piece);
        // The state takes over once the screen's loader is done.
        for (int i = 0; i < 5000 && game.State() != piece; ++i) {
            game.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(game.State(), piece);
        manager.AddWidget(&game);
        game.Update();
        frameMatchesWholeRedraw("drawn whole first");
        game.Update();
        frameMatchesWholeRedraw("nothing changed");
        game.OnMouseDown(200, 150, 1);
        frameMatchesWholeRedraw("a click before the next update");
        game.Update();
        frameMatchesWholeRedraw("the update after it");
        game.OnMouseDown(60, 100, 1);
        game.Update();
        frameMatchesWholeRedraw("a click and an update");
        manager.RemoveWidget(&game);
    }
    manager.mScreenImage = previous;
}
