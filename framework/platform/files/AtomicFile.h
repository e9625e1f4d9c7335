// Whole-file writes that a crash can never leave half done: what the player made, settings, caches.
#pragma once

#include <string>

namespace Olvarn
{

// What follows the target's name in a temporary file's name, before six random letters or digits.
inline constexpr const char* kTemporaryMarker = ".olvarn-tmp.";

// Writes the bytes to the native path through a temporary file in the same folder, flushed and
// renamed over the old file, then flushes the folder so the rename survives a crash too. On failure
// the old file is untouched, the temporary file is gone, and the error text (when asked for) names
// the step and the system's reason. Temporaries that an earlier, killed writer left behind are
// swept; no other file in the folder is touched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The same whole-file replacement without waiting for the disk: the new file is in place for this
// and every later process at once, and survives this process crashing, but the flush to the disk is
// left to FlushFile, which may run on another thread. For a mark that must be in place before the
// next step yet need not hold that step up for the disk.
bool WriteFileAtomicallyUnflushed(const std::string& path, const std::string& bytes, std::string* error = nullptr);
// Flushes a file's data and then its folder, so that what was written survives a crash of the
// machine; nothing happens when the file cannot be opened.
void FlushFile(const std::string& path);

} // namespace Olvarn
