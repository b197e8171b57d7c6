// Temporary files: the temporary folder and fresh, reserved file names in it.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/result.h"

namespace mimozabs {

// The temporary folder as a UTF-8 path ending in a separator: the first set
// one of the environment variables "temp", "TEMP" and "TMPDIR" (on Windows
// "TMP"), surrounding blanks removed, else "/tmp" (on Windows the system's
// temporary folder). A value longer than 259 bytes counts as empty.
std::string GetTempFolder();

// A fresh temporary file: the temporary folder, "_v", the time of day as
// hhnnss and the milliseconds without leading zeros, ".tmp" (at 09:30:15.042:
// _v09301542.tmp). The name is reserved by creating the file, empty and
// owner-only, in one exclusive step; when the name is taken the next
// millisecond value is tried, so two calls within one millisecond differ and
// no planted file or link is ever opened. The caller opens the file for
// writing and deletes it when done.
Result<std::string> MakeTempFileName(const Clock& clock);

// The same in a given folder (ending in a separator); for tests.
Result<std::string> MakeTempFileNameIn(const std::string& folder, const Clock& clock);

}  // namespace mimozabs
