// Every profile of the installation, the current one, and the profiles file "saves/profiles.xml".
#pragma once

#include <list>
#include <string>
#include <utility>

#include "records/CProfile.h"
#include "records/PlayerFiles.h"

namespace tilvan
{

class CProfiles : public save::CSaveObject, public records::CPlayerFile
{
public:
    static constexpr const char* kFile = "saves/profiles.xml";
    // The most profiles one installation keeps; a file listing more is not one the game wrote.
    static constexpr int kMaxProfiles = CProfile::kMaxSaveNumbers;

    // Empty, nothing current; then reads the file when asked to.
    explicit CProfiles(bool load = true);

    // The process-wide profiles, read from the file when first asked for.
    static CProfiles& Instance();

    // Reads the profiles file; a damaged one is moved aside and its backup used (see LoadProblem).
    void Load(int row = 0) override;
    // Writes the profiles file (the old one kept as ".bak"); 0, or -1 when it could not be written.
    int Save() override;

    // The profiles file's bytes as stored (transformed): true and the list replaced when they parse;
    // false and nothing changed otherwise. A check sum that differs, an attribute or a listed row the
    // file lacks, a row listed twice or not at all is damage, as is any profile that does not read.
    bool Parse(const std::string& bytes);

    // Writes the file's contents to the path (nothing else: no backup, no check, no log); the row, or
    // -1 with the reason in error.
    int SaveTo(const std::string& path, std::string* error = nullptr);

    int GetCount() const { return static_cast<int>(mProfiles.size()); }
    CProfile* GetCurrentProfile() { return mCurrent; }
    // The current profile, or the first one made current when none is; null without profiles.
    CProfile* EnsureCurrentProfile();
    CProfile* GetProfile(int position);
    // The first profile of exactly that name.
    CProfile* FindProfile(const std::string& name);
    void SetCurrentProfile(const std::string& name);
    // A name the dialogs accept: 1 to 20 bytes, no control bytes.
    static bool IsValidName(const std::string& name);
    // Appends a new profile; null (nothing added) for a name that is not valid or taken, or when the
    // list is full.
    CProfile* AddProfile(const std::string& name, bool makeCurrent);
    // False when no profile has the old name or the new name is not valid or another profile's.
    bool RenameProfile(const std::string& oldName, const std::string& newName);
    // Removes the profile and its saved game; the current profile stays unless it is the one removed.
    void DeleteProfile(const std::string& name);
    // The smallest save number no profile holds and no file on disk is in the way of; from
    // CProfile::kMaxSaveNumbers on, no save can be made.
    int GetFreeSaveNumber() const;
    void RaiseMaxLevel(int level);

    bool SaveGame(save::CSaveObject& game);
    bool LoadGame(save::CSaveObject& game, std::string* problem = nullptr);

private:
    // Addresses stay valid while an entry exists.
    std::list<CProfile> mProfiles;
    CProfile* mCurrent = nullptr;
};

} // namespace tilvan
