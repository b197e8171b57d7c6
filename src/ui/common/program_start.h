// How both builds' programs start, as the host starts them: a short random
// wait, one instance at a time (the mark "TVPlugIn"), the first argument "/c"
// (in any case) for the setup dialog and anything else for a pass, run with
// the system's clock and sleeper. Every start ends with exit code 0.
#pragma once

#include <string_view>

#include "app/pass.h"

namespace mimozabs {

// The single-instance mark that the host's plug-ins share.
inline constexpr const char* kSingleInstanceName = "TVPlugIn";

// Waits 0 to 999 ms at random, so that plug-ins the host starts together do
// not all start at once.
void RandomStartWait();

// True when the first argument (UTF-8; empty without one) asks for the setup
// dialog.
bool OpensSetup(std::string_view firstArgument);

// What a pass of the program is handed: the program's folder (UTF-8), the
// system's clock and sleeper, the usual downloader, and whether this process
// holds the single-instance mark.
PassEnvironment ProgramPassEnvironment(const std::string& programFolder);

}  // namespace mimozabs
