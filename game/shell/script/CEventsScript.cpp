// The events host.
#include "shell/script/CEventsScript.h"

#include <loki/Singleton.h>

#include <vector>

#include "shell/script/ScriptApi.h"

namespace tilvan
{

namespace
{
// A function-local static, so the list exists whenever AddBindings is first called, whatever the
// order of static initialization.
std::vector<void (*)(lua_State*)>& ExtraBindings()
{
    static std::vector<void (*)(lua_State*)> bindings;
    return bindings;
}
} // namespace

void CEventsScript::AddBindings(void (*registerClasses)(lua_State*))
{
    ExtraBindings().push_back(registerClasses);
}

CEventsScript& CEventsScript::Instance()
{
    return Loki::SingletonHolder<CEventsScript>::Instance();
}

// The constructor runs the script, and Run registers bindings only on its first call, so bindings
// added after the first Instance call never reach the state.
CEventsScript::CEventsScript() : CBasicScript("scripts\\events.lua", "main")
{
    Run();
}

void CEventsScript::RegisterBindings(lua_State* state)
{
    CBasicScript::RegisterBindings(state);
    RegisterGameApi(state);
    for (auto registerClasses : ExtraBindings())
        registerClasses(state);
}

} // namespace tilvan
