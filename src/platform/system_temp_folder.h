// Where each system looks for its temporary folder; GetTempFolder
// (platform/temp_files.h) applies the common rules to them.
#pragma once

#include <span>
#include <string>

namespace mimozabs {

// The environment variables that may name the temporary folder, in order.
std::span<const char* const> TempFolderVariables();

// The folder when none of them is set: "/tmp", or the one Windows names.
std::string SystemTempFolder();

}  // namespace mimozabs
