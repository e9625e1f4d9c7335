// The particle system's step, its drawing and its script class.
#include "world/particles/CParticleSystem.h"

#include <algorithm>
#include <memory>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "shell/script/CScript.h"

namespace tilvan
{

namespace
{

// Erase-remove keeps the remaining actions in their order. Each caller runs it after every action
// has been updated and applied, so an action that finishes in a step still applies its last state
// (a fade's end colour) once before it goes.
void DropFinished(std::vector<ParticleActionPtr>& list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const ParticleActionPtr& a) { return a->finished; }),
               list.end());
}

void AddColorAction(CParticleSystem* system, const Olvarn::Color& from, const Olvarn::Color& to, int ms)
{
    system->AddAction(std::make_shared<CColorParticleAction>(from, to, ms));
}

// AddGroupAction's result is dropped here. On a group that no particle has been emitted into yet,
// the action is not added and the script gets no sign of it.
void AddGroupColorAction(CParticleSystem* system, const Olvarn::Color& from, const Olvarn::Color& to, int ms, int group)
{
    system->AddGroupAction(group, std::make_shared<CColorParticleAction>(from, to, ms));
}

void AddDelayedColorAction(CParticleSystem* system, const Olvarn::Color& color, int ms)
{
    system->AddAction(std::make_shared<CDealyedColorParticleAction>(color, ms));
}

void AddGroupDelayedColorAction(CParticleSystem* system, const Olvarn::Color& color, int ms, int group)
{
    system->AddGroupAction(group, std::make_shared<CDealyedColorParticleAction>(color, ms));
}

void AddColorDecayAction(CParticleSystem* system, const Olvarn::Color& from, const Olvarn::Color& to, int ms)
{
    system->AddAction(std::make_shared<CColorDecayParticleAction>(from, to, ms));
}

void AddGroupColorDecayAction(CParticleSystem* system, const Olvarn::Color& from, const Olvarn::Color& to, int ms,
                              int group)
{
    system->AddGroupAction(group, std::make_shared<CColorDecayParticleAction>(from, to, ms));
}

void AddRotateNearPointAction(CParticleSystem* system, const Olvarn::OlvarnVector2& point)
{
    system->AddAction(std::make_shared<CRotateNearPointParticleAction>(point));
}

} // namespace

// When callInit is set, the script's init function runs inside the constructor, after all members
// are set. The reserve only sets capacity.
CParticleSystem::CParticleSystem(std::string initFunction_, std::string updateFunction_, CScript* host_, bool callInit)
    : mInitFunction(std::move(initFunction_)), mUpdateFunction(std::move(updateFunction_)), mHost(host_)
{
    actions.reserve(6);
    if (callInit)
        CallScript();
}

void CParticleSystem::CallScript()
{
    // Nothing happens without a host or with an empty function name.
    if (mHost && !mInitFunction.empty())
        mHost->CallFunction(mInitFunction.c_str(), this);
}

void CParticleSystem::Emit(int group, const CParticle& particle)
{
    // operator[] makes a missing group with no actions. Group -1 can be made here, but
    // EnumParticles and SetColorForEach read -1 as every group, so it cannot be addressed alone
    // there.
    mGroups[group].mParticles.push_back(particle);
}

void CParticleSystem::AddAction(ParticleActionPtr action)
{
    if (action)
        actions.push_back(std::move(action));
}

bool CParticleSystem::AddGroupAction(int group, ParticleActionPtr action)
{
    // The group must already exist, so a script has to emit into it before it adds group actions.
    auto it = mGroups.find(group);
    if (it == mGroups.end() || !action)
        return false;
    it->second.actions.push_back(std::move(action));
    return true;
}

void CParticleSystem::SetColorForEach(const Olvarn::Color& color, int group)
{
    // The map walks groups in ascending number, and each group's list in emission order.
    for (auto& entry : mGroups)
        if (group == -1 || entry.first == group)
            for (CParticle& p : entry.second.mParticles)
                p.color = color;
}

void CParticleSystem::Clear()
{
    // Group actions live inside their groups, so they go with the groups.
    actions.clear();
    mGroups.clear();
}

