// Where the running program lies. The host starts the plug-in from a
// sub-folder of its own folder and the plug-in reaches the host's files from
// there ("../ytk.ini" and so on).
#pragma once

#include <string>

namespace mimozabs {

// The running program's file (the target of /proc/self/exe) as a UTF-8
// path; empty when it cannot be found.
std::string ProgramFilePath();

// The folder of the program file, without a trailing separator; empty when
// the program file cannot be found.
std::string ProgramFolder();

}  // namespace mimozabs
