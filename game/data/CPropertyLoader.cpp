// The property loader: declarations in component order, files in their fixed order.
#include "data/CPropertyLoader.h"

#include <stdexcept>

#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/CXmlDataReader.h"
#include "platform/Log.h"

namespace tilvan
{

namespace
{

// One entry per component, indexed by the enum value. A static array starts with every function
// pointer null, so a component that never called SetPropertyComponent is skipped by the declare,
// load and check passes alike.
CPropertyComponent gComponents[static_cast<int>(EPropertyComponent::Count)];

using C = EPropertyComponent;

} // namespace

void SetPropertyComponent(EPropertyComponent component, CPropertyComponent functions)
{
    // A later call for the same component replaces all three functions at once, including any that
    // are null in the new value.
    gComponents[static_cast<int>(component)] = functions;
}

CPropertyComponent GetPropertyComponent(EPropertyComponent component)
{
    return gComponents[static_cast<int>(component)];
}

CPropertyLoader::CPropertyLoader(Olvarn::ResourceManager* resources)
    : mResources(resources), mReader(new CXmlDataReader)
{
    auto declare = [this](EPropertyComponent component) {
        // A component without a declare function adds no elements to the reader.
        if (auto fn = GetPropertyComponent(component).mDeclare)
            fn(*mReader);
    };
    declare(C::ElementConfig);
    DeclareLevelSchema(*mReader);
    for (C component : {C::Animals, C::Bonuses, C::InfoPanel, C::MainMenuImages, C::MainMenuLogo, C::LevelMap,
                        C::PearlCreator, C::Birds, C::ElementCreator, C::Sun, C::GuiDescriptions})
        declare(component);
}

CPropertyLoader::~CPropertyLoader() = default;

std::string CPropertyLoader::PathOf(const char* file) const
{
    // Example: base folder "data" and "properties\config.xml" give "data/properties\config.xml";
    // an empty base leaves the name unchanged.
    return mBaseFolder.empty() ? std::string(file) : mBaseFolder + "/" + file;
}

void CPropertyLoader::LoadFile(const char* file, bool required, std::initializer_list<Step> steps)
{
    // A file that cannot be read ends here. A required one rethrows the reader's exception to the
    // caller; an optional one is dropped with nothing logged here.
    try {
        mReader->LoadFile(PathOf(file));
    } catch (...) {
        // The reader has logged what is wrong with the file.
        if (required)
            throw;
        return;
    }
    try {
        // Steps run in list order over the same loaded rows. A level step goes to LoadLevels, and
        // a component without a load function is passed over. The first step that throws stops the
        // rest.
        for (const Step& step : steps) {
            if (step.mLevels) {
                LoadLevels(*mReader, mResources);
            } else if (auto fn = GetPropertyComponent(step.mComponent).mLoad) {
                fn(*mReader, mResources);
            }
        }
    } catch (...) {
        // A required file's fault stops the start with the component's own text; an optional
        // file that a component rejects leaves the rest of it unread. Either way the log names it.
        LogRejected(file, required, std::current_exception());
        mReader->Clear();
        if (required)
            throw;
        return;
    }
    // Emptying the reader after each file keeps one file's rows from reaching the next file's
    // components.
    mReader->Clear();
}

void CPropertyLoader::LogRejected(const char* file, bool required, std::exception_ptr error) const
{
    // Kept when the exception is neither a thrown text nor a std::exception.
    std::string text = "unknown error";
    try {
        // Rethrowing the stored exception is how its type is found; each catch clause turns one
        // known kind into text.
        std::rethrow_exception(error);
    } catch (const char* thrown) {
        text = thrown;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    Olvarn::LogWrite(required ? Olvarn::LogLevel::Error : Olvarn::LogLevel::Warning, "%s: %s%s", PathOf(file).c_str(),
                     text.c_str(), required ? "" : " (the rest of the file is skipped)");
}

void CPropertyLoader::Load()
{
    // The component value C::Count is never looked at, since LoadFile tests mLevels first.
    const Step levels{C::Count, true};
    // The constants are read before any property file.
    CConstantsRegistry::Instance().Load(PathOf("properties/constants.xml"));
    LoadFile(
        "properties\\config.xml", true,
        {{C::ElementConfig, false}, levels, {C::PearlCreator, false}, {C::ElementCreator, false}, {C::Sun, false}});
    LoadFile("properties\\data.xml", true, {{C::ElementConfig, false}, levels});
    LoadFile("properties\\level_config.xml", true, {levels});
    // Without a level there is nothing to play (and a map with no dot to walk to): the start stops.
    if (GetLevelCount() == 0)
        throw std::runtime_error(PathOf("properties\\level_config.xml") +
                                 ": no level is defined (the level files hold no \"level\" row)");
    // From here every file is optional: a missing or rejected one is skipped, and loading goes on
    // with the next.
    LoadFile("properties\\offsets.xml", false, {{C::ElementConfig, false}});
    LoadFile("properties\\locations.xml", false, {levels});
    LoadFile("properties\\animals.xml", false, {{C::Animals, false}, {C::Bonuses, false}, {C::Birds, false}});
    LoadFile("properties\\gui.xml", false, {{C::InfoPanel, false}, {C::GuiDescriptions, false}, {C::LevelMap, false}});
    LoadFile("properties\\mainmenu.xml", false, {{C::MainMenuImages, false}, {C::GuiDescriptions, false}});
    LoadFile("properties\\branches", false, {{C::MainMenuLogo, false}, {C::MainMenuImages, false}});
    CConstantsRegistry::Instance().Load(PathOf("properties\\branches"));
    // The checks run once, after the last file, in enum order. A throwing check leaves Load with
    // its exception, and the later checks do not run.
    for (const CPropertyComponent& component : gComponents)
        if (component.mCheck)
            component.mCheck();
}

} // namespace tilvan
