// The pages of a parse pass judged day by day: what a change of the site's
// layout looks like from the pass. Every page read is noted with its
// landmarks; at the end of the page loop the days on which a landmark that
// the site's pages always have is missing (by the proportions of
// MissingLandmarks), or on which a page's rows were kept out for its station
// codes, are told in one error line, so that such a pass does not read like a
// good one, and pages not valid in their encoding in another.
//
// A day the site has not filled yet is no layout change: when today and
// tomorrow were read and judge well, the last days of the pass that fall
// short of rows alone (every other landmark there), and only those after
// them that do the same, are told in a plain line instead. A layout change
// shows on the near days too; a day short of rows among good days after it
// is not the site's unfilled end.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/log_sink.h"
#include "parse/page_landmarks.h"
#include "platform/clock.h"

namespace mimozabs {

class UnreadPages {
 public:
  // `today`: the pass's day. A page counts when it has at least `wholeBytes`
  // bytes (a shorter one was already told as a failed download) and its day
  // lies at most `furthestDay` days after today (further ahead, pages the site
  // has not filled yet are expected, as the download rule has it).
  UnreadPages(Date today, std::uint64_t wholeBytes, int furthestDay);

  // A page read. `cutShort`: a stop or skip ended its reading, so it tells
  // nothing. `tooFewRows`: it gave 0.
  void Note(const std::string& path, bool cutShort, bool tooFewRows, const PageJudgement& judgement);
  // A page that gave too few programmes, nothing else known of it.
  void Note(const std::string& path, bool cutShort) { Note(path, cutShort, true, PageJudgement{}); }

  // The error line's text, e.g. "12月25日(金)～12月26日(土): 8ページから番組を
  // 読み取れません(サイトの形式が変わった可能性があります)", with " 読めない所: "
  // and the words of the landmarks missing besides rows; empty when no day
  // alarms. Days that follow each other are written as one range, ranges
  // apart are joined by "、".
  std::string LineText() const;
  // The plain line of the days the site has not filled yet, e.g.
  // "12月29日(火): サイトにまだ番組表がありません(4ページ)"; empty when none.
  std::string UnfilledText() const;
  // The error line of pages not valid in their encoding, e.g. "12月22日(火):
  // 16ページの文字コードがShift_JISとして正しくないため読み取れません"; empty
  // when none.
  std::string EncodingText() const;

  // Writes the lines that there are: the error lines as error lines.
  void Report(LogSink& log) const;

 private:
  struct Day {
    LandmarkTally tally;
    int badPages = 0;  // pages that miss a landmark on their own
    int keptOutPages = 0;  // pages whose rows were kept out for their station codes
    int encodingPages = 0;
    std::vector<std::string> encodings;  // the names of the encodings those were read in
  };
  // The days alarmed, and of them those the site has not filled yet.
  void Judge(std::vector<Date>& alarmed, std::vector<Date>& unfilled) const;

  Date today_;
  std::uint64_t wholeBytes_;
  int furthestDay_;
  std::map<Date, Day> days_;
};

// The days as ranges: "12月25日(金)～12月26日(土)、12月28日(月)".
std::string DayRangesText(std::vector<Date> days);

// The day of a cache page ("mimozabs" + panel + mmdd + hh + ".html"): its
// month and day in the year that puts it nearest to `near`; nothing when the
// name is not of that form or gives no date.
std::optional<Date> CachePageDay(const std::string& path, Date near);

}  // namespace mimozabs
