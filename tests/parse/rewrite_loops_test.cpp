// The dash rules and the hexadecimal references against plain, literal
// versions of their loops (literal_loops.h), on hand-made cases and on many
// random texts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "parse/dash_rules.h"
#include "parse/hex_references.h"
#include "platform/codec.h"
#include "text/byte_literal.h"
#include "literal_loops.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

using literal::LiteralDashRules;
using literal::LiteralHexReferences;

using testing::Bytes;


// --- Hand-made cases ----------------------------------------------------------

TEST(DashRules, NeighboursDecideTheReplacement) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {Sj(u8"サ―ビス"), Sj(u8"サービス")},
      {Sj(u8"１―２"), Sj(u8"１－２")},
      {"1" + Sj(u8"―") + "2", "1-2"},
      {Sj(u8"カ― ド"), Sj(u8"カー ド")},
      {Sj(u8"―あ―い"), Sj(u8"―あ―い")},             // first bar fits no rule: all stay
      {Sj(u8"ア――ア"), Sj(u8"アー―ア")},             // the second bar sees ー before it
      {Sj(u8"漢―字"), Sj(u8"漢―字")},
      {Sj(u8"ア―"), Sj(u8"アー")},                     // at the end: rule d
      {Bytes({0x83}) + Sj(u8"―"), Bytes({0x83}) + Sj(u8"―")},  // 83 takes the bar's first byte
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyDashRules(c.in), c.out) << SjisToUtf8(c.in);
    EXPECT_EQ(LiteralDashRules(c.in), c.out) << SjisToUtf8(c.in);
  }
}

TEST(DashRules, BarInsideAnotherCharacterIsNoBar) {
  // 81 81 5C: ＝ followed by a lone 5C; the bytes 81 5C there are no bar.
  const std::string text = Bytes({0x81, 0x81, 0x5C, 0x41});
  EXPECT_EQ(ApplyDashRules(text), text);
}

TEST(HexReferences, TwoDigitsAreRead) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"&#x2014;", " 14;"},
      {"a&#x41b&#x41", "aAbA"},
      {"&#xzz;", std::string(1, '\0') + ";"},
      {"&#x", std::string(1, '\0')},
      {"&#x4", std::string(1, '\x04')},
      {"&#x26#x41;", "A;"},                        // the "&" it gives starts another
      {"&#&#x78" "41", "A"},                        // "&#" + "x" from the inner reference
      {"no reference", "no reference"},
  };
  for (const Case& c : cases) {
    std::string fast = c.in;
    DecodeHexReferences(fast);
    std::string literal = c.in;
    LiteralHexReferences(literal);
    EXPECT_EQ(fast, c.out) << c.in;
    EXPECT_EQ(literal, c.out) << c.in;
  }
}

TEST(HexReferences, InsideADoubleByteCharacterIsNoReference) {
  // 81 26: a lead byte takes "&" as its second byte.
  std::string text = Bytes({0x81}) + "&#x41";
  DecodeHexReferences(text);
  EXPECT_EQ(text, Bytes({0x81}) + "&#x41");
}

TEST(HexReferences, StopsBetweenRoundsWhenCancelled) {
  const std::string in = "&#x41&#x42&#x43";
  for (int allowed = 0; allowed <= 3; ++allowed) {
    std::string fast = in;
    int asked = 0;
    const bool done = DecodeHexReferences(fast, [&] { return asked++ >= allowed; });
    std::string literal = in;
    LiteralHexReferences(literal, allowed);
    EXPECT_EQ(fast, literal) << allowed;
    EXPECT_EQ(done, allowed == 3);
  }
}

// --- Random texts ---------------------------------------------------------------

// Texts drawn from a small alphabet that makes the rules meet often: bars,
// kana, full-width digits, ASCII digits, lead bytes, "&", "#", "x", hex digits.
std::string RandomText(std::mt19937& rng, const std::vector<std::string>& pieces, int maxPieces) {
  std::uniform_int_distribution<int> count(0, maxPieces);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::string out;
  for (int n = count(rng); n > 0; --n) out += pieces[pick(rng)];
  return out;
}

TEST(DashRules, MatchesTheLiteralLoopOnRandomTexts) {
  const std::vector<std::string> pieces = {
      Sj(u8"―"), Sj(u8"―"), Sj(u8"―"), Sj(u8"ア"), Sj(u8"ぁ"), Sj(u8"ヶ"), Sj(u8"ー"), Sj(u8"１"),
      Sj(u8"ｚ"), Sj(u8"漢"), "1", "z", " ", "-", Bytes({0x81}), Bytes({0x82}), Bytes({0x83}),
      Bytes({0x5C}), Bytes({0x9F}), Bytes({0x96})};
  std::mt19937 rng(20240105);
  for (int i = 0; i < 100000; ++i) {
    const std::string text = RandomText(rng, pieces, 12);
    ASSERT_EQ(ApplyDashRules(text), LiteralDashRules(text)) << i;
  }
}

TEST(HexReferences, MatchesTheLiteralLoopOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "&#x", "&#x", "&#x", "&", "#", "x", "4", "1", "2", "6", "7", "8", "3", "a", "F", ";", " ",
      Bytes({0x81}), Bytes({0x83}), Bytes({0xE0}), Sj(u8"ア"), Sj(u8"漢")};
  std::mt19937 rng(7);
  for (int i = 0; i < 100000; ++i) {
    const std::string text = RandomText(rng, pieces, 16);
    std::string fast = text;
    DecodeHexReferences(fast);
    std::string literal = text;
    LiteralHexReferences(literal);
    ASSERT_EQ(fast, literal) << i;
  }
}

TEST(HexReferences, MatchesTheLiteralLoopWhenCancelledAnywhere) {
  const std::vector<std::string> pieces = {"&#x", "&#x", "&", "#", "x", "2", "6", "7", "8", "4",
                                           "1", Bytes({0x81}), Sj(u8"ア")};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> roundsDist(0, 4);
  for (int i = 0; i < 50000; ++i) {
    const std::string text = RandomText(rng, pieces, 16);
    const int allowed = roundsDist(rng);
    std::string fast = text;
    int asked = 0;
    DecodeHexReferences(fast, [&] { return asked++ >= allowed; });
    std::string literal = text;
    LiteralHexReferences(literal, allowed);
    ASSERT_EQ(fast, literal) << i;
  }
}

}  // namespace
}  // namespace mimozabs
