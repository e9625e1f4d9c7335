// A record's row in the records file.
#include "records/CRecord.h"

#include "data/CLevelInfo.h"
#include "data/DataCodecs.h"
#include "records/RecordsExchange.h"

namespace tilvan
{

int CRecord::Save()
{
    // The halves are stored as signed decimal: a half of 2^31 or more is written negative.
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(mDate & 0xFFFFFFFFu));
    int32_t high = static_cast<int32_t>(static_cast<uint32_t>(mDate >> 32));
    return save::SaveWriter().WriteRow("record", Base64EncodeString(name), score, sun_medal, star_medal, fish_medal,
                                       mCrown, mSended, low, high, mGenerated);
}

void CRecord::Load(int row)
{
    std::string encodedName, scoreText, sun, star, fish, crownText, sent, low, high, placeholder;
    save::SaveReader().GetRow("record", row, encodedName, scoreText, sun, star, fish, crownText, sent, low, high,
                              placeholder);
    name = Base64DecodeToString(encodedName.c_str());
    // Longer than any name the game enters (a profile's, the placeholder's) or the score server
    // takes. One overlong name is no reason to lose the table: it is cut like a name from the
    // server, so the row keeps its result and is not written back at that size.
    if (name.size() > records::kMaxNameBytes)
        name.resize(records::kMaxNameBytes);
    score = ParseInt(scoreText);
    sun_medal = ParseInt(sun);
    star_medal = ParseInt(star);
    fish_medal = ParseInt(fish);
    mCrown = ParseInt(crownText) != 0;
    mSended = ParseInt(sent) != 0;
    uint32_t lowBits = static_cast<uint32_t>(ParseInt(low));
    uint32_t highBits = static_cast<uint32_t>(ParseInt(high));
    mDate = (static_cast<uint64_t>(highBits) << 32) | lowBits;
    mGenerated = ParseInt(placeholder) != 0;
    // A count of medals is a count of levels.
    const int levels = GetLevelCount();
    for (int count : {sun_medal, star_medal, fish_medal})
        if (count < 0 || (levels > 0 && count > levels))
            throw "A record's medal count is out of range";
}

CRecord CRecord::Placeholder(const std::string& playerName)
{
    CRecord record;
    record.name = playerName;
    record.mSended = true;
    record.mGenerated = true;
    return record;
}

} // namespace tilvan
