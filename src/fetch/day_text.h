// Day texts of the download messages, in Shift-JIS: the month and day with the
// Japanese short weekday name, as 1月5日(金) or padded as 01月05日(金).
#pragma once

#include <string>

#include "platform/clock.h"

namespace mimozabs {

// Day of the week with Sunday as 1 up to Saturday as 7.
int DayOfWeekNumber(Date day);

// Month and day without leading zeros, "月", "日", weekday in brackets: 1月5日(金).
std::string DayText(Date day);
// The same with month and day as two digits each: 01月05日(金).
std::string PaddedDayText(Date day);

// A date-time as "yyyy-mm-dd hh:nn:ss" (ASCII, so also Shift-JIS).
std::string StandardDateTimeText(DateTime value);

}  // namespace mimozabs
