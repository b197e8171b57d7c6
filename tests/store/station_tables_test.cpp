// The station tables on their files: defaults, conversion, recording, and the
// file replacement with its ".old" backup.
#include <gtest/gtest.h>

#include "platform/error_text.h"
#include "platform/codec.h"
#include "platform/fault.h"
#include "store/station_tables.h"
#include "store/store_fixture.h"

namespace mimozabs {
namespace {

using store_test::Exists;
using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;

class StationTables : public ::testing::Test {
 protected:
  void SetUp() override {
    tv_.SetFileName(folder_ / "tvconvert.csv");
    chData_.SetFileName(folder_ / "tvchdata.csv");
  }

  ScratchFolder folder_;
  TMemTable tv_ = MakeTableTV();
  TMemTable chData_ = MakeTableTVChData();
};

const char8_t kDefaultFile[] =
    u8"\"元のTV局名\",\"新しいTV局名\",\r\n"
    u8"\"ＮＨＫ ＢＳ ｈｉ\",\"NHKハイビジョン\",\r\n"
    u8"\"スター・チャンネル\",\"スターCH\",\r\n"
    u8"\"ＢＳーｉ\",\"BS-i\",\r\n"
    u8"\"ＢＳジャパン\",\"BSジャパン\",\r\n"
    u8"\"ＢＳフジ\",\"BSフジ\",\r\n"
    u8"\"ＢＳ朝日\",\"BS朝日\",\r\n"
    u8"\"ＢＳ日テレ\",\"BS日テレ\",\r\n"
    u8"\"ＮＨＫ ＢＳ１\",\"ＮＨＫ衛星第一\",\r\n"
    u8"\"ＮＨＫ ＢＳ２\",\"ＮＨＫ衛星第二\",\r\n"
    u8"\"ＢＳ１１\",\"BSイレブン\",\r\n"
    u8"\"ＴｗｅｌｌＶ\",\"トゥエルビ\",\r\n"
    u8"\"ウェザーニュース\",\"ウェザーニュース\",\r\n";

TEST_F(StationTables, FirstRunCreatesTheTwelveDefaults) {
  ASSERT_TRUE(EnsureDefaultConversions(tv_).ok());
  EXPECT_FALSE(tv_.Active());
  EXPECT_EQ(ReadBytes(folder_ / "tvconvert.csv"), Sj(kDefaultFile));
  // "ＢＳーｉ" holds the long vowel mark 815B, not a hyphen or minus.
  EXPECT_NE(ReadBytes(folder_ / "tvconvert.csv").find("\x82\x61\x82\x72\x81\x5B\x82\x89"),
            std::string::npos);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvconvert.csv"}));

  // The second run changes nothing but keeps the previous file as .old.
  ASSERT_TRUE(EnsureDefaultConversions(tv_).ok());
  EXPECT_EQ(ReadBytes(folder_ / "tvconvert.csv"), Sj(kDefaultFile));
  EXPECT_EQ(ReadBytes(folder_ / "tvconvert.old"), Sj(kDefaultFile));
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvconvert.csv", "tvconvert.old"}));
}

TEST_F(StationTables, UserEditsStayAndDeletedDefaultsComeBackAtTheEnd) {
  const std::string edited = Sj(u8"\"元のTV局名\",\"新しいTV局名\",\r\n"
                                u8"\"ＢＳフジ\",\"フジ\",\r\n"
                                u8"\"ＢＳフジ\",\"second\",\r\n"
                                u8"\"BS11\",,\r\n");
  WriteBytes(folder_ / "tvconvert.csv", edited);
  ASSERT_TRUE(EnsureDefaultConversions(tv_).ok());
  const std::string after = ReadBytes(folder_ / "tvconvert.csv");
  EXPECT_EQ(after.substr(0, edited.size()), edited);
  EXPECT_EQ(after.find(Sj(u8"\"BSフジ\"")), std::string::npos);  // the pair was not added again
  EXPECT_NE(after.find(Sj(u8"\"ウェザーニュース\",\"ウェザーニュース\",\r\n")), std::string::npos);
  EXPECT_EQ(ReadBytes(folder_ / "tvconvert.old"), edited);

  ASSERT_TRUE(tv_.Open().ok());
  EXPECT_EQ(tv_.RecordCount(), 3u + 11u);
  struct Case {
    std::string in, out;
  } cases[] = {
      {Sj(u8"ＢＳフジ"), Sj(u8"フジ")},          // the first of two rows decides
      {"BS11", "BS11"},                            // an empty new name keeps the name
      {Sj(u8"ＢＳ１１"), Sj(u8"BSイレブン")},
      {"BS11 ", "BS11 "},
      {Sj(u8"ｂｓフジ"), Sj(u8"ｂｓフジ")},        // width and case count
      {"unknown", "unknown"},
      {"", ""},
  };
  tv_.Last();
  for (const Case& c : cases) EXPECT_EQ(ConvertStationName(tv_, c.in), c.out) << c.in;
  EXPECT_EQ(tv_.RecNo(), tv_.RecordCount() - 1);  // the lookup leaves the cursor alone
  ASSERT_TRUE(tv_.Close().ok());
  EXPECT_EQ(ConvertStationName(tv_, Sj(u8"ＢＳフジ")), Sj(u8"ＢＳフジ"));  // closed: unchanged
}

TEST_F(StationTables, RecordStationsAddsNewStationsWithTheirNumber) {
  WriteBytes(folder_ / "tvchdata.csv",
             "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n\"BS1\",\"101\",\"http://keep/\",\r\n");
  ASSERT_TRUE(RecordStations(chData_, {"BS1", "  ", "BS2", "BS2", " BS1", "Short", "NoId"},
                             {"bs_999999", "bs_777", "bs_103xyz", "bs_104", "bs_105", "bs_1"})
                  .ok());
  EXPECT_FALSE(chData_.Active());
  EXPECT_EQ(ReadBytes(folder_ / "tvchdata.csv"),
            "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n"
            "\"BS1\",\"101\",\"http://keep/\",\r\n"
            "\"BS2\",\"103\",,\r\n"
            "\" BS1\",\"105\",,\r\n"
            "\"Short\",\"1\",,\r\n"
            "\"NoId\",\"\",,\r\n");
  EXPECT_TRUE(Exists(folder_ / "tvchdata.old"));
  // A station already there keeps its first number.
  ASSERT_TRUE(RecordStations(chData_, {"BS2"}, {"bs_200"}).ok());
  EXPECT_NE(ReadBytes(folder_ / "tvchdata.csv").find("\"BS2\",\"103\","), std::string::npos);
}

TEST_F(StationTables, MissingFileGivesAnEmptyTable) {
  ASSERT_TRUE(tv_.Open().ok());
  EXPECT_EQ(tv_.RecordCount(), 0u);
  ASSERT_TRUE(tv_.Close().ok());
  EXPECT_EQ(ReadBytes(folder_ / "tvconvert.csv"), Sj(u8"\"元のTV局名\",\"新しいTV局名\",\r\n"));
  EXPECT_FALSE(Exists(folder_ / "tvconvert.old"));
}

TEST_F(StationTables, BadCellKeepsTheFileItCouldNotRead) {
  // A table whose reading stopped at a bad cell must not write its partial
  // rows over the file: the rows after the bad line would be lost.
  TMemTable t(std::vector<FieldDef>{{"Name", FieldKind::kText, 10, "Name"},
                                     {"Number", FieldKind::kInteger, 0, "Number"}});
  t.SetFileName(folder_ / "numbers.csv");
  t.SetBackupExtension(".old");
  const std::string file = "\"Name\",\"Number\",\r\n\"a\",\"1\",\r\n\"b\",\"x\",\r\n\"c\",\"3\",\r\n";
  WriteBytes(folder_ / "numbers.csv", file);
  const TableStatus status = t.Open();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find(folder_ / "numbers.csv 3"), std::string::npos) << status.message;
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.RecordCount(), 1u);
  EXPECT_TRUE(t.Close().ok());
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(ReadBytes(folder_ / "numbers.csv"), file);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"numbers.csv"}));
}

