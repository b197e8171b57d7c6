// The text rules done literally, a character or a byte at a time, for
// comparing the linear versions with on random and fuzzed texts.
#pragma once

#include <string>
#include <vector>

#include "text/sjis_search.h"
#include "text/width_fold.h"

namespace mimozabs::literal {

// The first match at a character start, walking every character start.
inline std::size_t SjisFind(const std::string& text, const std::string& needle) {
  for (std::size_t i = 0; i < text.size(); i = SjisNextChar(text, i)) {
    if (i + needle.size() <= text.size() && text.compare(i, needle.size(), needle) == 0) return i;
  }
  return kSjisNpos;
}

// Every match at a character start that does not overlap an earlier one.
inline std::string SjisReplaceAll(const std::string& text, const std::string& from,
                                  const std::string& to) {
  std::vector<std::size_t> starts;
  std::size_t free_from = 0;
  for (std::size_t i = 0; i < text.size(); i = SjisNextChar(text, i)) {
    if (i >= free_from && i + from.size() <= text.size() && text.compare(i, from.size(), from) == 0) {
      starts.push_back(i);
      free_from = i + from.size();
    }
  }
  std::string out;
  std::size_t copied = 0;
  for (std::size_t start : starts) {
    out += text.substr(copied, start - copied) + to;
    copied = start + from.size();
  }
  return out + text.substr(copied);
}

// The trimming steps, one byte or pair removed at a time.
inline std::string TrimSpaces(std::string text) {
  auto trim_controls = [&] {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.erase(0, 1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
  };
  if (text.empty()) return text;
  trim_controls();
  while (!text.empty()) {
    if (text[0] == ' ') {
      text.erase(0, 1);
    } else if (text.compare(0, 2, "\x81\x40") == 0) {
      text.erase(0, 2);
    } else {
      break;
    }
  }
  while (!text.empty()) {
    const std::size_t n = text.size();
    if (IsTrailByte(text, n)) {
      if (text.compare(n - 2, 2, "\x81\x40") != 0) break;
      text.erase(n - 2);
    } else {
      if (text[n - 1] != ' ') break;
      text.pop_back();
    }
  }
  trim_controls();
  return text;
}

}  // namespace mimozabs::literal
