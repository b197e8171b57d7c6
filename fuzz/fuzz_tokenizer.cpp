// Tokenizes any bytes as a document; small inputs are also cleaned as one text
// and compared with the word-for-word rules, and tokenized with the literal
// byte loop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/parse/literal_html.h"
#include "parse/html_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mimozabs;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  THTMLParser parser;
  parser.LoadLines(input);
  parser.Pump = [] {};
  parser.PumpInterval = std::chrono::steady_clock::duration::zero();
  parser.Parse();
  if (size > 4096) return 0;
  TNodeArena arena;
  THTMLText text;
  text.Load(input, arena);
  if (text.Text != literal::CleanText(std::string(input))) std::abort();
  const std::vector<THTMLNode> expected = literal::ParseNodes(parser.Lines, arena);
  if (expected.size() != parser.Nodes.size()) std::abort();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const THTMLTag* tag = AsTag(parser.Nodes[i]);
    const THTMLTag* expected_tag = AsTag(expected[i]);
    if ((tag == nullptr) != (expected_tag == nullptr)) std::abort();
    if (tag != nullptr) {
      if (tag->RawText != expected_tag->RawText) std::abort();
    } else if (AsText(parser.Nodes[i])->RawText != AsText(expected[i])->RawText) {
      std::abort();
    }
  }
  return 0;
}
