// Reading the level definitions, their locations and drop tables from the property files.
#include "data/CLevelInfo.h"

#include <loki/Singleton.h>

#include "data/CDataError.h"
#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "platform/Log.h"

namespace tilvan
{

namespace
{

// Both stay null until SetFireConfiguration sets them; while null, the fire elements are neither
// declared nor read with the level files.
FireConfigDeclareFn gFireDeclare = nullptr;
FireConfigLoadFn gFireLoad = nullptr;

// Returns how many cells the text gives (past the grid's size they are not read).
int ReadGrid(const std::string& text, CLevelInfo& level)
{
    // Cleared first so cells the text leaves out stay off.
    level.ClearGrid();
    int k = 0;
    // Only '0' and '1' count, so blanks and line breaks may lay the text out freely. The text runs
    // along a row of 40 before the next row, while the grid is stored by column: k = 41 is column
    // 1, row 1, index 1 * 20 + 1 = 21.
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (k < kGridCells) {
            int column = k % kGridColumns;
            int row = k / kGridColumns;
            level.grid[column * kGridRows + row] = c == '1';
        }
        // k keeps counting past the grid so the caller can report extra cells.
        ++k;
    }
    return k;
}

// Far enough for a board moved wholly off the screen either way; past it the placement (and the
// float to pixel conversions after it) means nothing.
constexpr float kMaxBoardOffset = 4096.0f;

bool OffsetInRange(float offset)
{
    // Both ends are allowed: -4096 and 4096 pass.
    return offset >= -kMaxBoardOffset && offset <= kMaxBoardOffset;
}

bool HasCell(const CLevelInfo& level)
{
    for (bool cell : level.grid)
        if (cell)
            return true;
    return false;
}

void ReadLevels(CXmlDataReader& reader, CLevelDefinitions& lists)
{
    const int rows = reader.GetRowCount("level");
    int n = 1;
    for (int i = 0; i < rows; ++i) {
        CLevelInfo level;
        std::string location, grid;
        // The value order follows the attribute order declared for "level" in DeclareLevelSchema.
        reader.GetRow("level", i, location, level.name, level.mOffx, level.mOffy, level.color, level.mBonus, level.time,
                      grid);
        const int cells = ReadGrid(grid, level);
        if (!HasCell(level))
            throw CDataError(reader.Source(), "level", i, "grid", "no cell of the grid is enabled");
        // The board can be played with the cells it has; the rest stay off.
        if (cells != kGridCells)
            Olvarn::LogWrite(Olvarn::LogLevel::Warning, "%s",
                             CDataError(reader.Source(), "level", i, "grid",
                                        "gives " + std::to_string(cells) + " cells of the " +
                                            std::to_string(kGridCells) + " (" + std::to_string(kGridRows) +
                                            " rows of " + std::to_string(kGridColumns) +
                                            "); the missing ones are off, extra ones are not read")
                                 .what());
        // The message names offx when it is the one out of range, else offy.
        if (!OffsetInRange(level.mOffx) || !OffsetInRange(level.mOffy))
            throw CDataError(reader.Source(), "level", i, OffsetInRange(level.mOffx) ? "offy" : "offx",
                             "the board offset lies past " + std::to_string(static_cast<int>(kMaxBoardOffset)) +
                                 " pixels");

        std::string place = Localize(location);
        // Consecutive levels with the same localized place share one location; a place that comes
        // back after another gets a new entry. Growing the deque at its end keeps earlier
        // locations where they are, so the pointers levels hold stay valid.
        if (lists.mLocations.empty() || lists.mLocations.back().name.Get() != place) {
            lists.mLocations.emplace_back();
            AssignLocalized(lists.mLocations.back().name, location);
        }
        level.location = &lists.mLocations.back();

        // The last table whose from_level is at most this row's index wins, else the first table;
        // this picks the nearest table only when tables come in rising order. With from_level 0
        // and 5, row 7 gets the second table and row 3 the first.
        const std::deque<CDropTable>& tables = level.mBonus ? lists.mBonusDrops : lists.mDrops;
        if (!tables.empty()) {
            level.drop_table = &tables.front();
            for (const CDropTable& table : tables)
                if (table.from_level <= i)
                    level.drop_table = &table;
        }
        // n restarts at 1 on each call, so the number counts levels within this file, not across
        // loads.
        level.mNumber = n++;
        level.mSourceFile = reader.Source();
        level.mSourceRow = i;
        lists.mLevels.push_back(level);
    }
}

void ReadDrops(CXmlDataReader& reader, const char* element, std::deque<CDropTable>& list)
{
    const int rows = reader.GetRowCount(element);
    for (int i = 0; i < rows; ++i) {
        int fromLevel = 0;
        std::string elementsText, distributionText;
        CDropTable table;
        reader.GetRow(element, i, fromLevel, elementsText, distributionText, table.filter_max_repeat);
        // The file counts levels from 1 and the level rows from 0: from_level 6 becomes 5, the
        // sixth level. Both 0 and 1 become 0.
        table.from_level = fromLevel - 1 < 0 ? 0 : fromLevel - 1;
        std::vector<int> elements, weights;
        ParseIntList(elementsText, elements);
        ParseIntList(distributionText, weights);
        // Extra weights past the elements are ignored.
        if (elements.size() > weights.size())
            throw CDataError(reader.Source(), element, i, "distribution",
                             "Elements size is greater then distribution size!");
        // The sum is kept in long long so the check sees it before it would overflow an int. Each
        // element gets the inclusive range [start, start + weight - 1]: weights 3 and 5 give [0,
        // 2] and [3, 7], total 8.
        long long start = 0;
        for (size_t j = 0; j < elements.size(); ++j) {
            long long weight = weights[j];
            if (start + weight > 0x7FFFFFFF)
                throw CDataError(reader.Source(), element, i, "distribution", "the weights add up past the int range");
            table.mRanges.push_back({elements[j], static_cast<int>(start), static_cast<int>(start + weight - 1)});
            start += weight;
        }
        table.total = static_cast<int>(start);
        table.mSourceFile = reader.Source();
        table.mSourceRow = i;
        // The element creator draws a number below the total; a table of nothing cannot deal.
        if (table.total <= 0)
            throw CDataError(reader.Source(), element, i, "distribution", "the weights add up to 0");
        list.push_back(std::move(table));
    }
}

CLocationInfo* LocationByNumber(CLevelDefinitions& lists, int number)
{
    // Location numbers are 1-based positions in the whole list; rows naming no location are
    // skipped.
    if (number < 1 || static_cast<size_t>(number) > lists.mLocations.size())
        return nullptr;
    return &lists.mLocations[static_cast<size_t>(number - 1)];
}

void ReadLocationRows(CXmlDataReader& reader, CLevelDefinitions& lists)
{
    for (int i = 0, rows = reader.GetRowCount("location_image"); i < rows; ++i) {
        int number = 0;
        CLocationImage image;
        reader.GetRow("location_image", i, number, image.image, image.pos, image.z, image.max_level);
        if (CLocationInfo* location = LocationByNumber(lists, number))
            location->images.push_back(image);
    }
    for (int i = 0, rows = reader.GetRowCount("location_config"); i < rows; ++i) {
        int number = 0;
        // The number alone is read first to find the location, then the row is read again straight
        // into its fields.
        reader.GetRow("location_config", i, number);
        if (CLocationInfo* location = LocationByNumber(lists, number))
            reader.GetRow("location_config", i, number, location->level_z, location->fire_pos, location->min_fish_y,
                          location->max_fish_y, location->mNight);
    }
    for (int i = 0, rows = reader.GetRowCount("path"); i < rows; ++i) {
        int number = 0;
        std::string path;
        reader.GetRow("path", i, number, path);
        if (CLocationInfo* location = LocationByNumber(lists, number))
            location->mPaths.push_back(path);
    }
}

void ReadElementCreation(CXmlDataReader& reader, CLevelDefinitions& lists)
{
    for (int i = 0, rows = reader.GetRowCount("config_element_creation"); i < rows; ++i) {
        int number = 0;
        float time = 0, speed = 0, gravity = 0;
        reader.GetRow("config_element_creation", i, number, time, speed, gravity);
        // The level number indexes the whole list from 1, counting levels of every file loaded so
        // far; other rows are skipped.
        if (number < 1 || static_cast<size_t>(number) > lists.mLevels.size())
            continue;
        CLevelInfo& level = lists.mLevels[static_cast<size_t>(number - 1)];
        level.creation_time = time;
        level.speed = speed;
        level.mGravity = gravity;
    }
}

} // namespace

