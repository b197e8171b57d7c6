// Runs the Japanese text rules on any bytes: search and replace against the
// literal character walk, trimming against the literal steps, and the width,
// date, time and extension rules for crashes and reads outside the text.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/text/literal_text.h"
#include "platform/clock.h"
#include "text/date_text.h"
#include "text/extension_notice.h"
#include "text/sjis_search.h"
#include "text/width_fold.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mimozabs;
  using namespace std::chrono;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The first byte gives the needle's length; the needle follows.
  const std::size_t needle_size = size == 0 ? 0 : std::min<std::size_t>(data[0] % 40, size - 1);
  const std::string needle = input.substr(size == 0 ? 0 : 1, needle_size);
  const std::string text = input.substr(size == 0 ? 0 : 1 + needle_size);

  if (!needle.empty()) {
    if (SjisFind(text, needle) != literal::SjisFind(text, needle)) std::abort();
    if (SjisReplaceAll(text, needle, "<>") != literal::SjisReplaceAll(text, needle, "<>")) {
      std::abort();
    }
  }
  if (SjisReplaceAll(text, needle, needle) != text) std::abort();
  if (TrimSpaces(text) != literal::TrimSpaces(text)) std::abort();
  const std::string folded = NormalizeWidth(text);
  if (folded.size() > 2 * text.size()) std::abort();
  for (std::size_t i = 1; i <= text.size() && i <= 64; ++i) (void)IsTrailByte(text, i);

  static const FixedClock clock{local_days{2024y / December / 20}};
  const Date date = ParseDateText(text, clock);
  if (ExtractMonth(date) < 1 || ExtractMonth(date) > 12) std::abort();
  const seconds time = ParseTimeText(text);
  if (time < 0s || time >= 48h) std::abort();
  const DateTime end = date + time;
  const std::string memo = AddExtensionNotice(text, end);
  if (memo.compare(0, text.size(), text) != 0) std::abort();
  return 0;
}
