// Whole passes against the sample site while it serves its pages in another
// layout, one change at a time, as site owners change sites: a change that
// must not matter gives the very rows of the unchanged site and no line; a
// change that moves a landmark gives the one error line, naming what moved,
// and no row known wrong; a day the site has not filled yet gives a plain
// line only. Each case is one real pass of one day (or three).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "app/pass.h"
#include "platform/codec.h"
#include "support/pass_host.h"
#include "support/scratch_folder.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The data file's rows, without the header line.
std::set<std::string> RowsOf(const std::string& data) {
  std::set<std::string> rows;
  std::size_t start = data.find("\r\n");
  if (start == std::string::npos) return rows;
  for (start += 2; start < data.size();) {
    const std::size_t end = data.find("\r\n", start);
    rows.insert(data.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return rows;
}

// The log's lines in UTF-8 that hold `needle`.
std::vector<std::string> LinesWith(const std::string& log, const std::string& needle) {
  std::vector<std::string> lines;
  const std::string text = SjisToUtf8(log);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    const std::string line = text.substr(start, end - start);
    if (line.find(needle) != std::string::npos) lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

class PassLayoutTest : public testing::PassHostTest {
 protected:
  struct Outcome {
    std::string data;  // tvdata0.csv
    std::string log;   // ytk.log
  };

  // One pass of `days` days from a clean host folder, with the site's rules.
  Outcome Run(const std::vector<std::string>& rules, int days = 1) {
    std::filesystem::remove_all(portable::PathOf(host / "Cache"));
    std::filesystem::remove(portable::PathOf(host / "ytk.log"));
    std::filesystem::remove(portable::PathOf(host / "tvdata0.csv"));
    EXPECT_TRUE(site.Reset());
    for (const std::string& rule : rules) EXPECT_TRUE(site.Control(rule)) << rule;
    WriteFileBytes(host / "ytk.ini", "[TSetup]\r\nNoDLLAfterDays_Text=" + std::to_string(days) +
                                         "\r\nmimozabs_site_base=" + site.Base() +
                                         "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
    {
      TLogFile log(clock, plugin, plugin + "/mimozabs");
      Pass pass(view, log, PassEnvironment{plugin, clock, sleeper, {}});
      pass.Controller().FormActivate();
      pass.Controller().FormClose();
    }
    return {ReadFileBytes(host / "tvdata0.csv"), ReadFileBytes(host / "ytk.log")};
  }
};

const std::string kLayoutLine = "ページから番組を読み取れません(サイトの形式が変わった可能性があります)";

TEST_F(PassLayoutTest, ChangesThatMustNotMatterGiveTheSameRowsAndNoLine) {
  const Outcome healthy = Run({});
  ASSERT_GT(RowsOf(healthy.data).size(), 300u);
  ASSERT_TRUE(LinesWith(healthy.log, "(C.ERROR)").empty());
  for (const char* change : {"absolute", "attributes", "classes", "wrappers", "shiftjis"}) {
    SCOPED_TRACE(change);
    const Outcome changed = Run({std::string("mode=layout&layout=") + change});
    EXPECT_TRUE(changed.data == healthy.data) << "the rows differ";
    EXPECT_EQ(LinesWith(changed.log, "(C.ERROR)"), std::vector<std::string>{});
  }
}

TEST_F(PassLayoutTest, ChangesThatMoveALandmarkGiveTheLineAndNoRowKnownWrong) {
  const std::set<std::string> healthy = RowsOf(Run({}).data);
  ASSERT_GT(healthy.size(), 300u);
  struct Case {
    const char* change;
    const char* words;  // what the line names besides the rows, "" for nothing
    bool rows;          // the pages still give rows (their values spoiled, and told)
  };
  const Case cases[] = {
      // No rows at all: the station or start of every programme is unknown.
      {"codes", " 読めない所: 放送局コード", false},
      {"dates", " 読めない所: 番組の日時", false},
      // No rows: nothing a row needs is where the reader looks.
      {"cells", "", false},
      {"apart", "", false},
      {"quotes", "", false},
      // Rows, told: their lengths, descriptions or genres are lost.
      {"heights", " 読めない所: 番組の長さ", true},
      {"summaries", " 読めない所: 番組説明", true},
      {"genres", " 読めない所: ジャンル", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const Outcome changed = Run({std::string("mode=layout&layout=") + c.change});
    EXPECT_EQ(LinesWith(changed.log, "読み取れません"),
              std::vector<std::string>{"ytk.log: 12月22日(火): 16" + kLayoutLine + c.words + " (C.ERROR)"});
    const std::set<std::string> rows = RowsOf(changed.data);
    if (!c.rows) {
      EXPECT_TRUE(rows.empty()) << rows.size() << " rows, e.g. " << SjisToUtf8(*rows.begin());
    } else {
      EXPECT_GT(rows.size(), healthy.size() / 2);
    }
  }
}

// A page in Shift-JIS that declares UTF-8 is not read as garbage: no rows,
// one line that tells why.
TEST_F(PassLayoutTest, APageNotInTheEncodingItDeclaresGivesNoRowsAndOneLine) {
  const Outcome changed = Run({"mode=layout&layout=mislabelled&panel=2"});
  EXPECT_EQ(LinesWith(changed.log, "読み取れません"),
            std::vector<std::string>{
                "ytk.log: 12月22日(火): 4ページの文字コードがUTF-8として正しくないため読み取れません (C.ERROR)"});
  for (const std::string& row : RowsOf(changed.data)) {
    ASSERT_EQ(row.find("\"?"), std::string::npos) << SjisToUtf8(row);
  }
  EXPECT_FALSE(RowsOf(changed.data).empty()) << "the other panels' rows";
}

// The site fills its days in order: the last day of the pass half empty,
// with today and tomorrow read well, is no layout change. The same shortfall
// on today is one.
TEST_F(PassLayoutTest, ADayTheSiteHasNotFilledYetIsNoLayoutChange) {
  const Outcome farDay = Run({"mode=layout&layout=unfilled&day=20261224"}, 3);
  EXPECT_EQ(LinesWith(farDay.log, "(C.ERROR)"), std::vector<std::string>{});
  const std::vector<std::string> plain = LinesWith(farDay.log, "まだ番組表がありません");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].rfind("12月24日(木): サイトにまだ番組表がありません(", 0), 0u) << plain[0];

  const Outcome nearDay = Run({"mode=layout&layout=unfilled&day=20261222"}, 3);
  const std::vector<std::string> lines = LinesWith(nearDay.log, "読み取れません");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ytk.log: 12月22日(火): ", 0), 0u) << lines[0];
  EXPECT_TRUE(LinesWith(nearDay.log, "まだ番組表がありません").empty());
}

}  // namespace
}  // namespace mimozabs
