// The whole chart page reader (conversion, tokenizer, cells into rows) on the
// sample site's pages, in MB/s of UTF-8 input, beside Python's html.parser on
// the same pages measured in the same run; and the rewrite loops of the cell
// texts on pathological texts (bars, blanks, "&#x"), where twice the text
// must take about twice the time.
//
//   ninja -C build bench_page && build/bench/bench_page
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/quiet_view.h"
#include "parse/chart_page.h"
#include "parse/dash_rules.h"
#include "parse/hex_references.h"
#include "parse/html_parser.h"
#include "parse/page_landmarks.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "support/scratch_folder.h"
#include "text/page_convert.h"

namespace mimozabs {
namespace {

using Clock = std::chrono::steady_clock;

struct Workspace {
  testing::TestFolder scratch;  // removed with its content at exit
  std::filesystem::path folder = scratch.path();
  std::vector<std::string> pages;  // cache page paths
  std::size_t bytes = 0;           // UTF-8 bytes of all pages

  Workspace() {
    std::filesystem::create_directories(folder / "tmp");
    std::filesystem::create_directories(folder / "cache");
  }
  std::string Temp() const { return (folder / "tmp").string() + "/"; }
};

Workspace& Work() {
  static Workspace work;
  return work;
}

// The sample site writes a day's pages into the cache folder: four panels,
// four start hours.
const std::vector<std::string>& SamplePages() {
  Workspace& work = Work();
  if (!work.pages.empty()) return work.pages;
  const std::string cache = (work.folder / "cache").string();
  const std::string command = "python3 '" MIMOZABS_SOURCE_DIR "/tests/site/site.py' cache --out '" +
                              cache + "' --day 2024-01-05 --days 1 > /dev/null";
  if (std::system(command.c_str()) != 0) return work.pages;
  for (const auto& entry : std::filesystem::directory_iterator(cache)) {
    work.pages.push_back(entry.path().string());
    work.bytes += static_cast<std::size_t>(entry.file_size());
  }
  std::sort(work.pages.begin(), work.pages.end());
  return work.pages;
}

int ReadPage(const std::string& path, const std::string& tempFolder, bool judge = true) {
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
                           tableMas, tableTV, names, ids,  tempFolder, &judgement, judge};
  ParseChartPage(path, context);
  return static_cast<int>(tableMas.RecordCount());
}

// Python's html.parser over the same pages, decoding included, as MB/s of
// UTF-8 input; measured once, in this run, before the reader's benchmark.
double PythonMBps() {
  static const double mbps = [] {
    const auto& pages = SamplePages();
    if (pages.empty()) return 0.0;
    const std::string script = (Work().folder / "python_parser.py").string();
    std::ofstream(script) << R"(import sys, time
from html.parser import HTMLParser
class Reader(HTMLParser):
    def handle_starttag(self, tag, attrs): pass
    def handle_endtag(self, tag): pass
    def handle_data(self, data): pass
pages = [open(p, 'rb').read() for p in sys.argv[1:]]
total = sum(len(p) for p in pages)
best = None
for _ in range(5):
    start = time.perf_counter()
    for page in pages:
        reader = Reader(convert_charrefs=True)
        reader.feed(page.decode('utf-8', 'replace'))
        reader.close()
    took = time.perf_counter() - start
    best = took if best is None or took < best else best
print(total / best / 1e6)
)";
    std::string command = "python3 '" + script + "'";
    for (const std::string& page : pages) command += " '" + page + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return 0.0;
    double value = 0.0;
    if (std::fscanf(pipe, "%lf", &value) != 1) value = 0.0;
    pclose(pipe);
    return value;
  }();
  return mbps;
}

