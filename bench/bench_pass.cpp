// The parse pass and the merge over a whole cache of sample pages, as a pass
// runs them, with a view that records every pump: pages per second, the
// largest gap between two pumps in each stage, the peak memory, and how each
// stage grows with the number of pages. Each figure stands beside a reference
// measured in the same run: Python's html.parser on the same pages, and a
// plain copy of the same data file.
//
//   ninja -C build bench_pass && build/bench/bench_pass
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/host_settings.h"
#include "core/log_sink.h"
#include "parse/parse_pass.h"
#include "platform/clock.h"
#include "platform/sleeper.h"
#include "store/merge.h"
#include "store/programme_table.h"
#include "store/station_tables.h"

#include "pump_gap_view.h"

namespace mimozabs {
namespace {

using Steady = std::chrono::steady_clock;

class OneDataSet : public HostSettings {
 public:
  std::string ReadHostSetting(const std::string&) const override { return {}; }
  bool DataSetTakesBS(int n) const override { return n == 0; }
  int ReadDataSetCount() const override { return 1; }
};

class NoLog : public LogSink {
 public:
  bool WriteLine(const std::string&, bool) override { return true; }
};

// The pass waits 10 ms between pages for the window; not part of the work.
class NoSleep : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

double PeakMemoryMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Cache {
  std::filesystem::path folder;
  std::vector<std::string> pages;  // sorted paths, nine days first, then nine more
  std::uintmax_t bytes = 0;

  Cache() {
    std::random_device seed;
    folder = std::filesystem::temp_directory_path() /
             ("mimozabs-bench-pass-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(folder / "cache");
    std::filesystem::create_directories(folder / "tmp");
    std::filesystem::create_directories(folder / "host");
    // Eighteen days of pages: nine for the full cache, eighteen for twice that.
    const std::string command = "python3 '" MIMOZABS_SOURCE_DIR "/tests/site/site.py' cache --out '" +
                                (folder / "cache").string() +
                                "' --day 2026-12-22 --days 18 > /dev/null";
    if (std::system(command.c_str()) != 0) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "cache")) {
      pages.push_back(entry.path().string());
    }
    // Cache names hold month-day then hour: sorting them sorts by day.
    std::sort(pages.begin(), pages.end(), [](const std::string& a, const std::string& b) {
      const auto key = [](const std::string& p) {
        const std::string name = std::filesystem::path(p).filename().string();
        return name.substr(9, 6) + name.substr(8, 1);
      };
      return key(a) < key(b);
    });
  }
  ~Cache() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string Temp() const { return (folder / "tmp").string() + "/"; }
  std::uintmax_t BytesOf(std::size_t count) const {
    std::uintmax_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += std::filesystem::file_size(pages[i]);
    return total;
  }
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Python's html.parser over the first `count` pages, decoding included; seconds.
double PythonSeconds(std::size_t count) {
  Cache& cache = TheCache();
  const std::string list = (cache.folder / "pages.txt").string();
  {
    std::ofstream out(list);
    for (std::size_t i = 0; i < count; ++i) out << cache.pages[i] << "\n";
  }
  const std::string script =
      "import html.parser, sys, time\n"
      "paths = open(sys.argv[1]).read().split()\n"
      "datas = [open(p, 'rb').read() for p in paths]\n"
      "class P(html.parser.HTMLParser):\n"
      "    def handle_starttag(self, tag, attrs): pass\n"
      "    def handle_data(self, data): pass\n"
      "best = None\n"
      "for _ in range(3):\n"
      "    start = time.perf_counter()\n"
      "    for d in datas:\n"
      "        p = P(); p.feed(d.decode('utf-8', 'replace')); p.close()\n"
      "    t = time.perf_counter() - start\n"
      "    best = t if best is None else min(best, t)\n"
      "print(best)\n";
  const std::string scriptFile = (cache.folder / "python_parser.py").string();
  std::ofstream(scriptFile) << script;
  const std::string command = "python3 '" + scriptFile + "' '" + list + "'";
  double seconds = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
    pclose(p);
  }
  return seconds;
}

struct StageResult {
  double seconds = 0;
  double largestGapMs = 0;
  std::size_t rows = 0;
};

// The parse pass over the first `count` pages; leaves the intermediate file.
StageResult RunParsePass(std::size_t count) {
  Cache& cache = TheCache();
  PumpGapView view;
  TransportFlags flags;
  OneDataSet settings;
  NoLog log;
  NoSleep sleeper;
  FixedClock clock(std::chrono::local_days{std::chrono::year{2026} / 12 / 22} + std::chrono::hours(10));
  TMemTable tableMas = MakeTableMas();
  TMemTable tableTV = MakeTableTV();
  TMemTable tableTVChData = MakeTableTVChData();
  tableTVChData.SetFileName((cache.folder / "host" / "tvchdata.csv").string());
  const std::vector<std::string> fetched(cache.pages.begin(),
                                         cache.pages.begin() + static_cast<long>(count));
  ParsePassContext context{flags,
                           view,
                           clock,
                           sleeper,
                           settings,
                           log,
                           "https://tvmimoza.example",
                           tableMas,
                           tableTV,
                           tableTVChData,
                           (cache.folder / "cache").string(),
                           fetched,
                           Date{std::chrono::year{2026} / 12 / 22},
                           Date{std::chrono::year{2026} / 12 / 22} + std::chrono::days(17),
                           cache.Temp(),
                           /*deleteFailedPages=*/false};
  const auto start = Steady::now();
  view.Start();
  ParseChartPages(context);
  StageResult result;
  result.largestGapMs = view.LargestGapMs();
  result.seconds = std::chrono::duration<double>(Steady::now() - start).count();
  return result;
}

void BM_ParsePass(benchmark::State& state) {
  Cache& cache = TheCache();
  const auto count = static_cast<std::size_t>(state.range(0));
  if (cache.pages.size() < count) {
    state.SkipWithError("the sample site did not write its pages (python3 missing?)");
    return;
  }
  double largestGap = 0;
  double seconds = 0;
  for (auto _ : state) {
    const StageResult result = RunParsePass(count);
    largestGap = std::max(largestGap, result.largestGapMs);
    seconds += result.seconds;
    state.SetIterationTime(result.seconds);
  }
  const double perIteration = seconds / static_cast<double>(state.iterations());
  const double python = PythonSeconds(count);
  state.counters["pages/s"] = static_cast<double>(count) / perIteration;
  state.counters["MB/s"] = static_cast<double>(cache.BytesOf(count)) / 1e6 / perIteration;
  state.counters["max_pump_gap_ms"] = largestGap;
  state.counters["peak_MB"] = PeakMemoryMB();
  state.counters["x_python_html_parser"] = python / perIteration;
}
// 72, 144 (a full nine-day cache) and 288 pages.
BENCHMARK(BM_ParsePass)->Arg(72)->Arg(144)->Arg(288)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The merge of the parse pass's rows into a data file that already holds
// `copies` times those rows, beside a plain copy of the same data file.
void BM_Merge(benchmark::State& state) {
  Cache& cache = TheCache();
  if (cache.pages.size() < 144) {
    state.SkipWithError("the sample site did not write its pages (python3 missing?)");
    return;
  }
  RunParsePass(144);
  const std::string intermediate = cache.Temp() + kIntermediateFileName;
  const std::string kept = cache.Temp() + "kept.dat";
  std::filesystem::copy_file(intermediate, kept, std::filesystem::copy_options::overwrite_existing);
  const std::string hostFolder = (cache.folder / "host").string() + "/";
  const std::string data = DataFileName(hostFolder, 0);
  const std::string start = cache.Temp() + "start.csv";
  {
    std::ifstream rows(kept, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(rows)), std::istreambuf_iterator<char>());
    std::ofstream out(start, std::ios::binary);
    for (int i = 0; i < state.range(0); ++i) out << bytes;
  }
  PumpGapView view;
  TransportFlags flags;
  OneDataSet settings;
  double largestGap = 0;
  double mergeSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(start, data, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kept, intermediate, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    const auto begin = Steady::now();
    view.Start();
    MergeIntoDataSets(hostFolder, intermediate, settings, 1, flags, view);
    largestGap = std::max(largestGap, view.LargestGapMs());
    const auto merged = Steady::now();
    state.SetIterationTime(std::chrono::duration<double>(merged - begin).count());
    mergeSeconds += std::chrono::duration<double>(merged - begin).count();
    // The plain copy of the same data file, side by side.
    const std::string copy = cache.Temp() + "copy.csv";
    const auto copyBegin = Steady::now();
    std::filesystem::copy_file(start, copy, std::filesystem::copy_options::overwrite_existing);
    copySeconds += std::chrono::duration<double>(Steady::now() - copyBegin).count();
  }
  const double dataMB = static_cast<double>(std::filesystem::file_size(start)) / 1e6;
  const double n = static_cast<double>(state.iterations());
  state.counters["data_MB"] = dataMB;
  state.counters["MB/s"] = dataMB / (mergeSeconds / n);
  state.counters["copy_MB/s"] = dataMB / (copySeconds / n);
  state.counters["merge_over_copy"] = mergeSeconds / copySeconds;
  state.counters["max_pump_gap_ms"] = largestGap;
  state.counters["peak_MB"] = PeakMemoryMB();
}
// A data file of 5 and of 10 times the rows of a nine-day pass.
BENCHMARK(BM_Merge)->Arg(5)->Arg(10)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mimozabs
