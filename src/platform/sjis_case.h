// ASCII letter case in Shift-JIS text, character by character: the trail
// byte of a double-byte character may look like an ASCII letter and is never
// folded.
#pragma once

#include <cstddef>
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

// `text` with its ASCII letters lower-cased, into `out` (reusing its storage).
inline void AssignSjisAsciiLower(std::string& out, std::string_view text) {
  out.assign(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
    } else {
      out[i] = AsciiLower(out[i]);
    }
  }
}

}  // namespace mimozabs
