// The pages of a parse pass that arrived whole yet gave too few programmes:
// what a change of the site's layout looks like from the pass. They are
// gathered while the pages are read and told in one error line at the end,
// so that such a pass does not read like a good one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "platform/clock.h"

namespace mimozabs {

class UnreadPages {
 public:
  // `today`: the pass's day. A page counts when it has at least `wholeBytes`
  // bytes (a shorter one was already told as a failed download) and its day
  // lies at most `furthestDay` days after today (further ahead, pages the site
  // has not filled yet are expected, as the download rule has it).
  UnreadPages(Date today, std::uint64_t wholeBytes, int furthestDay);

  // A page that gave too few programmes, before it is deleted. `cutShort`:
  // a stop or skip ended its reading, so its few programmes tell nothing.
  void Note(const std::string& path, bool cutShort);

  // The error line's text, e.g. "12月25日(金)～12月26日(土): 8ページから番組を
  // 読み取れません(サイトの形式が変わった可能性があります)"; empty when no page
  // counts. Days that follow each other are written as one range, ranges
  // apart are joined by "、".
  std::string LineText() const;

  // Writes the line as an error line, when there is one.
  void Report(LogSink& log) const;

 private:
  Date today_;
  std::uint64_t wholeBytes_;
  int furthestDay_;
  std::vector<Date> days_;  // the day of each page counted
};

// The day of a cache page ("mimozabs" + panel + mmdd + hh + ".html"): its
// month and day in the year that puts it nearest to `near`; nothing when the
// name is not of that form or gives no date.
std::optional<Date> CachePageDay(const std::string& path, Date near);

}  // namespace mimozabs
