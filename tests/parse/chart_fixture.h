// A temporary cache folder with hand-made chart pages, and the reader's inputs
// around it: a fake window, a fixed clock, the programme and station tables.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "parse/chart_page.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "support/fake_view.h"

namespace mimozabs::testing {

// The hours are added as a duration, so a value over 23 runs into the next day: hour 25 on 5
// January is 01:00 on the 6th.
inline LocalMillis At(int y, unsigned m, unsigned d, int h = 0, int mi = 0) {
  return LocalMillis{Date{std::chrono::year{y} / m / d}} + std::chrono::hours{h} +
         std::chrono::minutes{mi};
}

inline DateTime AtSeconds(int y, unsigned m, unsigned d, int h = 0, int mi = 0) {
  return std::chrono::floor<std::chrono::seconds>(At(y, m, d, h, mi));
}

// Pieces of a chart page in the site's form (UTF-8).
struct PageBuilder {
  std::string title = "1月5日（金）ＢＳデジタル番組表 17時～ | TVミモザ";
  std::string header;
  std::string body;

  // Headers and cells are gathered apart and Html() puts the headers first, so a station may be
  // added after its cells. The order of the Station calls is the order of the columns.
  PageBuilder& Station(const std::string& id6, const std::string& name) {
    header += "<div class=\"cell-station cell-top\" id=\"cell-station-top-" + id6 + "\"><a href=\"/station/" +
              id6 + ".action\">" + name + "</a></div>\n";
    return *this;
  }
  // One programme cell: link with the station id, date and time, a style,
  // a genre class, a title and a summary.
  PageBuilder& Cell(const std::string& id6, const std::string& yyyymmdd, const std::string& hhmm,
                    const std::string& style, const std::string& cellTitle, const std::string& summary,
                    const std::string& genre = "genre-100000") {
    // The three numbers run together in the link: 200101, 20240105 and 1700 give
    // 200101202401051700. Title and summary go in unescaped, so a test can pass tags and
    // references through them.
    body += "<div class=\"cell-schedule " + genre + "\" style=\"" + style + "\">\n<a href=\"/schedule/" +
            id6 + yyyymmdd + hhmm + ".action\">\n<span class=\"schedule-title\">" + cellTitle +
            "</span>\n<span class=\"schedule-summary\">" + summary + "</span>\n</a>\n</div>\n";
    return *this;
  }
  PageBuilder& Raw(const std::string& html) {
    body += html;
    return *this;
  }
  std::string Html() const {
    return "<html><head><title>" + title + "</title></head><body>\n<!-- nav -->\n"
           "<div class=\"topcolumn\">\n<div class=\"row-top\">\n" + header + "</div>\n" + body +
           "</div></body></html>\n";
  }
};

// googletest makes a new fixture for each test, so tables, lists and flags start fresh there. A
// test that reads several pages and counts their rows has to empty the table and clear `names` and
// `ids` itself, since Parse hands over the same members each time.
class ChartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() /
              ("mimozabs-reader-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(folder_ / "tmp");
    std::filesystem::create_directories(folder_ / "Cache" / "BSD");
    (void)tableMas.Open();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string CacheFolder() const { return (folder_ / "Cache" / "BSD").string(); }
  std::string TempFolder() const { return (folder_ / "tmp").string() + "/"; }

  std::string WritePage(const std::string& name, const std::string& utf8) {
    const std::string path = JoinPath(CacheFolder(), name);
    // The unnamed stream closes at the end of this statement, so the page is on disk before a
    // reader opens it. An earlier page of the same name is replaced.
    std::ofstream(path, std::ios::binary) << utf8;
    return path;
  }

  int Parse(const std::string& path) {
    ChartPageContext context{flags,    view,    clock, fastMode, "http://site",
                             tableMas, tableTV, names, ids,      TempFolder()};
    return ParseChartPage(path, context);
  }

  // The name matters when the title gives no date: the 0105 in it is then read as 5 January.
  int ParseHtml(const std::string& html, const std::string& name = "mimozabs1010517.html") {
    return Parse(WritePage(name, html));
  }

  std::size_t Rows() const { return tableMas.RecordCount(); }
  // A field of row i as UTF-8 text.
  std::string Field(std::size_t row, const char* field) {
    // Moves the table's current row, which the next read uses. The text is held in Shift-JIS and
    // turned into UTF-8 to compare it with the literals of the tests.
    tableMas.MoveTo(row);
    return SjisToUtf8(tableMas.AsText(field));
  }
  DateTime Time(std::size_t row, const char* field) {
    tableMas.MoveTo(row);
    return *tableMas.AsDateTime(field);
  }

  std::filesystem::path folder_;
  TransportFlags flags;
  FakeView view;
  FixedClock clock{At(2024, 1, 5, 12)};
  bool fastMode = true;
  TMemTable tableMas = MakeTableMas();
  TMemTable tableTV = MakeTableTV();
  std::vector<std::string> names;
  std::vector<std::string> ids;
};

}  // namespace mimozabs::testing
