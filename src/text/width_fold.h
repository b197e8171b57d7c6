// Width folding and trimming of Shift-JIS texts read from the chart pages, so
// that station names and headings compare in one form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimozabs {

// True when the 1-based byte position `index` is the second byte of a
// double-byte character. Throws std::out_of_range("Illegal Index") when
// `index` is not in 1 to the length of `text`.
bool IsTrailByte(std::string_view text, std::size_t index);

// Removes blanks and control bytes (0x20 and below) and full-width spaces
// (81 40) from both ends.
std::string TrimSpaces(std::string_view text);

// Folds full-width letters, digits and ASCII-range punctuation to ASCII, and
// widens half-width katakana to full-width, joining a following voiced or
// semi-voiced sound mark into one character.
std::string NormalizeWidth(std::string_view text);

}  // namespace mimozabs
