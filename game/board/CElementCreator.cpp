// The element creator: which piece comes next and when, from the level's chance table.
#include "board/CElementCreator.h"

#include <stdexcept>

#include "board/CElement.h"
#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "core/Random.h"

namespace tilvan
{

namespace
{
// The one shared configuration: LoadConfig replaces it, and every creator reads it for its boost
// thresholds and tilts.
CCreatorConfig gConfig;
}

// Ranges are inclusive and follow each other: elements {1, 2} with weights {3, 5} give [0, 2], [3,
// 7] and a total of 8. A weight of 0 gives an empty range, with last one below first.
CChanceTable MakeChanceTable(const std::vector<int>& elements, const std::vector<int>& weights, int filterMaxRepeat,
                             const std::string& rowName)
{
    if (elements.size() > weights.size())
        throw std::runtime_error("Elements size is greater then distribution size!");
    CChanceTable table;
    table.filter_max_repeat = filterMaxRepeat;
    for (size_t j = 0; j < elements.size(); ++j) {
        table.mRanges.push_back({elements[j], table.total, table.total + weights[j] - 1});
        table.total += weights[j];
    }
    ValidateChanceTable(table, rowName);
    return table;
}

void ValidateChanceTable(const CChanceTable& table, const std::string& rowName)
{
    const int types = static_cast<int>(ElementTypes().size());
    for (const auto& range : table.mRanges) {
        // Element values count from 1, and DrawType creates type mElement - 1; an element of 0
        // draws type -1, which creates nothing.
        if (range.mElement < 0 || range.mElement > types)
            throw std::runtime_error(rowName + ": element " + std::to_string(range.mElement) +
                                     " names no element type (there are " + std::to_string(types) + ")");
        if (range.mLast < range.mFirst - 1)
            throw std::runtime_error(rowName + ": negative weight for element " + std::to_string(range.mElement));
    }
    if (table.filter_max_repeat < 0)
        throw std::runtime_error(rowName + ": filter_max_repeat below 0");
}

void ValidateCreatorLevel(const CCreatorLevel& level, const std::string& rowName)
{
    // Written negated so that NaN is rejected as well.
    if (!(level.mInterval > 0))
        throw std::runtime_error(rowName + ": creation time must be above 0");
    if (!(level.speed > 0))
        throw std::runtime_error(rowName + ": fall speed must be above 0");
    if (!(level.mGravity >= 0))
        throw std::runtime_error(rowName + ": gravity must not be below 0");
    if (level.mTable)
        ValidateChanceTable(*level.mTable, rowName);
}

CCreatorConfig& CElementCreator::Config()
{
    return gConfig;
}

void CElementCreator::LoadConfig(const std::vector<AttributeRow>& rows)
{
    // Only the first row is read; a missing key reads as an empty string, which atof turns into 0.
    if (rows.empty())
        return;
    const AttributeRow& row = rows[0];
    auto get = [&](const char* key) {
        auto it = row.find(key);
        return it == row.end() ? std::string() : it->second;
    };
    CCreatorConfig c;
    c.grid_full_percents = static_cast<float>(std::atof(get("grid_full_percents").c_str()));
    c.pipeline_full_percents = static_cast<float>(std::atof(get("pipeline_full_percents").c_str()));
    ParseFloatPairInto(get("chance_boost"), c.chance_boost);
    ParseFloatPairInto(get("chance_boost_2"), c.chance_boost_2);
    c.must_lose_levels = ParseIntText(get("must_lose_levels"));
    ParseFloatPairInto(get("lose_chance_boost"), c.lose_chance_boost);
    gConfig = c;
}

CElementCreator::CElementCreator(CPipeline* pipeline, const CGrid* grid) : mPipeline(pipeline), mGrid(grid) {}

void CElementCreator::Begin(const CCreatorLevel& level, CCreatorPlayer& player)
{
    mLastElem = -1;
    mMaxRepeat = -1;
    mLevel = level.mNumber - 1;
    // Must run before the rest: it sets mMaxRepeat and both tables from the level's table. Without
    // a table, both tables and the repeat limit stay as they were.
    ApplyPlayerBoosts(level.mTable, player);
    mSpeed = level.speed;
    mGravity = level.mGravity;
    mInterval = level.mInterval;
    mBonusLevel = level.mBonus;
    mTimeLeft = mInterval;
}

bool CElementCreator::Tilt(CChanceTable& table, FPoint ab)
{
    if (table.mRanges.size() < 2)
        return false;
    std::vector<int> w;
    for (const auto& r : table.mRanges)
        w.push_back(r.mLast - r.mFirst + 1);
    const int T = table.total;
    int rest = T - w[0] - w[1];
    // x and y are fractions of the total moved to the first two ranges; the others shrink in
    // proportion. T = 100, weights [20, 30, 50], ab = (0.1, 0.05): x = 10, y = 5, rest = 50, rest2
    // = 35, giving [30, 35, 35].
    int x = static_cast<int>(T * ab.x), y = static_cast<int>(T * ab.y);
    int rest2 = rest - x - y;
    // The tilt takes its weight from the ranges after the first two; when they have none, or less than
    // asked, the proportions are undefined or negative, and the table stays as it is.
    if (x < 0 || y < 0 || (table.mRanges.size() > 2 && (rest <= 0 || rest2 < 0)))
        return false;
    w[0] += x;
    w[1] += y;
    for (size_t i = 2; i < w.size(); ++i)
        w[i] = static_cast<int>(w[i] * (static_cast<float>(rest2) / static_cast<float>(rest)));
    int s = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        table.mRanges[i].mFirst = s;
        s += w[i];
        table.mRanges[i].mLast = s - 1;
    }
    table.total = s;
    return true;
}

