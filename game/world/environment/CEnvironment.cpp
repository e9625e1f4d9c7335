// The level's scenery, its feedback script and its saved row.
#include "world/environment/CEnvironment.h"

#include <cmath>
#include <vector>

#include <luabind/luabind.hpp>

#include "board/BoardScript.h"
#include "board/CElement.h"
#include "board/CLevelView.h"
#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/SaveRanges.h"
#include "shell/GameServices.h"
#include "world/creatures/CBirdController.h"
#include "world/creatures/CWalkPath.h"
#include "world/environment/CGlobals.h"

namespace tilvan
{

namespace
{

// Extra binding functions from AddFeedbackBindings are kept in this list until a feedback state
// registers its classes. A function added after a state has registered is not applied to that
// state.
std::vector<void (*)(lua_State*)>& FeedbackBindings()
{
    static std::vector<void (*)(lua_State*)> bindings;
    return bindings;
}

// These names match, in order, the four values that Save writes and Load reads: level number,
// location, aquarium and sun position. Reader and writer declare the same row from this list.
constexpr const char* kAttributes[] = {"level", "location", "aquarium", "sun_pos"};

void SetColorForEachOfGroup(CParticleSystem* system, const Olvarn::Color& color, int group)
{
    if (system)
        system->SetColorForEach(color, group);
}

// This is the two-argument script overload of set_color_for_each, and it passes -1 as the group.
void SetColorForEach(CParticleSystem* system, const Olvarn::Color& color)
{
    SetColorForEachOfGroup(system, color, -1);
}

} // namespace

void CEnvironment::AddFeedbackBindings(void (*registerClasses)(lua_State*))
{
    FeedbackBindings().push_back(registerClasses);
}

// The board's classes, the birds, the globals and both set_color_for_each overloads are registered
// first. The functions added through AddFeedbackBindings run last, in the order they were added.
void CEnvironment::RegisterFeedbackBindings(lua_State* state)
{
    RegisterBoardScriptClasses(state);
    CBirdController::RegisterLuaClass(state);
    CGlobals::RegisterLuaClasses(state);
    luabind::module(state)[luabind::def("set_color_for_each", &SetColorForEachOfGroup),
                           luabind::def("set_color_for_each", &SetColorForEach)];
    for (auto registerClasses : FeedbackBindings())
        registerClasses(state);
}

// The aquarium's lambda reads levelNumber each time it is called, so it follows SetLevel and Load
// rather than the value at construction.
CEnvironment::CEnvironment(CLevelView* level, CPipeline* pipeline, CBirdController* birds)
    : aquarium([this] { return levelNumber; }),
      feedback(std::make_unique<CLayerParticleSystemController>("scripts/feedback.lua", "controller_init",
                                                                "controller_update", &RegisterFeedbackBindings))
{
    int fade = 0;
    CConstantsRegistry::Instance().GetInt("music", "fade_time", fade);
    // A missing group gives 0 and so an infinite time, as the scripts expect of it.
    CGlobals::Set(level, pipeline, birds, services::Music(), 10.0 / double(fade));
    // The sun joins the global light list here for as long as the environment lives.
    CLightList::Instance().Add(&sun);
    // Drawing mode is taken from the element class now, and Update polls it again on each step so
    // the sun layer can show or hide when the mode changes.
    mDrawn3D = CElement::Uses3D();
    sunLayer.visible = mDrawn3D;
}

CEnvironment::~CEnvironment()
{
    // The controller and its script are destroyed first, before the sun layer, the sun and the
    // other members that script bindings could reach.
    feedback.reset();
}

FPoint CEnvironment::SunPositionFor(int number, int count)
{
    // The level's share of the game maps onto a half turn. Level 0 gives angle 0 and the point
    // (125, 125). The middle level gives about a quarter turn and the point (410, 85), which is
    // the smallest y. Level count gives about a half turn and the point (695, 125). With a count
    // of 0 or less, the sun stays at (125, 125).
    const float a = count > 0 ? float(number) / float(count) * 3.1415f : 0.0f;
    return FPoint(410.0f - std::cos(a) * 285.0f, 125.0f - std::sin(a) * 40.0f);
}

void CEnvironment::SetLevel(const CLevelInfo* definition)
{
    // A null definition leaves the whole environment unchanged.
    if (!definition)
        return;
    aquarium.Clear();
    SetAnimalLocation(definition);
    location.SetLevel(definition);
    levelNumber = definition->mNumber;
    sunPosition = SunPositionFor(levelNumber, GetLevelCount());
    sun.SetPosition(sunPosition.x, sunPosition.y);
}

void CEnvironment::Start()
{
    // Later calls do nothing, so the script file and its init function run only once.
    if (started)
        return;
    started = true;
    feedback->Init();
}

void CEnvironment::Update(float ms)
{
    if (CElement::Uses3D() != mDrawn3D) {
        mDrawn3D = CElement::Uses3D();
        sunLayer.visible = mDrawn3D;
    }
    location.Update(ms);
    aquarium.Update(ms);
    if (mDrawn3D)
        sun.Update(ms);
    // Before Start the feedback script is not stepped, although location, aquarium and sun are.
    if (started)
        feedback->Update(ms);
}

int CEnvironment::Save()
{
    return save::SaveWriter().WriteRow(kElement, levelNumber, save::Child(location), save::Child(aquarium),
                                       sunPosition);
}

void CEnvironment::Load(int row)
{
    // The level's number comes first and alone: the aquarium, loaded with the row, takes its creatures
    // from that level.
    int number = 0;
    save::SaveReader().GetRow(kElement, row, number);
    const int levels = GetLevelCount();
    // -1 before the first level begins.
    save::RequireRange(number, -1, levels > 0 ? levels : 1000000, "environment's level");
    save::SaveReader().GetRow(kElement, row, levelNumber, save::Child(location), save::Child(aquarium), sunPosition);
    save::RequirePlace(sunPosition, "sun position");
    // The sun object keeps no position of its own in the row, so it is moved to the loaded point.
    sun.SetPosition(sunPosition.x, sunPosition.y);
}

void CEnvironment::DeclareReaderSchema(CXmlDataReader& reader)
{
    reader.DeclareRow(kElement, kAttributes);
}

void CEnvironment::DeclareWriterSchema(CXmlDataWriter& writer)
{
    writer.DeclareRow(kElement, kAttributes);
}

} // namespace tilvan
