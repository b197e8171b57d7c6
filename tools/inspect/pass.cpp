// mimozabs-inspect pass DIR: every cache page in DIR read as the parse pass
// reads them, all of them counted as fetched in this pass; the final
// intermediate file (sorted, end times closed up) on standard output. Pages
// that give too few programmes are left in place.
#include <string>
#include <vector>

#include "chart_options.h"
#include "command.h"
#include "pass_rows.h"

namespace mimozabs::inspect {
namespace {

int Pass(const std::vector<std::string>& args) {
  const std::optional<ChartOptions> options = ParseChartOptions("pass", args);
  if (!options) return 2;
  const std::optional<PassRows> rows = ReadPassRows("pass", *options);
  if (!rows) return 1;
  WriteOutput(*options, rows->intermediate);
  return 0;
}

const InspectCommand kPass("pass",
                           "DIR [--now \"yyyy-mm-dd hh:nn:ss\"] [--convert CSVFILE] "
                           "[--site-base URL] [--utf8]  (every cache page of DIR, sorted and closed up)",
                           Pass);

}  // namespace
}  // namespace mimozabs::inspect
