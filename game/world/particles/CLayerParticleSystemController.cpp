// The layer controller's entries, its step and its script class.
#include "world/particles/CLayerParticleSystemController.h"

#include <iterator>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "shell/GameServices.h"

namespace tilvan
{

namespace
{

void PlaySoundNamed(const std::string& name)
{
    services::PlaySound(services::FindSound(name));
}

} // namespace

// Registration order: the base script classes, this controller's class, the particle classes,
// images, play_sound, and last the extra bindings, when the owner gave any.
void CLayerParticleSystemController::CControllerScript::RegisterBindings(lua_State* state)
{
    CBasicScript::RegisterBindings(state);
    CLayerParticleSystemController::RegisterLuaClass(state);
    RegisterParticleClasses(state);
    CImage::RegisterLuaClass(state);
    luabind::module(state)[luabind::def("play_sound", &PlaySoundNamed)];
    if (mExtra)
        mExtra(state);
}

CLayerParticleSystemController::CCallScope::~CCallScope()
{
    // Retired entries are destroyed only when the outermost call ends. For example, Update raises
    // the depth to 1, a RemoveSystem from the script raises it to 2 and drops it back to 1, and
    // the entry survives until Update returns and the depth reaches 0.
    if (--mOwner.mDepth == 0)
        mOwner.mRetired.clear();
}

CLayerParticleSystemController::CLayerParticleSystemController(std::string scriptPath, std::string initFunction,
                                                               std::string updateFunction, Bindings extraBindings)
    : mScript(std::make_unique<CControllerScript>(std::move(scriptPath), std::move(extraBindings))),
      mInitFunction(std::move(initFunction)), mUpdateFunction(std::move(updateFunction))
{
}

CLayerParticleSystemController::~CLayerParticleSystemController()
{
    // The entries go before the script, because each system was created with a pointer to it as
    // its host.
    mSystems.clear();
    mRetired.clear();
    mScript.reset();
}

void CLayerParticleSystemController::Init()
{
    // The scope keeps entries removed by the init function alive until Init returns.
    CCallScope scope(*this);
    // The file has to run first so that the init function it defines exists when it is called.
    mScript->Run();
    mScript->CallFunction(mInitFunction.c_str(), this);
}

void CLayerParticleSystemController::Update(float ms)
{
    CCallScope scope(*this);
    // The script's update runs before any system steps, so a system it adds is stepped in the same
    // call.
    mScript->CallFunction(mUpdateFunction.c_str(), this, ms);
    // The scripts may add and remove entries while the systems step: walk the ids as they were.
    std::vector<int> ids;
    ids.reserve(mSystems.size());
    for (const auto& entry : mSystems)
        ids.push_back(entry.first);
    // An id removed during the walk is skipped. An id added during the walk is not in the snapshot
    // and waits for the next Update.
    for (int id : ids) {
        auto it = mSystems.find(id);
        if (it != mSystems.end())
            it->second->mSystem.Update(ms);
    }
}

int CLayerParticleSystemController::NextId() const
{
    // An empty controller always starts at id 0.
    if (mSystems.empty())
        return 0;
    for (auto it = mSystems.begin(); it != mSystems.end(); ++it) {
        auto next = std::next(it);
        if (next == mSystems.end())
            break;
        const int k = it->first;
        if (next->first > k + 1) {
            // A gap that would begin at 0 is not taken. The search stops there, and the largest id
            // plus one is used: ids {-1, 1} give 2, not 0. Ids {0, 1, 3} give 2.
            if (k + 1 == 0)
                break;
            return k + 1;
        }
    }
    return mSystems.rbegin()->first + 1;
}

int CLayerParticleSystemController::AddSystem(const std::string& initFunction, const std::string& updateFunction,
                                              int layer)
{
    CCallScope scope(*this);
    const int id = NextId();
    // Stored first, so the init function works on the system the controller keeps.
    auto entry = std::make_unique<Entry>(initFunction, updateFunction, mScript.get(), layer);
    // The reference stays valid after the move, because the entry lives on the heap and only its
    // owning pointer changes hands.
    CParticleSystem& system = entry->mSystem;
    mSystems.emplace(id, std::move(entry));
    // The system's init function runs inside this call's scope, so removing the new system from
    // that function does not destroy it while it is in use.
    system.CallScript();
    return id;
}

void CLayerParticleSystemController::Retire(std::map<int, std::unique_ptr<Entry>>::iterator it)
{
    // A retired entry is hidden at once, so it is not drawn while it waits to be destroyed.
    it->second->mLayer.visible = false;
    mRetired.push_back(std::move(it->second));
    mSystems.erase(it);
}

int CLayerParticleSystemController::RemoveSystem(int id)
{
    CCallScope scope(*this);
    auto it = mSystems.find(id);
    if (it == mSystems.end())
        return 0;
    Retire(it);
    return 1;
}

void CLayerParticleSystemController::RemoveSystemObject(CParticleSystem* system)
{
    CCallScope scope(*this);
    // The search goes by address through every entry. A pointer that matches no entry does
    // nothing.
    for (auto it = mSystems.begin(); it != mSystems.end(); ++it)
        if (&it->second->mSystem == system) {
            Retire(it);
            return;
        }
}

CParticleSystem* CLayerParticleSystemController::GetSystem(int id)
{
    // No call scope is opened here, since looking up an id calls no script.
    auto it = mSystems.find(id);
    return it == mSystems.end() ? nullptr : &it->second->mSystem;
}

void CLayerParticleSystemController::Clear()
{
    CCallScope scope(*this);
    // Each entry is retired, not destroyed, so a script that calls clear from inside a system's
    // update keeps that system alive until the call returns.
    while (!mSystems.empty())
        Retire(mSystems.begin());
}

void CLayerParticleSystemController::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    using C = CLayerParticleSystemController;
    module(L)[class_<C>("layer_particle_system_controller_class")
                  .def("add_system", &C::AddSystem)
                  .def("add_system", &C::RemoveSystem)
                  .def("add_system", &C::RemoveSystemObject)
                  .def("get_system", &C::GetSystem)
                  .def("clear", &C::Clear)];
}

} // namespace tilvan
