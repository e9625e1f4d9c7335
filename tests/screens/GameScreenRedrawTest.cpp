// The game screen drawn by the areas its state says changed: a frame drawn after input and before the
// next update shows what the input changed, as a whole draw does.
#include <gtest/gtest.h>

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

TEST(GameScreenRedraw, AFrameDrawnAfterInputAndBeforeTheNextUpdateShowsWhatTheInputChanged)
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
        auto* lamp = new LampState;
        screen.SetState(lamp);
        // The state takes over once the screen's loader has run.
        for (int i = 0; i < 5000 && screen.State() != lamp; ++i) {
            manager.UpdateWidgets();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(screen.State(), lamp);
        Olvarn::RedrawCheck check;
        manager.UpdateWidgets();
        manager.DrawWidgets();
        check.Sent(manager, nullptr, nullptr);
        ASSERT_TRUE(check.Check(manager));

        for (int click = 0; click < 3; ++click) {
            SCOPED_TRACE(click);
            // Two frames between updates: the second has nothing new.
            for (bool clicked : {true, false}) {
                if (clicked)
                    screen.OnMouseDown(LampState::kX + 5, LampState::kY + 5, 1);
                if (manager.DrawWidgets())
                    check.Sent(manager, &manager.DrawnArea(), &manager.DrawnPieces());
                EXPECT_TRUE(check.Check(manager));
            }
            manager.UpdateWidgets();
            if (manager.DrawWidgets())
                check.Sent(manager, &manager.DrawnArea(), &manager.DrawnPieces());
            EXPECT_TRUE(check.Check(manager));
        }
        EXPECT_EQ(check.FramesDiffering(), 0);
        EXPECT_TRUE(lamp->mOn);
        manager.RemoveWidget(&screen);
    }
    manager.mScreenImage = previous;
}
