// Arbitrary bytes as a Shift-JIS cell text: the one-pass dash rules and
// hexadecimal references must give exactly what the literal loops give, and
// the title and memo rules must run to the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parse/dash_rules.h"
#include "parse/hex_references.h"
#include "parse/literal_loops.h"  // tests/parse
#include "parse/programme_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mimozabs;
  // The literal loops are quadratic; longer texts add nothing but time.
  if (size > 2048) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (ApplyDashRules(text) != literal::LiteralDashRules(text)) std::abort();
  std::string fast = text;
  DecodeHexReferences(fast);
  std::string slow = text;
  literal::LiteralHexReferences(slow);
  if (fast != slow) std::abort();

  std::string title = FoldTitleBrackets(fast);
  std::string memo = FoldMemoBrackets(text);
  AddMaximumExtensionWarning(memo);
  DropLeadingTime(title, memo);
  MoveMarkers(title, memo);
  return 0;
}
