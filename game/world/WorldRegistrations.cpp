// The world's saved classes, property components and script classes, each at its start-up step.
#include "world/WorldRegistrations.h"

#include "data/CPropertyLoader.h"
#include "data/StartupRegistrations.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/AnimalConfig.h"
#include "world/creatures/CAquarium.h"
#include "world/creatures/CBirdController.h"
#include "world/effects/EffectConstants.h"
#include "world/effects/LevelEffectMakers.h"
#include "world/environment/CEnvironment.h"
#include "world/scenery/CLocation.h"
#include "world/scenery/CSun.h"
#include "world/scenery/CWater.h"

namespace tilvan
{

namespace
{

// Registers T's saved class under T::kClassId with its reader and writer schema functions,
// skipping an id that is already registered. Both RegisterWorldSaveClasses and the startup steps
// go through it.
template <typename T> void RegisterSaved()
{
    auto& registry = save::CSaveObjectRegistry::Instance();
    // The schema functions run on every registration; declaring twice would repeat the attributes.
    if (!registry.IsRegistered(T::kClassId))
        registry.Register(nullptr, T::kClassId, &T::DeclareReaderSchema, &T::DeclareWriterSchema);
}

// Gives the property loader a declare function and a load function for each of three components.
// The lambdas drop the resource manager because these loaders read only the rows, and the sun also
// gets CheckBonusLevelTimes as a third entry.
void RegisterProperties()
{
    // The creatures' prototypes and the bird kinds come from "properties\animals.xml".
    SetPropertyComponent(
        EPropertyComponent::Animals,
        {&DeclareAnimalConfig, [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadAnimalConfig(r); }});
    SetPropertyComponent(EPropertyComponent::Birds,
                         {&CBirdController::DeclareConfig,
                          [](CXmlDataReader& r, Olvarn::ResourceManager*) { CBirdController::LoadConfig(r); }});
    SetPropertyComponent(EPropertyComponent::Sun,
                         {&CSun::DeclareConfig,
                          [](CXmlDataReader& r, Olvarn::ResourceManager*) { CSun::LoadConfig(r); },
                          &CheckBonusLevelTimes});
}

} // namespace

// Does in one call the same save-class registrations that RegisterWorld spreads over separate
// startup steps.
void RegisterWorldSaveClasses()
{
    RegisterAnimalComponentClasses();
    RegisterSaved<CAnimal>();
    RegisterSaved<CAquarium>();
    RegisterSaved<CEnvironment>();
    RegisterSaved<CLocation>();
    RegisterSaved<CWater>();
}

// Queues each registration at its own startup step, so a class is registered only when its step
// runs. The property components, effect constants and effect makers all wait for the
// folder-components step.
void RegisterWorld(CStartupRegistrations& steps)
{
    steps.Add(EStartupStep::WorldSaveClasses, [] { RegisterAnimalComponentClasses(); });
    steps.Add(EStartupStep::AnimalSaveClasses, [] {
        RegisterSaved<CAnimal>();
        RegisterSaved<CAquarium>();
    });
    steps.Add(EStartupStep::EnvironmentCursorFire, [] { RegisterSaved<CEnvironment>(); });
    steps.Add(EStartupStep::LevelAndLocationSaveClasses, [] { RegisterSaved<CLocation>(); });
    steps.Add(EStartupStep::WaterSaveClass, [] { RegisterSaved<CWater>(); });
    steps.Add(EStartupStep::FolderComponents, [] {
        RegisterProperties();
        RegisterEffectConstants();
        InstallEffectMakers();
    });
}

} // namespace tilvan
