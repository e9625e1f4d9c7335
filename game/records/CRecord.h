// One entry of a high-score table: who, how much, the medals and crown of the profile then, and when.
#pragma once

#include <cstdint>
#include <string>

#include "data/CSaveObject.h"

namespace tilvan
{

class CRecord : public save::CSaveObject
{
public:
    // One "record" row through the save writer; its row number.
    int Save() override;
    // Throws when the row holds a value the game never writes.
    void Load(int row) override;
    // The row of the save reader; false when a number in it is damaged or out of range (a score past
    // any game's, more medals than levels), so that the caller can leave out this row alone.
    bool Read(int row);

    // The entry a table is filled with where no result stands.
    static CRecord Placeholder(const std::string& playerName);

    std::string name;
    int score = 0;
    bool mCrown = false;
    int star_medal = 0;
    int fish_medal = 0;
    int sun_medal = 0;
    bool mSended = false;
    // 100-nanosecond units since 1601-01-01 UTC.
    uint64_t mDate = 0;
    bool mGenerated = false;
};

} // namespace tilvan
