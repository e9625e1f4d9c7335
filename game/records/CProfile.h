// One player's profile: name, progress on the map, hints, medals per level, the crown and where the
// player's one saved game lies.
#pragma once

#include <map>
#include <string>

#include "data/CSaveObject.h"

namespace tilvan
{

class CProfile : public save::CSaveObject
{
public:
    static constexpr size_t kMaxNameLength = 20;
    // More profiles than the game keeps, so no save number the game gives reaches it.
    static constexpr int kMaxSaveNumbers = 1000;
    // More levels than any campaign: the bound of a level read before the campaign's are known.
    static constexpr int kMaxLevels = 1000;
    enum EMedal { kFishMedal = 1, kStarMedal = 2, kSunMedal = 4 };

    CProfile() = default;
    explicit CProfile(std::string profileName) : name(std::move(profileName)) {}

    // One "profile" row through the save writer; its row number.
    int Save() override;
    // The row of the save reader; throws when an attribute is missing or holds what the game never
    // writes.
    void Load(int row) override;

    // The level's medal bits; a level never asked for gets an entry 0, so it is listed when saved.
    int GetMedals(int level);
    void AddMedals(int level, int bits);
    bool HasCrown() const { return mCrown; }
    void SetCrown() { mCrown = true; }

    bool HasSavedGame() const { return is_saved && save_file_num >= 0; }
    // "saves/N", the only form of a saved game's path.
    static std::string SavePathOf(int number);
    static bool IsSaveNumber(int number);
    // The profile names a save number of the game's own and the path that goes with it.
    bool HasOwnSavePath() const { return IsSaveNumber(save_file_num) && save_path == SavePathOf(save_file_num); }

    // Writes the game into the profile's save file, taking freeNumber when it has none yet. The
    // profile counts as saved only when the file is in place.
    bool SaveGame(save::CSaveObject& game, int freeNumber);
    // The two steps of SaveGame, for a caller that records the number in the profiles file between
    // them: the number (freeNumber when it has none) and its path; then the file, after which the
    // profile counts as saved.
    bool PrepareSave(int freeNumber);
    bool WriteSavedGame(save::CSaveObject& game);
    // Restores the saved game; false when there is none or it is damaged. A damaged save (one that does
    // not load, or no regular file, or larger than any save) is moved aside (kept for the player; a
    // folder is left where it is) and its backup, the last good save, is loaded in its place; without
    // a good backup the profile no longer offers a save and the game starts from the map. The
    // problem, when asked for, is the text to show the player ("" when nothing was damaged).
    bool LoadGame(save::CSaveObject& game, std::string* problem = nullptr);
    // Removes the save file and its backup; the profile has no save afterwards.
    void DeleteSavedGame();

    // The medal list as stored: level, blank, bits, blank for each level in order, one more blank.
    std::string MedalsText() const;
    // Reads that list back; false (and no medals) when it is not as MedalsText writes it: a word that
    // is no number, a cut, an unpaired number, a level outside the campaign, again or out of order.
    bool ReadMedalsText(const std::string& text);

    std::string name;
    int max_level = 0;
    bool is_saved = false;
    bool show_hints = true;
    int save_file_num = -1;
    std::string save_path;
    std::map<int, int> mMedals;
    bool mCrown = false;
};

} // namespace tilvan
