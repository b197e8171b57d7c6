// Two pages of the sample listings site (tests/site, seed 5), kept in
// tests/parse/pages: the reader takes every programme of every column, each on
// its column's station, with what the page says of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "chart_fixture.h"

namespace mimozabs::testing {
namespace {

std::string Fixture(const char* name) {
  const std::string source = std::string(MIMOZABS_SOURCE_DIR) + "/tests/parse/pages/" + name;
  std::ifstream in(source, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SamplePage {
  const char* name;
  LocalMillis now;
  std::vector<std::string> stations;  // UTF-8, after folding
  std::vector<std::string> ids;
};

class SamplePageTest : public ChartFixture, public ::testing::WithParamInterface<SamplePage> {};

TEST_P(SamplePageTest, EveryCellBecomesARowOnItsStation) {
  const SamplePage& page = GetParam();
  clock.Set(page.now);
  const std::string html = Fixture(page.name);
  ASSERT_FALSE(html.empty());
  const int result = ParseHtml(html, page.name);
  std::vector<std::string> got;
  for (const auto& name : names) got.push_back(SjisToUtf8(name));
  EXPECT_EQ(got, page.stations);
  EXPECT_EQ(ids, page.ids);
  EXPECT_EQ(result, static_cast<int>(Rows()));
  EXPECT_GE(result, 3 * static_cast<int>(names.size()));

  // One row per programme cell with a link and a title.
  std::size_t cells = 0;
  for (std::size_t at = 0; (at = html.find("class=\"cell-schedule", at)) != std::string::npos; ++at) ++cells;
  EXPECT_LE(Rows(), cells);
  EXPECT_GE(Rows() + 12, cells);  // the site's cells without a link or a title

  const std::set<std::string> stations(page.stations.begin(), page.stations.end());
  for (std::size_t i = 0; i < Rows(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(stations.count(Field(i, "TVChannel"))) << Field(i, "TVChannel");
    EXPECT_FALSE(Field(i, "Title").empty());
    // The id in the url is the id of the row's station.
    const std::string url = Field(i, "url");
    if (url != "http://site") {
      const std::string id = url.substr(std::string("http://site/schedule/").size(), 6);
      const auto found = std::find(page.ids.begin(), page.ids.end(), id);
      ASSERT_NE(found, page.ids.end()) << url;
      EXPECT_EQ(page.stations[found - page.ids.begin()], Field(i, "TVChannel")) << url;
    }
    EXPECT_GE(Time(i, "EndDateTime"), Time(i, "StartDateTime"));
    // Nothing lost to a byte-wise search: no lone second bytes, no "[".
    EXPECT_EQ(Field(i, "Title").find('['), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Site, SamplePageTest,
    ::testing::Values(
        SamplePage{"mimozabs1010517.html", At(2024, 1, 5, 12),
                   {"NHK BS1", "NHK BS2", "NHK BS hi", "BS日テレ", "BS朝日", "BSーi", "BSジャパン"},
                   {"200101", "200102", "200103", "200141", "200151", "200161", "200171"}},
        SamplePage{"mimozabs2123123.html", At(2024, 12, 31, 12),
                   {"BSフジ", "191.WOWOW", "スター・チャンネル", "BS11", "TwellV", "ショップチャンネル"},
                   {"200181", "200191", "200200", "200211", "200222", "200055"}}),
    [](const ::testing::TestParamInfo<SamplePage>& param) { return std::string(param.param.name).substr(8, 7); });

TEST_F(ChartFixture, SamplePageAcrossTheYearEnd) {
  clock.Set(At(2024, 12, 31, 12));
  ParseHtml(Fixture("mimozabs2123123.html"), "mimozabs2123123.html");
  ASSERT_GT(Rows(), 0u);
  // Hour 34 of 31 December is 10:00 on 1 January of the next year.
  bool sawNextYear = false;
  for (std::size_t i = 0; i < Rows(); ++i) {
    if (Time(i, "StartDateTime") >= AtSeconds(2025, 1, 1)) sawNextYear = true;
    EXPECT_LT(Time(i, "StartDateTime"), AtSeconds(2025, 1, 1, 12));
  }
  EXPECT_TRUE(sawNextYear);
}

}  // namespace
}  // namespace mimozabs::testing