CLevelDefinitions& CLevelDefinitions::Instance()
{
    // Loki's holder builds the lists on first use.
    return Loki::SingletonHolder<CLevelDefinitions>::Instance();
}

void CLevelDefinitions::Clear()
{
    mLevels.clear();
    mLocations.clear();
    mDrops.clear();
    mBonusDrops.clear();
    mEdges.clear();
}

// A later call replaces both hooks; passing null turns either off.
void SetFireConfiguration(FireConfigDeclareFn declare, FireConfigLoadFn load)
{
    gFireDeclare = declare;
    gFireLoad = load;
}

void DeclareLevelSchema(CXmlDataReader& reader)
{
    // The fire configuration's attributes are declared first. Every attribute defaults to an empty
    // text.
    if (gFireDeclare)
        gFireDeclare(reader);
    const char* const levelAttributes[] = {"location", "name", "offx", "offy", "color", "bonus", "time", "grid"};
    for (const char* name : levelAttributes)
        reader.DeclareAttribute("level", name, "");
    for (const char* element : {"config_drop", "config_bonus_drop"})
        for (const char* name : {"from_level", "elements", "distribution", "filter_max_repeat"})
            reader.DeclareAttribute(element, name, "");
    for (const char* name : {"matrix", "image"})
        reader.DeclareAttribute("edge", name, "");
    for (const char* name : {"location", "image", "pos", "z", "max_level"})
        reader.DeclareAttribute("location_image", name, "");
    for (const char* name : {"location", "level_z", "fire_pos", "min_fish_y", "max_fish_y", "night"})
        reader.DeclareAttribute("location_config", name, "");
    for (const char* name : {"location", "path"})
        reader.DeclareAttribute("path", name, "");
    for (const char* name : {"level", "time", "speed", "gravity"})
        reader.DeclareAttribute("config_element_creation", name, "");
}

