// Small byte-position helpers for the chart page rules, which are written in
// 1-based byte positions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimozabs {

// Removes the bytes 0x20 and below at both ends.
std::string_view TrimBytes(std::string_view text);

// The `count` bytes of `text` from the 1-based position `pos`; empty when
// count is 0 or less or pos lies behind the text, cut short at its end.
std::string_view BytesFrom(std::string_view text, std::ptrdiff_t pos, std::ptrdiff_t count);

}  // namespace mimozabs
