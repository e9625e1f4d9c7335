// Every class a saved game holds, registered once for the tests that write and restore a game.
#pragma once

#include "board/BoardSave.h"
#include "data/CSaveObject.h"
#include "play/PlaySave.h"
#include "records/RecordsSaveClasses.h"
#include "screens/ScreensSave.h"
#include "shell/CImage.h"
#include "world/WorldRegistrations.h"

namespace playtest
{

inline void RegisterSavedGameClasses()
{
    using namespace tilvan;
    auto& registry = save::CSaveObjectRegistry::Instance();
    if (!registry.IsRegistered(CImage::kClassId))
        registry.Register(nullptr, CImage::kClassId, &CImage::DeclareReaderSchema, &CImage::DeclareWriterSchema);
    RegisterWorldSaveClasses();
    RegisterBoardSaveClasses();
    RegisterPlaySaveClasses();
    RegisterScreensSaveClasses();
    RegisterRecordsSaveClasses();
}

} // namespace playtest
