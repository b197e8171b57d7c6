#include "fetch/leftover_temp_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <set>

#include "platform/fault.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "support/portable.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing_support::ScratchFolder;
namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class LeftoverTempFiles : public ::testing::Test {
 protected:
  void TearDown() override { fault::FailAt(0); }

  // A file last written `age` ago.
  void Plant(const std::string& name, milliseconds age) {
    dir_.Write(name, "bytes so far");
    ASSERT_TRUE(portable::SetWriteAge(dir_ / name, age)) << name;
  }

  ScratchFolder dir_;
};

// Only an old file of the exact form goes; a fresh one, one of a minute
// under the hour and every look-alike stay, however old. (The look-alike in
// capitals has a number of its own: on Windows names that differ in case
// only are one file.)
TEST_F(LeftoverTempFiles, OnlyOldFilesOfTheExactFormGo) {
  Plant("_v1234567.tmp", hours(2));
  Plant("_v235959999.tmp", hours(24 * 30));
  Plant("_v0930154.tmp", hours(1) + seconds(5));
  Plant("_v1000000.tmp", seconds(1));              // a pass's own, in use
  Plant("_v1100000.tmp", minutes(59));             // not yet an hour
  Plant("_v1200000.tmp", -minutes(30));            // ahead of the clock
  for (const char* alike : {"_v123456.tmp", "_v1234567890.tmp", "_v12345607.tmp", "_v2534567.tmp",
                            "x_v1234567.tmp", "_v1234567.tmp.bak", "_v2345678.TMP", "_v12a4567.tmp",
                            "mimozabsd.dat", "tvconvert.$$$"}) {
    Plant(alike, hours(2));
  }
  EXPECT_EQ(RemoveLeftoverTempFiles(dir_.path()), 3);
  EXPECT_EQ(Names(dir_.path()),
            (std::set<std::string>{"_v1000000.tmp", "_v1100000.tmp", "_v1200000.tmp", "_v123456.tmp",
                                   "_v1234567890.tmp", "_v12345607.tmp", "_v2534567.tmp", "x_v1234567.tmp",
                                   "_v1234567.tmp.bak", "_v2345678.TMP", "_v12a4567.tmp", "mimozabsd.dat",
                                   "tvconvert.$$$"}));
}

// The replacing copies that a kill left beside their destination (a cache
// page, a station file's backup): only old ones of the exact form go.
TEST_F(LeftoverTempFiles, OldReplacingCopiesOfOurFormGo) {
  Plant("mimozabs1122210.html.copy-4242-17", hours(2));
  Plant("tvconvert.old.copy-7-123456", hours(30));
  Plant("tvchdata.old.copy-7-8", minutes(10));  // perhaps a copy in hand
  for (const char* alike : {"mimozabs1122210.html", "a.copy-1", "a.copy-x-1", "a.copy-1-2.bak", ".copy-1-2"}) {
    Plant(alike, hours(2));
  }
  EXPECT_EQ(RemoveLeftoverCopies(dir_.path()), 2);
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"tvchdata.old.copy-7-8", "mimozabs1122210.html",
                                                      "a.copy-1", "a.copy-x-1", "a.copy-1-2.bak", ".copy-1-2"}));
}

// The age bound itself, where planted files cannot reach it exactly (time
// passes between the planting and the listing): an hour to the millisecond
// goes, a millisecond less stays.
TEST(LeftoverTempFileAge, AnHourOldGoesAMillisecondLessStays) {
  const struct {
    milliseconds age;
    bool leftover;
  } cases[] = {
      {hours(1), true},
      {hours(1) - milliseconds(1), false},
      {hours(1) + milliseconds(1), true},
      {milliseconds(0), false},
      {-hours(2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeftoverTempFile(FileAge{"_v1234567.tmp", c.age}), c.leftover) << c.age.count();
    EXPECT_FALSE(IsLeftoverTempFile(FileAge{"_v123456.tmp", c.age})) << c.age.count();
  }
}

// Of the names of the form, only this user's regular files go: a link
// stays (and so does what it points to), a folder stays, and so does
// another user's file in a shared temporary folder.
TEST_F(LeftoverTempFiles, OnlyTheUsersOwnFilesGo) {
  Plant("target", hours(2));
  std::set<std::string> expected = {"target", "_v1234568.tmp"};
  // Wine lets no program make a link; Linux always does.
  if (portable::PlantFileLink(dir_ / "target", dir_ / "_v1234567.tmp")) expected.insert("_v1234567.tmp");
  fs::create_directory(dir_ / "_v1234568.tmp");
  ASSERT_TRUE(portable::SetWriteAge(dir_ / "_v1234568.tmp", hours(2)));
#ifndef _WIN32
  // Another user's file: only root can make one.
  if (geteuid() == 0) {
    Plant("_v1234569.tmp", hours(2));
    ASSERT_EQ(chown((dir_ / "_v1234569.tmp").c_str(), 12345, 12345), 0);
    expected.insert("_v1234569.tmp");
  }
#endif
  EXPECT_EQ(RemoveLeftoverTempFiles(dir_.path()), 0);
  EXPECT_EQ(Names(dir_.path()), expected);
}

// A listing or a removal that fails is no failure of the pass: nothing is
// thrown, the other files still go.
TEST_F(LeftoverTempFiles, FailuresLeaveTheFilesAndGoOn) {
  EXPECT_EQ(RemoveLeftoverTempFiles(dir_ / "missing/"), 0);
  Plant("_v1234567.tmp", hours(2));
  Plant("_v1234568.tmp", hours(2));
  fault::FailAt(1);
  EXPECT_EQ(RemoveLeftoverTempFiles(dir_.path()), 0);  // the listing fails
  fault::FailAt(2);
  EXPECT_EQ(RemoveLeftoverTempFiles(dir_.path()), 1);  // the first removal fails
  fault::FailAt(0);
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"_v1234567.tmp"}));
}

}  // namespace
}  // namespace mimozabs
