#include "parse/unread_pages.h"

#include <algorithm>
#include <chrono>

#include "parse/parse_pass.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "text/cache_page_name.h"

namespace mimozabs {

UnreadPages::UnreadPages(Date today, std::uint64_t wholeBytes, int furthestDay)
    : today_(today), wholeBytes_(wholeBytes), furthestDay_(furthestDay) {}

void UnreadPages::Note(const std::string& path, bool cutShort) {
  if (cutShort) return;
  const Result<std::uint64_t> size = FileSize(path);
  if (!size || *size < wholeBytes_) return;
  const std::optional<Date> day = CachePageDay(path, today_);
  if (!day || (*day - today_).count() > furthestDay_) return;
  days_.push_back(*day);
}

std::string UnreadPages::LineText() const {
  if (days_.empty()) return {};
  std::vector<Date> days = days_;
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  static const std::string kUntil = Sj(u8"～");
  static const std::string kApart = Sj(u8"、");
  static const std::string kPages = Sj(u8"ページから番組を読み取れません(サイトの形式が変わった可能性があります)");
  std::string text;
  for (std::size_t i = 0; i < days.size();) {
    std::size_t last = i;
    while (last + 1 < days.size() && days[last + 1] - days[last] == std::chrono::days{1}) ++last;
    if (!text.empty()) text += kApart;
    text += ShortDayText(days[i]);
    if (last > i) text += kUntil + ShortDayText(days[last]);
    i = last + 1;
  }
  return text + ": " + std::to_string(days_.size()) + kPages;
}

void UnreadPages::Report(LogSink& log) const {
  const std::string text = LineText();
  if (!text.empty()) log.WriteLine(text, true);
}

std::optional<Date> CachePageDay(const std::string& path, Date near) {
  const std::optional<CachePageName> page = CachePageName::Parse(FileNameOf(path));
  if (!page || page->month < 1 || page->month > 12 || page->day < 1 || page->day > 31) {
    return std::nullopt;
  }
  const unsigned month = page->month;
  const unsigned day = page->day;
  const int year = static_cast<int>(std::chrono::year_month_day{near}.year());
  std::optional<Date> nearest;
  for (const int y : {year - 1, year, year + 1}) {
    const std::chrono::year_month_day ymd{std::chrono::year{y},
                                          std::chrono::month{month},
                                          std::chrono::day{day}};
    if (!ymd.ok()) continue;
    const Date candidate{ymd};
    if (!nearest || std::chrono::abs(candidate - near) < std::chrono::abs(*nearest - near)) {
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace mimozabs
