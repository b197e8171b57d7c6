// The text rules done literally, a character or a byte at a time, for
// comparing the linear versions with on random and fuzzed texts. The
// characters are found here by their own forward walk, not by the code's
// helpers: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it are one
// character, a lead byte that ends the text is one by itself, every other
// byte is one.
#pragma once

#include <string>
#include <vector>

#include "text/sjis_search.h"

namespace mimozabs::literal {

inline bool IsLead(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The offset of every character of the text, from the first.
inline std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); i += IsLead(text[i]) && i + 1 < text.size() ? 2 : 1) {
    starts.push_back(i);
  }
  return starts;
}

// For every 1-based position of the text (index 0 unused): true when it
// falls on the second byte of a character.
inline std::vector<bool> SecondBytes(const std::string& text) {
  std::vector<bool> second(text.size() + 1, false);
  for (std::size_t start : CharacterStarts(text)) {
    if (IsLead(text[start]) && start + 1 < text.size()) second[start + 2] = true;
  }
  return second;
}

// The first match at a character start, walking every character start.
inline std::size_t SjisFind(const std::string& text, const std::string& needle) {
  for (std::size_t i : CharacterStarts(text)) {
    if (i + needle.size() <= text.size() && text.compare(i, needle.size(), needle) == 0) return i;
  }
  return kSjisNpos;
}

// Every match at a character start that does not overlap an earlier one.
inline std::string SjisReplaceAll(const std::string& text, const std::string& from,
                                  const std::string& to) {
  std::vector<std::size_t> starts;
  std::size_t free_from = 0;
  for (std::size_t i : CharacterStarts(text)) {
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

// The trimming steps, one byte or character removed at a time: the bytes
// up to 0x20 at both ends, then blanks and full-width spaces (81 40) from
// the front, then from the back whole characters that are a blank or a
// full-width space, then the bytes up to 0x20 again.
inline std::string TrimSpaces(std::string text) {
  auto trim_controls = [&] {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.erase(0, 1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
  };
  trim_controls();
  for (;;) {
    if (text.compare(0, 1, " ") == 0) {
      text.erase(0, 1);
    } else if (text.compare(0, 2, "\x81\x40") == 0) {
      text.erase(0, 2);
    } else {
      break;
    }
  }
  while (!text.empty()) {
    const std::string last = text.substr(CharacterStarts(text).back());
    if (last != " " && last != "\x81\x40") break;
    text.erase(text.size() - last.size());
  }
  trim_controls();
  return text;
}

}  // namespace mimozabs::literal