void CParticleSystem::ClearParticles()
{
    // Group actions go too because the groups own them; only the system-wide actions stay.
    mGroups.clear();
}

int CParticleSystem::EnumParticles(int group) const
{
    if (group == -1) {
        size_t count = 0;
        for (const auto& entry : mGroups)
            count += entry.second.mParticles.size();
        return int(count);
    }
    auto it = mGroups.find(group);
    return it == mGroups.end() ? 0 : int(it->second.mParticles.size());
}

// The dead are removed in the same step they die, before any action runs, so a dead particle is
// never recoloured or drawn.
void CParticleSystem::AdvanceParticles(float ms)
{
    for (auto& entry : mGroups) {
        std::list<CParticle>& particles = entry.second.mParticles;
        for (CParticle& p : particles)
            p.Update(ms);
        particles.remove_if([](const CParticle& p) { return p.mDead; });
    }
}

// Every action is updated before any is applied, then each action is applied to every particle in
// insertion order. When two actions set the colour, the later one's colour wins.
void CParticleSystem::RunSystemActions(float ms)
{
    for (const ParticleActionPtr& action : actions)
        action->Update(ms);
    for (const ParticleActionPtr& action : actions)
        for (auto& entry : mGroups)
            for (CParticle& p : entry.second.mParticles)
                action->Apply(p);
    DropFinished(actions);
}

// Here each action's update is followed at once by its apply. Group actions run after system
// actions, so their colour overrides a system action's in the same step.
void CParticleSystem::RunGroupActions(float ms)
{
    for (auto& entry : mGroups) {
        CParticleGroup& group = entry.second;
        for (const ParticleActionPtr& action : group.actions) {
            action->Update(ms);
            for (CParticle& p : group.mParticles)
                action->Apply(p);
        }
        DropFinished(group.actions);
    }
}

void CParticleSystem::Update(float ms)
{
    // The order is particles, then system actions, then group actions, then the script.
    AdvanceParticles(ms);
    RunSystemActions(ms);
    RunGroupActions(ms);
    // Last, so a script that empties or refills the system leaves no walk behind it.
    if (mHost && !mUpdateFunction.empty())
        mHost->CallFunction(mUpdateFunction.c_str(), this, ms);
}

// Drawing order is ascending group number, then emission order, so higher groups draw over lower
// ones.
void CParticleSystem::Draw(Olvarn::Graphics& g)
{
    for (auto& entry : mGroups)
        for (CParticle& p : entry.second.mParticles)
            p.Draw(g);
}

void CParticleSystem::DrawWhere(Olvarn::Graphics& g, const std::function<bool(const CParticle&)>& drawn)
{
    for (auto& entry : mGroups)
        for (CParticle& p : entry.second.mParticles)
            if (drawn(p))
                p.Draw(g);
}

void CParticleSystem::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // luabind picks overloads by argument count: "enum_particles" takes a group or nothing (every
    // group). Each "add_..._action" function takes the system first, with an optional group last,
    // as in add_color_action(system, from, to, ms, group).
    module(L)[class_<CParticleSystem>("particle_system_class")
                  .def("emit", &CParticleSystem::Emit)
                  .def("clear", &CParticleSystem::Clear)
                  .def("clear_particles", &CParticleSystem::ClearParticles)
                  .def("clear_actions", &CParticleSystem::ClearActions)
                  .def("enum_particles", &CParticleSystem::EnumParticles)
                  .def("enum_particles", &CParticleSystem::EnumAllParticles),
              def("add_color_action", &AddColorAction), def("add_color_action", &AddGroupColorAction),
              def("add_delayed_color_action", &AddDelayedColorAction),
              def("add_delayed_color_action", &AddGroupDelayedColorAction),
              def("add_color_decay_action", &AddColorDecayAction),
              def("add_color_decay_action", &AddGroupColorDecayAction),
              def("add_rotate_near_point_action", &AddRotateNearPointAction)];
}

// The particle class is registered before the system class that emits particles.
void RegisterParticleClasses(lua_State* L)
{
    CParticle::RegisterLuaClass(L);
    CParticleSystem::RegisterLuaClass(L);
}

} // namespace tilvan
