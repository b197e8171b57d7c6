// The shell's "open" verb on an address, shown normally; failures are
// silent, as the windows' links want.
#pragma once

#include <string>

namespace mimozabs::win32ui {

// `address` is UTF-8.
void OpenWithShell(const std::string& address);

}  // namespace mimozabs::win32ui
