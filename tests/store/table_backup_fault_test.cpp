// Closing a table with a backup while each file operation fails in turn: the
// table's file is always there, the old one or the new one, and the backup
// beside the new one is the old one. (A backup made by moving the file away
// left, when the last rename failed, no file at all: a station conversion
// table edited by the user was then found missing by the next pass.)
#include <gtest/gtest.h>

#include "platform/fault.h"
#include "store/station_tables.h"
#include "store/store_fixture.h"

namespace mimozabs {
namespace {

using store_test::Exists;
using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;

TEST(TableBackupFault, TheFileIsNeverMissingWhateverStepOfTheCloseFails) {
  ScratchFolder folder;
  const std::string file = folder / "tvconvert.csv";
  const std::string backup = folder / "tvconvert.old";
  TMemTable table = MakeTableTV();
  table.SetFileName(file);
  const std::string oldFile = "\"OldChannel\",\"NewChannel\",\r\n\"a\",\"b\",\r\n";
  std::uint64_t n = 1;
  for (;; ++n) {
    WriteBytes(file, oldFile);
    WriteBytes(backup, "older");
    ASSERT_TRUE(table.Open().ok());
    table.Append();
    table.SetText("OldChannel", "new");
    table.Post();
    const std::string newFile = table.SaveToCsv();
    fault::FailAt(n);
    const TableStatus status = table.Close();
    const bool fired = fault::Fired();
    fault::FailAt(0);
    ASSERT_TRUE(Exists(file)) << "step " << n << " left no file";
    const std::string now = ReadBytes(file);
    const std::string saved = ReadBytes(backup);
    if (!fired) {
      ASSERT_TRUE(status.ok());
      EXPECT_EQ(now, newFile);
      EXPECT_EQ(saved, oldFile);
      break;
    }
    EXPECT_FALSE(status.ok()) << n;
    EXPECT_TRUE(now == oldFile || now == newFile) << n;
    if (now == newFile) {
      EXPECT_EQ(saved, oldFile) << n;
    } else {
      EXPECT_TRUE(saved == "older" || saved == oldFile) << n;
    }
    EXPECT_FALSE(Exists(folder / "tvconvert.$$$")) << n;
    table.Cancel();
    ASSERT_TRUE(table.Close().ok()) << n;
  }
  EXPECT_GT(n, 4u);
}

}  // namespace
}  // namespace mimozabs
