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

TEST(SjisReplaceAllIn, AgreesWithAPlainCharacterWalkOnRandomTexts) {
  std::mt19937 rng(20240106);
  const std::string alphabet = "\x81\x83[\\a@";
  auto random_text = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    return text;
  };
  std::string reused;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(rng() % 80);
    const std::string needle = random_text(1 + rng() % (round % 3 == 0 ? 24 : 3));
    const std::string to = random_text(rng() % 4);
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
  const std::string alphabet = "\x81\x83[\\a@";
  auto random_text = [&](std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(rng() % 40);
    const std::string needle = random_text(rng() % 5);
    const std::size_t from = rng() % 44;
    ASSERT_EQ(FindBytes(text, needle, from), std::string_view(text).find(needle, from))
        << round;
  }
}

}  // namespace
}  // namespace mimozabs
