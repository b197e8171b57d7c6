// Inputs the fuzz targets found faults with, kept so that they stay mended.
// Most faults here are sanitizer reports: the cases fail under the
// AddressSanitizer and UndefinedBehaviorSanitizer build without the mend.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "parse/html_parser.h"

namespace mimozabs {
namespace {

std::vector<std::string> Tokens(std::string_view document) {
  THTMLParser parser;
  parser.LoadLines(document);
  parser.Parse();
  std::vector<std::string> shown;
  for (const THTMLNode& node : parser.Nodes) {
    if (const THTMLTag* tag = AsTag(node)) {
      shown.push_back("<" + std::string(tag->Name) + ">");
    } else {
      shown.push_back("[" + std::string(AsText(node)->Text) + "]");
    }
  }
  return shown;
}

struct TokenizerCase {
  const char* name;
  std::string_view input;
  std::vector<std::string> expected;
};

class TokenizerFuzzRegression : public testing::TestWithParam<TokenizerCase> {};

TEST_P(TokenizerFuzzRegression, TokenizesWithoutFault) {
  EXPECT_EQ(Tokens(GetParam().input), GetParam().expected);
}

// An empty tag name: upper-casing it once copied from a null pointer.
INSTANTIATE_TEST_SUITE_P(
    Found, TokenizerFuzzRegression,
    testing::Values(TokenizerCase{"lone_close", ">", {"<>"}},
                    TokenizerCase{"empty_tag", "<>", {"<>"}},
                    TokenizerCase{"empty_tag_between_texts", "a<>b", {"[a]", "<>", "[b ]"}},
                    TokenizerCase{"empty_name_with_parameter", "< a=1>", {"<>"}}),
    [](const testing::TestParamInfo<TokenizerCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mimozabs