TEST_F(StationTables, FileThatCannotBeReadLeavesTheTableClosed) {
  WriteBytes(folder_ / "tvconvert.csv", Sj(kDefaultFile));
  fault::FailAt(1);
  const TableStatus status = tv_.Open();
  fault::FailAt(0);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find(FullPath(folder_ / "tvconvert.csv")), std::string::npos) << status.message;
  EXPECT_FALSE(tv_.Active());
  EXPECT_TRUE(tv_.Close().ok());  // nothing to close, nothing written
  EXPECT_EQ(ReadBytes(folder_ / "tvconvert.csv"), Sj(kDefaultFile));
}

TEST_F(StationTables, ReopenedProgrammeTableKeepsItsFlag) {
  TMemTable mas(std::vector<FieldDef>{{"flag", FieldKind::kInteger, 0, Sj(u8"予備")},
                                       {"Filler", FieldKind::kCalculated, 255, Sj(u8"予備")}});
  mas.SetFileName(folder_ / "mimozabsd.dat");
  ASSERT_TRUE(mas.Open().ok());
  mas.Append();
  mas.SetInteger("flag", 536870913);
  mas.Post();
  ASSERT_TRUE(mas.Close().ok());
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"mimozabsd.dat"}));
  ASSERT_TRUE(mas.Open().ok());
  EXPECT_EQ(mas.AsInteger("flag"), 536870913);
  EXPECT_TRUE(mas.IsNull("Filler"));
  ASSERT_TRUE(mas.Close().ok());
}

