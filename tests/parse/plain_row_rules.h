// The programme text and cell rules in their plain form: one whole-text
// replace pass per needle and one character-wise search per genre or link
// kind, with the literal character walk. Slow, and kept only as the reference
// that the one-walk versions are checked against (tests and fuzz target).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parse/byte_text.h"
#include "parse/cell_rules.h"
#include "platform/codec.h"
#include "text/literal_text.h"
#include "text/sjis_search.h"

namespace mimozabs::plain {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each pass works on the output of the one before, so the order of the pairs is part of the rule.
inline std::string Passes(std::string text, const Pairs& passes) {
  for (const auto& [from, to] : passes) text = literal::SjisReplaceAll(text, from, to);
  return text;
}

// The pair for "[字]" must come before the single brackets. With "[" folded first, "[字]" would end
// as "【字】" and never become "【文字】". ASCII parentheses are replaced only as part of "(終)"; "(a)"
// stays as it is.
inline std::string PlainTitleFold(const std::string& title) {
  return Passes(title, {{Sj(u8"(終)"), Sj(u8"【終】")},
                        {Sj(u8"[字]"), Sj(u8"【文字】")},
                        {Sj(u8"［"), Sj(u8"【")},
                        {Sj(u8"］"), Sj(u8"】")},
                        {Sj(u8"（"), Sj(u8"【")},
                        {Sj(u8"）"), Sj(u8"】")},
                        {"[", Sj(u8"【")},
                        {"]", Sj(u8"】")}});
}

// Narrower than the title's fold: "[字]" becomes "【字】" here, and parentheses of both widths stay.
inline std::string PlainMemoFold(const std::string& memo) {
  return Passes(memo, {{Sj(u8"［"), Sj(u8"【")},
                       {Sj(u8"］"), Sj(u8"】")},
                       {"[", Sj(u8"【")},
                       {"]", Sj(u8"】")}});
}

inline bool Has(const std::string& text, const std::string& needle) {
  return literal::SjisFind(text, needle) != kSjisNpos;
}

// A marker leaves the memo even when the title already has it, so it is never doubled. 【新】 goes to
// the front of the title, the others to its end in array order: title "a" with memo "【再】b【終】"
// gives "a【終】【再】" and "b".
inline void PlainMoveMarkers(std::string& title, std::string& memo) {
  const std::string marks[] = {Sj(u8"【新】"), Sj(u8"【終】"), Sj(u8"【再】")};
  for (int i = 0; i < 3; ++i) {
    if (!Has(memo, marks[i])) continue;
    memo = literal::SjisReplaceAll(memo, marks[i], "");
    if (Has(title, marks[i])) continue;
    title = i == 0 ? marks[i] + title : title + marks[i];
  }
}

// The added text contains the phrase that the first test looks for, so a second call on a memo of
// whole characters adds nothing.
inline void PlainMaximumExtensionWarning(std::string& memo) {
  if (!Has(memo, Sj(u8"延長注意")) && Has(memo, Sj(u8"最大延長"))) memo += Sj(u8"【延長注意】");
}

// The order of the table decides, not the order in the value: "genre-100000 genre-101000" gives 4,
// because genre-101000 stands first in the table. 0 means that no name was found.
inline int PlainGenreCategory(const std::string& value) {
  static const std::pair<const char*, int> genres[] = {
      {"genre-101000", 4},  {"genre-102105", 5},  {"genre-102000", 9}, {"genre-103000", 1},
      {"genre-104000", 3},  {"genre-105000", 7},  {"genre-106000", 2}, {"genre-107000", 6},
      {"genre-108000", 11}, {"genre-109000", 12}, {"genre-110108", 16}, {"genre-110000", 14},
      {"genre-100000", 10}};
  for (const auto& [name, category] : genres) {
    if (Has(value, name)) return category;
  }
  return 0;
}

// The clip form wins when both forms occur. The fields are cut out by position without a check for
// digits: "/schedule/200101202401051700" gives station 200101, date 20240105 and time 1700.
inline std::optional<ChartLink> PlainChartLink(const std::string& href) {
  const std::size_t clip = literal::SjisFind(href, "/m/clipAdding.action?id=");
  const std::size_t schedule = literal::SjisFind(href, "/schedule/");
  ChartLink link;
  std::size_t idAt = 0;
  if (clip != kSjisNpos) {
    // Searches from the start of the href, not from the clip hit, so an earlier "id=" decides
    // where the fields begin. The one-walk version has to agree on this.
    idAt = literal::SjisFind(href, "id=") + 3;
  } else if (schedule != kSjisNpos) {
    link.schedule = true;
    // 10 is the length of "/schedule/".
    idAt = schedule + 10;
  } else {
    return std::nullopt;
  }
  const auto pos = static_cast<std::ptrdiff_t>(idAt) + 1;
  link.stationId = std::string(BytesFrom(href, pos, 6));
  link.date = std::string(BytesFrom(href, pos + 6, 8));
  link.time = std::string(BytesFrom(href, pos + 14, 4));
  return link;
}

}  // namespace mimozabs::plain
