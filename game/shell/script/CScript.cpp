// Script hosts.
#include "shell/script/CScript.h"

#include <cmath>

#include "core/Random.h"
#include "platform/files/Paths.h"
#include "shell/GameLog.h"
#include "shell/script/ScriptApi.h"

namespace tilvan
{

namespace
{

void OpenLibrary(lua_State* L, const char* name, lua_CFunction open)
{
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

// math.random and math.randomseed as the library defines them, on the game's own generator: the C
// library's is shared by the whole process and drawn from by the menu's scripts for as long as the
// menu happens to run, so a script's draws in play would differ from run to run and a replay would
// not repeat them.
int ScriptRandom(lua_State* L)
{
    const lua_Number r = lua_Number(Olvarn::Rand() % Olvarn::kRandMax) / lua_Number(Olvarn::kRandMax);
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        return 1;
    case 1: {
        const lua_Number upper = luaL_checknumber(L, 1);
        luaL_argcheck(L, 1.0 <= upper, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * upper) + 1.0);
        return 1;
    }
    case 2: {
        const lua_Number lower = luaL_checknumber(L, 1), upper = luaL_checknumber(L, 2);
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * (upper - lower + 1)) + lower);
        return 1;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

int ScriptRandomSeed(lua_State* L)
{
    Olvarn::SeedRand(static_cast<uint32_t>(luaL_checkunsigned(L, 1)));
    // The library discards the first draw after seeding.
    Olvarn::Rand();
    return 0;
}

void UseGameGenerator(lua_State* L)
{
    lua_getglobal(L, LUA_MATHLIBNAME);
    lua_pushcfunction(L, ScriptRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, ScriptRandomSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
}

} // namespace

std::string FormatScriptError(const std::string& time, const std::string& message)
{
    return time + ":  " + message + "\n";
}

CScript::CScript(std::string scriptFile_, std::string entryFunction_)
    : L(luaL_newstate()), entryFunction(std::move(entryFunction_)), scriptFile(std::move(scriptFile_))
{
    if (!L)
        throw "Unable to create a script state";
    luabind::open(L);
    // Base with coroutines, string, table, math and io: what the game's scripts are written against.
    OpenLibrary(L, "_G", luaopen_base);
    OpenLibrary(L, LUA_COLIBNAME, luaopen_coroutine);
    OpenLibrary(L, LUA_STRLIBNAME, luaopen_string);
    OpenLibrary(L, LUA_TABLIBNAME, luaopen_table);
    OpenLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    UseGameGenerator(L);
    OpenLibrary(L, LUA_IOLIBNAME, luaopen_io);
}

CScript::~CScript()
{
    lua_close(L);
}

void CScript::Run()
{
    if (!bindingsRegistered) {
        RegisterBindings(L);
        bindingsRegistered = true;
    }
    int top = lua_gettop(L);
    std::string path = Olvarn::Paths::Resolve(scriptFile);
    if (luaL_loadfile(L, path.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        OnError(L, nullptr);
        lua_settop(L, top);
        return;
    }
    if (!entryFunction.empty())
        CallFunction(entryFunction.c_str());
}

luabind::object CScript::FindFunction(const char* name)
{
    luabind::object found;
    if (PushFunction(name)) {
        found = luabind::object(luabind::from_stack(L, -1));
        lua_pop(L, 1);
    }
    return found;
}

bool CScript::PushFunction(const char* name)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void CScript::ReportMissingFunction(const char* name)
{
    if (!mReportedMissing.insert(name).second)
        return;
    lua_pushfstring(L, "attempt to call global '%s' (not a function)", name);
    OnError(L, nullptr);
}

void CScript::OnError(lua_State* state, const std::exception* detail)
{
    const char* text = lua_tostring(state, -1);
    std::string message = text ? text : (detail ? detail->what() : "unknown script error");
    LogText(FormatScriptError(TimeOfDay(), message));
    lua_pop(state, 1);
}

void CBasicScript::RegisterBindings(lua_State* state)
{
    RegisterValueTypes(state);
}

} // namespace tilvan
