// The board's script classes, "bonus_class", "element_class" and "pipeline_class", the player's record
// as the events script reads it, and the hooks of pieces and pearls.
#include "board/BoardScript.h"

#include "board/BonusKinds.h"
#include "board/CElement.h"
#include "board/CPipeline.h"
#include "board/CPlayerInfo.h"
#include "shell/script/CScript.h"

namespace tilvan
{

namespace
{

// A piece's bonus as scripts see it: a value, so a script holding it cannot change the piece.
struct ScriptBonus {
    // Holds a copied kind; none until set.
    int mType = kBonusNone;
};

ScriptBonus BonusOf(const CElement& e)
{
    return ScriptBonus{e.GetBonusKind()};
}

int ScriptBonusType(const ScriptBonus& b)
{
    return b.mType;
}

void RegisterBonusClass(lua_State* L)
{
    using namespace luabind;
    // The kinds offered to scripts as named numbers; kBonusRandom is not among them.
    module(L)[class_<ScriptBonus>("bonus_class")
                  .enum_("kinds")[value("none", kBonusNone), value("pufferfish", kBonusPufferfish),
                                  value("hammerfish", kBonusHammerfish), value("snail", kBonusSnail),
                                  value("octopus", kBonusOctopus), value("crab", kBonusCrab),
                                  value("shark", kBonusShark), value("goldy", kBonusGoldy)]
                  .property("type", &ScriptBonusType)];
}

CPlayerInfo& Player()
{
    // Every player function below reads this one record, so scripts always see the current
    // player's figures.
    return CPlayerInfo::Instance();
}

int GetPearlCount()
{
    return Player().points;
}

int GetLevelNumber()
{
    return Player().level;
}

bool IsBonusLevel()
{
    return Player().is_bonus_level;
}

int GetElementsCount()
{
    return Player().elements_num;
}

// The pipeline's 43 slots make 1.0.
float GetFreeSpace()
{
    // Divides by 43 to give a share: 43 free slots give 1.0 and 0 give 0.0.
    return static_cast<float>(Player().free_space) / 43.0f;
}

int GetFireUpgrade()
{
    return Player().fire_level;
}

int GetBonusCostOfType(int type)
{
    // Goes straight to the bonus table, so an unknown kind costs 0.
    return GetBonusCost(type);
}

// Types without a tool slot (and numbers that are no type) have no stock and were never used.
int GetBonusCountOfType(int type)
{
    return Player().GetBonusCount(BonusTypeToSlot(type));
}

bool IsBonusUsedOfType(int type)
{
    return Player().IsBonusUsed(BonusTypeToSlot(type));
}

bool IsFireUsed()
{
    // Each flag check reads one bit of the player's flags, by its enum name.
    return Player().HasFlag(CPlayerInfo::fire_used);
}

bool IsWoodUsed()
{
    return Player().HasFlag(CPlayerInfo::wood_used);
}

bool IsNextIceUsed()
{
    return Player().HasFlag(CPlayerInfo::next_ice_used);
}

bool IsInCustomData(int v)
{
    return Player().IsInCustomData(v);
}

void InsertCustomData(int v)
{
    Player().InsertCustomData(v);
}

} // namespace

void CElement::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // All three are read-only properties; "bonus" answers a copied ScriptBonus, so bonus_class
    // must be known to the same state.
    module(L)[class_<CElement>("element_class")
                  .property("id", &CElement::GetId)
                  .property("pos", &CElement::GetPosition)
                  .property("bonus", &BonusOf)];
}

void RegisterPlayerScriptFunctions(lua_State* L)
{
    using namespace luabind;
    // Names and arguments as the events script calls them; each wraps a player reader above, and
    // "insert_custom_data" is the only one that changes the record.
    module(L)[def("get_pearl_count", &GetPearlCount), def("get_level_number", &GetLevelNumber),
              def("is_bonus_level", &IsBonusLevel), def("get_elements_count", &GetElementsCount),
              def("get_free_space", &GetFreeSpace), def("get_fire_upgrade", &GetFireUpgrade),
              def("get_bonus_cost", &GetBonusCostOfType), def("get_bonus_count", &GetBonusCountOfType),
              def("is_bonus_used", &IsBonusUsedOfType), def("is_fire_used", &IsFireUsed),
              def("is_wood_used", &IsWoodUsed), def("is_nextice_used", &IsNextIceUsed),
              def("is_in_custom_data", &IsInCustomData), def("insert_custom_data", &InsertCustomData)];
}

void CPipeline::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // Scripts can only ask a pipeline how full it is.
    module(L)[class_<CPipeline>("pipeline_class").def("get_full_percents", &CPipeline::get_full_percents)];
}

void RegisterBoardScriptClasses(lua_State* L)
{
    // bonus_class goes first, as the class of what element_class's "bonus" answers.
    RegisterBonusClass(L);
    CElement::RegisterLuaClass(L);
    CPipeline::RegisterLuaClass(L);
}

CScriptBoardEvents::CScriptBoardEvents(CScript& host, PlayerLink player) : mHost(host), mPlayer(std::move(player)) {}

void CScriptBoardEvents::OnCreateElement(const CElement& e)
{
    // Every piece hook passes the piece's control id first, then the piece itself; the const is
    // cast away to pass the pointer to the script.
    mHost.CallFunction("on_create_element", e.GetControlId(), const_cast<CElement*>(&e));
}

void CScriptBoardEvents::OnDropElement(const CElement& e)
{
    mHost.CallFunction("on_drop_element", e.GetControlId(), const_cast<CElement*>(&e));
}

void CScriptBoardEvents::OnPickupElement(const CElement& e, bool fits, bool onWater)
{
    // The pickup hook also tells the script whether the piece fits and whether it is over water.
    mHost.CallFunction("on_pickup_element", e.GetControlId(), const_cast<CElement*>(&e), fits, onWater);
}

void CScriptBoardEvents::OnInsertElement(const CElement& e, bool inserted)
{
    mHost.CallFunction("on_insert_element", e.GetControlId(), const_cast<CElement*>(&e), inserted);
}

void CScriptBoardEvents::OnPearlCreation(int controlId)
{
    mHost.CallFunction("on_pearl_creation", controlId);
}

void CScriptBoardEvents::OnPearlCollected()
{
    // With no pearl link the count reported is 0, and no pearl is added.
    int count = mPlayer.mGainPearl ? mPlayer.mGainPearl() : 0;
    // The script gets 0 first, the new pearl count, then true.
    mHost.CallFunction("on_pearl_count_changed", 0, count, true);
}

void CScriptBoardEvents::AddScore(int score)
{
    // With no score link the score is dropped.
    if (mPlayer.mAddScore)
        mPlayer.mAddScore(score);
}

void CScriptBoardEvents::OnPipelineSpace(int freeSpace, int elementCount)
{
    // The pipeline figures go only to the player's record, not to the script.
    if (mPlayer.mPipelineSpace)
        mPlayer.mPipelineSpace(freeSpace, elementCount);
}

} // namespace tilvan
