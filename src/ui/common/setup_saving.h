// What closing the setup dialog saves, for both builds: the station
// conversion table (its file rewritten, the previous one kept as ".old") and
// the fast mode ("True" or "False"). The dialogs post what the user sees
// first, and ask before closing without saving.
#pragma once

#include <string>

#include "app/ini_host_settings.h"
#include "store/table.h"

namespace mimozabs {

// Closes `tableTV` when it is open (which writes its file) and writes the
// fast mode. Returns what failed (UTF-8, one line each), empty when all was
// saved.
std::string SaveSetup(TMemTable& tableTV, IniHostSettings& settings, bool fastMode);

// The question asked when saving failed (UTF-8).
std::string CloseWithoutSavingQuestion(const std::string& failure);

// The fast mode as the dialog's check box shows it: on unless the setting is
// exactly "False".
bool FastModeFromSetting(const std::string& value);

}  // namespace mimozabs
