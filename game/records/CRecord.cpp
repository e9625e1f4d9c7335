// A record's row in the records file.
#include "records/CRecord.h"

#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/DataCodecs.h"
#include "records/PlayerFiles.h"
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
    if (!Read(row))
        throw "A record holds a value the game never writes";
}

bool CRecord::Read(int row)
{
    std::string encodedName, scoreText, sun, star, fish, crownText, sent, low, high, placeholder;
    save::SaveReader().GetRow("record", row, encodedName, scoreText, sun, star, fish, crownText, sent, low, high,
                              placeholder);
    if (!records::DecodeNameAsWritten(encodedName, name))
        return false;
    // Longer than any name the game enters (a profile's, the placeholder's) or the score server
    // takes. One overlong name is no reason to lose the table: it is cut like a name from the
    // server, so the row keeps its result and is not written back at that size.
    if (name.size() > records::kMaxNameBytes)
        name.resize(records::kMaxNameBytes);
    int lowBits = 0, highBits = 0;
    if (!ParseStrictInt(scoreText, score) || !ParseStrictInt(sun, sun_medal) || !ParseStrictInt(star, star_medal) ||
        !ParseStrictInt(fish, fish_medal) || !ParseStrictBool(crownText, mCrown) || !ParseStrictBool(sent, mSended) ||
        !ParseStrictInt(low, lowBits) || !ParseStrictInt(high, highBits) || !ParseStrictBool(placeholder, mGenerated))
        return false;
    mDate = (static_cast<uint64_t>(static_cast<uint32_t>(highBits)) << 32) | static_cast<uint32_t>(lowBits);
    // A game's score stays within these, and a count of medals is a count of levels.
    if (score < 0 || score > CPlayerInfo::kMaxScore)
        return false;
    const int levels = GetLevelCount();
    for (int count : {sun_medal, star_medal, fish_medal})
        if (count < 0 || (levels > 0 && count > levels))
            return false;
    return true;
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
