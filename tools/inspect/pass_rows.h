// What the pass and xmltv commands share: every cache page of a folder read
// as the parse pass reads them, all of them counted as fetched in this pass.
// Pages that give too few programmes are left in place.
#pragma once

#include <optional>
#include <string>

#include "chart_options.h"
#include "store/station_tables.h"

namespace mimozabs::inspect {

struct PassRows {
  // The final intermediate file (sorted, end times closed up), Shift-JIS CSV.
  std::string intermediate;
  // The site's code of every station the pages showed.
  StationCodes stationCodes;
};

// The rows of the cache folder `options.target`; nothing, with a message
// printed, when the folder cannot be read or the parse fails.
std::optional<PassRows> ReadPassRows(const char* command, const ChartOptions& options);

}  // namespace mimozabs::inspect
