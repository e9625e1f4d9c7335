// A write of the player's files that failed. The files on disk stay as they were, so the player
// must hear that what they did since is not kept yet: once, until a write succeeds again.
#pragma once

#include <string>

namespace tilvan
{
namespace save
{

// A player's file could not be written, for reason (the system's words, may name the file).
void NoteUnsavedProgress(const std::string& reason);
// A player's file was written whole: a later failure is news again.
void NoteProgressSaved();
// What to tell the player about the first failure since the last good write, in lines that fit a
// message box; "" when there is nothing new to tell. Told once: the next call returns "".
std::string TakeUnsavedProgressMessage();
std::string UnsavedProgressTitle();

} // namespace save
} // namespace tilvan
