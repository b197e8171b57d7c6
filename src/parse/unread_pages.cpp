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

void UnreadPages::Note(const std::string& path, bool cutShort, bool tooFewRows, const PageJudgement& judgement) {
  if (cutShort) return;
  const Result<std::uint64_t> size = FileSize(path);
  if (!size || *size < wholeBytes_) return;
  const std::optional<Date> date = CachePageDay(path, today_);
  if (!date || (*date - today_).count() > furthestDay_) return;
  Day& day = days_[*date];
  if (judgement.notInEncoding) {
    ++day.encodingPages;
    const std::string name = PageEncodingName(judgement.encoding);
    if (std::find(day.encodings.begin(), day.encodings.end(), name) == day.encodings.end()) {
      day.encodings.push_back(name);
    }
    return;
  }
  day.tally.Add(judgement.landmarks, tooFewRows);
  if (judgement.stationCodesUnusable) ++day.keptOutPages;
  LandmarkTally page;
  page.Add(judgement.landmarks, tooFewRows);
  if (!MissingLandmarks(page).empty()) ++day.badPages;
}

void UnreadPages::Judge(std::vector<Date>& alarmed, std::vector<Date>& unfilled) const {
  // Rows kept out are lost, whatever the day's proportions.
  const auto alarms = [](const Day& day) { return day.keptOutPages > 0 || !MissingLandmarks(day.tally).empty(); };
  const auto onlyRows = [](const Day& day) {
    return MissingLandmarks(day.tally) == std::vector<Landmark>{Landmark::kRows};
  };
  for (const auto& [date, day] : days_) {
    if (alarms(day)) alarmed.push_back(date);
  }
  const auto readWell = [&](Date date) {
    const auto it = days_.find(date);
    return it != days_.end() && it->second.tally.pages > 0 && !alarms(it->second);
  };
  if (!readWell(today_) || !readWell(today_ + std::chrono::days{1})) return;
  // From the last day back, while each falls short of rows alone.
  for (auto it = days_.rbegin(); it != days_.rend(); ++it) {
    if (it->first <= today_ + std::chrono::days{1} || it->second.tally.pages == 0) break;
    if (!onlyRows(it->second)) break;
    unfilled.push_back(it->first);
  }
  alarmed.erase(std::remove_if(alarmed.begin(), alarmed.end(),
                               [&](Date date) {
                                 return std::find(unfilled.begin(), unfilled.end(), date) != unfilled.end();
                               }),
                alarmed.end());
}

std::string UnreadPages::LineText() const {
  std::vector<Date> alarmed;
  std::vector<Date> unfilled;
  Judge(alarmed, unfilled);
  if (alarmed.empty()) return {};
  int pages = 0;
  std::vector<std::string> words;
  for (const Date date : alarmed) {
    const Day& day = days_.at(date);
    pages += day.badPages > 0 ? day.badPages : day.tally.pages;
    std::vector<Landmark> missing = MissingLandmarks(day.tally);
    // A day alarmed by its kept-out pages alone.
    if (missing.empty()) missing.push_back(Landmark::kLinkStations);
    for (const Landmark landmark : missing) {
      const std::string word = LandmarkWords(landmark);
      if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
  }
  static const std::string kPages = Sj(u8"ページから番組を読み取れません(サイトの形式が変わった可能性があります)");
  static const std::string kWhat = Sj(u8" 読めない所: ");
  static const std::string kAnd = Sj(u8"、");
  std::string text = DayRangesText(alarmed) + ": " + std::to_string(pages) + kPages;
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? kWhat : kAnd) + words[i];
  return text;
}

std::string UnreadPages::UnfilledText() const {
  std::vector<Date> alarmed;
  std::vector<Date> unfilled;
  Judge(alarmed, unfilled);
  if (unfilled.empty()) return {};
  int pages = 0;
  for (const Date date : unfilled) pages += days_.at(date).tally.pagesWithTooFewRows;
  return DayRangesText(unfilled) + Sj(u8": サイトにまだ番組表がありません(") + std::to_string(pages) +
         Sj(u8"ページ)");
}

std::string UnreadPages::EncodingText() const {
  std::vector<Date> dates;
  int pages = 0;
  std::vector<std::string> names;
  for (const auto& [date, day] : days_) {
    if (day.encodingPages == 0) continue;
    dates.push_back(date);
    pages += day.encodingPages;
    for (const std::string& name : day.encodings) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  if (dates.empty()) return {};
  std::string encodings;
  for (const std::string& name : names) encodings += (encodings.empty() ? "" : Sj(u8"、")) + name;
  return DayRangesText(dates) + ": " + std::to_string(pages) + Sj(u8"ページの文字コードが") + encodings +
         Sj(u8"として正しくないため読み取れません");
}

void UnreadPages::Report(LogSink& log) const {
  if (const std::string text = EncodingText(); !text.empty()) log.WriteLine(text, true);
  if (const std::string text = LineText(); !text.empty()) log.WriteLine(text, true);
  if (const std::string text = UnfilledText(); !text.empty()) log.WriteLine(text, false);
}

std::string DayRangesText(std::vector<Date> days) {
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  static const std::string kUntil = Sj(u8"～");
  static const std::string kApart = Sj(u8"、");
  std::string text;
  for (std::size_t i = 0; i < days.size();) {
    std::size_t last = i;
    while (last + 1 < days.size() && days[last + 1] - days[last] == std::chrono::days{1}) ++last;
    if (!text.empty()) text += kApart;
    text += ShortDayText(days[i]);
    if (last > i) text += kUntil + ShortDayText(days[last]);
    i = last + 1;
  }
  return text;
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
