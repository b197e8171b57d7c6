// What the XMLTV file adds to a pass: the rows of a nine-day pass (144
// sample-site pages) taken from the intermediate file and written as an
// XMLTV file (built, forced to the disk, renamed over the old one), side by
// side with the merge of the same rows into a data file, new or holding five
// passes' rows already. Also the document alone, in memory.
//
//   ninja -C build bench_xmltv && build/bench/bench_xmltv
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/xmltv_output.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "parse/parse_pass.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sleeper.h"
#include "store/merge.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "store/xmltv_document.h"

#include "pump_gap_view.h"

namespace mimozabs {
namespace {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

// One data set that takes BS; the XMLTV file setting as given.
class Settings : public HostSettings {
 public:
  std::string xmltv;
  std::string ReadHostSetting(const std::string& key) const override {
    return key == kXmltvFileSettingKey ? xmltv : std::string();
  }
  bool DataSetTakesBS(int n) const override { return n == 0; }
  int ReadDataSetCount() const override { return 1; }
};

class NoLog : public LogSink {
 public:
  int errors = 0;
  bool WriteLine(const std::string&, bool isError) override {
    errors += isError;
    return true;
  }
};

class NoSleep : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// A nine-day cache of the sample site, parsed once as a pass parses it: the
// intermediate file (kept aside) and the stations' codes.
struct NineDays {
  fs::path folder;
  std::string rows;  // the intermediate file's copy
  StationCodes codes;
  bool ok = false;

  NineDays() {
    std::random_device seed;
    folder = fs::temp_directory_path() / ("mimozabs-bench-xmltv-" + std::to_string(seed()));
    for (const char* sub : {"cache", "tmp", "host/plugin"}) fs::create_directories(folder / sub);
    const std::string command = "python3 '" MIMOZABS_SOURCE_DIR "/tests/site/site.py' cache --out '" +
                                (folder / "cache").string() + "' --day 2026-12-22 --days 9 > /dev/null";
    if (std::system(command.c_str()) != 0) return;
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(folder / "cache")) pages.push_back(entry.path().string());
    PumpGapView view;
    TransportFlags flags;
    Settings settings;
    NoLog log;
    NoSleep sleeper;
    FixedClock clock(std::chrono::local_days{std::chrono::year{2026} / 12 / 22} + std::chrono::hours(10));
    TMemTable tableMas = MakeTableMas();
    TMemTable tableTV = MakeTableTV();
    TMemTable tableTVChData = MakeTableTVChData();
    const Date first{std::chrono::year{2026} / 12 / 22};
    ParsePassContext context{flags,   view,     clock,         sleeper, settings, log,
                             "https://tvmimoza.example", tableMas, tableTV, tableTVChData,
                             (folder / "cache").string(), pages, first, first + std::chrono::days(8),
                             Temp()};
    context.deleteFailedPages = false;
    context.stationCodes = &codes;
    ParseChartPages(context);
    Result<std::string> bytes = ReadWholeFile(Intermediate());
    if (!bytes) return;
    rows = std::move(*bytes);
    ok = true;
  }
  ~NineDays() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string Temp() const { return (folder / "tmp").string() + "/"; }
  std::string Intermediate() const { return Temp() + kIntermediateFileName; }
  std::string Host() const { return (folder / "host").string() + "/"; }
  std::string Plugin() const { return (folder / "host/plugin").string() + "/"; }
  void RestoreIntermediate() const { std::ofstream(Intermediate(), std::ios::binary) << rows; }
};

NineDays& Pass() {
  static NineDays pass;
  return pass;
}

void BM_XmltvDocument(benchmark::State& state) {
  NineDays& pass = Pass();
  if (!pass.ok) return state.SkipWithError("the sample site did not write its pages");
  TMemTable table = MakeTableMas();
  if (!table.LoadFromCsv(pass.rows, "rows").ok()) return state.SkipWithError("rows unreadable");
  XmltvSource source;
  source.siteBase = "https://tvmimoza.example";
  source.stationCodes = &pass.codes;
  std::size_t bytes = 0;
  std::size_t programmes = 0;
  for (auto _ : state) {
    const std::string document = XmltvDocument(table, source);
    bytes = document.size();
    state.PauseTiming();
    programmes = 0;
    for (auto at = document.find("<programme "); at != std::string::npos;
         at = document.find("<programme ", at + 1)) {
      ++programmes;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(document.data());
  }
  state.counters["rows"] = static_cast<double>(table.RecordCount());
  state.counters["programmes"] = static_cast<double>(programmes);
  state.counters["document_KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_XmltvDocument)->Unit(benchmark::kMillisecond);

// Per iteration: the merge of the pass's rows into a data file that holds
// `copies` passes' rows already (0: a new data file), then the XMLTV step as
// the pass runs it around the merge (rows taken from the intermediate file,
// the file written over the one of the last iteration).
void BM_XmltvBesideMerge(benchmark::State& state) {
  NineDays& pass = Pass();
  if (!pass.ok) return state.SkipWithError("the sample site did not write its pages");
  const std::string data = DataFileName(pass.Host(), 0);
  std::string start;
  for (int i = 0; i < state.range(0); ++i) start += pass.rows;
  const std::string xmltvPath = pass.Host() + "guide.xml";
  Settings settings;
  settings.xmltv = "../guide.xml";
  NoLog log;
  PumpGapView view;
  TransportFlags flags;
  double merge = 0, xmltv = 0, take = 0, gap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (start.empty()) {
      (void)RemoveFile(data);
    } else {
      std::ofstream(data, std::ios::binary) << start;
    }
    pass.RestoreIntermediate();
    state.ResumeTiming();
    view.Start();
    const auto begin = Steady::now();
    XmltvOutput output(XmltvOutputInputs{settings, log, view, pass.Plugin(), "https://tvmimoza.example",
                                         pass.codes});
    output.TakeRows(pass.Intermediate());
    const auto taken = Steady::now();
    const MergeResult result = MergeIntoDataSets(pass.Host(), pass.Intermediate(), settings, 1, flags, view);
    const auto merged = Steady::now();
    output.Write();
    const auto written = Steady::now();
    gap = std::max(gap, view.LargestGapMs());
    if (result.rowsMerged == 0 || log.errors) return state.SkipWithError("the merge or the write failed");
    merge += Seconds(merged - taken);
    xmltv += Seconds(taken - begin) + Seconds(written - merged);
    take += Seconds(taken - begin);
    state.SetIterationTime(Seconds(written - begin));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["merge_ms"] = merge / n * 1e3;
  state.counters["xmltv_ms"] = xmltv / n * 1e3;
  state.counters["xmltv_take_rows_ms"] = take / n * 1e3;
  state.counters["xmltv_over_merge"] = xmltv / merge;
  state.counters["xmltv_KB"] = static_cast<double>(fs::file_size(xmltvPath)) / 1024.0;
  state.counters["data_MB"] = static_cast<double>(fs::file_size(data)) / 1e6;
  state.counters["max_pump_gap_ms"] = gap;
}
BENCHMARK(BM_XmltvBesideMerge)->Arg(0)->Arg(5)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mimozabs
