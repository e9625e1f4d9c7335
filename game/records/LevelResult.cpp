// Entering a finished level into the profile and the records.
#include "records/LevelResult.h"

#include <algorithm>
#include <vector>

#include "platform/Log.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/PlayerFiles.h"

namespace tilvan
{
namespace records
{

namespace
{

// The medals in the order they are awarded, with the flag that loses each.
int MedalsWon(CProfile& profile, const CLevelOutcome& outcome)
{
    const int held = profile.GetMedals(outcome.mLevelIndex);
    const struct {
        int mBit;
        bool mLost;
    } medals[] = {{CProfile::kSunMedal, outcome.mSunLost},
                  {CProfile::kStarMedal, outcome.mStarLost},
                  {CProfile::kFishMedal, outcome.mFishLost}};
    int won = 0;
    for (const auto& medal : medals)
        if (!medal.mLost && !(held & medal.mBit))
            won |= medal.mBit;
    return won;
}

} // namespace

bool IsLastLevel(const CLevelOutcome& outcome)
{
    return outcome.mLevelCount > 0 && outcome.mLevelIndex >= outcome.mLevelCount - 1;
}

void RaiseProgress(CProfiles& profiles, const CLevelOutcome& outcome)
{
    if (profiles.EnsureCurrentProfile() && outcome.mLevelCount > 0)
        profiles.RaiseMaxLevel(std::min(outcome.mLevelIndex + 1, outcome.mLevelCount - 1));
}

CLevelAwards EnterLevelResult(CProfiles& profiles, CRecords& records, const CLevelOutcome& outcome, uint64_t now)
{
    CLevelAwards awards;
    CProfile* profile = profiles.EnsureCurrentProfile();
    if (!profile) {
        Olvarn::LogWrite(Olvarn::LogLevel::Warning, "Level %d ended without a profile; nothing was recorded",
                         outcome.mLevelIndex + 1);
        return awards;
    }
    awards.mEntered = true;
    RaiseProgress(profiles, outcome);
    if (!outcome.mBonus) {
        awards.mMedals = MedalsWon(*profile, outcome);
        profile->AddMedals(outcome.mLevelIndex, awards.mMedals);
        if (IsLastLevel(outcome) && !profile->HasCrown()) {
            profile->SetCrown();
            awards.mCrown = true;
        }
    }
    awards.mRecordPosition = records.AddResult(*profile, outcome.mScore, outcome.mLevelCount, now);
    return awards;
}

bool SavePlayerFiles(CProfiles& profiles, CRecords& records)
{
    // A level's end changes both: written as one group, a kill leaves the progress and its result
    // together, both before or both after. A file kept off (damaged and not moved aside) was told
    // at its load and is left out.
    std::vector<CGroupWrite> group;
    if (profiles.CanWrite())
        group.push_back({UserDataPath(CProfiles::kFile),
                         [&](const std::string& to, std::string& error) { return profiles.SaveTo(to, &error) >= 0; },
                         profiles.ReadInPart()});
    if (records.CanWrite())
        group.push_back({UserDataPath(CRecords::kFile),
                         [&](const std::string& to, std::string& error) { return records.SaveTo(to, &error) >= 0; },
                         records.ReadInPart()});
    if (!WriteGroup(group, PlayerFilesMarker()))
        return false;
    if (profiles.CanWrite())
        profiles.NoteWritten();
    if (records.CanWrite())
        records.NoteWritten();
    return profiles.CanWrite() && records.CanWrite();
}

} // namespace records
} // namespace tilvan