void BM_PythonHtmlParser(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PythonMBps());
  state.counters["MB/s"] = PythonMBps();
}
BENCHMARK(BM_PythonHtmlParser)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WholePage(benchmark::State& state) {
  const auto& pages = SamplePages();
  if (pages.empty()) {
    state.SkipWithError("the sample site did not write its pages (python3 missing?)");
    return;
  }
  // Arg 1: the converted copies go to a memory file system (when there is
  // one), which shows what the file system costs of the whole.
  std::string temp = Work().Temp();
  if (state.range(0) == 1) {
    if (!std::filesystem::is_directory("/dev/shm")) {
      state.SkipWithError("no /dev/shm");
      return;
    }
    temp = "/dev/shm/";
  }
  state.SetLabel(state.range(0) == 1 ? "temporary file in /dev/shm" : "temporary file in " + temp);
  int rows = 0;
  for (auto _ : state) {
    for (const std::string& page : pages) rows += ReadPage(page, temp);
  }
  benchmark::DoNotOptimize(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(Work().bytes) * state.iterations());
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["rows/page"] =
      static_cast<double>(rows) / static_cast<double>(state.iterations() * pages.size());
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(Work().bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  const double python = PythonMBps();
  if (python > 0) state.counters["python_MB/s"] = python;
}
BENCHMARK(BM_WholePage)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the page's judgement (the landmark walk beside the reader, and the
// rules over its counts) costs: the day's pages read without it and with it,
// alternately in every iteration so that both meet the same machine. The
// counters give the time per page of each and the ratio of the times.
void BM_JudgementCost(benchmark::State& state) {
  const auto& pages = SamplePages();
  if (pages.empty()) {
    state.SkipWithError("the sample site did not write its pages (python3 missing?)");
    return;
  }
  const std::string temp = Work().Temp();
  std::chrono::nanoseconds without{};
  std::chrono::nanoseconds with{};
  int rows = 0;
  for (auto _ : state) {
    for (const bool judge : {false, true}) {
      const auto start = Clock::now();
      for (const std::string& page : pages) rows += ReadPage(page, temp, judge);
      (judge ? with : without) += Clock::now() - start;
    }
  }
  benchmark::DoNotOptimize(rows);
  const double perPage = static_cast<double>(state.iterations() * pages.size());
  state.counters["us/page_without"] = static_cast<double>(without.count()) / 1e3 / perPage;
  state.counters["us/page_with"] = static_cast<double>(with.count()) / 1e3 / perPage;
  state.counters["with/without"] = static_cast<double>(with.count()) / static_cast<double>(without.count());
}
BENCHMARK(BM_JudgementCost)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same pages converted and tokenized only (what the reader does before
// its walk over the nodes), for the share of the walk in the whole.
void BM_ConvertAndTokenizeOnly(benchmark::State& state) {
  const auto& pages = SamplePages();
  if (pages.empty()) {
    state.SkipWithError("the sample site did not write its pages (python3 missing?)");
    return;
  }
  const std::string temp = "/dev/shm/mimozabs-bench-page.tmp";
  std::size_t nodes = 0;
  for (auto _ : state) {
    for (const std::string& page : pages) {
      ConvertPageFile(page, temp);
      TextReader reader;
      if (!reader.Open(temp)) state.SkipWithError("cannot read the converted page");
      THTMLParser parser;
      std::string line;
      while (reader.ReadLine(line)) parser.Lines.push_back(line);
      parser.Parse();
      nodes += parser.Nodes.size();
    }
  }
  (void)RemoveFile(temp);
  benchmark::DoNotOptimize(nodes);
  state.SetBytesProcessed(static_cast<std::int64_t>(Work().bytes) * state.iterations());
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(Work().bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel("temporary file in /dev/shm");
}
BENCHMARK(BM_ConvertAndTokenizeOnly)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- Pathological texts -------------------------------------------------------

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

enum Text { kBarsAfterKana, kBarsOnly, kBlanks, kHexOpeners, kHexReferences, kHexNested, kHexNestedLeads };

std::string Pathological(int kind, std::size_t bytes) {
  switch (kind) {
    case kBarsAfterKana: return Repeat(Sj(u8"ア―"), bytes);  // every bar replaced
    case kBarsOnly: return Repeat(Sj(u8"―"), bytes);
    case kBlanks: return std::string(bytes, ' ');
    case kHexOpeners: return Repeat("&#x", bytes);
    case kHexReferences: return Repeat("&#x41&#x26", bytes);
    case kHexNested: {
      // "&#&#...&#x7878...78": every round makes the next "&#x78" in front.
      const std::size_t k = bytes / 4;
      return Repeat("&#", 2 * k) + "x" + Repeat("78", 2 * k);
    }
    case kHexNestedLeads: {
      // The same, then an odd run of lead bytes before one more "&#x78",
      // which each round must look at again.
      const std::size_t k = bytes / 8;
      return Repeat("&#", 2 * k) + "x" + Repeat("78", 2 * k) + std::string(bytes / 2 + 1, '\x81') + "&#x78";
    }
  }
  return {};
}

const char* const kTextNames[] = {"bars after kana", "bars only", "blanks",
                                  "&#x only", "&#x41&#x26", "nested &#x78",
                                  "nested &#x78, lead run"};

// The cell text steps (dash rules, then references) on a text of 1 MB and on
// one of 2 MB: the time ratio should be about 2.
void BM_RewriteLoopsTwiceTheText(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string one = Pathological(kind, 1 << 20);
  const std::string two = Pathological(kind, 2 << 20);
  const auto run = [](const std::string& text) {
    const auto start = Clock::now();
    std::string s = ApplyDashRules(text);
    DecodeHexReferences(s);
    benchmark::DoNotOptimize(s);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double t1 = 0;
  double t2 = 0;
  for (auto _ : state) {
    t1 += run(one);
    t2 += run(two);
    state.SetIterationTime(t1 + t2);
  }
  state.SetLabel(kTextNames[kind]);
  state.counters["1MB_ms"] = t1 * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio_2MB/1MB"] = t2 / t1;
}
BENCHMARK(BM_RewriteLoopsTwiceTheText)
    ->DenseRange(kBarsAfterKana, kHexNestedLeads)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same texts as the title of one programme on a page, read whole.
void BM_PageWithPathologicalTitle(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  Workspace& work = Work();
  const auto write = [&work, kind](std::size_t bytes) {
    const std::string path = (work.folder / ("mimozabs1010517.html")).string();
    std::string text = SjisToUtf8(Pathological(kind, bytes));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "<title>1月5日</title><div class=\"topcolumn\"><div class=\"cell-station cell-top\" "
           "id=\"cell-station-top-200101\">X</div><div style=\"height: 87px;\">"
           "<a href=\"/schedule/200101202401051700.action\"><span class=\"schedule-title\">"
        << text << "</span><span class=\"schedule-summary\">" << text << "</span></a></div></div>\n";
    return path;
  };
  double t1 = 0;
  double t2 = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = write(1 << 20);
    state.ResumeTiming();
    auto start = Clock::now();
    ReadPage(path, work.Temp());
    t1 += std::chrono::duration<double>(Clock::now() - start).count();
    write(2 << 20);
    start = Clock::now();
    ReadPage(path, work.Temp());
    t2 += std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(t1 + t2);
  }
  state.SetLabel(kTextNames[kind]);
  state.counters["1MB_ms"] = t1 * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio_2MB/1MB"] = t2 / t1;
}
BENCHMARK(BM_PageWithPathologicalTitle)
    ->DenseRange(kBarsAfterKana, kHexNested)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mimozabs
