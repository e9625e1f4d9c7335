// Fuzz target: a whole saved game as the game continues it (the first byte 0: the game screen with the
// player, the play state or the map, the level, its board, pipeline, floating row, creator, water, fire,
// environment and cursor), or the level's creatures (1: the aquarium with its creatures and their
// parts). A load either succeeds, and the game then takes steps from it, or is refused as damaged
// with a reason.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzApp.h"
#include "SavedGameWorld.h"
#include "data/CSaveObject.h"
#include "world/creatures/CAquarium.h"

using namespace tilvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // A level that ends writes the player's files: into a scratch folder of the target's own.
        fuzzsupport::EnterScratchFolder();
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            std::abort();
        setenv("XDG_DATA_HOME", cwd, 1);
        setenv("XDG_CONFIG_HOME", cwd, 1);
        fuzzsupport::EnterSavedGameWorld();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    CPlayerInfo& player = CPlayerInfo::Instance();
    player.Reset();
    if (data[0] % 2 == 0) {
        CGameScreen screen(false);
        const save::ESaveLoad result = save::LoadSaveBytes(bytes, screen, &error);
        if (result == save::ESaveLoad::Damaged && error.empty())
            __builtin_trap();
        if (result == save::ESaveLoad::Loaded)
            for (int i = 0; i < 3; ++i)
                screen.Update();
    } else {
        CAquarium aquarium([] { return 1; });
        const save::ESaveLoad result = save::LoadSaveBytes(bytes, aquarium, &error);
        if (result == save::ESaveLoad::Damaged && error.empty())
            __builtin_trap();
        if (result == save::ESaveLoad::Loaded)
            for (int i = 0; i < 3; ++i)
                aquarium.Update(16);
    }
    if (save::SaveReader().IsLoaded())
        __builtin_trap();
    player.Reset();
    return 0;
}
