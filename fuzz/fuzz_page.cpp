// Arbitrary bytes as a cached chart page: the whole reader (conversion,
// tokenizer, cells into rows) must give rows or none without a crash or a
// sanitizer report, in time linear in the page. On the way, the one-pass
// dash rules and hexadecimal references are compared with the literal loops
// on the input read as Shift-JIS text, and the landmark walk of
// mimozabs-inspect check runs over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/quiet_view.h"
#include "parse/chart_page.h"
#include "parse/dash_rules.h"
#include "parse/hex_references.h"
#include "parse/page_landmarks.h"
#include "parse/literal_loops.h"  // tests/parse
#include "store/programme_table.h"
#include "store/station_tables.h"

namespace {

using namespace mimozabs;

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::random_device seed;
    const auto path = std::filesystem::temp_directory_path() /
                      ("mimozabs-fuzz-page-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path / "tmp");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return path;
  }();
  return folder;
}

void CheckRewriteLoops(const std::string& text) {
  if (ApplyDashRules(text) != literal::LiteralDashRules(text)) std::abort();
  std::string fast = text;
  DecodeHexReferences(fast);
  std::string slow = text;
  literal::LiteralHexReferences(slow);
  if (fast != slow) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The literal loops are quadratic: keep their share of the run small.
  if (size <= 512) CheckRewriteLoops(bytes);

  const std::string page = (Folder() / "mimozabs1010517.html").string();
  std::ofstream(page, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                               static_cast<std::streamsize>(bytes.size()));
  static FixedClock clock{LocalMillis{Date{std::chrono::year{2024} / 1 / 5}} + std::chrono::hours{12}};
  static QuietView view;
  TransportFlags flags;
  TMemTable tableMas = MakeTableMas();
  (void)tableMas.Open();
  const TMemTable tableTV = MakeTableTV();
  std::vector<std::string> names;
  std::vector<std::string> ids;
  PageJudgement judgement;
  ChartPageContext context{flags,    view,    clock, true, "http://site",
                           tableMas, tableTV, names, ids,  (Folder() / "tmp").string() + "/", &judgement};
  const int result = ParseChartPage(page, context);
  if (result != 0 && result != static_cast<int>(tableMas.RecordCount())) std::abort();
  if (names.size() != ids.size()) std::abort();
  (void)tableMas.SaveToCsv();
  // The landmark walk beside the reader: counts that hold together,
  // whatever the page.
  const PageLandmarks& l = judgement.landmarks;
  if (l.cellsWithUsableLink > l.cellsWithChartLink || l.cellsWithChartLink > l.cellsWithLink ||
      l.cellsWithLink > l.programmeCells || l.linksWithDate > l.cellsWithChartLink ||
      l.genresRecognised + l.genresNotRecognised > l.programmeCells) {
    std::abort();
  }
  return 0;
}
