// Reading, moving aside and backing up the player's files.
#include "records/PlayerFiles.h"

#include <filesystem>
#include <system_error>

#include "data/CStringTable.h"
#include "data/DataCodecs.h"
#include "data/UnsavedProgress.h"
#include "platform/Log.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"

namespace tilvan
{
namespace records
{

namespace
{
// The texts about damaged files in the string table; the English ones stand in where none is loaded.
constexpr struct {
    int mId;
    const char* mFallback;
} kTexts[] = {
    {760, "The player profiles could not be read."},
    {761, "The high-score table could not be read."},
    {762, "The saved game could not be read."},
    {763, "The last good copy was used instead."},
    {764, "No good copy was left, so the game goes on without it."},
    {765, "The damaged file was kept as %s."},
    {766, "The damaged file could not be moved aside; it is left as it is and will not be written over."},
    {767, "Damaged files"},
    {768, "The damaged file could not be moved aside; it is left as it is, and changes will not be kept this time."},
};
enum ETextIndex {
    kProfilesText,
    kRecordsText,
    kSavedGameText,
    kBackupUsed,
    kNothingUsed,
    kKeptAs,
    kNotMoved,
    kTitle,
    kNotMovedNotKept
};

std::string Text(ETextIndex index)
{
    const auto& entry = kTexts[index];
    const std::string* text = GetStringTable().Find(entry.mId);
    return text ? GetStringTable().Expand(*text) : std::string(entry.mFallback);
}

// Message boxes do not wrap: a long path would run past both edges of the screen.
constexpr size_t kMessageLineLength = 60;
} // namespace

std::string UserDataPath(const std::string& storedPath)
{
    return Olvarn::Paths::ProductDataFolder() + "/" + Olvarn::Paths::ToNative(storedPath);
}

bool KeepBackup(const std::string& path)
{
    std::string bytes;
    if (!Olvarn::ReadWholeFile(path, bytes, kMaxPlayerFileBytes))
        return true;
    return Olvarn::WriteFileAtomically(path + ".bak", bytes);
}

CPlayerFileRead ReadPlayerFile(const std::string& path, const std::function<bool(const std::string&)>& parse)
{
    CPlayerFileRead read;
    if (!Olvarn::PathTaken(path))
        return read;
    std::string bytes;
    // A file too large, unreadable or no regular file is no file the game wrote: it is damaged, not
    // missing, or the next save would replace it with an empty list.
    if (Olvarn::ReadWholeFile(path, bytes, kMaxPlayerFileBytes) && parse(bytes)) {
        read.mResult = EPlayerFile::Loaded;
        return read;
    }
    Olvarn::LogWrite(Olvarn::LogLevel::Error, "The file %s could not be read", path.c_str());
    read.mResult = EPlayerFile::Damaged;
    std::error_code error;
    // Only a file is moved: a folder in its place is left alone, and writing fails on it anyway.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::directory)
        read.mMovedTo = Olvarn::MoveAside(path);
    // The backup keeps the player's progress for the session even where the damaged file stays.
    std::string backup;
    if (Olvarn::ReadWholeFile(path + ".bak", backup, kMaxPlayerFileBytes) && parse(backup)) {
        read.mResult = EPlayerFile::FromBackup;
        // Put in its place only once the damaged file is out of the way: it is the player's only copy.
        if (!read.mMovedTo.empty())
            Olvarn::WriteFileAtomically(path, backup);
    }
    return read;
}

bool WriteGroup(const std::vector<CGroupWrite>& files, const std::string& marker)
{
    bool written = true;
    std::string error;
    for (const CGroupWrite& file : files)
        written = written && file.mWrite(file.mPath + ".next", error);
    const bool marked = written && Olvarn::WriteFileAtomically(marker, "complete\n", &error);
    // A file that failed was noted by its writer; the marker is the group's own.
    if (written && !marked)
        save::NoteUnsavedProgress(error);
    if (!marked) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "The player's files were not written: %s", error.c_str());
        for (const CGroupWrite& file : files)
            Olvarn::RemoveFile(file.mPath + ".next");
        return false;
    }
    std::vector<std::string> paths;
    for (const CGroupWrite& file : files)
        paths.push_back(file.mPath);
    return FinishGroup(paths, marker);
}

bool FinishGroup(const std::vector<std::string>& paths, const std::string& marker)
{
    const bool complete = Olvarn::PathTaken(marker);
    bool placed = true;
    for (const std::string& path : paths) {
        const std::string next = path + ".next";
        if (!Olvarn::PathTaken(next))
            continue;
        if (!complete) {
            Olvarn::RemoveFile(next);
            continue;
        }
        KeepBackup(path);
        if (Olvarn::RenameFile(next, path))
            continue;
        // Something that is no file of ours (a folder) holds the place: the file there is as it was.
        const std::string error = "the file " + path + " could not be put in place";
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "The player's files were not written: %s", error.c_str());
        save::NoteUnsavedProgress(error);
        Olvarn::RemoveFile(next);
        placed = false;
    }
    // Gone only once every file is in place: a kill before this finishes the group at the next start.
    if (complete)
        Olvarn::RemoveFile(marker);
    return placed;
}

std::string PlayerFilesMarker()
{
    return UserDataPath("saves/player-files.complete");
}

void FinishPlayerFiles()
{
    FinishGroup({UserDataPath("saves/profiles.xml"), UserDataPath("saves/records.xml")}, PlayerFilesMarker());
}

std::string DamagedFilesTitle()
{
    return Text(kTitle);
}

void CPlayerFile::ReadStored(const char* storedPath, EPlayerFileKind kind,
                             const std::function<bool(const std::string&)>& parse)
{
    FinishPlayerFiles();
    const CPlayerFileRead read = ReadPlayerFile(UserDataPath(storedPath), parse);
    mLoadProblem = DamagedFileMessage(read, kind);
    mKeepOff = read.keepOff();
}

bool CPlayerFile::WriteStored(const char* storedPath, const char* what,
                              const std::function<bool(const std::string& target, std::string& error)>& write)
{
    if (mKeepOff) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "%s not saved: the file there could not be read and is kept", what);
        return false;
    }
    return WriteGroup({{UserDataPath(storedPath), write}}, PlayerFilesMarker());
}

std::string DamagedFileMessage(const CPlayerFileRead& read, EPlayerFileKind kind)
{
    if (read.mResult != EPlayerFile::Damaged && read.mResult != EPlayerFile::FromBackup)
        return std::string();
    const ETextIndex what = kind == EPlayerFileKind::Profiles  ? kProfilesText
                            : kind == EPlayerFileKind::Records ? kRecordsText
                                                               : kSavedGameText;
    std::string text = Text(what);
    text += " " + Text(read.mResult == EPlayerFile::FromBackup ? kBackupUsed : kNothingUsed);
    if (!read.mMovedTo.empty())
        text += " " + SubstituteTextCodes(Text(kKeptAs), {read.mMovedTo});
    else
        text += " " + Text(read.mResult == EPlayerFile::FromBackup ? kNotMovedNotKept : kNotMoved);
    return WrapMessageText(text, kMessageLineLength);
}

} // namespace records
} // namespace tilvan
