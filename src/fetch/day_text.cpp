#include "fetch/day_text.h"

#include <array>
#include <cstdio>

#include "platform/codec.h"

namespace mimozabs {
namespace {

const std::string& WeekdayName(Date day) {
  static const std::array<std::string, 7> names = {Sj(u8"日"), Sj(u8"月"), Sj(u8"火"), Sj(u8"水"),
                                                   Sj(u8"木"), Sj(u8"金"), Sj(u8"土")};
  return names[std::chrono::weekday(day).c_encoding()];
}

std::string Build(Date day, const char* numberFormat) {
  static const std::string month = Sj(u8"月");
  static const std::string dayMark = Sj(u8"日");
  const std::chrono::year_month_day ymd{day};
  char m[8];
  char d[8];
  std::snprintf(m, sizeof m, numberFormat, static_cast<unsigned>(ymd.month()));
  std::snprintf(d, sizeof d, numberFormat, static_cast<unsigned>(ymd.day()));
  return m + month + d + dayMark + "(" + WeekdayName(day) + ")";
}

}  // namespace

int DayOfWeekNumber(Date day) { return static_cast<int>(std::chrono::weekday(day).c_encoding()) + 1; }

std::string DayText(Date day) { return Build(day, "%u"); }

std::string PaddedDayText(Date day) { return Build(day, "%02u"); }

std::string StandardDateTimeText(DateTime value) {
  const auto day = std::chrono::floor<std::chrono::days>(value);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss time(value - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace mimozabs
