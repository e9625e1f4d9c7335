// Reading the board's part of the property files: element types and offsets, the creator and pearl
// settings, the board's constants, and the check of every level once all files are read.
#include "board/BoardConfig.h"

#include <cstdlib>
#include <stdexcept>

#include "board/BonusKinds.h"
#include "board/CElementCreator.h"
#include "board/CGrid.h"
#include "board/CPearl.h"
#include "board/CPearlCreator.h"
#include "board/CPipeline.h"
#include "board/CPlayerInfo.h"
#include "data/CConstantsRegistry.h"
#include "data/CLevelInfo.h"
#include "data/CPropertyLoader.h"
#include "data/CXmlDataReader.h"
#include "graphics/DDImage.h"
#include "resources/ResourceManager.h"

namespace tilvan
{

namespace
{
// Attribute names for "element" rows, in declared order; DeclareElementConfig gives "image_center"
// the default "0 0", "positions" the default "6", and every other one an empty default.
const char* const kElementAttributes[] = {"grid1",   "grid2",        "grid3",     "grid4",   "grid5",     "grid6",
                                          "center1", "center2",      "center3",   "center4", "center5",   "center6",
                                          "image",   "image_center", "positions", "score",   "sink_depth"};
// The whole list is passed to DeclareRow at once, so the "element_creator" row takes these
// attributes in this order.
const char* const kCreatorAttributes[] = {"grid_full_percents", "pipeline_full_percents", "chance_boost",
                                          "chance_boost_2",     "must_lose_levels",       "lose_chance_boost"};

// The rows of one element as attribute maps, in the declared attribute order.
std::vector<AttributeRow> Rows(const CXmlDataReader& reader, const std::string& element)
{
    std::vector<AttributeRow> rows;
    // An element that was never declared gives no rows at all, not an error.
    auto schema = reader.Schema().find(element);
    if (schema == reader.Schema().end())
        return rows;
    for (int i = 0; i < reader.GetRowCount(element); ++i) {
        const std::vector<std::string>* texts = reader.FindRow(element, i);
        AttributeRow row;
        // Attribute a takes its name from schema position a, so texts beyond the schema, or schema
        // names beyond the texts, are left out: with schema (a, b, c) and texts {"1", "2"} the row
        // is {a: "1", b: "2"}. A missing row still pushes an empty map, which keeps later rows at
        // their indices.
        for (size_t a = 0; texts && a < schema->second.size() && a < texts->size(); ++a)
            row[schema->second[a].first] = (*texts)[a];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs one loading step, naming the file in what it throws.
template <typename F> void InFile(const CXmlDataReader& reader, F step)
{
    // Only std::runtime_error is rewrapped, e.g. "bad value" becomes "<source>: bad value"; other
    // exceptions pass through unchanged.
    try {
        step();
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(reader.Source() + ": " + e.what());
    }
}

// "file: element row N" (rows counted from 0 within their file).
std::string RowName(const std::string& file, const char* element, int row)
{
    // RowName("a.xml", "level", 3) gives "a.xml: level row 3"; an empty file name gives just
    // "level row 3".
    std::string name = std::string(element) + " row " + std::to_string(row);
    return file.empty() ? name : file + ": " + name;
}

void GridBlinkHandler(CConstantsRegistry::Group& group)
{
    // std::atoi yields 0 for empty or non-numeric text, so a missing setting becomes 0.
    CGrid::SetBlinkConstants(std::atoi(group["blink_time"].c_str()), std::atoi(group["max_blink_pause"].c_str()));
}

void BonusLevelHandler(CConstantsRegistry::Group& group)
{
    // std::atof likewise turns empty or non-numeric text into 0.
    CPipeline::SetBonusElementVelocity(static_cast<float>(std::atof(group["element_vel"].c_str())));
}
} // namespace

void DeclareElementConfig(CXmlDataReader& reader)
{
    reader.DeclareElement("element");
    for (const char* a : kElementAttributes) {
        std::string name = a;
        reader.DeclareAttribute("element", name, name == "image_center" ? "0 0" : (name == "positions" ? "6" : ""));
    }
    reader.DeclareElement("element_offset");
    // Declares offset1 to offset6, each with an empty default.
    for (int k = 1; k <= 6; ++k)
        reader.DeclareAttribute("element_offset", "offset" + std::to_string(k), "");
}

void LoadElementConfig(CXmlDataReader& reader, Olvarn::ResourceManager* resources)
{
    // Pictures come from the resource manager that the property loader was built with, unless the
    // game has installed its own look-up.
    if (resources && !HasBoardImageLookup()) {
        // The raw pointer is captured by value, so the resource manager must stay alive for as
        // long as this look-up stays installed.
        Olvarn::ResourceManager* rm = resources;
        SetBoardImageLookup([rm](const std::string& id) -> Olvarn::Image* { return rm->FindImage(id); });
    }
    // Both element and element_offset rows are handed over in one step, so an error from either is
    // prefixed with the same file name.
    InFile(reader, [&] { LoadElementTypes(Rows(reader, "element"), Rows(reader, "element_offset")); });
}

void DeclareCreatorConfig(CXmlDataReader& reader)
{
    reader.DeclareRow("element_creator", kCreatorAttributes);
}

void LoadCreatorConfig(CXmlDataReader& reader)
{
    InFile(reader, [&] { CElementCreator::LoadConfig(Rows(reader, "element_creator")); });
}

void DeclarePearlConfig(CXmlDataReader& reader)
{
    reader.DeclareElement("pearl_creator");
    reader.DeclareAttribute("pearl_creator", "cycle", "");
}

void LoadPearlConfig(CXmlDataReader& reader)
{
    InFile(reader, [&] { CPearlCreator::LoadConfig(Rows(reader, "pearl_creator")); });
}

void RegisterBoardProperties()
{
    SetPropertyComponent(EPropertyComponent::ElementConfig, {&DeclareElementConfig, &LoadElementConfig});
    // Only this component gets a third function, ValidateLevelData; the load lambdas here ignore
    // the resource manager argument.
    SetPropertyComponent(EPropertyComponent::ElementCreator,
                         {&DeclareCreatorConfig,
                          [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadCreatorConfig(r); },
                          &ValidateLevelData});
    SetPropertyComponent(
        EPropertyComponent::PearlCreator,
        {&DeclarePearlConfig, [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadPearlConfig(r); }});
    // Handlers are keyed by constants group name; each reads its settings from the group it is
    // given.
    CConstantsRegistry::Instance().RegisterHandler("grid_blink", &GridBlinkHandler);
    CConstantsRegistry::Instance().RegisterHandler("bonus_level", &BonusLevelHandler);
    SetPropertyComponent(EPropertyComponent::Bonuses,
                         {[](CXmlDataReader& r) {
                              // The bonus element is declared before DeclareBonusConfig runs.
                              r.DeclareElement("bonus");
                              DeclareBonusConfig(r);
                          },
                          [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadBonusConfig(r); }});
    CConstantsRegistry::Instance().RegisterHandler("player", [](CConstantsRegistry::Group& group) {
        CPlayerInfo::SetScoreToPearl(std::atoi(group["score_to_pearl"].c_str()));
    });
}

CChanceTable ToChanceTable(const CDropTable& table, const std::string& rowName)
{
    CChanceTable out;
    // Each range is copied field by field: element, first and last.
    for (const auto& r : table.mRanges)
        out.mRanges.push_back({r.mElement, r.mFirst, r.mLast});
    out.total = table.total;
    out.from_level = table.from_level;
    out.filter_max_repeat = table.filter_max_repeat;
    // rowName goes along so that validation can name the row the table came from.
    ValidateChanceTable(out, rowName);
    return out;
}

CCreatorLevel ToCreatorLevel(const CLevelInfo& level, const CChanceTable* table)
{
    return CCreatorLevel{level.mNumber, level.mBonus, level.speed, level.mGravity, level.creation_time, table};
}

void ValidateLevelData()
{
    auto& defs = CLevelDefinitions::Instance();
    // Drop tables are checked on their own, including any that no level refers to.
    for (const auto& t : defs.mDrops)
        ToChanceTable(t, RowName(t.mSourceFile, "config_drop", t.mSourceRow));
    for (const auto& t : defs.mBonusDrops)
        ToChanceTable(t, RowName(t.mSourceFile, "config_bonus_drop", t.mSourceRow));
    for (const auto& level : defs.mLevels) {
        const std::string name = RowName(level.mSourceFile, "level", level.mSourceRow);
        // The table must outlive ValidateCreatorLevel, since the level view holds a pointer to it;
        // the pointer is null when the level has no drop table.
        CChanceTable table;
        if (level.drop_table)
            table = ToChanceTable(*level.drop_table, name);
        ValidateCreatorLevel(ToCreatorLevel(level, level.drop_table ? &table : nullptr), name);
    }
}

void CGrid::Configure(const CLevelInfo& level)
{
    std::array<bool, kCells> enabled;
    // Copies the level's grid cell by cell into a bool array, so a nonzero entry counts as
    // enabled.
    for (int i = 0; i < kCells; ++i)
        enabled[i] = level.grid[i];
    Configure(FPoint(level.mOffx, level.mOffy), enabled);
}

void CElementCreator::Begin(const CLevelInfo& level, CCreatorPlayer& player)
{
    // No source file or row is known here, so messages name only the level number.
    std::string name = "level " + std::to_string(level.mNumber);
    CChanceTable table;
    if (level.drop_table)
        table = ToChanceTable(*level.drop_table, name);
    CCreatorLevel view = ToCreatorLevel(level, level.drop_table ? &table : nullptr);
    ValidateCreatorLevel(view, name);
    // The view and its table live only for the length of this call.
    Begin(view, player);
}

void CElementCreator::Restore(const CLevelInfo& level, CCreatorPlayer& player)
{
    // These four progress values are saved before Begin and written back after it, so whatever
    // Begin sets them to, the restored creator keeps its last element, repeat count, remaining
    // time and skip flag.
    const int last = mLastElem, repeats = mRepeatNum;
    const float timeLeft = mTimeLeft;
    const bool skipped = mSkipped;
    Begin(level, player);
    mLastElem = last;
    mRepeatNum = repeats;
    mTimeLeft = timeLeft;
    mSkipped = skipped;
}

} // namespace tilvan
