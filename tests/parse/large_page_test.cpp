// A page large enough for the reader's helper threads (the conversion
// alongside the reading, the rows finished in batches): a stored sample page
// with its programme columns repeated. Every copy of the columns must give
// the rows of the page itself, in the same order, whatever thread finished
// them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "chart_fixture.h"
#include "parse/converted_page.h"

namespace mimozabs::testing {
namespace {

std::string StoredPage() {
  std::ifstream in(std::string(MIMOZABS_SOURCE_DIR) + "/tests/parse/pages/mimozabs1010517.html",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Enough copies of the page's columns to pass the size from which a page is
// read through a temporary file.
std::size_t CopiesPastTheThreshold(const std::string& page) {
  return static_cast<std::size_t>(ConvertedPage::kAlongsideFrom / page.size() + 2);
}

// The page with its columns repeated `copies` times.
std::string Repeated(const std::string& page, std::size_t copies) {
  const std::size_t first = page.find("<div class=\"column\"");
  const std::size_t last = page.rfind("</div>\n</div>\n<div id=\"footer\">");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(last, std::string::npos);
  std::string out = page.substr(0, first);
  for (std::size_t i = 0; i < copies; ++i) out.append(page, first, last - first);
  out.append(page, last);
  return out;
}

// Every row of the table in its CSV form, one line each.
std::vector<std::string> RowLines(const TMemTable& table) {
  std::vector<std::string> lines;
  std::istringstream csv(table.SaveToCsv());
  std::string line;
  std::getline(csv, line);  // the header
  while (std::getline(csv, line)) lines.push_back(line);
  return lines;
}

class LargePageTest : public ChartFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // The rows of the stored page alone, read into a table of their own.
  std::vector<std::string> RowsOfOnePage() {
    ChartFixture::TearDown();
    ChartFixture::SetUp();
    ParseHtml(StoredPage());
    std::vector<std::string> rows = RowLines(tableMas);
    tableMas = MakeTableMas();
    (void)tableMas.Open();
    names.clear();
    ids.clear();
    return rows;
  }
};

TEST_P(LargePageTest, EveryCopyGivesThePageRowsInOrder) {
  fastMode = GetParam();
  const std::vector<std::string> one = RowsOfOnePage();
  ASSERT_GT(one.size(), 100u);
  const std::string page = StoredPage();
  const std::size_t copies = CopiesPastTheThreshold(page);
  const int result = ParseHtml(Repeated(page, copies));

  const std::vector<std::string> got = RowLines(tableMas);
  ASSERT_EQ(got.size(), one.size() * copies);
  EXPECT_EQ(result, static_cast<int>(got.size()));
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], one[i % one.size()]) << "row " << i;
  }
  if (!fastMode) {
    // The progress range was the node count, and the walk reached its end.
    EXPECT_GT(view.rangeMax, static_cast<int>(got.size()));
    EXPECT_EQ(view.position, view.rangeMax);
  }
  EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
}

INSTANTIATE_TEST_SUITE_P(FastAndWithProgress, LargePageTest, ::testing::Bool());

TEST_F(LargePageTest, StopPartWayKeepsEveryRowReadBeforeIt) {
  const std::vector<std::string> one = RowsOfOnePage();
  const std::string page = StoredPage();
  const std::size_t copies = CopiesPastTheThreshold(page);
  // Stop once a third of the page's nodes are walked (the walk pumps once
  // a node).
  fastMode = true;
  view.onPump = [this] {
    if (view.Pumps() >= 12000) flags.StopRequested = true;
  };
  const int result = ParseHtml(Repeated(page, copies));
  const std::vector<std::string> got = RowLines(tableMas);
  EXPECT_GT(got.size(), 600u);  // more than two batches of rows
  EXPECT_LT(got.size(), one.size() * copies);
  EXPECT_EQ(result, static_cast<int>(got.size()));
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], one[i % one.size()]) << "row " << i;
  }
  EXPECT_TRUE(std::filesystem::is_empty(TempFolder()));
}

// A page below the large-page size is converted in memory: it reads the same
// without a temporary folder, where a large page cannot be read.
TEST_F(LargePageTest, OnlyALargePageNeedsTheTemporaryFolder) {
  const std::vector<std::string> one = RowsOfOnePage();
  std::filesystem::remove_all(TempFolder());
  const std::string page = StoredPage();
  EXPECT_EQ(ParseHtml(page), static_cast<int>(one.size()));
  EXPECT_EQ(RowLines(tableMas), one);
  EXPECT_THROW(ParseHtml(Repeated(page, CopiesPastTheThreshold(page))),
               std::runtime_error);
}

// The converted page read back as it grows gives the bytes of the plain
// conversion, on a helper thread or not; a source that cannot be opened
// gives no byte and says so.
class ConvertedPageTest : public ChartFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ConvertedPageTest, ReadsBackThePlainConversion) {
  const std::string source = WritePage("mimozabs1010517.html", Repeated(StoredPage(), 24));
  const std::string plain = TempFolder() + "plain.txt";
  ASSERT_EQ(ConvertPageFile(source, plain).status, PageConversion::Status::kConverted);
  const std::string growing = TempFolder() + "growing.txt";
  std::ofstream(growing).close();  // reserved, as the temporary file is

  ConvertedPage converted(source, growing, GetParam());
  Result<File> file = File::OpenRead(growing);
  ASSERT_TRUE(file);
  std::string got;
  char piece[4096];
  for (;;) {
    const Result<std::size_t> n = converted.Read(*file, piece, sizeof piece, [] {});
    ASSERT_TRUE(n);
    if (*n == 0) break;
    got.append(piece, *n);
  }
  EXPECT_EQ(converted.Finish({}).status, PageConversion::Status::kConverted);
  EXPECT_EQ(got, *ReadWholeFile(plain));
}

TEST_P(ConvertedPageTest, MissingSourceGivesNoByte) {
  const std::string growing = TempFolder() + "growing.txt";
  std::ofstream(growing).close();
  ConvertedPage converted(CacheFolder() + "/missing.html", growing, GetParam());
  Result<File> file = File::OpenRead(growing);
  ASSERT_TRUE(file);
  char piece[64];
  const Result<std::size_t> n = converted.Read(*file, piece, sizeof piece, {});
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
  EXPECT_EQ(converted.Finish({}).status, PageConversion::Status::kNoSource);
}

INSTANTIATE_TEST_SUITE_P(AlongsideOrNot, ConvertedPageTest, ::testing::Bool());

}  // namespace
}  // namespace mimozabs::testing
