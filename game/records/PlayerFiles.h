// The player's own files (profiles, records, saved games): where they lie, how a damaged one is
// kept aside for the player and how the last good one stays as a backup.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tilvan
{
namespace records
{

// The file of a stored path ("saves/profiles.xml", "saves/3") in the player's data folder
// ("$XDG_DATA_HOME/Tamberlo" once the application has named itself).
std::string UserDataPath(const std::string& storedPath);

// Far above any profiles, records or saved game the game writes; a larger file is not one of ours.
constexpr size_t kMaxPlayerFileBytes = 64u << 20;

// Damaged: nothing was used; FromBackup: the backup was; InPart: what could be read of the file
// stands and the rest (rows that did not read) was left out; the file stays in place as it was.
enum class EPlayerFile { Loaded, Missing, Damaged, FromBackup, InPart };

// How a parse went: the whole file read, or all but parts it left out (which the caller told
// apart: a row of its own that did not read), or nothing taken.
enum class EParsed { Whole, InPart, Refused };

struct CPlayerFileRead {
    EPlayerFile mResult = EPlayerFile::Missing;
    // Where a damaged file was kept: moved there, or for a file read in part copied there ("" when
    // it could not be kept).
    std::string mMovedTo;
    // A damaged file lies where it was with no copy kept aside: writing the file would replace the
    // only copy, so it must not be written, also while its backup stands in.
    bool keepOff() const
    {
        return mResult != EPlayerFile::Loaded && mResult != EPlayerFile::Missing && mMovedTo.empty();
    }
};

// Reads the file and hands its bytes to parse. A file that cannot be read (too large, no regular
// file) or that parse refuses is moved aside (never over another file) and the backup beside it is
// tried in its place. When it could not be moved, the backup is still read but not put in its place.
// A file read in part stays in place as it is, so that a start before the next save reads the same
// again, and a copy of it is kept aside (an earlier start's copy of the same bytes is kept once);
// what was read of it stands. The caller must never make it the backup.
CPlayerFileRead ReadPlayerFile(const std::string& path, const std::function<EParsed(const std::string&)>& parse);

// A list of row numbers or values exactly as the player files' writer gives it: each number
// followed by one blank, and one blank more. False for anything else, the empty text included.
bool ParseListAsWritten(const std::string& text, std::vector<int>& out);
// A name exactly as the writer encodes it (base64 the decoder gives back byte for byte); false for
// text with bytes outside the alphabet, a cut or a padding the encoder never writes.
bool DecodeNameAsWritten(const std::string& encoded, std::string& name);

// Copies the file as it is now to "<path>.bak" before it is replaced; true when there was nothing to
// keep or the copy is written.
bool KeepBackup(const std::string& path);

enum class EPlayerFileKind { Profiles, Records, SavedGame };

// One file of a group written together: its path and how to write its contents to a given path
// (false with the reason when it could not).
struct CGroupWrite {
    std::string mPath;
    std::function<bool(const std::string& target, std::string& error)> mWrite;
    // The file in place was read with something left out: it is replaced without becoming the
    // backup, so the backup there stays the last good copy.
    bool mBackupStays = false;
};

// Writes the files so that a kill at any point leaves every one of them old or every one new: each
// is first written beside its place as "<path>.next", then the marker file says they are complete,
// then each replaces its file (the old one kept as its backup, unless the backup stays), then the
// marker goes. The marker names the files whose backup stays, so a group finished after a kill
// keeps them too. False, with
// every file as it was, when one could not be written; the failure is logged here, in one line.
// Every write of the profiles and the records goes through it.
bool WriteGroup(const std::vector<CGroupWrite>& files, const std::string& marker);
// Before the files are read: completes a group whose marker is there (a kill came after all were
// written), or drops the ".next" files of one that was never completed. False (logged) when a file
// could not be put in its place.
bool FinishGroup(const std::vector<std::string>& paths, const std::string& marker);

// The profiles and the records are written as one group (a level's end changes both); this
// finishes or drops a group a kill interrupted, before either is read.
std::string PlayerFilesMarker();
void FinishPlayerFiles();

// What the player is told about a file that was damaged: what it was, what was used instead and
// where the damaged file was kept, in lines that fit a message box; "" when the read found nothing
// damaged.
std::string DamagedFileMessage(const CPlayerFileRead& read, EPlayerFileKind kind);

// The title of the message about damaged files.
std::string DamagedFilesTitle();

// One of the player's files the group write keeps (the profiles, the records): how its last read
// went, and its read and its write alone.
class CPlayerFile
{
public:
    // False when the file could not be read nor moved aside, so that writing it would lose it.
    bool CanWrite() const { return !mKeepOff; }
    // The file in place was read with something left out: its next write must keep the backup.
    bool ReadInPart() const { return mReadInPart; }
    // A write of the group put a new file in place: later writes keep the file they replace again.
    void NoteWritten() { mReadInPart = false; }
    // The text to show the player when the last read found a damaged file; "" otherwise.
    const std::string& LoadProblem() const { return mLoadProblem; }
    // The problem once: the text, after which it is "" (the player is told only once).
    std::string TakeLoadProblem() { return std::exchange(mLoadProblem, std::string()); }

protected:
    // Finishes or drops a group write a kill interrupted, then reads the stored file through parse.
    // A file read in part is left in place until the next write, which replaces it without making it
    // the backup.
    void ReadStored(const char* storedPath, EPlayerFileKind kind,
                    const std::function<EParsed(const std::string&)>& parse);
    // Writes the stored file alone, by the same route as the group of both files, so that every
    // write keeps its backup and survives a kill alike. False, logged with what names the file,
    // when it could not be written or must not be.
    bool WriteStored(const char* storedPath, const char* what,
                     const std::function<bool(const std::string& target, std::string& error)>& write);

private:
    std::string mLoadProblem;
    // The file could not be read nor moved aside: writing would replace the player's only copy.
    bool mKeepOff = false;
    // The file in place is the one read in part (kept aside as well): never to become the backup.
    bool mReadInPart = false;
};

} // namespace records
} // namespace tilvan
