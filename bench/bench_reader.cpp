// The chart page reader against its own first two steps, side by side in one
// run: on the sixteen pages of one sample-site day and on one large page (the
// sample site's cells repeated, 32 MB and twice that), the whole reader
// (conversion, in memory for a page under 1 MB and into its temporary file
// for a larger one, tokenizing, cell rules, rows) beside conversion and
// tokenizing alone, in memory, on the same bytes (all nodes held, as
// THTMLParser makes them, and one at a time as the reader takes them); and
// the whole process (`mimozabs-inspect page`) beside Python's html.parser on
// the same page, with the peak memory of each.
//
//   ninja -C build bench_reader mimozabs-inspect && build/bench/bench_reader
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/quiet_view.h"
#include "parse/chart_page.h"
#include "parse/html_parser.h"
#include "platform/files.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "support/scratch_folder.h"
#include "text/page_convert.h"

extern char** environ;

namespace mimozabs {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr std::size_t kBigPage = std::size_t{32} << 20;

struct Workspace {
  testing::TestFolder scratch;  // removed with its content at exit
  std::filesystem::path folder = scratch.path();
  std::vector<std::string> samplePages;  // the sixteen pages of one day
  std::string bigPage[3];                // [1]: 32 MB, [2]: 64 MB

  Workspace() {
    for (const char* sub : {"tmp", "cache", "big1", "big2"}) std::filesystem::create_directories(folder / sub);
  }
  std::string Temp() const { return (folder / "tmp").string() + "/"; }
};

Workspace& Work() {
  static Workspace work;
  return work;
}

// The pages of input `which`: 0 the sample day, 1 the large page, 2 the large
// page twice over. Empty when the generator could not write them.
const std::vector<std::string>& Pages(int which) {
  static std::vector<std::string> big[3];
  Workspace& work = Work();
  if (which == 0) {
    if (work.samplePages.empty()) {
      const std::string cache = (work.folder / "cache").string();
      const std::string command = "python3 '" MIMOZABS_SOURCE_DIR "/tests/site/site.py' cache --out '" +
                                  cache + "' --day 2024-01-05 --days 1 > /dev/null";
      if (std::system(command.c_str()) == 0) {
        for (const auto& entry : std::filesystem::directory_iterator(cache))
          work.samplePages.push_back(entry.path().string());
        std::sort(work.samplePages.begin(), work.samplePages.end());
      }
    }
    return work.samplePages;
  }
  if (big[which].empty()) {
    const std::string path = (work.folder / ("big" + std::to_string(which)) / "mimozabs1010505.html").string();
    const std::string command = "python3 '" MIMOZABS_SOURCE_DIR "/bench/big_chart_page.py' '" + path +
                                "' --size " + std::to_string(kBigPage * static_cast<std::size_t>(which));
    if (std::system(command.c_str()) == 0) big[which].push_back(path);
  }
  return big[which];
}

std::size_t Bytes(const std::vector<std::string>& pages) {
  std::size_t bytes = 0;
  for (const std::string& page : pages) bytes += static_cast<std::size_t>(std::filesystem::file_size(page));
  return bytes;
}

const char* const kInputNames[] = {"16 sample pages", "one 32 MB page", "one 64 MB page"};

// Each LF line of the page at `path` (a CR before the LF dropped), in order.
template <class Take>
void ForEachPageLine(const std::string& path, Take take) {
  const Result<std::string> page = ReadWholeFile(path);
  const std::string_view bytes = page ? std::string_view(*page) : std::string_view();
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t lf = bytes.find('\n', from);
    if (lf == std::string_view::npos) lf = bytes.size();
    std::string_view line = bytes.substr(from, lf - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    take(line);
    from = lf + 1;
  }
}

// Conversion and tokenizing alone, in memory: the page read, each LF line
// converted into the tokenizer's lines, the lines tokenized. The node count.
std::size_t ConvertAndTokenize(const std::string& path) {
  THTMLParser parser;
  parser.Pump = [] { benchmark::ClobberMemory(); };
  ForEachPageLine(path, [&](std::string_view line) { ConvertPageLine(line, parser.Lines.emplace_back()); });
  parser.Parse();
  return parser.Nodes.size();
}

// The same with the nodes handed over one at a time (as the reader takes
// them) and dropped: the tokenizer at its own speed, without holding the
// page's nodes.
std::size_t ConvertAndStream(const std::string& path) {
  struct Drop : THTMLNodeSink {
    bool Node(const THTMLNode& node) override {
      benchmark::DoNotOptimize(&node);
      return true;
    }
  } drop;
  TNodeArena arena;
  const std::function<void()> pump = [] { benchmark::ClobberMemory(); };
  THTMLNodeStream stream(arena, &drop, THTMLNodeStream::Keep::kCurrentNode, pump);
  std::string converted;
  ForEachPageLine(path, [&](std::string_view line) {
    converted.clear();
    ConvertPageLine(line, converted);
    stream.Line(converted);
  });
  stream.Finish();
  return stream.NodeCount();
}

// The tables of one round of the reader, made and dropped outside the timing
// as a pass makes them once for all its pages.
struct ReaderTables {
  TMemTable tableMas = MakeTableMas();
  const TMemTable tableTV = MakeTableTV();
  ReaderTables() { (void)tableMas.Open(); }
};

// The whole reader on one page, as the pass runs it, appending to the
// round's programme table; the rows it appended.
std::size_t ReadPage(const std::string& path, bool fastMode, ReaderTables& tables) {
  static FixedClock clock{LocalMillis{Date{std::chrono::year{2024} / 1 / 5}} + std::chrono::hours{12}};
  static QuietView view;
  TransportFlags flags;
  std::vector<std::string> names;
  std::vector<std::string> ids;
  const std::size_t before = tables.tableMas.RecordCount();
  ChartPageContext context{flags,    view,    clock, fastMode, "http://site",
                           tables.tableMas, tables.tableTV, names, ids,      Work().Temp()};
  ParseChartPage(path, context);
  return tables.tableMas.RecordCount() - before;
}

// Runs a program to its end; its wall time and peak resident memory (bytes).
struct Run {
  double seconds = 0;
  double peakBytes = 0;
  bool ok = false;
};

Run RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.seconds = Since(start);
      run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
      run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

std::vector<std::string> InspectPage(const std::string& page) {
  return {MIMOZABS_INSPECT, "page", page, "--now", "2024-01-05 12:00:00"};
}

std::vector<std::string> PythonHtmlParser(const std::string& page) {
  return {"python3", "-c",
          "import sys\n"
          "from html.parser import HTMLParser\n"
          "class Reader(HTMLParser):\n"
          "    def handle_starttag(self, tag, attrs): pass\n"
          "    def handle_endtag(self, tag): pass\n"
          "    def handle_data(self, data): pass\n"
          "reader = Reader(convert_charrefs=True)\n"
          "reader.feed(open(sys.argv[1], 'rb').read().decode('utf-8', 'replace'))\n"
          "reader.close()\n",
          page};
}

// The whole process on the large page and on twice that page, beside
// Python's html.parser on the large page. Medians over the iterations.
//
// A child's peak memory as the system reports it is at least the peak of the
// program that started it (the kernel carries it over the exec), so this
// benchmark is registered first, while this program is still small; its own
// peak is shown beside (bench_peak_MB).
void BM_WholeProcess(benchmark::State& state) {
  const auto& once = Pages(1);
  const auto& twice = Pages(2);
  if (once.empty() || twice.empty()) {
    state.SkipWithError("the pages could not be written (python3 missing?)");
    return;
  }
  std::vector<double> t1, t2, m1, m2, tp, mp;
  for (auto _ : state) {
    const Run a = RunProcess(InspectPage(once[0]));
    const Run b = RunProcess(InspectPage(twice[0]));
    const Run p = RunProcess(PythonHtmlParser(once[0]));
    if (!a.ok || !b.ok || !p.ok) {
      state.SkipWithError("a process failed");
      return;
    }
    t1.push_back(a.seconds), m1.push_back(a.peakBytes);
    t2.push_back(b.seconds), m2.push_back(b.peakBytes);
    tp.push_back(p.seconds), mp.push_back(p.peakBytes);
    state.SetIterationTime(a.seconds);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double page = static_cast<double>(Bytes(once));
  const double mb = 1 << 20;
  state.SetLabel(std::to_string(Bytes(once)) + " bytes and twice that");
  state.counters["s"] = median(t1);
  state.counters["MB/s"] = page / 1e6 / median(t1);
  state.counters["peak_MB"] = median(m1) / mb;
  state.counters["peak/(2page+16MB)"] = median(m1) / (2 * page + 16 * mb);  // goal: at most 1
  state.counters["python_s"] = median(tp);
  state.counters["python_peak_MB"] = median(mp) / mb;
  state.counters["x_python"] = median(tp) / median(t1);  // goal: at least 20
  state.counters["2x_time"] = median(t2) / median(t1);   // goal: at most 2.3
  state.counters["2x_memory"] = median(m2) / median(m1);  // goal: at most 2
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  state.counters["bench_peak_MB"] = static_cast<double>(self.ru_maxrss) * 1024.0 / mb;
}
BENCHMARK(BM_WholeProcess)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Arg 0: the input (0 sample day, 1 the 32 MB page, 2 the 64 MB page);
// arg 1: fast mode (1) or the progress range over the page's nodes (0).
void BM_ReaderBesideConvertAndTokenize(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const bool fastMode = state.range(1) == 1;
  const auto& pages = Pages(which);
  if (pages.empty()) {
    state.SkipWithError("the pages could not be written (python3 missing?)");
    return;
  }
  double reference = 0;
  double streamed = 0;
  double reader = 0;
  std::size_t nodes = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (const std::string& page : pages) nodes += ConvertAndTokenize(page);
    reference += Since(start);
    start = Clock::now();
    for (const std::string& page : pages) nodes += ConvertAndStream(page);
    streamed += Since(start);
    auto tables = std::make_unique<ReaderTables>();
    start = Clock::now();
    for (const std::string& page : pages) rows += ReadPage(page, fastMode, *tables);
    const double took = Since(start);
    tables.reset();
    reader += took;
    state.SetIterationTime(took);
  }
  benchmark::DoNotOptimize(nodes);
  const double mb = static_cast<double>(Bytes(pages)) * static_cast<double>(state.iterations()) / 1e6;
  state.SetLabel(std::string(kInputNames[which]) + (fastMode ? "" : ", progress over the nodes"));
  state.counters["reader_MB/s"] = mb / reader;
  state.counters["conv+tok_MB/s"] = mb / reference;
  state.counters["conv+stream_MB/s"] = mb / streamed;
  state.counters["ratio_tok"] = reference / reader;  // goal: at least 0.5
  state.counters["ratio_stream"] = streamed / reader;  // the same, against the faster form
  state.counters["rows"] = static_cast<double>(rows / state.iterations());
}
// The sample day in many rounds (each takes milliseconds), the large pages
// in a few.
BENCHMARK(BM_ReaderBesideConvertAndTokenize)
    ->ArgsProduct({{0}, {1, 0}})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderBesideConvertAndTokenize)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);


}  // namespace
}  // namespace mimozabs
