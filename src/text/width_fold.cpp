/*
 * Trims Shift-JIS text and folds its width, working on raw bytes, so the code must keep lead bytes
 * and second bytes apart. NormalizeWidth walks forward from the first byte and so stands on a
 * character start at each step. TrimSpaces also eats from the end, where a byte alone does not
 * tell what it is, and asks IsTrailByte how it pairs.
 */
#include "text/width_fold.h"

#include <array>
#include <stdexcept>

#include "platform/codec.h"
#include "text/katakana_tables.inc"

namespace mimozabs {
namespace {

// Where char is signed, bytes from 0x80 up are negative; without this cast they would pass as
// control bytes and miss the lead byte ranges.
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Symbols 81 xx that fold to one ASCII byte; 0 where the character stays.
constexpr std::array<char, 256> kSymbolFold = [] {
  std::array<char, 256> fold{};
  const struct {
    unsigned char second;
    char ascii;
  } pairs[] = {
      {0x40, ' '}, {0x43, ','}, {0x44, '.'}, {0x46, ':'},  {0x47, ';'}, {0x48, '?'},
      {0x49, '!'}, {0x4F, '^'}, {0x5E, '/'}, {0x62, '|'},  {0x65, '\''}, {0x66, '\''},
      {0x67, '"'}, {0x68, '"'}, {0x69, '('}, {0x6A, ')'},  {0x6D, '['}, {0x6E, ']'},
      {0x6F, '{'}, {0x70, '}'}, {0x7B, '+'}, {0x7C, '-'},  {0x81, '='}, {0x83, '<'},
      {0x84, '>'}, {0x8C, '\''}, {0x8D, '"'}, {0x8F, '\\'}, {0x90, '$'}, {0x93, '%'},
      {0x94, '#'}, {0x95, '&'}, {0x96, '*'}, {0x97, '@'},  {0xAC, '='},
  };
  for (const auto& pair : pairs) fold[pair.second] = pair.ascii;
  return fold;
}();

// The ASCII byte that the double-byte code lead/second folds to, or 0.
char FoldDoubleByte(unsigned char lead, unsigned char second) {
  if (lead == 0x81) return kSymbolFold[second];
  if (lead == 0x82) {
    // Each range lies at a fixed distance from ASCII: 0x4F - 0x1F is 0x30, '0'; 0x60 - 0x1F is
    // 0x41, 'A'; 0x81 - 0x20 is 0x61, 'a'.
    if (second >= 0x4F && second <= 0x58) return static_cast<char>(second - 0x1F);  // digits
    if (second >= 0x60 && second <= 0x79) return static_cast<char>(second - 0x1F);  // A to Z
    if (second >= 0x81 && second <= 0x9A) return static_cast<char>(second - 0x20);  // a to z
  }
  return 0;
}

bool IsBlankOrControl(char c) { return Byte(c) <= 0x20; }

void TrimBlanksAndControls(std::string_view& text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
}

bool IsFullWidthSpace(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && Byte(text[at]) == 0x81 && Byte(text[at + 1]) == 0x40;
}

}  // namespace

bool IsTrailByte(std::string_view text, std::size_t index) {
  if (index < 1 || index > text.size()) throw std::out_of_range("Illegal Index");
  // The lead bytes directly before the byte pair up from the left end of
  // their run; an odd count leaves the byte as the second of a pair.
  std::size_t leads = 0;
  // The byte asked about is text[index - 1], so the count starts one before it. In 81 81 40, index
  // 3 has two leads before it and is a character of its own.
  for (std::size_t at = index - 1; at > 0 && IsSjisLeadByte(Byte(text[at - 1])); --at) ++leads;
  return leads % 2 == 1;
}

std::string TrimSpaces(std::string_view text) {
  TrimBlanksAndControls(text);
  while (!text.empty()) {
    if (text.front() == ' ') {
      text.remove_prefix(1);
    } else if (IsFullWidthSpace(text, 0)) {
      text.remove_prefix(2);
    } else {
      break;
    }
  }
  while (!text.empty()) {
    const std::size_t last = text.size();
    // A final 0x40 may be '@' rather than half of a full-width space: 81 81 40 ends in the bytes
    // 81 40 but not in that space. A second byte has a byte before it, so last - 2 cannot wrap.
    if (IsTrailByte(text, last)) {
      if (!IsFullWidthSpace(text, last - 2)) break;
      text.remove_suffix(2);
    } else {
      if (text.back() != ' ') break;
      text.remove_suffix(1);
    }
  }
  // Control bytes that stood behind the spaces are at the ends only now.
  TrimBlanksAndControls(text);
  return std::string(text);
}

std::string NormalizeWidth(std::string_view text) {
  std::string out;
  // The largest growth is one katakana byte becoming two.
  out.reserve(text.size() * 2);
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char byte = Byte(text[at]);
    if (IsSjisLeadByte(byte)) {
      if (at + 1 == text.size()) {
        out += text[at];
        break;
      }
      const char folded = FoldDoubleByte(byte, Byte(text[at + 1]));
      if (folded != 0) {
        out += folded;
      } else {
        out.append(text, at, 2);
      }
      at += 2;
    } else if (byte >= 0xA1 && byte <= 0xDD) {
      // 0 stands for the end of the text and matches neither sound mark.
      const unsigned char next = at + 1 < text.size() ? Byte(text[at + 1]) : 0;
      const unsigned char* wide = katakana::kPlain[byte - 0xA1];
      if (next == 0xDE) {
        wide = katakana::kVoiced[byte - 0xA1];
      } else if (next == 0xDF) {
        wide = katakana::kSemiVoiced[byte - 0xA1];
      }
      out += static_cast<char>(wide[0]);
      out += static_cast<char>(wide[1]);
      // A sound mark is used up together with the byte before it; one that follows no katakana is
      // copied as it is below.
      at += (next == 0xDE || next == 0xDF) ? 2 : 1;
    } else {
      out += text[at];
      ++at;
    }
  }
  return out;
}

}  // namespace mimozabs
