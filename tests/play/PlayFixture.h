// The play tests' fixture: a play state on the test piece types, with a panel that notes the buttons
// pressed, and the small boards the tests place pieces on.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "board/BoardFixture.h"
#include "board/CPlayerInfo.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/TestWater.h"

namespace playtest
{

using namespace tilvan;

struct RecordingPanel : CPlayPanel {
    std::vector<int>* pressed;
    explicit RecordingPanel(std::vector<int>* p) : pressed(p) {}
    void Init() override {}
    void SetBonusLevel(bool) override {}
    void Update(float) override {}
    void Draw(Olvarn::Graphics&) override {}
    void OnButton(int id, CCursor&) override { pressed->push_back(id); }
    void KeyDown(int, CCursor&) override {}
};

class PlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPlayHooksEnabled(false);
        boardtest::LoadTestTypes();
        CPlayerInfo::Instance().Reset();
        PlayMakers().mPanel = [this](CPlay&) { return std::make_unique<RecordingPanel>(&pressed); };
        play = std::make_unique<CPlay>(nullptr);
    }
    void TearDown() override
    {
        play.reset();
        PlayMakers().mPanel = nullptr;
    }
    // A board of the single up cell (0, 0) at offset (100, 100).
    void OneCellBoard()
    {
        std::array<bool, CGrid::kCells> enabled{};
        enabled[0] = true;
        play->Level().Grid().Configure(FPoint(100, 100), enabled);
    }
    CElement PieceOnCell() const
    {
        CElement e(0, 0);
        // The anchor that snaps the one-cell shape's origin onto cell (0, 0).
        e.SetPosition(100 + e.GetCenter().x, 100 + e.GetCenter().y - 35);
        return e;
    }

    // The level's pieces float on the world's water, which needs its wave picture.
    TestWater water;
    std::vector<int> pressed;
    std::unique_ptr<CPlay> play;
};

} // namespace playtest