// Every failing file operation of a close, in turn: the file is then the old
// one, or the new one with the old one as backup, never missing; the table
// keeps its rows; no ".$$$" file is left behind.
TEST_F(StationTables, CloseFailingAtEveryStepLosesNothing) {
  const std::string oldFile = Sj(kDefaultFile);
  std::uint64_t n = 1;
  for (;; ++n) {
    WriteBytes(folder_ / "tvconvert.csv", oldFile);
    WriteBytes(folder_ / "tvconvert.old", "older");
    ASSERT_TRUE(tv_.Open().ok());
    tv_.Append();
    tv_.SetText("OldChannel", "new");
    tv_.Post();
    const std::string newFile = tv_.SaveToCsv();
    fault::FailAt(n);
    const TableStatus status = tv_.Close();
    const bool fired = fault::Fired();
    fault::FailAt(0);
    if (!fired) {
      ASSERT_TRUE(status.ok());
      EXPECT_EQ(ReadBytes(folder_ / "tvconvert.csv"), newFile);
      EXPECT_EQ(ReadBytes(folder_ / "tvconvert.old"), oldFile);
      break;
    }
    EXPECT_FALSE(status.ok()) << n;
    EXPECT_TRUE(tv_.Active()) << n;
    EXPECT_EQ(tv_.SaveToCsv(), newFile) << n;
    const bool hasFile = Exists(folder_ / "tvconvert.csv");
    const std::string now = hasFile ? ReadBytes(folder_ / "tvconvert.csv") : std::string();
    const std::string backup = ReadBytes(folder_ / "tvconvert.old");
    EXPECT_TRUE(hasFile) << n;
    EXPECT_TRUE(now == oldFile || (now == newFile && backup == oldFile)) << n;
    EXPECT_TRUE(backup == oldFile || backup == "older") << n;
    EXPECT_FALSE(Exists(folder_ / "tvconvert.$$$")) << n;
    tv_.Cancel();
    ASSERT_TRUE(tv_.Close().ok()) << n;  // a later close still writes everything
    EXPECT_EQ(ReadBytes(folder_ / "tvconvert.csv"), newFile) << n;
  }
  EXPECT_GT(n, 4u);
  std::printf("table close fail-at-N: %llu runs\n", static_cast<unsigned long long>(n));
  RecordProperty("close_fail_at_n_runs", static_cast<int>(n));
}

}  // namespace
}  // namespace mimozabs