void CElementCreator::ApplyPlayerBoosts(const CChanceTable* table, CCreatorPlayer& player)
{
    if (!table)
        return;
    mMaxRepeat = table->filter_max_repeat;
    mNormal = *table;
    // The lose boost is sticky: once earned, the flag keeps applying it at every later level.
    if (player.lost_level_count >= gConfig.must_lose_levels || (player.flags & kLoseBoostFlag)) {
        player.flags |= kLoseBoostFlag;
        Tilt(mNormal, gConfig.lose_chance_boost);
    }
    mBoosted = mNormal;
    // After a loss on this same level, the normal and boosted tables both get the second boost
    // from two losses on. A single loss boosts only the table used when grid and pipeline are full
    // enough.
    if (player.last_lost_level == player.level) {
        if (player.lost_count >= 2) {
            Tilt(mNormal, gConfig.chance_boost_2);
            mBoosted = mNormal;
        } else if (player.lost_count == 1) {
            Tilt(mBoosted, gConfig.chance_boost);
        }
    }
}

void CElementCreator::Update(float ms)
{
    if (!mPipeline)
        return;
    // A bonus level ignores the timer and adds a piece whenever the pipeline has room for one.
    if (mBonusLevel) {
        if (mPipeline->CanAddBonusElement())
            CreateElement(false);
        return;
    }
    // An empty pipeline zeroes the timer, so a piece comes at once.
    if (mPipeline->get_full_percents() == 0)
        mTimeLeft = 0;
    mTimeLeft -= ms;
    // mSkipped is set when the last piece was refused, so the next update retries without waiting
    // for the interval.
    if (mTimeLeft > 0 && !mSkipped)
        return;
    mTimeLeft = mInterval;
    CreateElement(false);
}

int CElementCreator::DrawType(const CChanceTable& table)
{
    if (table.total <= 0)
        return -1;
    int type = -1;
    for (int tries = 0;;) {
        int r = Olvarn::Rand() % table.total;
        type = -1;
        for (const auto& range : table.mRanges)
            if (range.mFirst <= r && r <= range.mLast) {
                type = range.mElement - 1;
                break;
            }
        // A type already repeated mRepeatNum ≥ mMaxRepeat times is redrawn, up to five draws in
        // all; after that the last draw stands. With mMaxRepeat = 2, a type can appear three times
        // in a row.
        if (type == mLastElem && mLastElem != -1 && mRepeatNum >= mMaxRepeat && ++tries < 5)
            continue;
        return type;
    }
}

bool CElementCreator::CreateElement(bool onWater)
{
    if (!mEnabled || !mPipeline)
        return false;
    bool boosted = mGrid && mGrid->GetCompletion() >= gConfig.grid_full_percents &&
                   mPipeline->get_full_percents() >= gConfig.pipeline_full_percents;
    const CChanceTable& table = boosted ? mBoosted : mNormal;
    // The table drawn from is the one that must hold weight.
    if (table.total <= 0)
        return false;
    mSkipped = false;
    int type = DrawType(table);
    if (type < 0)
        return false;
    bool taken;
    if (mBonusLevel)
        taken = mPipeline->AddBonusElement(CElement(type, 0));
    else
        taken = mPipeline->AddElement(CElement(type, 8), mSpeed, mGravity, onWater);
    // The repeat count moves even when the pipeline refuses the piece.
    if (type == mLastElem) {
        ++mRepeatNum;
    } else {
        mLastElem = type;
        mRepeatNum = 0;
    }
    if (!taken)
        mSkipped = true;
    return taken;
}

// Skips the enabled check, the table and the repeat tracking, and ignores whether the pipeline
// takes the piece.
void CElementCreator::ForceCreate(int typeId)
{
    if (mPipeline)
        mPipeline->AddElement(CElement(typeId, 8), mSpeed, mGravity, false);
}

} // namespace tilvan
