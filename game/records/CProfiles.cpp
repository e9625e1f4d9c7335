// The profile list and its file.
#include "records/CProfiles.h"

#include <memory>
#include <set>
#include <vector>

#include "data/DataCodecs.h"
#include "platform/Log.h"
#include "platform/files/Directories.h"
#include "records/PlayerFiles.h"
#include "records/RecordsSaveClasses.h"

namespace tilvan
{

using save::SaveReader;
using save::SaveWriter;

CProfiles::CProfiles(bool load)
{
    RegisterRecordsSaveClasses();
    if (load)
        Load();
}

CProfiles& CProfiles::Instance()
{
    static CProfiles profiles;
    return profiles;
}

namespace
{
// Two profiles naming one save file would each write over the other's game; the first keeps it.
void DropSharedSaves(std::list<CProfile>& profiles)
{
    std::set<int> taken;
    for (CProfile& profile : profiles) {
        if (profile.save_file_num < 0 || taken.insert(profile.save_file_num).second)
            continue;
        Olvarn::LogWrite(Olvarn::LogLevel::Warning, "Two profiles name the saved game %s; only the first keeps it",
                         profile.save_path.c_str());
        profile.is_saved = false;
        profile.save_file_num = -1;
        profile.save_path.clear();
    }
}
} // namespace

bool CProfiles::Parse(const std::string& stored)
{
    std::string text = stored;
    XmlDataCrypt(text);
    CXmlDataReader& reader = SaveReader();
    std::list<CProfile> fresh;
    std::string current;
    bool ok = true;
    try {
        // The file the game wrote carries the sum of its content: any bit changed since shows. A file
        // from before the sum is read by the rules below alone.
        if (CheckContentSum(text) == EContentSum::Wrong)
            throw "The profiles file does not match its check sum";
        reader.LoadFromMemory(text);
        // The writer gives one list row, every attribute of every row, and each profile's row once:
        // a name or a row number with a flipped bit leaves one of these wanting.
        if (reader.GetRowCount("profiles") != 1 || !reader.HasEveryAttribute("profiles", 0))
            throw "The profiles file names no profiles";
        std::string all, encodedCurrent;
        reader.GetRow("profiles", 0, all, encodedCurrent);
        std::vector<int> rows;
        if (!records::ParseListAsWritten(all, rows))
            throw "The profiles file's list of profiles is damaged";
        // The game never keeps more: a longer list would be written back many times its size.
        if (rows.size() > static_cast<size_t>(kMaxProfiles))
            throw "The profiles file lists more profiles than the game keeps";
        if (static_cast<int>(rows.size()) != reader.GetRowCount("profile"))
            throw "The profiles file holds a profile its list does not name";
        std::set<int> listed;
        std::set<std::string> names;
        for (int row : rows) {
            // A row named twice or not there would leave a profile out, or make it twice.
            if (!reader.FindRow("profile", row) || !listed.insert(row).second)
                throw "The profiles file's list names a profile it does not hold";
            fresh.emplace_back();
            fresh.back().Load(row);
            // The dialogs find a profile by its name: a second one of a name would be chosen and
            // deleted as the first, its saved game with it. The game never gives a name twice.
            if (!names.insert(fresh.back().name).second)
                throw "Two profiles have one name";
        }
        // The game writes the current profile's name or nothing.
        if (!encodedCurrent.empty() &&
            (!records::DecodeNameAsWritten(encodedCurrent, current) || names.count(current) == 0))
            throw "The current profile is none of the file's profiles";
    } catch (const char* error) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "Profiles file: %s", error);
        ok = false;
    } catch (const std::exception& e) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "Profiles file: %s", e.what());
        ok = false;
    }
    reader.Clear();
    if (!ok)
        return false;
    DropSharedSaves(fresh);
    mProfiles = std::move(fresh);
    mCurrent = nullptr;
    SetCurrentProfile(current);
    return true;
}

void CProfiles::Load(int)
{
    // A profile that does not read makes the whole file damaged: nothing is ever read in part.
    ReadStored(kFile, records::EPlayerFileKind::Profiles,
               [this](const std::string& b) { return Parse(b) ? records::EParsed::Whole : records::EParsed::Refused; });
}

