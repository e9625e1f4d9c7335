// The world a whole saved game is written in and read back into, for the saved-game fuzz target and
// the seeds made for it: three levels on one location (an ordinary one, a bonus level with its floating
// row, the last one), the board tests' piece types, every saved class, a wave picture, and the four
// kinds of creature with their rows as the game's data gives them.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "board/BoardFixture.h"
#include "board/CElementType.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/CXmlDataReader.h"
#include "play/CFire.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/SaveClasses.h"
#include "play/TestWater.h"
#include "screens/CGameScreen.h"
#include "support/SavedGameLevels.h"
#include "world/creatures/AnimalConfig.h"

namespace fuzzsupport
{

inline void LoadSavedGameAnimals()
{
    using namespace tilvan;
    CXmlDataReader reader;
    DeclareAnimalConfig(reader);
    reader.LoadFromMemory(
        R"(<?xml version="1.0"?><data>
<animal id="crab" type="creeper" behavior="5 2 3" move="IMAGE_ANIMAL_CRAB 45 2 5 1" rotate="IMAGE_ANIMAL_CRAB" think="IMAGE_ANIMAL_CRAB 300 900 2" logo_image="IMAGE_ANIMAL_CRAB_LOGO" scale="0.8 1.1" min_z="40" max_z="60" />
<animal id="fish" type="fish" behavior="6 2 2 3 0.4" move="IMAGE_ANIMAL_FISH 60 2 6" rotate="IMAGE_ANIMAL_FISH" think="IMAGE_ANIMAL_FISH 200 700 2" logo_image="IMAGE_ANIMAL_FISH" scale="0.6 0.9" min_z="40" max_z="60" />
<animal id="octopus" type="octopus" behavior="6 2 2" move="IMAGE_ANIMAL_OCTOPUS 35 -60 2 6" rotate="IMAGE_ANIMAL_OCTOPUS" think="IMAGE_ANIMAL_OCTOPUS 300 900 2" logo_image="IMAGE_ANIMAL_OCTOPUS_LOGO" scale="0.6 0.8" min_z="40" max_z="60" />
<animal id="shark" type="shark" behavior="8 1 1 2 0.2" move="IMAGE_ANIMAL_SHARK IMAGE_ANIMAL_SHARK_ATTACK 90 2 4" rotate="IMAGE_ANIMAL_SHARK" think="IMAGE_ANIMAL_SHARK 200 500 1" logo_image="IMAGE_ANIMAL_SHARK_LOGO" scale="0.8 0.9" min_z="40" max_z="60" />
</data>)");
    LoadAnimalConfig(reader);
}

// Once per process.
inline void EnterSavedGameWorld()
{
    static const bool entered = [] {
        using namespace tilvan;
        SetPlayHooksEnabled(false);
        boardtest::LoadTestTypes();
        playtest::RegisterSavedGameClasses();
        // Twenty seconds a level and pieces every 300 ms: a fuzzed save plays on long enough to matter.
        testsupport::MakeSavedGameLevels({20, 300, 6, 5});
        FireConfig().delay[0] = 4000;
        LoadSavedGameAnimals();
        static TestWater water;
        return true;
    }();
    (void)entered;
}

// A game screen whose state is the given one, once the loader thread has handed over to it.
inline bool HandOver(tilvan::CGameScreen& screen, tilvan::CGameState* state)
{
    screen.SetState(state);
    for (int i = 0; i < 5000 && screen.State() != state; ++i) {
        screen.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return screen.State() == state;
}

} // namespace fuzzsupport
