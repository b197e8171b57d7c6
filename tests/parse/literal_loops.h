// The rewrite loops of the chart texts exactly as written: search from the
// start after every replacement. Quadratic, and kept only as the reference
// that the one-pass versions are checked against (tests and fuzz target).
#pragma once

#include <string>

#include "platform/codec.h"
#include "text/sjis_search.h"

namespace mimozabs::literal {

// Bytes compare as unsigned, so a lead byte such as 0x82 sorts above ASCII even where char is
// signed; a proper prefix sorts first.
inline int CompareBytes(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Both ends are inclusive. An empty string, as at either edge of the text, sorts below any
// non-empty `lo` and so fails.
inline bool Between(const std::string& s, const std::string& lo, const std::string& hi) {
  return CompareBytes(s, lo) >= 0 && CompareBytes(s, hi) <= 0;
}

// The first bar left is rewritten from its neighbours and the search restarts, so "1―2" becomes
// "1-2".
inline std::string LiteralDashRules(std::string s) {
  const std::string bar = Sj(u8"―");
  while (true) {
    const std::size_t p = SjisFind(s, bar);
    if (p == kSjisNpos) break;
    // At p == 1 this holds the single byte there is, at p == 0 nothing.
    const std::string before2 = s.substr(p >= 2 ? p - 2 : 0, p >= 2 ? 2 : p);
    const std::string after2 = s.substr(p + 2, 2);
    const std::string before1 = s.substr(p >= 1 ? p - 1 : 0, p >= 1 ? 1 : 0);
    const std::string after1 = s.substr(p + 2, 1);
    std::string replacement;
    if (Between(before2, Sj(u8"ぁ"), Sj(u8"ヶ")) && Between(after2, Sj(u8"ぁ"), Sj(u8"ヶ"))) {
      replacement = Sj(u8"ー");
    } else if (Between(before2, Sj(u8"０"), Sj(u8"ｚ")) && Between(after2, Sj(u8"０"), Sj(u8"ｚ"))) {
      replacement = Sj(u8"－");
    } else if (Between(before1, "0", "z") && Between(after1, "0", "z")) {
      replacement = "-";
    } else if (Between(before2, Sj(u8"ぁ"), Sj(u8"ヶ"))) {
      replacement = Sj(u8"ー");
    } else {
      // A bar that fits no rule ends the whole loop, so bars after it stay as well.
      break;
    }
    s = s.substr(0, p) + replacement + s.substr(p + 2);
  }
  return s;
}

inline int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns the number of rounds; stops before round `maxRounds` + 1.
inline int LiteralHexReferences(std::string& s, int maxRounds = 1 << 30) {
  int rounds = 0;
  // A replacement can complete a new reference: "&#x26#x41" turns into "&#x41", then "A", in two
  // rounds.
  while (SjisFind(s, "&#x") != kSjisNpos) {
    if (rounds == maxRounds) break;
    ++rounds;
    const std::size_t p = SjisFind(s, "&#x");
    const std::string digits = s.substr(p + 3, 2);
    int value = digits.empty() ? -1 : 0;
    // One non-hex character makes the value -1 for good, and it then becomes a zero byte.
    for (const char c : digits) value = (value < 0 || Hex(c) < 0) ? -1 : value * 16 + Hex(c);
    if (value < 0) value = 0;
    s = SjisReplaceAll(s, "&#x" + digits, std::string(1, static_cast<char>(value)));
  }
  return rounds;
}

}  // namespace mimozabs::literal
