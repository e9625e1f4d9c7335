// Fuzz target: a saved game loaded into the game's own saved classes: the board (grid, its pieces and
// pearls), the pipeline, the piece creator and the player's row. The first byte picks the root. A
// load either succeeds, leaving a state the board can go on with, or is refused as damaged.
#include <cstdint>
#include <string>

#include "../board/BoardFixture.h"
#include "board/BoardSave.h"
#include "board/CElementCreator.h"
#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "board/CPlayerInfo.h"
#include "data/CSaveObject.h"
#include "shell/CImage.h"

using namespace tilvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        boardtest::LoadTestTypes();
        RegisterBoardSaveClasses();
        if (!save::CSaveObjectRegistry::Instance().IsRegistered(CImage::kClassId))
            save::CSaveObjectRegistry::Instance().Register(nullptr, CImage::kClassId, &CImage::DeclareReaderSchema,
                                                           &CImage::DeclareWriterSchema);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    boardtest::FlatWater water;
    CGrid grid;
    CPipeline pipe(&water);
    CElementCreator creator(&pipe, &grid);
    CPlayerInfo& player = CPlayerInfo::Instance();
    player.Reset();
    save::CSaveObject* roots[] = {&grid, &pipe, &creator, &player};
    save::CSaveObject& root = *roots[data[0] % 4];
    save::ESaveLoad result = save::LoadSaveBytes(bytes, root, &error);
    if (result == save::ESaveLoad::Damaged && error.empty())
        __builtin_trap();
    if (save::SaveReader().IsLoaded())
        __builtin_trap();
    if (result == save::ESaveLoad::Loaded && &root == &grid && !grid.GetElements().empty()) {
        // A restored piece owns the cells it was given: removing it frees them without a fault.
        grid.RemoveElement(&grid.GetElements()[0]->element);
    }
    player.Reset();
    return 0;
}
