// mimozabs-inspect page FILE: one cached chart page read as the pass reads it;
// the rows as the intermediate file would hold them on standard output, the
// result and the page's stations on standard error.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart_options.h"
#include "command.h"
#include "parse/chart_page.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/temp_files.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "text/cache_page_name.h"

namespace mimozabs::inspect {
namespace {

int Page(const std::vector<std::string>& args) {
  const std::optional<ChartOptions> options = ParseChartOptions("page", args);
  if (!options) return 2;
  if (!CachePageName::Parse(FileNameOf(options->target))) {
    std::fprintf(stderr,
                 "mimozabs-inspect page: %s is not named as a cache page "
                 "(mimozabs + panel + mmdd + hh + .html)\n",
                 options->target.c_str());
    return 2;
  }
  TMemTable tableTV = MakeTableTV();
  if (!LoadConversionTable("page", *options, tableTV)) return 1;
  TMemTable tableMas = MakeTableMas();
  (void)tableMas.Open();  // no file name: opens empty, writes nothing
  TransportFlags flags;
  QuietView view;
  std::vector<std::string> names;
  std::vector<std::string> ids;
  ChartPageContext context{flags,    view,    OptionsClock(*options), true, options->siteBase,
                           tableMas, tableTV, names,                  ids,  GetTempFolder()};
  int result = 0;
  try {
    result = ParseChartPage(options->target, context);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mimozabs-inspect page: %s\n", SjisToUtf8(error.what()).c_str());
    return 1;
  }
  WriteTableOutput(*options, tableMas);
  std::fprintf(stderr, "result %d\n", result);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::fprintf(stderr, "%s\t%s\n", SjisToUtf8(names[i]).c_str(), SjisToUtf8(ids[i]).c_str());
  }
  return 0;
}

const InspectCommand kPage("page",
                           "FILE [--now \"yyyy-mm-dd hh:nn:ss\"] [--convert CSVFILE] "
                           "[--site-base URL] [--utf8]  (one cache page read into rows)",
                           Page);

}  // namespace
}  // namespace mimozabs::inspect
