// The table CSV reader on any bytes: it never crashes, and what it read
// writes out in a form that reads back to the same table.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/programme_table.h"
#include "store/station_tables.h"

namespace {

void Check(mimozabs::TMemTable table, std::string_view bytes, std::string_view sortFields) {
  (void)table.LoadFromCsv(bytes, "fuzz.csv");
  const std::string first = table.SaveToCsv();
  if (!table.LoadFromCsv(first, "fuzz.csv").ok()) std::abort();
  if (table.SaveToCsv() != first) std::abort();
  if (!table.IsEmpty()) {
    table.Sort(sortFields);
    table.Last();
    while (table.Prior()) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(mimozabs::MakeTableMas(), bytes, "TVChannel;StartDateTime");
  Check(mimozabs::MakeTableTVChData(), bytes, "TVChannel");
  return 0;
}
