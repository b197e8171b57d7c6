// What a killed pass leaves in the temporary folder: the reserved temporary
// file of the fetch (or the page conversion) it was in, with the bytes so
// far. No step of a later pass would ever delete it, so the next pass clears
// it up.
#pragma once

#include <chrono>
#include <string>

#include "platform/files.h"

namespace mimozabs {

// A temporary file younger than this may still be in use.
inline constexpr std::chrono::hours kLeftoverTempFileAge{1};

// True for a listed file that the clean-up removes: a name of exactly the
// form of the program's temporary files, last written at least
// kLeftoverTempFileAge ago.
bool IsLeftoverTempFile(const FileAge& file);

// Removes from `tempFolder` (ending in "/") the files of this user that
// IsLeftoverTempFile takes; returns how many went. Call it only while
// this process holds the single-instance mark, so that no other pass of this
// program is using one. A folder that cannot be listed or a file that cannot
// be removed is left as it is, unreported: the pass does not depend on it.
int RemoveLeftoverTempFiles(const std::string& tempFolder);

// The same for the replacing copies (platform CopyFile) that a kill left
// beside their destination in `folder` (ending in a separator): files of
// this user named as IsCopyLeftoverName tells, at least
// kLeftoverTempFileAge old.
int RemoveLeftoverCopies(const std::string& folder);

}  // namespace mimozabs
