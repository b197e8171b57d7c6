// mimozabs-inspect check PAGE...: for each chart page, the landmarks that the
// reader looks for and how many it found, then a verdict line: "ok", or the
// first landmark missing, after a line that says the page is cut when its
// document stops before its end. The tool for the day the site changes its layout.
// Exit status 0 when every page judges "ok" and is whole, 1 when one misses a
// landmark (the pass's rules applied to the page alone) or is cut, 2 on a usage
// or file error.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "command.h"
#include "fetch/page_end.h"
#include "parse/page_landmarks.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/temp_files.h"

namespace mimozabs::inspect {
namespace {

void Line(const char* label, long long count, const std::string& detail = "") {
  std::printf("  %-26s %5lld%s%s\n", label, count, detail.empty() ? "" : "  ", detail.c_str());
}

void Report(const std::string& path, const PageCheck& check, bool whole) {
  const PageLandmarks& l = check.judgement.landmarks;
  std::printf("%s\n", path.c_str());
  Line("chart start", l.chartStarts);
  std::string codes;
  for (const std::string& id : check.stationIds) {
    if (!codes.empty()) codes += ' ';
    codes += id.empty() ? "-" : SjisToUtf8(id);
  }
  Line("station header cells", static_cast<long long>(check.stationNames.size()), codes);
  Line("programme cells", l.programmeCells);
  Line("cells with a link", l.cellsWithLink, "in the reader's form " + std::to_string(l.cellsWithChartLink));
  Line("cells with a usable link", l.cellsWithUsableLink,
       "station " + std::to_string(l.linksWithStation) + ", date " + std::to_string(l.linksWithDate) +
           ", time " + std::to_string(l.linksWithTime));
  Line("heights read as durations", l.heights);
  std::string unknown = "not recognised " + std::to_string(l.genresNotRecognised);
  for (std::size_t i = 0; i < l.unknownGenres.size() && i < 5; ++i) {
    unknown += (i == 0 ? ": " : ", ") + SjisToUtf8(l.unknownGenres[i]);
  }
  if (l.unknownGenres.size() > 5) unknown += ", ...";
  Line("genre classes recognised", l.genresRecognised, unknown);
  Line("title spans", l.titleSpans);
  Line("cells with a part alone", l.linksWithoutTitle + l.titlesWithoutLink,
       "link without a title " + std::to_string(l.linksWithoutTitle) + ", title without a link " +
           std::to_string(l.titlesWithoutLink));
  Line("description spans", l.descriptionSpans);
  const long long needed = 3 * static_cast<long long>(check.stationNames.size());
  Line("rows kept", static_cast<long long>(check.rows),
       check.result > 0 ? "at least " + std::to_string(needed) + " needed"
       : needed > 0     ? "too few: at least " + std::to_string(needed) + " needed"
                        : "too few");
  if (!whole) std::printf("  document: cut (it stops before its closing </html>; a pass never re-uses it)\n");
  std::printf("  verdict: %s\n", check.verdict.c_str());
}

int Check(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: mimozabs-inspect check PAGE...\n");
    return 2;
  }
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "mimozabs-inspect check: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  int status = 0;
  bool first = true;
  for (const std::string& path : args) {
    if (!FileExists(path)) {
      std::fprintf(stderr, "mimozabs-inspect check: %s: no such file\n", path.c_str());
      status = 2;
      continue;
    }
    PageCheck check;
    try {
      check = CheckChartPage(path, SystemClock(), GetTempFolder());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "mimozabs-inspect check: %s\n", SjisToUtf8(error.what()).c_str());
      status = 2;
      continue;
    }
    if (!first) std::printf("\n");
    first = false;
    const bool whole = CachedPageIsWhole(path);
    Report(path, check, whole);
    // Every landmark the pass's line would name for this page alone.
    if (check.verdict != "ok" || !whole) status = std::max(status, 1);
  }
  std::fflush(stdout);
  return status;
}

const InspectCommand kCheck("check", "PAGE...  (the landmarks of chart pages and a verdict for each)", Check);

}  // namespace
}  // namespace mimozabs::inspect
