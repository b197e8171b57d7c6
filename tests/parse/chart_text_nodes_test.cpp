// A title or summary that comes in many text nodes (split by comments) is
// collected as the plain rule says, node by node: collected := (collected
// followed by the node) trimmed. The reader appends in place and trims only
// the ends; this compares it with the plain form on random splits, blanks at
// the joins included, and on a summary of thousands of nodes.
#include <random>

#include "parse/byte_text.h"
#include "parse/chart_fixture.h"

namespace mimozabs {
namespace {

using testing::ChartFixture;
using testing::PageBuilder;

const char kHeight[] = "top: 0px; height: 87px;";

// The plain form: every node that is not only blanks, appended and the whole
// trimmed again.
std::string PlainFold(const std::vector<std::string>& nodes) {
  std::string collected;
  for (const std::string& node : nodes) {
    if (TrimBytes(node).empty()) continue;
    collected = std::string(TrimBytes(collected + node));
  }
  return collected;
}

std::string Joined(const std::vector<std::string>& nodes) {
  std::string html;
  for (const std::string& node : nodes) html += node + "<!---->";
  return html;
}

std::vector<std::string> RandomNodes(std::mt19937& random, int count) {
  static const char* kPieces[] = {"ab", "c d", " e", "f ", "  ", "g h", " i j ", "k", "\t", "l\tm"};
  std::uniform_int_distribution<int> pick(0, 9);
  std::vector<std::string> nodes;
  for (int i = 0; i < count; ++i) nodes.emplace_back(kPieces[pick(random)]);
  return nodes;
}

TEST_F(ChartFixture, TitleAndSummaryInManyTextNodesReadAsThePlainFold) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int count = 1 + round % 12;
    const std::vector<std::string> title = RandomNodes(random, count);
    const std::vector<std::string> summary = RandomNodes(random, count + 3);
    if (PlainFold(title).empty()) continue;  // no title gives no row
    PageBuilder page;
    page.Station("200101", "X").Cell("200101", "20240105", "1700", kHeight, Joined(title),
                                     Joined(summary));
    EXPECT_TRUE(tableMas.Close().ok());
    ASSERT_TRUE(tableMas.Open().ok());
    names.clear();
    ids.clear();
    ParseHtml(page.Html());
    ASSERT_EQ(Rows(), 1u) << round;
    EXPECT_EQ(Field(0, "Title"), PlainFold(title)) << round;
    EXPECT_EQ(Field(0, "Memo"), PlainFold(summary)) << round;
  }
}

TEST_F(ChartFixture, ASummaryOfThousandsOfNodesReadsAsThePlainFold) {
  std::mt19937 random(11);
  const std::vector<std::string> summary = RandomNodes(random, 3000);
  PageBuilder page;
  page.Station("200101", "X").Cell("200101", "20240105", "1700", kHeight, "T", Joined(summary));
  ParseHtml(page.Html());
  ASSERT_EQ(Rows(), 1u);
  // The memo field holds at most 4096 bytes.
  const std::string plain = PlainFold(summary);
  EXPECT_EQ(Field(0, "Memo"), plain.substr(0, 4096));
}

}  // namespace
}  // namespace mimozabs
