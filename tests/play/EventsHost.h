// An events script written by a test, with the game's whole script API as the events host registers
// it, whose error lines the test reads; while it lives, the control records call their hooks on it.
#pragma once

#include <string>

#include "board/BoardScript.h"
#include "play/PlayRegistrations.h"
#include "shell/CHintRegistry.h"
#include "shell/ShellTestSupport.h"
#include "shell/script/ScriptApi.h"
#include "support/TempDir.h"

namespace playtest
{

// The folder is made before the host that reads from it.
struct ScriptFolder {
    testsupport::TempDir mDir;
};

class EventsHost : private ScriptFolder, public shelltest::CapturingScript<>
{
public:
    explicit EventsHost(const std::string& source) : CapturingScript<>(mDir.File("events.lua"), "main")
    {
        mDir.WriteFile("events.lua", source);
        Run();
        tilvan::CHintRegistry::Instance().SetScriptHost(this);
    }
    ~EventsHost() override { tilvan::CHintRegistry::Instance().SetScriptHost(nullptr); }

    // Runs statements; "" or the error text.
    std::string Exec(const std::string& statements)
    {
        if (luaL_dostring(L, statements.c_str()) == LUA_OK)
            return "";
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    // The text of a Lua expression's value, or "error: ..." when it raises.
    std::string Eval(const std::string& expression)
    {
        std::string chunk = "return tostring(" + expression + ")";
        if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

protected:
    void RegisterBindings(lua_State* state) override
    {
        CapturingScript<>::RegisterBindings(state);
        tilvan::RegisterGameApi(state);
        tilvan::RegisterBoardScriptClasses(state);
        tilvan::RegisterPlayerScriptFunctions(state);
        tilvan::RegisterPlayScriptClasses(state);
    }
};

} // namespace playtest
