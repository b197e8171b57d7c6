#include "text/sjis_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/codec.h"
#include "text/literal_text.h"

namespace mimozabs {
namespace {

// The characters below end in the bytes of "[", "\" and "]"; a byte-wise
// search would find those inside them.
TEST(SjisSearchTest, FixtureCharactersEndInBracketAndBackslashBytes) {
  for (const auto* text : {u8"ー", u8"ゼ", u8"表", u8"十", u8"ソ", u8"能", u8"ゾ", u8"転"}) {
    const std::string sj = Sj(text);
    ASSERT_EQ(sj.size(), 2u);
    const auto second = static_cast<unsigned char>(sj[1]);
    EXPECT_TRUE(second >= 0x5B && second <= 0x5D) << sj;
  }
}

struct ReplaceCase {
  const char8_t* text;
  const char8_t* from;
  const char8_t* to;
  const char8_t* expected;
};

TEST(SjisSearchTest, ReplaceAllTouchesWholeCharactersOnly) {
  const ReplaceCase cases[] = {
      {u8"[新]ゼロからのスーパーソフト表示", u8"[", u8"【", u8"【新]ゼロからのスーパーソフト表示"},
      {u8"ゾーン転送]ソーダ十能]", u8"]", u8"】", u8"ゾーン転送】ソーダ十能】"},
      {u8"ソフト\\表示\\能登", u8"\\", u8"/", u8"ソフト/表示/能登"},
      {u8"コーヒーブレーク", u8"[", u8"【", u8"コーヒーブレーク"},
      {u8"予報", u8"\\", u8"", u8"予報"},
      {u8"ーー", u8"ー", u8"-", u8"--"},
      // Non-overlapping, left to right; the replacement is not searched again.
      {u8"aaa", u8"aa", u8"b", u8"ba"},
      {u8"aa", u8"a", u8"aa", u8"aaaa"},
      {u8"[[ソ[", u8"[", u8"", u8"ソ"},
      {u8"ソソ", u8"", u8"x", u8"ソソ"},
      {u8"", u8"a", u8"b", u8""},
      {u8"【新】番組【新】", u8"【新】", u8"", u8"番組"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisReplaceAll(Sj(c.text), Sj(c.from), Sj(c.to)), Sj(c.expected))
        << SjisToUtf8(Sj(c.text));
  }
}

TEST(SjisSearchTest, FindSkipsMatchesThatStartOnASecondByte) {
  const std::string text = Sj(u8"ー[ソ\\");  // 81 5B 5B 83 5C 5C
  EXPECT_EQ(SjisFind(text, "["), 2u);
  EXPECT_EQ(SjisFind(text, "\\"), 5u);
  EXPECT_EQ(SjisFind(text, "[", 3), kSjisNpos);
  EXPECT_EQ(SjisFind(text, "\\", 3), 5u);
  EXPECT_EQ(SjisPos(text, "["), 3u);
  EXPECT_EQ(SjisPos(text, "]"), 0u);
  // ア ア is 83 41 83 41: the bytes 41 83 occur, but from a second byte.
  EXPECT_EQ(SjisFind(Sj(u8"アア"), "\x41\x83"), kSjisNpos);
  EXPECT_FALSE(SjisContains(Sj(u8"アア"), "A"));
  EXPECT_TRUE(SjisContains(Sj(u8"アAア"), "A"));
}

TEST(SjisSearchTest, RunsOfLeadBytesPairFromTheLeft) {
  // ＝ ＝ is 81 81 81 81: characters start at 0 and 2 only.
  const std::string equals = Sj(u8"＝＝");
  EXPECT_EQ(SjisFind(equals, "\x81\x81"), 0u);
  EXPECT_EQ(SjisFind(equals, "\x81\x81", 2), 2u);
  EXPECT_EQ(SjisReplaceAll(equals + "\x81", "\x81", "x"), "x\x81x\x81x");
  // A lead byte at the end is a character by itself.
  EXPECT_EQ(SjisFind("a\x81", "\x81"), 1u);
  EXPECT_EQ(SjisNextChar("a\x81", 1), 2u);
}

TEST(SjisSearchTest, EmptyNeedleAndOutOfRangeStart) {
  EXPECT_EQ(SjisFind("abc", ""), 0u);
  EXPECT_EQ(SjisFind("abc", "", 3), 3u);
  EXPECT_EQ(SjisFind("abc", "a", 4), kSjisNpos);
  EXPECT_EQ(SjisFind("", "a"), kSjisNpos);
}

TEST(SjisSearchTest, AgreesWithAPlainCharacterWalkOnRandomTexts) {
  std::mt19937 rng(20240105);
  // Few distinct bytes, lead bytes among them, so that matches and
  // misaligned matches are frequent.
  const std::string alphabet = "\x81\x83[\\a@";
  auto random_text = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(rng() % 80);
    // Short needles use the library search, long ones the linear matcher.
    std::string needle;
    if (rng() % 2 == 0 && !text.empty()) {
      const std::size_t at = rng() % text.size();
      needle = text.substr(at, 1 + rng() % 30);
    } else {
      needle = random_text(1 + rng() % (round % 3 == 0 ? 24 : 3));
    }
    ASSERT_EQ(SjisFind(text, needle), literal::SjisFind(text, needle));
    ASSERT_EQ(SjisReplaceAll(text, needle, "<>"), literal::SjisReplaceAll(text, needle, "<>"));
  }
  // Long periodic needles in long periodic texts, where a matcher that
  // keeps overlapping state would go wrong.
  for (int round = 0; round < 200; ++round) {
    const std::string unit = random_text(1 + rng() % 3);
    std::string text, needle;
    for (std::size_t i = 0, n = 5 + rng() % 60; i < n; ++i) text += unit;
    for (std::size_t i = 0, n = 17 + rng() % 10; i < n; ++i) needle += unit[i % unit.size()];
    ASSERT_EQ(SjisFind(text, needle), literal::SjisFind(text, needle));
    ASSERT_EQ(SjisReplaceAll(text, needle, "#"), literal::SjisReplaceAll(text, needle, "#"));
  }
}

}  // namespace
}  // namespace mimozabs
