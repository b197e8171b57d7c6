#include "text/cache_page_name.h"

#include <cstdio>

namespace mimozabs {
namespace {

constexpr std::string_view kPrefix = "mimozabs";
constexpr std::string_view kSuffix = ".html";
constexpr std::size_t kDigits = 7;  // panel, mmdd, hh

std::string TwoDigits(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

// The number of the `count` ASCII digits at text[at].
unsigned DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
  return value;
}

}  // namespace

CachePageName CachePageName::Of(int panel, Date day, int hour) {
  const std::chrono::year_month_day ymd{day};
  return {panel, static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour};
}

std::optional<CachePageName> CachePageName::Parse(std::string_view fileName) {
  if (fileName.size() != kPrefix.size() + kDigits + kSuffix.size() ||
      fileName.substr(0, kPrefix.size()) != kPrefix ||
      fileName.substr(kPrefix.size() + kDigits) != kSuffix) {
    return std::nullopt;
  }
  const std::string_view digits = fileName.substr(kPrefix.size(), kDigits);
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return CachePageName{static_cast<int>(DigitsAt(digits, 0, 1)), DigitsAt(digits, 1, 2),
                       DigitsAt(digits, 3, 2), static_cast<int>(DigitsAt(digits, 5, 2))};
}

std::string CachePageName::MonthDigits() const { return TwoDigits(month); }
std::string CachePageName::DayDigits() const { return TwoDigits(day); }

std::string CachePageName::Format() const {
  char text[40];
  std::snprintf(text, sizeof text, "%.*s%d%s%02d%.*s", static_cast<int>(kPrefix.size()),
                kPrefix.data(), panel, MonthDay().c_str(), hour, static_cast<int>(kSuffix.size()),
                kSuffix.data());
  return text;
}

}  // namespace mimozabs
