// Tokenizer speed: bytes per second of Shift-JIS input on a chart-like page
// (beside a plain tokenizer that only cuts at brackets), the cost of the pump
// check, and how the time grows with the input (twice the input should take
// about twice the time, also for the inputs that would be quadratic with a
// literal delete-and-rescan: one long line, blank runs, "&" runs, an unclosed
// quote).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string_view>
#include <string>
#include <vector>

#include "parse/html_parser.h"
#include "platform/codec.h"
#include "chart_like_page.h"

namespace mimozabs {
namespace {

using Lines = std::vector<std::string>;

// Megabytes per second for `iterations` passes over `bytes` taking `seconds`.
double MBps(std::size_t bytes, benchmark::IterationCount iterations, double seconds) {
  return static_cast<double>(bytes) * static_cast<double>(iterations) / seconds / 1e6;
}

Lines SjisLines(const std::string& utf8) {
  THTMLParser splitter;
  splitter.LoadLines(utf8);
  for (std::string& line : splitter.Lines) line = Utf8ToSjis(line);
  return std::move(splitter.Lines);
}

std::size_t Size(const Lines& lines) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 1;
  return bytes;
}

const Lines& ChartPage() {
  static const Lines lines = SjisLines(bench::ChartLikePage());
  return lines;
}

// Tokenizes the lines once (parser made, filled, parsed and freed, as a
// reader does) and returns the seconds it took. The lines are lent to the
// parser and taken back, so no copy is timed.
double TimeParse(Lines& lines, bool with_pump) {
  const auto start = std::chrono::steady_clock::now();
  {
    THTMLParser parser;
    parser.Lines = std::move(lines);
    if (with_pump) parser.Pump = [] { benchmark::ClobberMemory(); };
    parser.Parse();
    benchmark::DoNotOptimize(parser.Nodes.data());
    lines = std::move(parser.Lines);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plain tokenizer for scale: cuts the page at "<" and ">" into views and
// does nothing else (no names, parameters, folding or references).
struct PlainNode {
  bool tag;
  std::string_view bytes;
};

double TimePlain(const Lines& lines) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<PlainNode> nodes;
  for (const std::string& line : lines) {
    std::size_t from = 0;
    bool in_tag = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '<') {
        if (i > from) nodes.push_back({false, std::string_view(line).substr(from, i - from)});
        from = i + 1;
        in_tag = true;
      } else if (line[i] == '>' && in_tag) {
        nodes.push_back({true, std::string_view(line).substr(from, i - from)});
        from = i + 1;
        in_tag = false;
      }
    }
  }
  benchmark::DoNotOptimize(nodes.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This tokenizer beside the plain one, alternating, on the same page.
void BM_BesidePlainTokenizer(benchmark::State& state) {
  Lines lines = ChartPage();
  double plain = 0, ours = 0;
  for (auto _ : state) {
    plain += TimePlain(lines);
    ours += TimeParse(lines, true);
    state.SetIterationTime(0);
  }
  state.counters["MB/s_plain"] = MBps(Size(lines), state.iterations(), plain);
  state.counters["MB/s_tokenizer"] = MBps(Size(lines), state.iterations(), ours);
  state.counters["time_vs_plain"] = ours / plain;
}
BENCHMARK(BM_BesidePlainTokenizer)->UseManualTime()->Iterations(400);

void BM_TokenizeChartPage(benchmark::State& state) {
  Lines lines = ChartPage();
  const bool with_pump = state.range(0) != 0;
  for (auto _ : state) state.SetIterationTime(TimeParse(lines, with_pump));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Size(lines)));
  state.SetLabel(with_pump ? "pump set" : "no pump");
}
BENCHMARK(BM_TokenizeChartPage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The pump check side by side: each iteration tokenizes the page with and
// without a pump, alternating, and the counter gives the extra time in %.
void BM_PumpCheckCost(benchmark::State& state) {
  Lines lines = ChartPage();
  double without = 0, with = 0;
  for (auto _ : state) {
    without += TimeParse(lines, false);
    with += TimeParse(lines, true);
    state.SetIterationTime(0);
  }
  state.counters["pump_cost_%"] = 100.0 * (with - without) / without;
  state.counters["MB/s_no_pump"] = MBps(Size(lines), state.iterations(), without);
  state.counters["MB/s_pump"] = MBps(Size(lines), state.iterations(), with);
}
BENCHMARK(BM_PumpCheckCost)->UseManualTime()->Iterations(400);

// Inputs of about 1 MB, made twice as long for the second half of each pair.
enum Kind { kPage, kOneLine, kBlanks, kAmpersands, kOpenQuote, kRawTag };

Lines Input(Kind kind, std::size_t copies) {
  const std::size_t mb = 1 << 20;
  Lines lines;
  switch (kind) {
    case kPage:
      for (std::size_t i = 0; i < 4 * copies; ++i) {
        lines.insert(lines.end(), ChartPage().begin(), ChartPage().end());
      }
      break;
    case kOneLine: {
      std::string line;
      while (line.size() < mb * copies) {
        for (const std::string& l : ChartPage()) line += l;
      }
      lines.push_back(line);
      break;
    }
    case kBlanks:
      lines.assign(mb * copies / 100, std::string(100, ' '));
      break;
    case kAmpersands:
      lines.push_back(std::string(mb * copies, '&'));
      break;
    case kOpenQuote: {
      std::string line = "<a href=\"";
      while (line.size() < mb * copies) line += "x y  ";
      lines.push_back(line);
      break;
    }
    case kRawTag: {
      std::string line = "<a";
      while (line.size() < mb * copies) line += " b=c";
      lines.push_back(line + ">");
      break;
    }
  }
  return lines;
}

void BM_TwiceTheInput(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  Lines once = Input(kind, 1);
  Lines twice = Input(kind, 2);
  double t1 = 0, t2 = 0;
  for (auto _ : state) {
    t1 += TimeParse(once, true);
    t2 += TimeParse(twice, true);
    state.SetIterationTime(0);
  }
  const char* const names[] = {"chart page x4", "one 1 MB line", "blanks only", "\"&\" only",
                               "unclosed quote", "1 MB tag"};
  state.SetLabel(names[kind]);
  state.counters["ratio_2x"] = t2 / t1;
  state.counters["MB/s_1x"] = MBps(Size(once), state.iterations(), t1);
  state.counters["MB/s_2x"] = MBps(Size(twice), state.iterations(), t2);
}
BENCHMARK(BM_TwiceTheInput)->DenseRange(kPage, kRawTag)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace mimozabs
