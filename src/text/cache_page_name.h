// The name of a cached chart page: "mimozabs", the panel digit, the page's
// day as "mmdd", its start hour as two digits, ".html". Panel 2, 5 January,
// 17:00 is mimozabs2010517.html. Names carry no year.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace mimozabs {

// Every cache file of this plug-in ("?" is one character).
inline constexpr const char kCachePagePattern[] = "mimozabs???????.html";

struct CachePageName {
  int panel = 0;       // 1 to 4 (one digit)
  unsigned month = 0;  // two digits each
  unsigned day = 0;
  int hour = 0;

  // The name of the page of `panel` for `day` starting at `hour`.
  static CachePageName Of(int panel, Date day, int hour);
  // A file name (without folder) of exactly this form: "mimozabs", seven
  // ASCII digits, ".html"; nothing for any other name.
  static std::optional<CachePageName> Parse(std::string_view fileName);

  std::string Format() const;
  std::string MonthDigits() const;  // "01" to "12" for the names the pass makes
  std::string DayDigits() const;
  std::string MonthDay() const { return MonthDigits() + DayDigits(); }

  bool operator==(const CachePageName&) const = default;
};

}  // namespace mimozabs
