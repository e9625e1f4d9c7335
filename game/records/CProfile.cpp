// A profile's row in the profiles file and its saved game.
#include "records/CProfile.h"

#include <vector>

#include "data/CLevelInfo.h"
#include "data/DataCodecs.h"
#include "platform/Log.h"
#include "platform/files/Directories.h"
#include "records/CProfiles.h"
#include "records/PlayerFiles.h"

namespace tilvan
{

using save::SaveReader;
using save::SaveWriter;

namespace
{

// A level index the campaign has. Before any level list is loaded (a tool, a test without one)
// the bound is one no campaign reaches.
bool IsCampaignLevel(int level)
{
    const int count = GetLevelCount();
    return level >= 0 && level < (count > 0 ? count : CProfile::kMaxLevels);
}

} // namespace

std::string CProfile::SavePathOf(int number)
{
    return "saves/" + std::to_string(number);
}

bool CProfile::IsSaveNumber(int number)
{
    return number >= 0 && number < kMaxSaveNumbers;
}

int CProfile::Save()
{
    return SaveWriter().WriteRow("profile", Base64EncodeString(name), max_level, is_saved, save_file_num, save_path,
                                 show_hints, MedalsText(), mCrown);
}

void CProfile::Load(int row)
{
    mMedals.clear();
    // The writer gives every attribute: one that is absent (its name with a flipped bit) would read
    // as nothing and be saved so.
    if (!SaveReader().HasEveryAttribute("profile", row))
        throw "A profile lacks a value the game always writes";
    std::string encodedName, maxLevel, saved, number, path, hints, medalsText, hasCrown;
    SaveReader().GetRow("profile", row, encodedName, maxLevel, saved, number, path, hints, medalsText, hasCrown);
    if (!records::DecodeNameAsWritten(encodedName, name))
        throw "A profile's name is not as the game writes it";
    save_path = path;
    // Every number is read whole: a flipped bit that turns "20" into "2/" must not load as level 2
    // and be saved over the last good copy. Damage makes the whole file damaged, so its backup is used.
    if (!ParseStrictInt(maxLevel, max_level) || !ParseStrictBool(saved, is_saved) ||
        !ParseStrictInt(number, save_file_num) || !ParseStrictBool(hints, show_hints) ||
        !ParseStrictBool(hasCrown, mCrown) || !ReadMedalsText(medalsText))
        throw "A profile holds a value that is not a number the game writes";
    // The dialogs pick and delete profiles by name: a name no dialog accepts was not written by the
    // game, and one as long as the file would be written back at that size on every save.
    if (!CProfiles::IsValidName(name))
        throw "A profile's name is not one the game gives";
    // The map and the medal counts index the campaign by these: a value the game never wrote
    // makes the whole file suspect.
    if (!IsCampaignLevel(max_level))
        throw "A profile's level is outside the campaign";
    if (save_file_num < -1 || save_file_num >= kMaxSaveNumbers)
        throw "A profile's saved game number is out of range";
    for (const auto& [level, bits] : mMedals)
        if (!IsCampaignLevel(level) || bits < 0 || bits > (kFishMedal | kStarMedal | kSunMedal))
            throw "A profile's medals are out of range";
    // The game only ever writes its saves as "saves/N". Any other path would have it write, move and
    // remove files wherever the profile points; and dropping it quietly would leave the real save
    // unnamed, for the next new game to take its number. An emptied path is the number's own.
    if (save_file_num >= 0 && save_path.empty())
        save_path = SavePathOf(save_file_num);
    if (save_file_num < 0 ? !save_path.empty() : save_path != SavePathOf(save_file_num))
        throw "A profile's saved game lies outside the game's saves";
    // A flag without a number names no file: there is nothing to offer.
    if (save_file_num < 0)
        is_saved = false;
}

int CProfile::GetMedals(int level)
{
    return mMedals[level];
}

void CProfile::AddMedals(int level, int bits)
{
    mMedals[level] |= bits;
}

std::string CProfile::MedalsText() const
{
    std::vector<int> numbers;
    for (const auto& [level, bits] : mMedals) {
        numbers.push_back(level);
        numbers.push_back(bits);
    }
    return IntListText(numbers) + " ";
}

bool CProfile::ReadMedalsText(const std::string& text)
{
    mMedals.clear();
    std::vector<int> numbers;
    // The writer gives pairs, each level once and in order: an unpaired number, a level again or
    // out of order is a flipped bit, which would otherwise replace a level's medals with others.
    // Levels in order within the campaign also bound the list's length.
    if (!records::ParseListAsWritten(text, numbers) || numbers.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < numbers.size(); i += 2) {
        if (!IsCampaignLevel(numbers[i]) || (i > 0 && numbers[i] <= numbers[i - 2])) {
            mMedals.clear();
            return false;
        }
        mMedals.emplace_hint(mMedals.end(), numbers[i], numbers[i + 1]);
    }
    return true;
}

bool CProfile::PrepareSave(int freeNumber)
{
    if (!IsSaveNumber(save_file_num))
        save_file_num = freeNumber;
    if (!IsSaveNumber(save_file_num))
        return false;
    // The path always follows the number, so an emptied path cannot send the game nowhere.
    save_path = SavePathOf(save_file_num);
    return true;
}

bool CProfile::WriteSavedGame(save::CSaveObject& game)
{
    if (!HasOwnSavePath())
        return false;
    std::string path = records::UserDataPath(save_path);
    records::KeepBackup(path);
    std::string error;
    if (!save::WriteSaveFile(path, game, &error)) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "The game could not be saved: %s", error.c_str());
        return false;
    }
    is_saved = true;
    return true;
}

