// What the page and pass commands share: their options and the station
// conversion table read from a file without ever writing it back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/quiet_view.h"
#include "platform/clock.h"
#include "store/table.h"

namespace mimozabs::inspect {

struct ChartOptions {
  std::string target;                 // FILE or DIR
  std::optional<LocalMillis> now;     // --now
  std::string convertFile;            // --convert
  std::string siteBase;               // --site-base, else the compiled-in base
  bool utf8 = false;                  // --utf8
};

// Parses "TARGET [--now "yyyy-mm-dd hh:nn:ss"] [--convert CSVFILE]
// [--site-base URL] [--utf8]"; prints a message and returns nothing on error.
std::optional<ChartOptions> ParseChartOptions(const char* command,
                                              const std::vector<std::string>& args);

// The clock the options ask for: fixed at --now, else the real one.
const Clock& OptionsClock(const ChartOptions& options);

// TableTV filled from --convert (open), or closed and without a file. It has
// no file name, so closing it never writes the user's file. False, with a
// message printed, when the file cannot be read.
bool LoadConversionTable(const char* command, const ChartOptions& options, TMemTable& tableTV);

// Writes Shift-JIS bytes to standard output, as UTF-8 with --utf8.
void WriteOutput(const ChartOptions& options, const std::string& sjis);
// The table's CSV form on standard output, as WriteOutput writes it; in
// Shift-JIS it goes out a piece at a time, without a copy of the whole.
void WriteTableOutput(const ChartOptions& options, const TMemTable& table);

}  // namespace mimozabs::inspect
