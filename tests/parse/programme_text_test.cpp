// Title and memo folding on texts full of characters whose second byte is
// "[", "\" or "]" (5B, 5C, 5D): the Shift-JIS result must equal the same
// replacements made on the UTF-8 text, where a byte search cannot go wrong.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/programme_text.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

std::string ReplaceUtf8(std::string text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at);
  return out;
}

TEST(ProgrammeText, BracketFoldingLeavesTrailBytesAlone) {
  // ー 81 5B, ゼ 83 5B, ソ 83 5C, ゾ 83 5D, 表 95 5C, 能 94 5C, 十 8F 5C, 申 90 5C.
  const std::vector<std::string> pieces = {"ー", "ゼ", "ソ", "ゾ", "表", "能", "十", "申",
                                           "[",  "]",  "［", "］", "（", "）", "(",  ")",
                                           "(終)", "[字]", "字", "終", "a"};
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 30);
  for (int i = 0; i < 20000; ++i) {
    std::string utf8;
    for (int n = length(rng); n > 0; --n) utf8 += pieces[pick(rng)];
    std::string title = ReplaceUtf8(utf8, "(終)", "【終】");
    title = ReplaceUtf8(title, "[字]", "【文字】");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"［", "【"}, {"］", "】"}, {"（", "【"}, {"）", "】"}, {"[", "【"}, {"]", "】"}}) {
      title = ReplaceUtf8(title, from, to);
    }
    ASSERT_EQ(SjisToUtf8(FoldTitleBrackets(Utf8ToSjis(utf8))), title) << utf8;
    std::string memo = utf8;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"［", "【"}, {"］", "】"}, {"[", "【"}, {"]", "】"}}) {
      memo = ReplaceUtf8(memo, from, to);
    }
    ASSERT_EQ(SjisToUtf8(FoldMemoBrackets(Utf8ToSjis(utf8))), memo) << utf8;
  }
}

TEST(ProgrammeText, MarkersMoveOnceEach) {
  struct Case {
    const char8_t* title;
    const char8_t* memo;
    const char8_t* wantTitle;
    const char8_t* wantMemo;
  };
  const Case cases[] = {
      {u8"ソ表", u8"【新】ゼ【再】ー【終】", u8"【新】ソ表【終】【再】", u8"ゼー"},
      {u8"【再】ソ", u8"【再】", u8"【再】ソ", u8""},
      {u8"ソ", u8"新再終", u8"ソ", u8"新再終"},
  };
  for (const Case& c : cases) {
    std::string title = Sj(c.title);
    std::string memo = Sj(c.memo);
    MoveMarkers(title, memo);
    EXPECT_EQ(title, Sj(c.wantTitle));
    EXPECT_EQ(memo, Sj(c.wantMemo));
  }
}

}  // namespace
}  // namespace mimozabs
