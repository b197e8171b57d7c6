// Speed of the Japanese text rules, and how their time grows with the text:
// each case runs at 256 KB, 512 KB and 1 MB, and twice the text should take
// about twice the time, also for the inputs that would be quadratic with a
// naive search or a front-erasing trim (runs of lead bytes, periodic texts
// against long needles, texts of spaces only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/codec.h"
#include "text/date_text.h"
#include "text/extension_notice.h"
#include "text/sjis_search.h"
#include "text/width_fold.h"

namespace mimozabs {
namespace {

std::string Repeat(const std::string& unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

// Titles full of characters whose second byte is "[", "\" or "]".
std::string Titles(std::size_t bytes) {
  return Repeat(Sj(u8"[新]ゼロからのスーパーソフト表示・能登の十日間 "), bytes);
}

void Run(benchmark::State& state, const std::string& text, auto&& rule) {
  for (auto _ : state) benchmark::DoNotOptimize(rule(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReplaceBracketInTitles(benchmark::State& state) {
  const std::string text = Titles(static_cast<std::size_t>(state.range(0)));
  const std::string bracket = Sj(u8"【");
  Run(state, text, [&](const std::string& t) { return SjisReplaceAll(t, "[", bracket); });
}

void BM_FindInLeadByteRun(benchmark::State& state) {
  // 81 81 ... : every other byte is a second byte; the needle never matches.
  const std::string text = Repeat("\x81", static_cast<std::size_t>(state.range(0)));
  Run(state, text, [](const std::string& t) { return SjisFind(t, "\x81\x40"); });
}

void BM_ReplaceLongNeedleInPeriodicText(benchmark::State& state) {
  const std::string text = Repeat("\x81\x81" "a", static_cast<std::size_t>(state.range(0)));
  const std::string needle = Repeat("\x81\x81" "a", 30) + "b";
  Run(state, text, [&](const std::string& t) { return SjisReplaceAll(t, needle, "x"); });
}

void BM_ReplaceShortNeedleInPeriodicText(benchmark::State& state) {
  const std::string text = Repeat("a", static_cast<std::size_t>(state.range(0)));
  const std::string needle = Repeat("a", 15) + "b";
  Run(state, text, [&](const std::string& t) { return SjisReplaceAll(t, needle, "x"); });
}

void BM_TrimSpacesOnly(benchmark::State& state) {
  const std::string text = Repeat(Sj(u8" 　"), static_cast<std::size_t>(state.range(0)));
  Run(state, text, [](const std::string& t) { return TrimSpaces(t); });
}

void BM_TrimAfterLeadByteRun(benchmark::State& state) {
  const std::string text = Repeat("\x81", static_cast<std::size_t>(state.range(0))) + "  ";
  Run(state, text, [](const std::string& t) { return TrimSpaces(t); });
}

void BM_NormalizeHalfWidthKana(benchmark::State& state) {
  const std::string text =
      Repeat(Sj(u8"ｶﾞｲﾄﾞﾊﾟﾝＡＢ１２＜ＢＳ＞"), static_cast<std::size_t>(state.range(0)));
  Run(state, text, [](const std::string& t) { return NormalizeWidth(t); });
}

void BM_ExtensionNoticeOnLongMemo(benchmark::State& state) {
  const std::string text = Titles(static_cast<std::size_t>(state.range(0))) +
                           Sj(u8"最大延長9:54まで。延長の場合あり");
  const DateTime end = std::chrono::local_days{std::chrono::year{2024} / 12 / 20} + std::chrono::hours{21};
  Run(state, text, [&](const std::string& t) { return AddExtensionNotice(t, end); });
}

void BM_DateTextOnLongText(benchmark::State& state) {
  const std::string text = "2009/7/" + Repeat("1", static_cast<std::size_t>(state.range(0)));
  static const FixedClock clock{std::chrono::local_days{std::chrono::year{2024} / 12 / 20}};
  Run(state, text, [](const std::string& t) { return ParseDateText(t, clock); });
}

constexpr std::int64_t kSmall = 256 << 10, kLarge = 1 << 20;
BENCHMARK(BM_ReplaceBracketInTitles)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_FindInLeadByteRun)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_ReplaceLongNeedleInPeriodicText)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_ReplaceShortNeedleInPeriodicText)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_TrimSpacesOnly)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_TrimAfterLeadByteRun)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_NormalizeHalfWidthKana)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_ExtensionNoticeOnLongMemo)->RangeMultiplier(2)->Range(kSmall, kLarge);
BENCHMARK(BM_DateTextOnLongText)->RangeMultiplier(2)->Range(kSmall, kLarge);

}  // namespace
}  // namespace mimozabs
