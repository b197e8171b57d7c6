// Page conversion speed: bytes of UTF-8 input per second on a chart-like page,
// in memory (line by line, as the converter works) and file to file (as the
// chart page reader runs it), beside glibc iconv per line; the codec's two
// directions on the same page as one text; and how the time
// grows with the input (twice the input should take about twice the time,
// also for one long line, blanks only and "&" only).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "chart_like_page.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "text/page_convert.h"

namespace mimozabs {
namespace {

double MBps(std::size_t bytes, benchmark::IterationCount iterations, double seconds) {
  return static_cast<double>(bytes) * static_cast<double>(iterations) / seconds / 1e6;
}

const std::string& Page() {
  static const std::string page = bench::ChartLikePage();
  return page;
}

std::vector<std::string_view> SplitAtLf(const std::string& page) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < page.size()) {
    std::size_t lf = page.find('\n', from);
    if (lf == std::string::npos) lf = page.size();
    lines.emplace_back(page.data() + from, lf - from);
    from = lf + 1;
  }
  return lines;
}

// Converts the lines once and returns the seconds it took.
double TimeConvert(const std::vector<std::string_view>& lines, std::string& out) {
  const auto start = std::chrono::steady_clock::now();
  for (std::string_view line : lines) {
    out.clear();
    ConvertPageLine(line, out);
    benchmark::DoNotOptimize(out.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ConvertChartPage(benchmark::State& state) {
  const auto lines = SplitAtLf(Page());
  std::string out;
  for (auto _ : state) state.SetIterationTime(TimeConvert(lines, out));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.SetLabel(std::to_string(Page().size()) + " bytes, in memory");
}
BENCHMARK(BM_ConvertChartPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

// As the chart page reader runs it: a fresh reserved temporary name, the
// conversion into it, and the file deleted again.
void BM_ConvertPageFile(benchmark::State& state) {
  const std::string source = MakeTempFileName(SystemClock()).value();
  {
    auto file = File::CreateTruncate(source);
    if (!file || file->WriteAll(Page())) {
      state.SkipWithError("cannot write the page");
      return;
    }
  }
  for (auto _ : state) {
    const auto destination = MakeTempFileName(SystemClock());
    if (!destination ||
        ConvertPageFile(source, *destination).status != PageConversion::Status::kConverted) {
      state.SkipWithError("conversion failed");
      break;
    }
    (void)RemoveFile(*destination);
  }
  (void)RemoveFile(source);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.SetLabel("file to file in " + GetTempFolder());
}
BENCHMARK(BM_ConvertPageFile)->Unit(benchmark::kMicrosecond);

// Reference: glibc iconv per line, restarted at each character it cannot map
// (which then gives "?"), without the substitutions.
void BM_IconvPerLine(benchmark::State& state) {
  const auto lines = SplitAtLf(Page());
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(1 << 20, '\0');
  for (auto _ : state) {
    for (std::string_view line : lines) {
      char* in = const_cast<char*>(line.data());
      std::size_t in_left = line.size();
      char* o = out.data();
      std::size_t o_left = out.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      while (in_left > 0) {
        if (iconv(cd, &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1)) break;
        // Skip the character that has no form: its UTF-8 length.
        const auto b = static_cast<unsigned char>(*in);
        const std::size_t skip = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const std::size_t step = skip < in_left ? skip : in_left;
        in += step;
        in_left -= step;
        *o++ = '?';
        --o_left;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
  state.SetLabel("reference, no substitutions");
}
BENCHMARK(BM_IconvPerLine)->Unit(benchmark::kMicrosecond);

// The codec on the whole page as one text, without the page substitutions:
// UTF-8 to Shift-JIS (bytes of UTF-8 per second) and back (bytes of Shift-JIS).
void BM_CodecUtf8ToSjis(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToSjis(Page()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_CodecUtf8ToSjis)->Unit(benchmark::kMicrosecond);

void BM_CodecSjisToUtf8(benchmark::State& state) {
  const std::string sjis = Utf8ToSjis(Page());
  for (auto _ : state) benchmark::DoNotOptimize(SjisToUtf8(sjis));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sjis.size()));
}
BENCHMARK(BM_CodecSjisToUtf8)->Unit(benchmark::kMicrosecond);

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

void BM_TwiceTheInput(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const std::string once = Input(kind, 1);
  const std::string twice = Input(kind, 2);
  const auto once_lines = SplitAtLf(once);
  const auto twice_lines = SplitAtLf(twice);
  std::string out;
  double t1 = 0, t2 = 0;
  for (auto _ : state) {
    t1 += TimeConvert(once_lines, out);
    t2 += TimeConvert(twice_lines, out);
    state.SetIterationTime(0);
  }
  const char* const names[] = {"chart page 1 MB", "one 1 MB line", "blanks only", "\"&\" only"};
  state.SetLabel(names[kind]);
  state.counters["ratio_2x"] = t2 / t1;
  state.counters["MB/s_1x"] = MBps(once.size(), state.iterations(), t1);
  state.counters["MB/s_2x"] = MBps(twice.size(), state.iterations(), t2);
}
BENCHMARK(BM_TwiceTheInput)->DenseRange(kPage, kAmpersands)->UseManualTime()->Iterations(30);

}  // namespace
}  // namespace mimozabs
