/*
 * Checks the byte scans and the arena behind the parser's strings against results worked out the
 * slow and obvious way. ForRandomTexts hands random texts and every start in them to a check,
 * which compares each scan with NaiveFind. The upper-casing of eight bytes at once is compared
 * with a rule applied byte by byte. The arena tests read stored strings back after later requests
 * have been made.
 */
#include "parse/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "parse/node_arena.h"

namespace mimozabs {
namespace {

// Gives the size of the text when nothing matches or `from` is already at the end, so the scans
// must report a miss in that same way.
std::size_t NaiveFind(const std::string& text, std::size_t from, std::string_view any) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (any.find(text[i]) != std::string_view::npos) return i;
  }
  return text.size();
}

// Bytes near the values the word trick could confuse: 0x00, 0x7F, 0x80,
// 0xFF and neighbours of the searched bytes.
const std::string kConfusable = std::string("\x00\x01\x7f\x80\x81\xff;:<=>?\"#! ", 16) + "ab";

// `check(text, from)` for random texts of up to 39 bytes of `alphabet` and
// every start in them.
template <class Check>
void ForRandomTexts(const std::string& alphabet, Check check) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    // Each length from 0 to 39 comes 75 times, so the empty text and lengths on both sides of a
    // multiple of 8 are covered.
    std::string text(round % 40, 'x');
    for (char& c : text) c = alphabet[pick(random)];
    for (std::size_t from = 0; from <= text.size(); ++from) check(text, from);
  }
}

TEST(ByteScan, FindsTheFirstOccurrenceFromAnyStart) {
  ForRandomTexts(kConfusable, [](const std::string& text, std::size_t from) {
      ASSERT_EQ(byte_scan::Find(text, from, '<'), NaiveFind(text, from, "<"));
      ASSERT_EQ(byte_scan::FindEither(text, from, '<', '>'), NaiveFind(text, from, "<>"));
      ASSERT_EQ(byte_scan::FindEither(text, from, '\x80', '\xff'),
                NaiveFind(text, from, std::string_view("\x80\xff", 2)));
      ASSERT_EQ(byte_scan::FindAny(text, from, ' ', '"', '='), NaiveFind(text, from, " \"="));
  });
}

TEST(ByteScan, FourByteAndPaddedScansFindTheFirstOccurrenceFromAnyStart) {
  ForRandomTexts(kConfusable + "\r\n", [](const std::string& text, std::size_t from) {
      ASSERT_EQ(byte_scan::FindAny(text, from, '<', '>', '\r', '\n'),
                NaiveFind(text, from, "<>\r\n"));
      // The padded scans read past the end, where a searched byte must not count.
      const std::string padded = text + std::string(16, '<');
      // The view ends with the text, but its storage goes on for 16 bytes, so a read up to that
      // far beyond the view still hits memory that `padded` owns.
      const std::string_view view(padded.data(), text.size());
      ASSERT_EQ(byte_scan::FindPadded(view, from, '<'), NaiveFind(text, from, "<"));
      ASSERT_EQ(byte_scan::FindEitherPadded(view, from, ' ', '<'), NaiveFind(text, from, " <"));
  });
}

TEST(ByteScan, UpperCasesEveryAsciiLetterAndNothingElse) {
  for (int first = 0; first < 128; ++first) {
    for (int other = 0; other < 128; other += 7) {
      // Besides the changing pair, the word holds both ends of a to z and their neighbours just
      // outside: '`' is 0x60, before 'a', and '{' is 0x7B, after 'z'.
      unsigned char bytes[8] = {static_cast<unsigned char>(first), static_cast<unsigned char>(other),
                                'a', 'z', '`', '{', '@', '['};
      std::uint64_t word;
      std::memcpy(&word, bytes, 8);
      const std::uint64_t upper = byte_scan::UpperAscii8(word);
      unsigned char out[8];
      std::memcpy(out, &upper, 8);
      for (int i = 0; i < 8; ++i) {
        const int expected = bytes[i] >= 'a' && bytes[i] <= 'z' ? bytes[i] - 32 : bytes[i];
        ASSERT_EQ(out[i], expected) << first << " " << other << " " << i;
      }
    }
  }
}

TEST(NodeArena, GivesAlignedLastingRoomOfAnySize) {
  TNodeArena arena;
  std::vector<std::string_view> stored;
  for (int i = 0; i < 5000; ++i) {
    // The string passed in dies with this statement, so the view kept here is good only if the
    // arena holds its own bytes.
    stored.push_back(arena.Store(std::string(static_cast<std::size_t>(i % 300), char('a' + i % 26))));
    void* aligned = arena.Allocate(24, 8);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 8, 0u);
  }
  const std::string_view huge = arena.Store(std::string(std::size_t{5} << 20, 'h'));
  EXPECT_EQ(huge.size(), std::size_t{5} << 20);
  // The earlier views are read again after the request of 5 MiB, which must not have moved them.
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(stored[i], std::string(static_cast<std::size_t>(i % 300), char('a' + i % 26)));
  }
  EXPECT_TRUE(arena.Store("").empty());
}

TEST(NodeArena, ANewArenaReusesOldBlocksSafely) {
  for (int round = 0; round < 3; ++round) {
    TNodeArena arena;
    const std::string_view a = arena.Store(std::string(100000, 'a'));
    const std::string_view b = arena.Store(std::string(300000, 'b'));
    EXPECT_EQ(a, std::string(100000, 'a'));
    EXPECT_EQ(b, std::string(300000, 'b'));
  }
}

}  // namespace
}  // namespace mimozabs
