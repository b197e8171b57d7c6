// The programme text and cell rules against their plain forms
// (plain_row_rules.h) on random texts from pieces that make the rules meet
// often, among them characters whose second byte is a bracket and lone lead
// bytes that shift where characters start.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "parse/cell_rules.h"
#include "parse/programme_text.h"
#include "plain_row_rules.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

using namespace plain;

// Both ends of the count are included, so empty texts occur too. The list must not be empty, or
// the upper index would wrap around.
std::string RandomText(std::mt19937& rng, const std::vector<std::string>& pieces, int maxPieces) {
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string out;
  for (int n = count(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

// The lone bytes join with whatever follows: 81 before "[" makes 81 5B, which is ー, so that
// bracket must not be folded, and 8E before 9A makes 字. Whole marks stand beside their parts, so
// that a mark can arise both ways.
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
  // The fixed seed repeats the same texts on each run with the same library, so the index in a
  // failure message is enough to find the text again.
  std::mt19937 rng(20240107);
  for (int i = 0; i < 50000; ++i) {
    const std::string title = RandomText(rng, pieces, 14);
    const std::string memo = RandomText(rng, pieces, 14);
    ASSERT_EQ(FoldTitleBrackets(title), PlainTitleFold(title)) << i;
    ASSERT_EQ(FoldMemoBrackets(memo), PlainMemoFold(memo)) << i;

    // Both rules change their arguments in place, so each side works on its own copies.
    std::string fastMemo = memo;
    std::string plainMemo = memo;
    AddMaximumExtensionWarning(fastMemo);
    PlainMaximumExtensionWarning(plainMemo);
    ASSERT_EQ(fastMemo, plainMemo) << i;

    std::string fastTitle = title;
    std::string plainTitle = title;
    // Takes the memos as the warning step left them, so the two steps are also tried in sequence.
    // Those memos were just found equal, so a difference after this point comes from the marker
    // step.
    MoveMarkers(fastTitle, fastMemo);
    PlainMoveMarkers(plainTitle, plainMemo);
    ASSERT_EQ(fastTitle, plainTitle) << i;
    ASSERT_EQ(fastMemo, plainMemo) << i;
  }
}

TEST(CellRulesDifferential, GenreAndLinkAgreeWithOneSearchEach) {
  // Names arise whole and from parts: "genre-10" and four times "0" make genre-100000 within the
  // six pieces allowed. A lone 81 before "genre-" takes the "g" as its second byte, and that name
  // must then not be found.
  const std::vector<std::string> genrePieces = {
      "genre-101000", "genre-102105", "genre-102000", "genre-110108", "genre-110000",
      "genre-100000", "genre-109000", "genre-1",      "genre-10",     "genre-",
      "cell-schedule", " ",           "0",            "1",            "\x81",
      "\x83",         "g",            Sj(u8"ゲ"),     "\xB1"};
  // "2001012024", "0105" and "0500" in a row fill station, date and time. Shorter runs leave the
  // fields cut off, and a loose "id=" may stand before the clip form.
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
    // Must hold before the fields are compared: it makes the test of one side below enough to know
    // that both are empty.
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
