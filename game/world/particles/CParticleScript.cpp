// The particle script host's bindings.
#include "world/particles/CParticleScript.h"

#include "shell/CImage.h"
#include "world/particles/CParticleSystem.h"

namespace tilvan
{

// The optional extra bindings are kept until RegisterBindings runs; an empty function is allowed
// and registers nothing.
CParticleScript::CParticleScript(std::string scriptFile, std::string entryFunction, Bindings extraBindings)
    : CBasicScript(std::move(scriptFile), std::move(entryFunction)), mExtra(std::move(extraBindings))
{
}

void CParticleScript::RegisterBindings(lua_State* state)
{
    // The base host's bindings go first, then the image and particle classes, and the extra
    // bindings last; the extra step is skipped when no function was given.
    CBasicScript::RegisterBindings(state);
    CImage::RegisterLuaClass(state);
    RegisterParticleClasses(state);
    if (mExtra)
        mExtra(state);
}

} // namespace tilvan
