// ASCII letter case in Shift-JIS text, character by character: the trail
// byte of a double-byte character may look like an ASCII letter and is never
// folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codec.h"

namespace mimozabs {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal without regard to ASCII letter case; double-byte characters must be
// equal byte for byte.
inline bool SjisEqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Lower-cases the ASCII letters of eight bytes that are all below 0x80.
constexpr std::uint64_t LowerAscii8(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t from_a = word + kOnes * (0x80 - 'A');     // high bit: at least 'A'
  const std::uint64_t past_z = word + kOnes * (0x80 - 'Z' - 1);  // high bit: above 'Z'
  return word | (((from_a ^ past_z) & kHighs) >> 2);
}

// `text` with its ASCII letters lower-cased, into `out` (reusing its storage).
// Eight bytes at a time while none of them is 0x80 or above (no double-byte
// character starts there); byte by byte otherwise.
inline void AssignSjisAsciiLower(std::string& out, std::string_view text) {
  out.assign(text);
  char* bytes = out.data();
  const std::size_t n = out.size();
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (word & 0x8080808080808080ull) break;
      word = LowerAscii8(word);
      std::memcpy(bytes + i, &word, 8);
      i += 8;
    }
    if (i >= n) break;
    if (IsSjisLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < n) {
      i += 2;
    } else {
      bytes[i] = AsciiLower(bytes[i]);
      ++i;
    }
  }
}

}  // namespace mimozabs
