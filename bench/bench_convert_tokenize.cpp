// Conversion and tokenizing together, as the chart page reader runs them:
// bytes of UTF-8 page per second, beside each step alone, in memory and file
// to file; and the growth with twice the input for the same inputs as the
// conversion benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "chart_like_page.h"
#include "parse/html_parser.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "platform/text_file.h"
#include "text/page_convert.h"

namespace mimozabs {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// MB here means 10^6 bytes, while the inputs are sized in units of 2^20: 1,048,576 bytes over 20
// iterations in 0.1 s give about 209.7.
double MBps(std::size_t bytes, benchmark::IterationCount iterations, double seconds) {
  return static_cast<double>(bytes) * static_cast<double>(iterations) / seconds / 1e6;
}

// The views point into the caller's string, which must outlive them unchanged. "a\n\nb" gives "a",
// "" and "b"; a final LF adds no empty line after it, and an empty page gives no lines.
std::vector<std::string_view> SplitAtLf(const std::string& page) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < page.size()) {
    std::size_t lf = page.find('\n', from);
    // A last line without LF runs to the end of the page; from then passes the size and the loop
    // stops.
    if (lf == std::string::npos) lf = page.size();
    lines.emplace_back(page.data() + from, lf - from);
    from = lf + 1;
  }
  return lines;
}

// Built on the first call and kept until exit, so views into it stay valid across benchmarks.
const std::string& Page() {
  static const std::string page = bench::ChartLikePage();
  return page;
}

// Converts the lines into a parser's Lines and tokenizes them; the seconds
// of each step.
struct Times {
  double convert = 0;
  double tokenize = 0;
};

// Both steps run on one fresh parser. Its construction and the sizing of Lines count as conversion
// time; its destruction falls after both readings.
Times ConvertAndTokenize(const std::vector<std::string_view>& lines) {
  Times times;
  auto start = Clock::now();
  THTMLParser parser;
  parser.Pump = [] { benchmark::ClobberMemory(); };
  // Sized up front so that each line is converted straight into its own slot.
  parser.Lines.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ConvertPageLine(lines[i], parser.Lines[i]);
  times.convert = Seconds(start);
  start = Clock::now();
  parser.Parse();
  benchmark::DoNotOptimize(parser.Nodes.data());
  times.tokenize = Seconds(start);
  return times;
}

// The reported time is the sum of the two measured steps. Both counters divide the same UTF-8 page
// size by their step's time, so the tokenizer's rate is per byte of source page, not of converted
// text.
void BM_ConvertAndTokenize(benchmark::State& state) {
  const auto lines = SplitAtLf(Page());
  Times total;
  for (auto _ : state) {
    const Times t = ConvertAndTokenize(lines);
    total.convert += t.convert;
    total.tokenize += t.tokenize;
    state.SetIterationTime(t.convert + t.tokenize);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.counters["MB/s_convert"] = MBps(Page().size(), state.iterations(), total.convert);
  state.counters["MB/s_tokenize"] = MBps(Page().size(), state.iterations(), total.tokenize);
  state.SetLabel(std::to_string(Page().size()) + " bytes, in memory");
}
BENCHMARK(BM_ConvertAndTokenize)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Exactly the reader's path: the cached page converted into a fresh reserved
// temporary file, that file read into the parser's lines and tokenized, and
// deleted.
void BM_ConvertAndTokenizeFiles(benchmark::State& state) {
  const std::string page_file = MakeTempFileName(SystemClock()).value();
  {
    auto file = File::CreateTruncate(page_file);
    // A true result from WriteAll means failure. The enclosing block ends the file object's life
    // before the loop opens the page by name.
    if (!file || file->WriteAll(Page())) {
      state.SkipWithError("cannot write the page");
      return;
    }
  }
  for (auto _ : state) {
    const auto temporary = MakeTempFileName(SystemClock());
    // The empty name is tested first, so it is not dereferenced.
    if (!temporary ||
        ConvertPageFile(page_file, *temporary).status != PageConversion::Status::kConverted) {
      state.SkipWithError("conversion failed");
      break;
    }
    THTMLParser parser;
    parser.Pump = [] { benchmark::ClobberMemory(); };
    TextReader reader;
    if (!OpenTextForRead(reader, *temporary)) {
      state.SkipWithError("cannot read the converted page");
      break;
    }
    // One buffer takes every read; push_back copies it into the parser.
    std::string line;
    while (reader.ReadLine(line)) parser.Lines.push_back(line);
    reader.Close();
    parser.Parse();
    benchmark::DoNotOptimize(parser.Nodes.data());
    (void)RemoveFile(*temporary);
  }
  (void)RemoveFile(page_file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.SetLabel("file to file in " + GetTempFolder());
}
BENCHMARK(BM_ConvertAndTokenizeFiles)->Unit(benchmark::kMicrosecond);

// The values index the names array in the benchmark below and bound its DenseRange, so order and
// names must change together.
enum Kind { kPage, kOneLine, kBlanks, kAmpersands };

std::string Input(Kind kind, std::size_t copies) {
  const std::size_t mb = 1 << 20;
  switch (kind) {
    case kPage:
      return bench::ChartLikePage(mb * copies);
    case kOneLine:
      return bench::OneLinePage(mb * copies);
    case kBlanks:
      return bench::BlanksPage(mb * copies);
    case kAmpersands:
      return bench::AmpersandsPage(mb * copies);
  }
  return {};
}

// Linear work gives a ratio near 2, quadratic work near 4: 10 ms against 20 ms or 40 ms. Times are
// summed over the iterations before dividing.
void BM_TwiceTheInputTogether(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const std::string once = Input(kind, 1);
  const std::string twice = Input(kind, 2);
  const auto once_lines = SplitAtLf(once);
  const auto twice_lines = SplitAtLf(twice);
  double t1 = 0, t2 = 0;
  for (auto _ : state) {
    const Times a = ConvertAndTokenize(once_lines);
    const Times b = ConvertAndTokenize(twice_lines);
    t1 += a.convert + a.tokenize;
    t2 += b.convert + b.tokenize;
    // The results are in the counters; the framework gets zero as its time.
    state.SetIterationTime(0);
  }
  const char* const names[] = {"chart page 1 MB", "one 1 MB line", "blanks only", "\"&\" only"};
  state.SetLabel(names[kind]);
  state.counters["ratio_2x"] = t2 / t1;
  state.counters["MB/s_1x"] = MBps(once.size(), state.iterations(), t1);
  state.counters["MB/s_2x"] = MBps(twice.size(), state.iterations(), t2);
}
// DenseRange includes both ends, so all four kinds run. With zero time reported, the fixed
// iteration count decides when a run ends.
BENCHMARK(BM_TwiceTheInputTogether)->DenseRange(kPage, kAmpersands)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace mimozabs
