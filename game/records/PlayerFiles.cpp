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
    {769, "What could be read of it is used; the damaged part is left out."},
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
    kNotMovedNotKept,
    kPartUsed
};

std::string Text(ETextIndex index)
{
    const auto& entry = kTexts[index];
    const std::string* text = GetStringTable().Find(entry.mId);
    return text ? GetStringTable().Expand(*text) : std::string(entry.mFallback);
}

// Message boxes do not wrap: a long path would run past both edges of the screen.
constexpr size_t kMessageLineLength = 60;

// A file read in part stays in place, so a copy is what keeps it: named as a moved file would be,
// never over another file. A restart before the next save reads the same file again and finds the
// copy it kept then, so each start does not add one more.
std::string CopyAside(const std::string& path, const std::string& bytes)
{
    for (int n = 1; n < 1000; ++n) {
        const std::string target = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (Olvarn::PathTaken(target)) {
            std::string kept;
            if (Olvarn::ReadWholeFile(target, kept, kMaxPlayerFileBytes) && kept == bytes)
                return target;
            continue;
        }
        if (!Olvarn::WriteFileAtomically(target, bytes))
            return std::string();
        Olvarn::LogWrite(Olvarn::LogLevel::Warning, "Kept a copy of the damaged file %s as %s", path.c_str(),
                         target.c_str());
        return target;
    }
    return std::string();
}

// The marker's line for a file whose backup stays; by name alone, as the folder is the group's.
std::string BackupStaysLine(const std::string& path)
{
    return "backup stays " + std::filesystem::path(path).filename().string() + "\n";
}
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

CPlayerFileRead ReadPlayerFile(const std::string& path, const std::function<EParsed(const std::string&)>& parse)
{
    CPlayerFileRead read;
    if (!Olvarn::PathTaken(path))
        return read;
    std::string bytes;
    // A file too large, unreadable or no regular file is no file the game wrote: it is damaged, not
    // missing, or the next save would replace it with an empty list.
    const EParsed parsed = Olvarn::ReadWholeFile(path, bytes, kMaxPlayerFileBytes) ? parse(bytes) : EParsed::Refused;
    if (parsed == EParsed::Whole) {
        read.mResult = EPlayerFile::Loaded;
        return read;
    }
    if (parsed == EParsed::InPart) {
        // What was left out is still in the file. Left in place it reads the same at a restart; its
        // copy keeps it once the next save replaces it.
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "The file %s could be read only in part", path.c_str());
        read.mResult = EPlayerFile::InPart;
        read.mMovedTo = CopyAside(path, bytes);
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
    if (Olvarn::ReadWholeFile(path + ".bak", backup, kMaxPlayerFileBytes) && parse(backup) != EParsed::Refused) {
        read.mResult = EPlayerFile::FromBackup;
        // Put in its place only once the damaged file is out of the way: it is the player's only copy.
        if (!read.mMovedTo.empty())
            Olvarn::WriteFileAtomically(path, backup);
    }
    return read;
}

bool ParseListAsWritten(const std::string& text, std::vector<int>& out)
{
    std::vector<int> numbers;
    // Strict numbers alone still take "1  0" for the written "10 0": the blanks must be the writer's.
    if (text.empty() || !ParseStrictIntList(text, numbers) || text != IntListText(numbers) + " ")
        return false;
    out.insert(out.end(), numbers.begin(), numbers.end());
    return true;
}

bool DecodeNameAsWritten(const std::string& encoded, std::string& name)
{
    std::string decoded = Base64DecodeToString(encoded.c_str());
    if (Base64EncodeString(decoded) != encoded)
        return false;
    name = std::move(decoded);
    return true;
}

bool WriteGroup(const std::vector<CGroupWrite>& files, const std::string& marker)
{
    bool written = true;
    std::string error;
    std::string markerText = "complete\n";
    for (const CGroupWrite& file : files) {
        written = written && file.mWrite(file.mPath + ".next", error);
        if (file.mBackupStays)
            markerText += BackupStaysLine(file.mPath);
    }
    const bool marked = written && Olvarn::WriteFileAtomically(marker, markerText, &error);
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
    // A marker that does not read names no file: each then keeps its backup, as before markers
    // named any.
    std::string markerText;
    if (complete)
        Olvarn::ReadWholeFile(marker, markerText, 1 << 16);
    bool placed = true;
    for (const std::string& path : paths) {
        const std::string next = path + ".next";
        if (!Olvarn::PathTaken(next))
            continue;
        if (!complete) {
            Olvarn::RemoveFile(next);
            continue;
        }
        if (markerText.find(BackupStaysLine(path)) == std::string::npos)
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
                             const std::function<EParsed(const std::string&)>& parse)
{
    FinishPlayerFiles();
    const CPlayerFileRead read = ReadPlayerFile(UserDataPath(storedPath), parse);
    mLoadProblem = DamagedFileMessage(read, kind);
    mKeepOff = read.keepOff();
    mReadInPart = read.mResult == EPlayerFile::InPart;
}

bool CPlayerFile::WriteStored(const char* storedPath, const char* what,
                              const std::function<bool(const std::string& target, std::string& error)>& write)
{
    if (mKeepOff) {
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "%s not saved: the file there could not be read and is kept", what);
        return false;
    }
    if (!WriteGroup({{UserDataPath(storedPath), write, mReadInPart}}, PlayerFilesMarker()))
        return false;
    NoteWritten();
    return true;
}

std::string DamagedFileMessage(const CPlayerFileRead& read, EPlayerFileKind kind)
{
    if (read.mResult == EPlayerFile::Loaded || read.mResult == EPlayerFile::Missing)
        return std::string();
    const ETextIndex what = kind == EPlayerFileKind::Profiles  ? kProfilesText
                            : kind == EPlayerFileKind::Records ? kRecordsText
                                                               : kSavedGameText;
    // Something stands in (the backup, or what was read): changes to it are not kept over the file.
    const bool used = read.mResult != EPlayerFile::Damaged;
    std::string text = Text(what);
    text += " " + Text(read.mResult == EPlayerFile::InPart ? kPartUsed : used ? kBackupUsed : kNothingUsed);
    if (!read.mMovedTo.empty())
        text += " " + SubstituteTextCodes(Text(kKeptAs), {read.mMovedTo});
    else
        text += " " + Text(used ? kNotMovedNotKept : kNotMoved);
    return WrapMessageText(text, kMessageLineLength);
}

} // namespace records
} // namespace tilvan
