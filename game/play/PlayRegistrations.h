// The play folder's one registration entry.
#pragma once

struct lua_State;

namespace tilvan
{

class CStartupRegistrations;

void RegisterPlay(CStartupRegistrations& steps);
// Play's script classes, "level_class" and "cursor_class", and "get_fire_upgrade_cost"; the events
// script and the feedback script get them after the board's.
void RegisterPlayScriptClasses(lua_State* L);

} // namespace tilvan
