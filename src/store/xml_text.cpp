/*
 * Walks UTF-8 text once and appends it with XML's special characters as references and unwanted
 * characters left out. ASCII bytes are handled directly; other characters are decoded only to be
 * judged, and their original bytes are copied.
 */
#include "store/xml_text.h"

#include "platform/codec.h"

namespace mimozabs {
namespace {

bool Allowed(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  // DEL passes; the C1 controls after it do not.
  if (c >= 0x7F && c <= 0x9F) return c == 0x7F;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view utf8) {
  out.reserve(out.size() + utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      switch (byte) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        default:
          // Tab and LF pass here unchanged; CR has already become a reference above.
          if (Allowed(byte)) out.push_back(static_cast<char>(byte));
      }
      ++pos;
      continue;
    }
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8(utf8, pos, code_point);
    if (length == 0) {
      ++pos;  // an ill-formed byte: dropped, the next one is tried
      continue;
    }
    if (Allowed(code_point)) out.append(utf8.substr(pos, length));
    pos += length;
  }
}

std::string XmlText(std::string_view utf8) {
  std::string out;
  AppendXmlText(out, utf8);
  return out;
}

}  // namespace mimozabs
