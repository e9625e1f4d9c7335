// The board's one registration entry.
#include "board/BoardRegistrations.h"

#include "board/BoardConfig.h"
#include "board/BoardSave.h"
#include "board/BoardScript.h"
#include "data/StartupRegistrations.h"
#include "shell/script/CEventsScript.h"

namespace tilvan
{

// Gives the save schemas their own startup steps, then at the folder-components step hands over
// the property loaders and both script binding sets for script hosts.
void RegisterBoard(CStartupRegistrations& steps)
{
    AddBoardRegistrations(steps);
    steps.Add(EStartupStep::FolderComponents, [] {
        RegisterBoardProperties();
        CEventsScript::AddBindings(&RegisterBoardScriptClasses);
        CEventsScript::AddBindings(&RegisterPlayerScriptFunctions);
    });
}

} // namespace tilvan