int CProfiles::Save()
{
    const bool written = WriteStored(
        kFile, "Profiles", [this](const std::string& to, std::string& error) { return SaveTo(to, &error) >= 0; });
    return written ? 0 : -1;
}

int CProfiles::SaveTo(const std::string& path, std::string* error)
{
    CXmlDataWriter& writer = SaveWriter();
    if (!writer.Open(path, true, "", true)) {
        if (error)
            *error = writer.LastError();
        return -1;
    }
    std::vector<int> rows;
    for (CProfile& profile : mProfiles)
        rows.push_back(profile.Save());
    int row = writer.WriteRow("profiles", IntListText(rows) + " ",
                              Base64EncodeString(mCurrent ? mCurrent->name : std::string()));
    if (!writer.Close()) {
        if (error)
            *error = writer.LastError();
        return -1;
    }
    return row;
}

CProfile* CProfiles::EnsureCurrentProfile()
{
    if (!mCurrent && !mProfiles.empty())
        mCurrent = &mProfiles.front();
    return mCurrent;
}

CProfile* CProfiles::GetProfile(int position)
{
    if (position < 0 || position >= GetCount())
        return nullptr;
    auto it = mProfiles.begin();
    std::advance(it, position);
    return &*it;
}

CProfile* CProfiles::FindProfile(const std::string& name)
{
    for (CProfile& profile : mProfiles)
        if (profile.name == name)
            return &profile;
    return nullptr;
}

void CProfiles::SetCurrentProfile(const std::string& name)
{
    if (CProfile* profile = FindProfile(name))
        mCurrent = profile;
}

bool CProfiles::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > CProfile::kMaxNameLength)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

CProfile* CProfiles::AddProfile(const std::string& name, bool makeCurrent)
{
    // A taken name would make the file one that no longer loads.
    if (!IsValidName(name) || FindProfile(name) || GetCount() >= kMaxProfiles)
        return nullptr;
    mProfiles.emplace_back(name);
    if (makeCurrent)
        mCurrent = &mProfiles.back();
    return &mProfiles.back();
}

bool CProfiles::RenameProfile(const std::string& oldName, const std::string& newName)
{
    CProfile* profile = FindProfile(oldName);
    const CProfile* holder = FindProfile(newName);
    if (!profile || !IsValidName(newName) || (holder && holder != profile))
        return false;
    profile->name = newName;
    return true;
}

void CProfiles::DeleteProfile(const std::string& name)
{
    CProfile* profile = FindProfile(name);
    if (!profile)
        return;
    if (mCurrent && mCurrent->name == profile->name)
        mCurrent = nullptr;
    profile->DeleteSavedGame();
    mProfiles.remove_if([profile](const CProfile& p) { return &p == profile; });
}

int CProfiles::GetFreeSaveNumber() const
{
    for (int n = 0;; ++n) {
        bool taken = false;
        for (const CProfile& profile : mProfiles)
            taken = taken || profile.save_file_num == n;
        // A save no profile names may be the game of a profile whose file was damaged: a new game
        // takes a number of its own rather than write over it.
        const std::string path = records::UserDataPath(CProfile::SavePathOf(n));
        taken = taken || Olvarn::PathTaken(path) || Olvarn::PathTaken(path + ".bak");
        if (!taken || n >= CProfile::kMaxSaveNumbers)
            return n;
    }
}

void CProfiles::RaiseMaxLevel(int level)
{
    if (mCurrent && mCurrent->max_level < level)
        mCurrent->max_level = level;
}

bool CProfiles::SaveGame(save::CSaveObject& game)
{
    if (!mCurrent)
        return false;
    CProfile& profile = *mCurrent;
    const bool wasSaved = profile.HasSavedGame();
    if (!profile.PrepareSave(GetFreeSaveNumber()))
        return false;
    // The profiles file names the save before the save is written: a kill between the two then
    // leaves a profile whose save is missing (not offered, the state before) rather than a save that
    // no profile names. A save replaced in place is either the old game or the new one.
    // A failed write is logged by the write itself; the save is still made.
    profile.is_saved = true;
    Save();
    if (profile.WriteSavedGame(game))
        return true;
    profile.is_saved = wasSaved;
    return false;
}

bool CProfiles::LoadGame(save::CSaveObject& game, std::string* problem)
{
    return mCurrent && mCurrent->LoadGame(game, problem);
}

} // namespace tilvan
