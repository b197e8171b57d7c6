// Arbitrary bytes as a programme's title and memo (cut at the first zero
// byte) and as a cell's class and link: the one-walk title, memo and cell
// rules must give exactly what their plain forms give, one replace pass per
// needle and one search per genre or link kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parse/cell_rules.h"
#include "parse/plain_row_rules.h"  // tests/parse
#include "parse/programme_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mimozabs;
  // The plain forms are quadratic at worst; longer texts add nothing but time.
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string title = input.substr(0, cut);
  const std::string memo = cut == std::string::npos ? input : input.substr(cut + 1);

  std::string fastTitle = FoldTitleBrackets(title);
  std::string plainTitle = plain::PlainTitleFold(title);
  std::string fastMemo = FoldMemoBrackets(memo);
  std::string plainMemo = plain::PlainMemoFold(memo);
  if (fastTitle != plainTitle || fastMemo != plainMemo) std::abort();
  AddMaximumExtensionWarning(fastMemo);
  plain::PlainMaximumExtensionWarning(plainMemo);
  if (fastMemo != plainMemo) std::abort();
  MoveMarkers(fastTitle, fastMemo);
  plain::PlainMoveMarkers(plainTitle, plainMemo);
  if (fastTitle != plainTitle || fastMemo != plainMemo) std::abort();

  if (GenreCategory(input) != plain::PlainGenreCategory(input)) std::abort();
  const std::optional<ChartLink> fast = ReadChartLink(input);
  const std::optional<ChartLink> slow = plain::PlainChartLink(input);
  if (fast.has_value() != slow.has_value()) std::abort();
  if (fast && (fast->schedule != slow->schedule || fast->stationId != slow->stationId ||
               fast->date != slow->date || fast->time != slow->time)) {
    std::abort();
  }
  return 0;
}
