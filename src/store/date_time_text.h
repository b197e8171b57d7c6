// Date-time texts of the table: the file form "dd/mm/yyyy[ hh:nn:ss]" and the
// standard form "yyyy-mm-dd hh:nn:ss" that a field gives as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace mimozabs {

// True when the value can be written in the file form and read back: a year
// from 1 to 9999.
bool FitsCsvDateTime(DateTime value);

// "dd/mm/yyyy", then " hh:nn:ss" unless the time of day is exactly 00:00:00.
std::string FormatCsvDateTime(DateTime value);
// The same, appended to `out`.
void AppendCsvDateTime(std::string& out, DateTime value);
// Reads the file form back: day, month and year of one to two, two and four
// digits ("/" between them), optionally a space and "hh:nn" or "hh:nn:ss";
// blanks around the whole are allowed. nullopt for anything else, also for a
// day that the month does not have.
std::optional<DateTime> ParseCsvDateTime(std::string_view text);

// "yyyy-mm-dd hh:nn:ss", the date alone at exactly midnight.
std::string FormatStandardDateTime(DateTime value);

}  // namespace mimozabs
