// mimozabs-inspect xmltv DIR: the XMLTV document (UTF-8) of the rows that
// "pass DIR" computes, on standard output, as a pass writes it to the file
// that "mimozabs_xmltv_file" names.
#include <cstdio>
#include <string>
#include <vector>

#include "chart_options.h"
#include "command.h"
#include "pass_rows.h"
#include "platform/codec.h"
#include "store/programme_table.h"
#include "store/xmltv_document.h"

namespace mimozabs::inspect {
namespace {

int Xmltv(const std::vector<std::string>& args) {
  const std::optional<ChartOptions> options = ParseChartOptions("xmltv", args);
  if (!options) return 2;
  const std::optional<PassRows> rows = ReadPassRows("xmltv", *options);
  if (!rows) return 1;
  TMemTable table = MakeTableMas();
  const TableStatus status = table.LoadFromCsv(rows->intermediate, "mimozabsd.dat");
  if (!status.ok()) {
    std::fprintf(stderr, "mimozabs-inspect xmltv: %s\n", SjisToUtf8(status.message).c_str());
    return 1;
  }
  XmltvSource source;
  source.siteBase = options->siteBase;
  source.stationCodes = &rows->stationCodes;
  const std::string document = XmltvDocument(table, source);
  std::fwrite(document.data(), 1, document.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

const InspectCommand kXmltv("xmltv",
                            "DIR [--now \"yyyy-mm-dd hh:nn:ss\"] [--convert CSVFILE] "
                            "[--site-base URL]  (the XMLTV document of DIR's rows, UTF-8)",
                            Xmltv);

}  // namespace
}  // namespace mimozabs::inspect
