// The game screen drawn by the areas its state says changed: a frame drawn after a change and before
// the screen's next update shows it, as a whole draw does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/CGameScreen.h"
#include "shell/CGameState.h"
#include "shell/ShellTestSupport.h"
#include "widgets/RedrawCheck.h"
#include "widgets/WidgetManager.h"

using namespace tilvan;

namespace
{

constexpr int kWidth = 320, kHeight = 240;

// A ground and a lamp that a click turns on or off; it tells where its picture changed since it last
// told, as the play state does.
class LampState : public CGameState
{
public:
    static constexpr int kX = 100, kY = 80, kSize = 20;
    void Draw(Olvarn::Graphics& g) override
    {
        g.SetColor(Olvarn::Color(20, 40, 60));
        g.FillRect(0, 0, kWidth, kHeight);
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

// A frame drawn after the state changed and before the screen's next update (a click, or a widget
// updated after the screen) shows the change, as a whole draw does; what the screen tells a checker as
// the last update's areas still holds every area that changed since the update before.
TEST(GameScreenRedraw, AChangeAfterTheScreensUpdateIsDrawnInTheNextFrame)
{
    shelltest::TestApp app;
    Olvarn::WidgetManager& manager = *app.GetWidgetManager();
    std::unique_ptr<Olvarn::MemoryImage> canvas(widgettest::NewCanvas(kWidth, kHeight, 0xFF808080));
    Olvarn::Image* previous = manager.mScreenImage;
    manager.mScreenImage = canvas.get();
    manager.SetScreenSize(kWidth, kHeight);
    {
        CGameScreen screen(false);
        screen.Resize(0, 0, kWidth, kHeight);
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
