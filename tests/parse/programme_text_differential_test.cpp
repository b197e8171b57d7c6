// The programme text and cell rules against the plain forms they replace:
// one whole-text replace pass per needle, and one character-wise search per
// genre or link kind. Random texts from pieces that make the rules meet
// often, among them characters whose second byte is a bracket and lone lead
// bytes that shift where characters start.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "parse/byte_text.h"
#include "parse/cell_rules.h"
#include "parse/programme_text.h"
#include "platform/codec.h"
#include "text/literal_text.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Passes(std::string text, const Pairs& passes) {
  for (const auto& [from, to] : passes) text = literal::SjisReplaceAll(text, from, to);
  return text;
}

std::string PlainTitleFold(const std::string& title) {
  return Passes(title, {{Sj(u8"(終)"), Sj(u8"【終】")},
                        {Sj(u8"[字]"), Sj(u8"【文字】")},
                        {Sj(u8"［"), Sj(u8"【")},
                        {Sj(u8"］"), Sj(u8"】")},
                        {Sj(u8"（"), Sj(u8"【")},
                        {Sj(u8"）"), Sj(u8"】")},
                        {"[", Sj(u8"【")},
                        {"]", Sj(u8"】")}});
}

std::string PlainMemoFold(const std::string& memo) {
  return Passes(memo, {{Sj(u8"［"), Sj(u8"【")},
                       {Sj(u8"］"), Sj(u8"】")},
                       {"[", Sj(u8"【")},
                       {"]", Sj(u8"】")}});
}

bool Has(const std::string& text, const std::string& needle) {
  return literal::SjisFind(text, needle) != kSjisNpos;
}

void PlainMoveMarkers(std::string& title, std::string& memo) {
  const std::string marks[] = {Sj(u8"【新】"), Sj(u8"【終】"), Sj(u8"【再】")};
  for (int i = 0; i < 3; ++i) {
    if (!Has(memo, marks[i])) continue;
    memo = literal::SjisReplaceAll(memo, marks[i], "");
    if (Has(title, marks[i])) continue;
    title = i == 0 ? marks[i] + title : title + marks[i];
  }
}

void PlainMaximumExtensionWarning(std::string& memo) {
  if (!Has(memo, Sj(u8"延長注意")) && Has(memo, Sj(u8"最大延長"))) memo += Sj(u8"【延長注意】");
}

std::string RandomText(std::mt19937& rng, const std::vector<std::string>& pieces, int maxPieces) {
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string out;
  for (int n = count(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

std::vector<std::string> TextPieces() {
  std::vector<std::string> pieces = {"[", "]", "(", ")", "\x81", "\x8F", "\x8E", "\x9A", "a", " "};
  for (const auto* p : {u8"ー", u8"ゾ", u8"ソ", u8"［", u8"］", u8"（", u8"）", u8"【", u8"】",
                        u8"(終)", u8"[字]", u8"終", u8"字", u8"新", u8"再", u8"【新】", u8"【終】",
                        u8"【再】", u8"延長注意", u8"最大延長", u8"延長", u8"注意"}) {
    pieces.push_back(Sj(p));
  }
  return pieces;
}

TEST(ProgrammeTextDifferential, RulesAgreeWithOnePassPerNeedle) {
  const std::vector<std::string> pieces = TextPieces();
  std::mt19937 rng(20240107);
  for (int i = 0; i < 50000; ++i) {
    const std::string title = RandomText(rng, pieces, 14);
    const std::string memo = RandomText(rng, pieces, 14);
    ASSERT_EQ(FoldTitleBrackets(title), PlainTitleFold(title)) << i;
    ASSERT_EQ(FoldMemoBrackets(memo), PlainMemoFold(memo)) << i;

    std::string fastMemo = memo;
    std::string plainMemo = memo;
    AddMaximumExtensionWarning(fastMemo);
    PlainMaximumExtensionWarning(plainMemo);
    ASSERT_EQ(fastMemo, plainMemo) << i;

    std::string fastTitle = title;
    std::string plainTitle = title;
    MoveMarkers(fastTitle, fastMemo);
    PlainMoveMarkers(plainTitle, plainMemo);
    ASSERT_EQ(fastTitle, plainTitle) << i;
    ASSERT_EQ(fastMemo, plainMemo) << i;
  }
}

int PlainGenreCategory(const std::string& value) {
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

std::optional<ChartLink> PlainChartLink(const std::string& href) {
  const std::size_t clip = literal::SjisFind(href, "/m/clipAdding.action?id=");
  const std::size_t schedule = literal::SjisFind(href, "/schedule/");
  ChartLink link;
  std::size_t idAt = 0;
  if (clip != kSjisNpos) {
    idAt = literal::SjisFind(href, "id=") + 3;
  } else if (schedule != kSjisNpos) {
    link.schedule = true;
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

TEST(CellRulesDifferential, GenreAndLinkAgreeWithOneSearchEach) {
  const std::vector<std::string> genrePieces = {
      "genre-101000", "genre-102105", "genre-102000", "genre-110108", "genre-110000",
      "genre-100000", "genre-109000", "genre-1",      "genre-10",     "genre-",
      "cell-schedule", " ",           "0",            "1",            "\x81",
      "\x83",         "g",            Sj(u8"ゲ"),     "\xB1"};
  const std::vector<std::string> linkPieces = {
      "/m/clipAdding.action?id=", "/schedule/", "id=", "/m/clipAdding.action?", "2001012024",
      "0105", "0500", ".action", "&amp;from=chart", "/", "\x81", "\x83", "\xB1", "d", "1"};
  std::mt19937 rng(20240108);
  for (int i = 0; i < 50000; ++i) {
    const std::string value = RandomText(rng, genrePieces, 6);
    ASSERT_EQ(GenreCategory(value), PlainGenreCategory(value)) << i << " " << value;

    const std::string href = RandomText(rng, linkPieces, 6);
    const std::optional<ChartLink> fast = ReadChartLink(href);
    const std::optional<ChartLink> plain = PlainChartLink(href);
    ASSERT_EQ(fast.has_value(), plain.has_value()) << i << " " << href;
    if (!fast) continue;
    ASSERT_EQ(fast->schedule, plain->schedule) << href;
    ASSERT_EQ(fast->stationId, plain->stationId) << href;
    ASSERT_EQ(fast->date, plain->date) << href;
    ASSERT_EQ(fast->time, plain->time) << href;
  }
}

}  // namespace
}  // namespace mimozabs
