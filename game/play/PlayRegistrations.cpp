// The play folder's registrations: the saved classes of play, the fire's rows, the script classes
// of play and the events script as the board's and the player's hook host.
#include "play/PlayRegistrations.h"

#include <luabind/luabind.hpp>

#include "board/BoardScript.h"
#include "board/BonusKinds.h"
#include "board/CElement.h"
#include "board/CPlayerInfo.h"
#include "core/Random.h"
#include "data/CLevelInfo.h"
#include "data/StartupRegistrations.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "play/PlaySave.h"
#include "records/RecordsWindows.h"
#include "shell/GameServices.h"
#include "world/creatures/AnimalConfig.h"
#include "world/environment/CEnvironment.h"
#include "world/environment/CGlobals.h"

namespace tilvan
{

namespace
{

bool gHooks = true;

CElement* CursorElement(const CCursor& cursor)
{
    return &const_cast<CCursor&>(cursor).Element();
}

FPoint CursorPos(const CCursor& cursor)
{
    return cursor.pos;
}

} // namespace

// The place a level is played at (its number, 0 when the level has none) and whether it is shown
// by night: the feedback script chooses the level's music by them.
int LevelLocation(const CLevel& level)
{
    const CLevelInfo* definition = level.Definition();
    return definition && definition->location ? definition->location->mNumber : 0;
}

bool LevelIsNight(const CLevel& level)
{
    const CLevelInfo* definition = level.Definition();
    return definition && definition->location && definition->location->mNight;
}

void RegisterPlayScriptClasses(lua_State* L)
{
    using namespace luabind;
    module(
        L)[class_<CLevel>("level_class")
               .enum_("states")[value("win", CLevel::win), value("lose", CLevel::lose), value("danger", CLevel::danger),
                                value("ending", CLevel::ending), value("normal", CLevel::normal),
                                value("before_start", CLevel::before_start)]
               .def("is_bonus", &CLevel::is_bonus)
               .def("get_state", &CLevel::get_state)
               .def("get_number", &CLevel::get_number)
               .def("is_winning", &CLevel::is_winning)
               .def("get_location", &LevelLocation)
               .def("is_night", &LevelIsNight),
           class_<CCursor>("cursor_class")
               .enum_("states")[value("free", CCursor::free), value("element_state", CCursor::element_state),
                                value("hammerfish", CCursor::hammerfish), value("pufferfish", CCursor::pufferfish),
                                value("octopus", CCursor::octopus), value("octopus_element", CCursor::octopus_element)]
               .property("state", &CCursor::GetState)
               .property("element", &CursorElement)
               .property("pos", &CursorPos),
           def("get_fire_upgrade_cost", &get_fire_upgrade_cost)];
}

namespace
{

// The feedback script reads the level through "globals_class" as the level's own class.
luabind::object LevelScriptObject(lua_State* L, CLevelView* view)
{
    return luabind::object(L, dynamic_cast<CLevel*>(view));
}

// The player's level and record and the current pipeline behind the bonuses; the creature a bonus
// sets free joins the level's aquarium just above the piece that carried it.
class CPlayBonusServices : public CBonusServices
{
public:
    int PlayerLevel() const override { return CPlayerInfo::Instance().level; }
    float PipelineFullness() const override
    {
        CPipeline* pipeline = CLevel::CurrentPipeline();
        return pipeline ? pipeline->get_full_percents() : 1.0f;
    }
    void Collect(const CElement& e, int kind) override
    {
        CPlayerInfo& player = CPlayerInfo::Instance();
        ++player.statistic.mBonuses;
        services::PlaySound("SOUND_BONUS_GET");
        ReleaseCreature(e);
        player.AddScore(GetBonusScore(kind), true);
        if (kind >= kBonusPufferfish && kind <= kBonusOctopus)
            player.AddBonusCount(BonusTypeToSlot(kind), 1);
    }

    // The creature was chosen when the piece's bonus was made.
    static void ReleaseCreature(const CElement& e)
    {
        const std::string& id = e.GetBonus().animal;
        if (id.empty())
            return;
        CAnimal* animal = CreateAnimal(id);
        if (!animal)
            return;
        FPoint at = e.GetPosition();
        if (e.GetType())
            at.y -= 0.7f * e.GetImageCenter().y;
        animal->pos = at;
    }
};

// The crab's catch is shown by the level being played, and its landing is heard.
class CPlayBoardEvents : public CScriptBoardEvents
{
public:
    using CScriptBoardEvents::CScriptBoardEvents;
    void OnCrabReached(const CElement& e) override
    {
        if (auto* level = dynamic_cast<CLevel*>(CurrentLevelView()))
            level->ShowCrabCatch(e);
    }
    void OnCrabDone() override { services::PlaySound("SOUND_BONUS_CRAB"); }
};

// The board's hooks go to the events script and its score and pearls to the player's record.
void InstallBoardEvents()
{
    static CPlayBoardEvents events(
        CEventsScript::Instance(),
        CScriptBoardEvents::PlayerLink{[] {
                                           CPlayerInfo::Instance().AddPearls(1);
                                           return CPlayerInfo::Instance().points;
                                       },
                                       [](int score) { CPlayerInfo::Instance().AddScore(score, true); },
                                       [](int freeSpace, int count) {
                                           CPlayerInfo::Instance().free_space = freeSpace;
                                           CPlayerInfo::Instance().elements_num = count;
                                       }});
    SetBoardEvents(&events);
}

} // namespace

bool PlayHooksEnabled()
{
    return gHooks;
}

void SetPlayHooksEnabled(bool on)
{
    gHooks = on;
}

void RegisterPlay(CStartupRegistrations& steps)
{
    AddPlaySaveRegistrations(steps);
    steps.Add(EStartupStep::FolderComponents, [] {
        SetFireConfiguration(&CFire::DeclareConfig,
                             [](CXmlDataReader& r, Olvarn::ResourceManager*) { CFire::LoadConfig(r); });
        CEventsScript::AddBindings(&RegisterPlayScriptClasses);
        CEnvironment::AddFeedbackBindings(&RegisterPlayScriptClasses);
        CGlobals::SetLevelObject(&LevelScriptObject);
        static CPlayBonusServices bonuses;
        SetBonusServices(&bonuses);
        CPlayerInfo::SetPearlHook([](int points) { CallPlayHook("on_pearl_count_changed", 0, points, false); });
        // The level's end and the game's end show the records' windows, which award and record.
        RecordsWindowMakers() = CRecordsWindowMakers{
            [](int levelIndex) { RunStatisticsWindow(levelIndex); },
            [](bool completed, int timeLeftMs) { RunBonusStatisticsWindow(completed, timeLeftMs); },
            [](bool highlight) { RunRecordsWindow(highlight); }};
        CMouseListener::SetCursorAccess([](int setTo) {
            if (setTo >= 0)
                services::SetAppCursor(setTo);
            return services::AppCursor();
        });
    });
}

// The events script is made on its first use; the board's hooks need it only once play runs.
void InstallPlayEvents()
{
    InstallBoardEvents();
}

} // namespace tilvan
