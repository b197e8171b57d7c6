// The merge at its edges: flags already set when it starts, a data set that
// takes BS while the intermediate file is missing, and a description that
// quotes the header mark.
#include <gtest/gtest.h>

#include "platform/codec.h"
#include "store/merge_fixture.h"
#include "store/programme_table.h"

namespace mimozabs {
namespace {

using namespace merge_test;

class ReviewMergeEdges : public MergeFixture {};

TEST_F(ReviewMergeEdges, FlagsSetBeforeTheMerge) {
  struct Case {
    const char* name;
    bool stop;
    bool skip;
    const char* after;  // data file 0 afterwards
  };
  const Case cases[] = {
      // A stop ends the loop before the first data set; the file still goes.
      {"stop", true, false, "old\r\n"},
      // A skip is cleared at the start of each data set.
      {"skip", false, true, "old\r\nrow\r\n"},
  };
  settings_.takesBS = {0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Data(0), "old\r\n");
    WriteBytes(Intermediate(), Header() + "row\r\n");
    flags_ = {};
    flags_.StopRequested = c.stop;
    flags_.SkipRequested = c.skip;
    const MergeResult result = Run(1);
    EXPECT_EQ(result.outcome, c.stop ? Outcome::kStopped : Outcome::kCompleted);
    EXPECT_EQ(ReadBytes(Data(0)), c.after);
    EXPECT_FALSE(Exists(Intermediate()));
    EXPECT_EQ(view_.detail, "");
  }
}

TEST_F(ReviewMergeEdges, MissingIntermediateFileTouchesNoDataFile) {
  settings_.takesBS = {0, 1};
  WriteBytes(Data(0), "old\r\n");
  EXPECT_EQ(Run(2).outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data(0)), "old\r\n");
  EXPECT_FALSE(Exists(Data(1)));
  // No data set label, only the clearing at the end; a pump per data set.
  EXPECT_EQ(view_.details, std::vector<std::string>{""});
  EXPECT_EQ(view_.pumps, 2);
}

TEST_F(ReviewMergeEdges, ADescriptionQuotingTheHeaderMarkIsNoHeaderLine) {
  // The table doubles the quotes of a text, so a row never holds the mark.
  TMemTable table = MakeTableMas();
  table.SetFileName(Intermediate());
  ASSERT_TRUE(table.Open().ok());
  table.Append();
  table.SetText("Memo", Sj(u8"\"開始時間\",\"チャンネル\""));
  table.Post();
  ASSERT_TRUE(table.Close().ok());
  const std::string written = ReadBytes(Intermediate());

  settings_.takesBS = {0};
  WriteBytes(Data(0), "old\r\n");
  EXPECT_EQ(Run(1).outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data(0)), "old\r\n" + written.substr(Header().size()));
}

}  // namespace
}  // namespace mimozabs