void LoadLevels(CXmlDataReader& reader, Olvarn::ResourceManager* resources)
{
    // Levels are read before the location and element creation rows, which look them up by number.
    // The locations are numbered last, over every location loaded so far.
    if (gFireLoad)
        gFireLoad(reader, resources);
    CLevelDefinitions& lists = CLevelDefinitions::Instance();
    ReadLevels(reader, lists);
    ReadDrops(reader, "config_drop", lists.mDrops);
    ReadDrops(reader, "config_bonus_drop", lists.mBonusDrops);
    for (int i = 0, rows = reader.GetRowCount("edge"); i < rows; ++i) {
        std::string matrix, image;
        reader.GetRow("edge", i, matrix, image);
        // Edges are kept as their raw matrix and image texts.
        lists.mEdges.emplace_back(matrix, image);
    }
    ReadLocationRows(reader, lists);
    ReadElementCreation(reader, lists);
    int number = 1;
    for (CLocationInfo& location : lists.mLocations)
        location.mNumber = number++;
}

const CLevelInfo* GetLevelInfo(int index)
{
    const auto& levels = CLevelDefinitions::Instance().mLevels;
    // A negative index turns into a huge unsigned value and fails the size check, so -1 gives
    // null.
    return static_cast<size_t>(static_cast<unsigned>(index)) < levels.size() ? &levels[static_cast<size_t>(index)]
                                                                             : nullptr;
}

int GetLevelCount()
{
    return static_cast<int>(CLevelDefinitions::Instance().mLevels.size());
}

const CLocationInfo* GetLocationInfo(int index)
{
    const auto& locations = CLevelDefinitions::Instance().mLocations;
    // Same bounds check as GetLevelInfo.
    return static_cast<size_t>(static_cast<unsigned>(index)) < locations.size() ? &locations[static_cast<size_t>(index)]
                                                                                : nullptr;
}

int GetLocationCount()
{
    return static_cast<int>(CLevelDefinitions::Instance().mLocations.size());
}

} // namespace tilvan
