// The one note of a failed write of the player's files, and its message.
#include "data/UnsavedProgress.h"

#include "data/CStringTable.h"
#include "data/DataCodecs.h"

namespace tilvan
{
namespace save
{

namespace
{
constexpr struct {
    int mId;
    const char* mFallback;
} kTexts[] = {
    {770, "Your progress could not be saved: %s. The game tries again at its next save; until one "
          "succeeds, what changed since the last save is lost when the game ends."},
    {771, "Not saved"},
};

std::string Text(int index)
{
    const std::string* text = GetStringTable().Find(kTexts[index].mId);
    return text ? GetStringTable().Expand(*text) : std::string(kTexts[index].mFallback);
}

// Message boxes do not wrap: a long path would run past both edges of the screen.
constexpr size_t kMessageLineLength = 60;

struct Note {
    std::string mReason;
    bool mPending = false;
    // Told since the last good write: the same trouble at every later save is not news.
    bool mTold = false;
};

Note& TheNote()
{
    static Note note;
    return note;
}
} // namespace

void NoteUnsavedProgress(const std::string& reason)
{
    Note& note = TheNote();
    if (note.mTold || note.mPending)
        return;
    note.mPending = true;
    note.mReason = reason.empty() ? std::string("the file could not be written") : reason;
}

void NoteProgressSaved()
{
    // A failure not yet told stays: the player's earlier change may be in the file that failed.
    if (!TheNote().mPending)
        TheNote().mTold = false;
}

std::string TakeUnsavedProgressMessage()
{
    Note& note = TheNote();
    if (!note.mPending)
        return std::string();
    note.mPending = false;
    note.mTold = true;
    return WrapMessageText(SubstituteTextCodes(Text(0), {note.mReason}), kMessageLineLength);
}

std::string UnsavedProgressTitle()
{
    return Text(1);
}

} // namespace save
} // namespace tilvan