bool CProfile::SaveGame(save::CSaveObject& game, int freeNumber)
{
    const bool wasSaved = HasSavedGame();
    if (!PrepareSave(freeNumber))
        return false;
    if (WriteSavedGame(game))
        return true;
    is_saved = wasSaved;
    return false;
}

bool CProfile::LoadGame(save::CSaveObject& game, std::string* problem)
{
    if (!HasSavedGame() || !HasOwnSavePath())
        return false;
    const std::string path = records::UserDataPath(save_path);
    // Read as the profiles and the records are: never blocking and within the cap, so that a FIFO, a
    // device or a huge file in the save's place is damaged like a save that does not parse. A damaged
    // save is moved aside and the backup (the last save that was replaced) is loaded and put in its
    // place, so that the next save keeps it as the backup again.
    const records::CPlayerFileRead read = records::ReadPlayerFile(path, [&](const std::string& bytes) {
        std::string error;
        if (save::LoadSaveBytes(bytes, game, &error) == save::ESaveLoad::Loaded)
            return records::EParsed::Whole;
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "A copy of the saved game %s is damaged: %s", path.c_str(),
                         error.c_str());
        return records::EParsed::Refused;
    });
    if (read.mResult == records::EPlayerFile::Loaded)
        return true;
    if (read.mResult == records::EPlayerFile::Missing) {
        // Offering "continue" again would only fail again.
        Olvarn::LogWrite(Olvarn::LogLevel::Warning, "The saved game %s is missing", path.c_str());
        is_saved = false;
        return false;
    }
    if (problem)
        *problem = records::DamagedFileMessage(read, records::EPlayerFileKind::SavedGame);
    if (read.mResult == records::EPlayerFile::FromBackup)
        return true;
    // Nothing is removed: the damaged file is kept aside (or, when it could not be moved, left where
    // it is), and the profile only stops offering it.
    is_saved = false;
    return false;
}

void CProfile::DeleteSavedGame()
{
    if (HasOwnSavePath()) {
        std::string path = records::UserDataPath(save_path);
        Olvarn::RemoveFile(path);
        Olvarn::RemoveFile(path + ".bak");
    }
    save_file_num = -1;
    is_saved = false;
    save_path.clear();
}

} // namespace tilvan
