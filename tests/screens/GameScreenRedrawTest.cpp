// The game screen on a screen drawn by parts: what input, or a widget updated after the screen, changes
// between two updates shows in the frame drawn before the next update, as a whole redraw of the same
// state shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PatternPaint.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/CGameScreen.h"
#include "screens/WholeRedraw.h"
#include "shell/CGameState.h"
#include "shell/ShellTestSupport.h"
#include "widgets/RedrawCheck.h"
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

// A ground and a lamp that a click turns on or off; it tells where its picture changed since it last
// told, as the play state does.
class LampState : public CGameState
{
public:
    static constexpr int kX = 100, kY = 80, kSize = 20;
    void Draw(Olvarn::Graphics& g) override
    {
        g.SetColor(Olvarn::Color(20, 40, 60));
        g.FillRect(0, 0, kScreenWidth, kScreenHeight);
        g.SetColor(mOn ? Olvarn::Color(250, 240, 0) : Olvarn::Color(60, 60, 60));
        g.FillRect(kX, kY, kSize, kSize);
    }
    void MouseDown(int, int, int) override { mOn = !mOn; }
    bool TakeChangedAreas(std::vector<Olvarn::Rect>& areas) override
    {
        if (mOn != mToldOn)
            areas.push_back(Olvarn::Rect(kX, kY, kSize, kSize));
        mToldOn = mOn;
        return true;
    }
    bool mOn = false, mToldOn = false;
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
        const screenstest::PixelDiff diff = screenstest::FrameAgainstWholeRedraw(manager, *screen, 0xFF000000u);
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

namespace
{

// Changes the lamp in its update, which comes after the game screen's.
class LampSwitch : public Olvarn::Widget
{
public:
    void Update() override
    {
        if (mLamp && mArmed)
            mLamp->mOn = !mLamp->mOn;
        mArmed = false;
    }
    LampState* mLamp = nullptr;
    bool mArmed = false;
};

} // namespace

// A frame drawn after the state changed and before the screen's next update (a click, or a widget
// updated after the screen) shows the change, as a whole draw does; what the screen tells a checker as
// the last update's areas still holds every area that changed since the update before.
TEST(GameScreenRedraw, AChangeAfterTheScreensUpdateIsDrawnInTheNextFrame)
{
    shelltest::TestApp app;
    Olvarn::WidgetManager& manager = *app.GetWidgetManager();
    std::unique_ptr<Olvarn::MemoryImage> canvas(widgettest::NewCanvas(kScreenWidth, kScreenHeight, 0xFF808080));
    Olvarn::Image* previous = manager.mScreenImage;
    manager.mScreenImage = canvas.get();
    manager.SetScreenSize(kScreenWidth, kScreenHeight);
    {
        CGameScreen screen(false);
        screen.Resize(0, 0, kScreenWidth, kScreenHeight);
        manager.AddWidget(&screen);
        LampSwitch lampSwitch;
        manager.AddWidget(&lampSwitch);
        auto* lamp = new LampState;
        screen.SetState(lamp);
        // The state takes over once the screen's loader has run.
        for (int i = 0; i < 5000 && screen.State() != lamp; ++i) {
            manager.UpdateWidgets();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(screen.State(), lamp);
        lampSwitch.mLamp = lamp;
        Olvarn::RedrawCheck check;
        manager.UpdateWidgets();
        manager.DrawWidgets();
        check.Sent(manager, nullptr, nullptr);
        ASSERT_TRUE(check.Check(manager));
        const Olvarn::Rect lampArea(LampState::kX, LampState::kY, LampState::kSize, LampState::kSize);
        auto frame = [&] {
            if (manager.DrawWidgets())
                check.Sent(manager, &manager.DrawnArea(), &manager.DrawnPieces());
            EXPECT_TRUE(check.Check(manager));
        };

        for (bool byClick : {true, false}) {
            SCOPED_TRACE(byClick ? "a click" : "a later widget's update");
            const bool wasOn = lamp->mOn;
            if (byClick) {
                manager.UpdateWidgets();
                screen.OnMouseDown(LampState::kX + 5, LampState::kY + 5, 1);
            } else {
                lampSwitch.mArmed = true;
                manager.UpdateWidgets();
            }
            EXPECT_NE(lamp->mOn, wasOn);
            frame();
            // A second frame with nothing new, then the next update.
            frame();
            manager.UpdateWidgets();
            std::vector<Olvarn::Rect> areas;
            EXPECT_TRUE(screen.LastChangedAreas(areas));
            EXPECT_TRUE(std::find(areas.begin(), areas.end(), lampArea) != areas.end());
            frame();
        }
        EXPECT_GE(check.FramesChecked(), 7);
        EXPECT_EQ(check.FramesDiffering(), 0);
        manager.RemoveWidget(&lampSwitch);
        manager.RemoveWidget(&screen);
    }
    manager.mScreenImage = previous;
}
