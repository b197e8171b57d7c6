// A tag's name and parameters against a byte-by-byte reading of the rules:
// the name is the text up to the first blank; the rest is cut at blanks
// outside double quotes (a quote left open runs to the end), one blank to a
// cut, empty pieces skipped; a piece's name is what comes before its first
// "=", its value what follows, less one pair of enclosing quotes; names are
// upper-cased outside double-byte characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/html_parser.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

std::string UpperOutsideDoubleBytes(std::string_view text) {
  std::string upper(text);
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const auto byte = static_cast<unsigned char>(upper[i]);
    if (byte >= 'a' && byte <= 'z') {
      upper[i] = static_cast<char>(byte - 'a' + 'A');
    } else if (IsSjisLeadByte(byte)) {
      ++i;
    }
  }
  return upper;
}

// name, then name|value|raw for each parameter (value "-" when there is no "=").
std::vector<std::string> LiteralTag(const std::string& text) {
  const std::size_t blank = std::min(text.find(' '), text.size());
  std::vector<std::string> shown = {UpperOutsideDoubleBytes(text.substr(0, blank))};
  std::vector<std::string> pieces;
  std::string piece;
  bool quoted = false;
  for (std::size_t i = blank; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' && !quoted) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
      continue;
    }
    if (c == '"') quoted = !quoted;
    piece += c;
  }
  if (!piece.empty()) pieces.push_back(piece);
  for (const std::string& p : pieces) {
    const std::size_t equals = p.find('=');
    std::string value = "-";
    if (equals != std::string::npos) {
      value = p.substr(equals + 1);
      if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
    }
    shown.push_back(UpperOutsideDoubleBytes(p.substr(0, equals)) + "|" + value + "|" + p);
  }
  return shown;
}

std::vector<std::string> LoadedTag(const std::string& text) {
  TNodeArena arena;
  THTMLTag tag;
  tag.Load(text, arena);
  std::vector<std::string> shown = {std::string(tag.Name)};
  for (const THTMLParam& param : tag.Params) {
    const bool has_equals = param.RawText.find('=') != std::string_view::npos;
    shown.push_back(std::string(param.Name) + "|" +
                    (has_equals ? std::string(param.Value) : std::string("-")) + "|" +
                    std::string(param.RawText));
  }
  return shown;
}

TEST(TagParams, AgreeWithTheLiteralReadingOnRandomTags) {
  std::mt19937 random(29);
  // Blanks, quotes and "=" in runs, letters of both cases, a double-byte
  // character whose trail byte is a lower-case letter.
  const std::vector<std::string> bits = {" ", "  ", "\"", "=", "a", "Z", "x=\"y z\"", "\x82\x61",
                                         "&", ">", "\x81", "div", "class=\"a b\""};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Up to a few hundred bytes, so that blocks of 64 bytes meet quotes,
    // blanks and "=" at every place.
    const std::size_t count = random() % (round % 4 == 0 ? 120 : 30);
    for (std::size_t k = 0; k < count; ++k) text += bits[random() % bits.size()];
    ASSERT_EQ(LoadedTag(text), LiteralTag(text)) << "tag: " << text;
  }
}

TEST(TagParams, LongQuotedValuesAndManyParameters) {
  const std::string many = [] {
    std::string text = "td";
    for (int i = 0; i < 70; ++i) {
      text += " p" + std::to_string(i) + "=\"v " + std::to_string(i) + "\"";
    }
    return text;
  }();
  for (const std::string& text :
       {"a href=\"" + std::string(200, 'x') + " " + std::string(70, '=') + "\" b=c",
        "a \"" + std::string(130, ' ') + "=", std::string(64, ' ') + "x=y" + std::string(63, ' '),
        "x " + std::string(63, '"') + " y=\"", many}) {
    EXPECT_EQ(LoadedTag(text), LiteralTag(text)) << "tag: " << text;
  }
}

}  // namespace
}  // namespace mimozabs
