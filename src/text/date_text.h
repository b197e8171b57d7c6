// Tolerant readers of the date and time texts of the chart pages (digits cut
// out of links, page headings, times with colons). None of them fails: a text
// that cannot be read gives a fixed fallback value.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/clock.h"

namespace mimozabs {

// The fallback date of ParseDateText.
inline constexpr Date kDateTextFallback{std::chrono::year{1970} / 1 / 1};

// A date from "y/m/d", "m/d/y", "m/d" (in today's year, by `clock`), "y-m-d",
// "m-d-y", "y-m", "yymmdd" or "yyyymmdd"; a trailing "(...)" such as a
// weekday is ignored where a day ends the text. 1970-01-01 when the text
// gives no valid date.
Date ParseDateText(std::string_view text, const Clock& clock);

// A time of day from "h:m", "h:m:s", "hhmm" or "hhmmss". Broadcast-day
// hours 24 to 35 fall on the next day, so the result lies in [0, 48 h).
// Midnight (zero) when the text gives no valid time.
std::chrono::seconds ParseTimeText(std::string_view text);

// The calendar year and month (1 to 12) of a date-time.
int ExtractYear(DateTime value);
int ExtractMonth(DateTime value);

}  // namespace mimozabs
