// Deterministic UTF-8 pages for the benchmarks of the page conversion and the
// tokenizer: a chart-like page (head, station header cells, thousands of
// programme cells with links, heights, genre classes, Japanese titles and
// summaries with squared symbols, the minus sign and wave dash, character
// references and emoji), and the degenerate pages that show whether time
// grows linearly (one long line, blanks only, "&" only).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace mimozabs::bench {

// About `target_bytes` bytes (a little more: the last cell is completed);
// the same bytes for the same arguments.
inline std::string ChartLikePage(std::size_t target_bytes = 250 * 1024,
                                 std::uint32_t seed = 20240105) {
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  const char* const stations[] = {"ＢＳ日テレ", "ＢＳ朝日", "ＢＳ－ＴＢＳ", "ＢＳテレ東",
                                  "ＢＳフジ", "ＮＨＫ ＢＳ", "ＢＳ１１", "ＢＳ１２ トゥエルビ"};
  const char* const titles[] = {
      "ニュース", "ドラマ「海の見える町」第５話", "映画　荒野の決闘",
      "プロ野球中継　巨人×阪神", "世界の車窓から", "韓国ドラマ　愛の不時着〜第１２話〜",
      "ショップチャンネル", "旅番組～湯けむりの宿～", "気温\u22125度の朝", "ｱﾆﾒ　ﾃｽﾄ",
      "名曲アルバム🎵", "ＢＳ時代劇「剣客商売」"};
  const char* const summaries[] = {
      "今夜の特集は&quot;日本の城&quot;。専門家が解説します。",
      "主演：山田太郎&nbsp;花子　ほか（字幕）",
      "※放送時間は変更の可能性があります &#x2014; 最大延長３０分",
      "第１話&amp;第２話を一挙放送！",
      "出演者：佐藤・鈴木・高橋&lt;ゲスト&gt;",
      "番組内容の詳細は公式サイトをご覧ください。&#12354;&#169;",
      "気温は\u22123℃〜５℃、ところにより雪。㊙情報も"};
  const char* const symbols[] = {"🈑", "🈞", "🈟", "🈠", "🈡", "🈢", "🈚", "🈔", "🅍", "", "", ""};
  const char* const genres[] = {"genre-101000", "genre-102105", "genre-103000",
                                "genre-105000", "genre-107000", "genre-110108"};

  std::string page;
  page.reserve(target_bytes + 4096);
  page +=
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n"
      "<title>2024年1月5日（金）のBS番組表 - TVミモザ</title>\n"
      "<link rel=\"stylesheet\" href=\"/css/chart.css\">\n</head>\n<body>\n"
      "<div id=\"header\"><a href=\"/\">TVミモザ</a> &gt; "
      "<a href=\"/chart/bs1.action\">BS番組表</a></div>\r\n"
      "<div class=\"topcolumn\">\n  <div class=\"row-top\">\n";
  for (std::size_t s = 0; s < std::size(stations); ++s) {
    page += "    <div class=\"cell-station cell-top\" id=\"cell-station-top-20010" +
            std::to_string(s) + "\"><a href=\"/station/20010" + std::to_string(s) +
            ".action\">" + stations[s] + "</a></div>\n";
  }
  page += "  </div>\n  <div class=\"row-body\">\n";
  int minute = 0;
  while (page.size() < target_bytes) {
    const std::uint32_t station = next(std::size(stations));
    const int height = 30 + static_cast<int>(next(300));
    minute = (minute + 15 + static_cast<int>(next(90))) % (24 * 60);
    char when[32];
    std::snprintf(when, sizeof when, "20240105%02d%02d", minute / 60, minute % 60);
    const std::string sid = "20010" + std::to_string(station);
    page += "    <div class=\"cell-schedule ";
    page += genres[next(std::size(genres))];
    page += "\" style=\"height:" + std::to_string(height) + "px;\">\n";
    page += "      <a href=\"/schedule/" + sid + when + ".action\">\n";
    page += "        <span class=\"schedule-title\">";
    page += symbols[next(std::size(symbols))];
    page += titles[next(std::size(titles))];
    page += symbols[next(std::size(symbols))];
    page += "</span>\n        <span class=\"schedule-summary\">";
    page += summaries[next(std::size(summaries))];
    page += "</span>\n      </a>\n      <a href=\"/m/clip.action?id=" + sid + when +
            "&amp;from=chart\"><img src=\"/img/clip.png\" alt=\"\"></a>\n    </div>\n";
  }
  page += "  </div>\n</div>\n</body>\n</html>\n";
  return page;
}

// The chart-like page's content on one line of `bytes` bytes (no line end).
inline std::string OneLinePage(std::size_t bytes = 1 << 20) {
  std::string page;
  page.reserve(bytes);
  const std::string cells = [] {
    std::string text = ChartLikePage(64 * 1024, 7);
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
  }();
  while (page.size() < bytes) page.append(cells, 0, std::min(cells.size(), bytes - page.size()));
  // Never end inside a UTF-8 character.
  while (!page.empty() && (static_cast<unsigned char>(page.back()) & 0x80)) page.pop_back();
  return page;
}

// One run of `bytes` blanks, or of "&".
inline std::string BlanksPage(std::size_t bytes) { return std::string(bytes, ' '); }
inline std::string AmpersandsPage(std::size_t bytes) { return std::string(bytes, '&'); }

}  // namespace mimozabs::bench
