/*
 * Cuts pieces out of a text by byte without copying, so a result is valid only as long as the
 * bytes behind it.
 */
#include "parse/byte_text.h"

namespace mimozabs {

std::string_view TrimBytes(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return text.substr(begin, end - begin);
}

std::string_view BytesFrom(std::string_view text, std::ptrdiff_t pos, std::ptrdiff_t count) {
  if (count <= 0) return {};
  if (pos < 1) {
    // Positions before the text use up count: pos -1 with count 5 leaves 3 bytes from position 1.
    count += pos - 1;
    pos = 1;
    if (count <= 0) return {};
  }
  const auto start = static_cast<std::size_t>(pos - 1);
  if (start >= text.size()) return {};
  return text.substr(start, static_cast<std::size_t>(count));
}

}  // namespace mimozabs
