// Slow, word-for-word versions of the tokenizer's text cleaning and of its
// byte loop, as oracles for the fast code: blanks folded by deleting the first
// of two blanks until none are left, references decoded by one scan that
// replaces in place and moves back where the rules say so. Quadratic; only for
// small inputs.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "parse/html_parser.h"

namespace mimozabs::literal {

// "Reads as a number without error": decimal with an optional sign, or
// hexadecimal digits alone.
inline bool ReadsAsNumber(std::string_view digits, int base, int& value) {
  if (digits.empty()) return false;
  if (base == 16 && (digits[0] == '-' || digits[0] == '+')) return false;
  if (base == 10 && digits[0] == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits[0] == '-') return false;
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  return error == std::errc() && end == digits.data() + digits.size();
}

inline std::string CleanText(std::string s) {
  // Every line break becomes a blank.
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  // While the text holds two blanks in a row, delete the first of them.
  for (std::size_t at = s.find("  "); at != std::string::npos; at = s.find("  ")) s.erase(at, 1);
  // One scan for character references.
  bool open = false;
  std::size_t start = 0;
  std::string ref;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '&') {
      start = i;
      ref.clear();
      open = true;
    }
    if (open) ref += c;
    if (open && (c == ';' || c == ' ')) {
      open = false;
      if (ref.size() > 2 && ref[1] == '#') {
        std::string rest = ref.substr(2, ref.size() - 3);  // without "&#" and the terminator
        const bool hex = !rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
        int value = 0;
        if (rest.size() <= 3 &&
            ReadsAsNumber(hex ? std::string_view(rest).substr(1) : std::string_view(rest),
                          hex ? 16 : 10, value) &&
            value >= 0 && value <= 255) {
          s.replace(start, i - start + 1, 1, static_cast<char>(EntityChars[value]));
          i = start + 1;  // after the inserted byte
        } else {
          i = i + 1;  // after the terminator
        }
        continue;
      }
      bool matched = false;
      for (const auto& entry : EntityNames) {
        if (entry.Name == ref) {
          s.replace(start, i - start + 1, entry.Numeric);
          matched = true;
          break;
        }
      }
      i = matched ? start : start + 1;
      continue;
    }
    ++i;
  }
  return s;
}

// Parse as worded: byte by byte, tags and texts loaded by the real Load into
// the given arena.
inline std::vector<THTMLNode> ParseNodes(const std::vector<std::string>& lines,
                                         TNodeArena& arena) {
  std::vector<THTMLNode> nodes;
  std::string text;
  std::string tag;
  bool in_tag = false;
  auto emit_text = [&] {
    if (in_tag || text.empty()) return;
    THTMLText node;
    node.Load(text, arena);
    nodes.emplace_back(std::move(node));
    text.clear();
  };
  auto emit_tag = [&] {
    in_tag = false;
    THTMLTag node;
    node.Load(tag, arena);
    nodes.emplace_back(std::move(node));
    tag.clear();
  };
  for (const std::string& line : lines) {
    for (const char c : line) {
      if (c == '<') {
        emit_text();
        in_tag = true;
      } else if (c == '>') {
        emit_tag();
      } else if (in_tag) {
        tag += c;
      } else {
        text += c;
      }
    }
    if (!in_tag && !text.empty()) text += '\n';
  }
  if (in_tag && !tag.empty()) emit_tag();
  if (!in_tag && !text.empty()) emit_text();
  return nodes;
}

}  // namespace mimozabs::literal
