// SjisReplaceAllIn against the plain character walk, on the same string
// reused round after round as the reader reuses its row buffers; FindBytes
// against the library's byte search.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/literal_text.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

// Few distinct bytes, lead bytes among them, so that matches and misaligned
// matches are frequent.
std::string RandomText(std::mt19937& rng, std::size_t length) {
  static const std::string alphabet = "\x81\x83[\\a@";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
  return text;
}

TEST(SjisReplaceAllIn, AgreesWithAPlainCharacterWalkOnRandomTexts) {
  std::mt19937 rng(20240106);
  std::string reused;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomText(rng, rng() % 80);
    const std::string needle = RandomText(rng, 1 + rng() % (round % 3 == 0 ? 24 : 3));
    const std::string to = RandomText(rng, rng() % 4);
    const std::string want = literal::SjisReplaceAll(text, needle, to);
    reused.assign(text);
    ASSERT_EQ(SjisReplaceAllIn(reused, needle, to), literal::SjisFind(text, needle) != kSjisNpos);
    ASSERT_EQ(reused, want);
  }
}

TEST(SjisReplaceAllIn, EmptyNeedleOrNoMatchLeavesTheText) {
  std::string text = "\x81[a";
  EXPECT_FALSE(SjisReplaceAllIn(text, "", "x"));
  EXPECT_FALSE(SjisReplaceAllIn(text, "[", "x"));  // "[" is the second byte of ー
  EXPECT_EQ(text, "\x81[a");
  EXPECT_TRUE(SjisReplaceAllIn(text, "a", "bc"));
  EXPECT_EQ(text, "\x81[bc");
}

TEST(FindBytes, AgreesWithTheLibrarySearch) {
  std::mt19937 rng(20240109);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomText(rng, rng() % 40);
    const std::string needle = RandomText(rng, rng() % 5);
    const std::size_t from = rng() % 44;
    ASSERT_EQ(FindBytes(text, needle, from), std::string_view(text).find(needle, from))
        << round;
  }
}

}  // namespace
}  // namespace mimozabs
