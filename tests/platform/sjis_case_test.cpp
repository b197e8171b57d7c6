// ASCII letter case in Shift-JIS text: the word-at-a-time lower-casing
// against the plain loop, character by character.
#include "platform/sjis_case.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace mimozabs {
namespace {

std::string PlainLower(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
    } else {
      out[i] = AsciiLower(out[i]);
    }
  }
  return out;
}

TEST(SjisCaseTest, LowerFoldsAsciiLettersOnly) {
  // Every byte on its own, and behind a lead byte (where it is a trail byte).
  for (int b = 0; b < 256; ++b) {
    const std::string alone(1, static_cast<char>(b));
    const std::string trailed = std::string(8, 'Q') + "\x82" + alone + "AZaz@[`{";
    for (const std::string& text : {alone, trailed}) {
      std::string got;
      AssignSjisAsciiLower(got, text);
      EXPECT_EQ(got, PlainLower(text)) << b;
    }
  }
  std::string got;
  AssignSjisAsciiLower(got, "CELL-Station \x82\x60\x82" "A ID");  // "\x82\x60" is a wide letter
  EXPECT_EQ(got, "cell-station \x82\x60\x82" "A id");
}

TEST(SjisCaseTest, LowerMatchesThePlainLoopOnMixedText) {
  // Lead bytes, trail bytes that look like letters and high single bytes at
  // every place of an eight-byte word.
  const char alphabet[] = {'A', 'Z', 'a', 'm', '@', '[', '-', ' ', '\x81', '\x82', '\x9F',
                           '\xE0', '\xFC', '\xA1', '\xDF', '\x80', '\x7F', '\x00', 'G', '\x41'};
  std::mt19937 random(15);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    std::string got = "left over";
    AssignSjisAsciiLower(got, text);
    ASSERT_EQ(got, PlainLower(text)) << round;
  }
}

}  // namespace
}  // namespace mimozabs
