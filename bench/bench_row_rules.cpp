// Time per programme row of the text rules that the chart page reader runs on
// every title and memo, in the reader's order and on buffers kept from row to
// row as the reader keeps them: on the sample site's texts (dense with
// brackets, markers and extension notes) and on plain texts where no rule
// fires, the common row of a real chart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "parse/programme_text.h"
#include "platform/clock.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The rows' texts in Shift-JIS.
template <std::size_t N>
Rows InShiftJis(const std::pair<const char8_t*, const char8_t*> (&rows)[N]) {
  Rows out;
  for (const auto& [title, memo] : rows) out.emplace_back(Sj(title), Sj(memo));
  return out;
}

Rows SampleRows() {
  const std::pair<const char8_t*, const char8_t*> rows[] = {
      {u8"30 ニュース", u8"全国と世界のニュース。"},
      {u8"プロ野球「巨人×阪神」", u8"試合終了まで中継　最大延長22・54まで"},
      {u8"ゴルフ中継", u8"※最大延長18時30分まで　以降の番組繰り下げ"},
      {u8"きょうの料理", u8"秋の味覚をソフトに煮込む。最大延長6:44まで"},
      {u8"情報ワイド", u8"中継の延長の場合あり"},
      {u8"連続ドラマ「能登の十字路」(終)[字]", u8"最終回。主人公は故郷を離れる。"},
      {u8"【新】刑事ゼミナール", u8"【新】第１話　表参道の事件"},
      {u8"時代劇［字］（二）", u8"【再】あらすじ：暴れん坊が江戸を駆ける。"},
      {u8"クラシック倶楽部[解]", u8"［出演］ピアノ：山田花子　【終】"},
      {u8"名作映画劇場「カサブランカ」", u8"１９４２年アメリカ。（字幕スーパー）[二]"},
      {u8"趣味の園芸", u8"放送時間は変更の可能性・以降変更あり"},
      {u8"国会中継", u8"最大延長あり　延長注意　延長の場合あり"},
  };
  return InShiftJis(rows);
}

Rows PlainRows() {
  const std::pair<const char8_t*, const char8_t*> rows[] = {
      {u8"世界の車窓から", u8"スイスの山岳鉄道で氷河の谷を抜け、湖畔の町へ向かう。"},
      {u8"ドキュメント７２時間", u8"駅前の食堂に集まる人々の三日間を見つめる。"},
      {u8"名曲アルバム", u8"ショパン作曲「雨だれ」。ピアノ・山田花子。"},
      {u8"ＢＳニュース", u8"国内外のニュースと気象情報をお伝えします。"},
  };
  return InShiftJis(rows);
}

void RunRows(benchmark::State& state, const Rows& rows) {
  const DateTime end = std::chrono::local_days{std::chrono::year{2024} / 1 / 5} + std::chrono::hours{21};
  std::string title;
  std::string memo;
  for (auto _ : state) {
    for (const auto& [t, m] : rows) {
      title.assign(t);
      memo.assign(m);
      CleanRowTexts(title, memo, end);
      benchmark::DoNotOptimize(title.data());
      benchmark::DoNotOptimize(memo.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}

void BM_RowRulesOnSampleTexts(benchmark::State& state) { RunRows(state, SampleRows()); }
void BM_RowRulesOnPlainTexts(benchmark::State& state) { RunRows(state, PlainRows()); }

BENCHMARK(BM_RowRulesOnSampleTexts);
BENCHMARK(BM_RowRulesOnPlainTexts);

}  // namespace
}  // namespace mimozabs
