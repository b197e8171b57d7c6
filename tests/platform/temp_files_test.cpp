/*
 * Checks how the temporary folder is chosen from the environment, how temporary file names are
 * made and reserved, and which names are recognised as such. Most naming tests use a fixed clock,
 * so the exact name can be predicted from the time of day. Environment tests clear the three
 * variables first and have them restored afterwards. The naming fixture gives each test its own
 * folder and turns fault injection off at the end.
 */
#include "platform/temp_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/fault.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace mimozabs {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using testing_support::ScratchFolder;

// The date is fixed and arbitrary; the expected names show only the time of day.
LocalMillis At(int h, int m, int s, int ms) {
  using namespace std::chrono;
  return LocalMillis(local_days(year(2024) / 1 / 5).time_since_epoch() + hours(h) + minutes(m) +
                     seconds(s) + milliseconds(ms));
}

// Sets or clears the three variables for one test and puts them back after.
class TempEnvironment {
 public:
  TempEnvironment() {
    for (int i = 0; i < 3; ++i) {
      const char* value = getenv(kNames[i]);
      // nullopt records that the variable was unset, so the destructor unsets it again instead of
      // leaving it empty. Clearing all three keeps the settings of the machine running the tests
      // out of the results.
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(kNames[i]);
    }
  }
  ~TempEnvironment() {
    for (int i = 0; i < 3; ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[3] = {"temp", "TEMP", "TMPDIR"};

 private:
  std::optional<std::string> saved_[3];
};

// A null pointer leaves that variable unset, which is a different case from one set to blanks. The
// last field is the folder expected, with its closing slash.
struct FolderCase {
  const char* name;
  const char* temp;
  const char* upper_temp;
  const char* tmpdir;
  std::string folder;
};

class TempFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(TempFolderTest, ReadsTheEnvironment) {
  TempEnvironment environment;
  const FolderCase& c = GetParam();
  if (c.temp) setenv("temp", c.temp, 1);
  if (c.upper_temp) setenv("TEMP", c.upper_temp, 1);
  if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1);
  EXPECT_EQ(GetTempFolder(), c.folder);
}

// These two stand on either side of the length limit: 260 characters are passed over, while 1 +
// 258 = 259 are kept. FolderCase stores bare pointers, so the strings must be built before the
// suite below and outlive it.
const std::string kLong(260, 'x');
const std::string kLongest = "/" + std::string(258, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TempFolderTest,
    testing::Values(
        FolderCase{"Nothing", nullptr, nullptr, nullptr, "/tmp/"},
        FolderCase{"LowerFirst", "/a", "/b", "/c", "/a/"},
        FolderCase{"UpperNext", nullptr, "/b", "/c", "/b/"},
        FolderCase{"TmpdirLast", nullptr, nullptr, "/c/", "/c/"},
        FolderCase{"Trimmed", "  /a b/ ", nullptr, nullptr, "/a b/"},
        FolderCase{"BlankGivesWay", "   ", "/b", nullptr, "/b/"},
        FolderCase{"TooLongGivesWay", kLong.c_str(), nullptr, nullptr, "/tmp/"},
        FolderCase{"LongestKept", kLongest.c_str(), nullptr, nullptr, kLongest + "/"},
        FolderCase{"Utf8Kept", "/ホーム/一時", nullptr, nullptr, "/ホーム/一時/"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class TempFileNameTest : public testing::Test {
 protected:
  // A failed ASSERT leaves a test early, perhaps with a fault still armed; switching it off here
  // keeps it from hitting the next test.
  void TearDown() override { fault::FailAt(0); }
  ScratchFolder dir_;
};

TEST_F(TempFileNameTest, NameFollowsThePatternAndIsReserved) {
  FixedClock clock(At(9, 30, 15, 42));
  const auto name = MakeTempFileNameIn(dir_.path(), clock);
  ASSERT_TRUE(name);
  // 09:30:15 gives "093015", and the 42 milliseconds follow without padding, hence "09301542".
  EXPECT_EQ(*name, dir_ / "_v09301542.tmp");
  EXPECT_EQ(FileSize(*name).value(), 0u);
  struct stat info {};
  ASSERT_EQ(lstat(name->c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  clock.Set(At(0, 0, 0, 0));
  // Midnight gives the shortest form, six digits and a single 0; the last millisecond of the day
  // gives the longest, with nine digits.
  EXPECT_EQ(MakeTempFileNameIn(dir_.path(), clock).value(), dir_ / "_v0000000.tmp");
  clock.Set(At(23, 59, 59, 999));
  EXPECT_EQ(MakeTempFileNameIn(dir_.path(), clock).value(), dir_ / "_v235959999.tmp");
}

TEST_F(TempFileNameTest, TwoCallsInOneMillisecondDiffer) {
  const FixedClock clock(At(12, 0, 0, 5));
  const std::string first = MakeTempFileNameIn(dir_.path(), clock).value();
  const std::string second = MakeTempFileNameIn(dir_.path(), clock).value();
  EXPECT_NE(first, second);
  // The clock stands still, so the difference comes from the first call's file: with
  // "_v1200005.tmp" taken, the next millisecond is tried.
  EXPECT_EQ(second, dir_ / "_v1200006.tmp");
}

TEST_F(TempFileNameTest, PlantedFileOrLinkIsNeverUsed) {
  const FixedClock clock(At(10, 0, 0, 0));
  dir_.Write("_v1000000.tmp", "planted");
  // The link dangles, yet its name still counts as taken. With milliseconds 0 and 1 both occupied,
  // the call must settle on 2 and must not create "victim" through the link.
  ASSERT_EQ(symlink((dir_ / "victim").c_str(), (dir_ / "_v1000001.tmp").c_str()), 0);
  const std::string name = MakeTempFileNameIn(dir_.path(), clock).value();
  EXPECT_EQ(name, dir_ / "_v1000002.tmp");
  EXPECT_EQ(dir_.Read("_v1000000.tmp"), "planted");
  EXPECT_FALSE(FileExists(dir_ / "victim"));
}

TEST_F(TempFileNameTest, FailuresAreReported) {
  const FixedClock clock(At(10, 0, 0, 0));
  EXPECT_EQ(MakeTempFileNameIn(dir_ / "missing/", clock).error(),
            std::errc::no_such_file_or_directory);
  fault::FailAt(1);
  EXPECT_EQ(MakeTempFileNameIn(dir_.path(), clock).error(), std::errc::io_error);
  fault::FailAt(0);
  // The failed call must not leave a reserved file behind.
  EXPECT_TRUE(ListFiles(dir_.path(), "*").value().empty());
}

// Exactly the names MakeTempFileName can give count as its names: every
// millisecond of a day, and nothing that merely looks alike.
TEST(TempFileNameFormTest, EveryNameMadeIsRecognised) {
  FixedClock clock(At(0, 0, 0, 0));
  ScratchFolder dir;
  // 2000 steps of 43.207 s make 86,414 s, 14 s more than a day, so the clock passes through every
  // hour.
  for (int step = 0; step < 2000; ++step) {
    // Steps of 43.2 s + 7 ms reach every hour and all millisecond lengths.
    clock.Advance(milliseconds(43207));
    const std::string path = MakeTempFileNameIn(dir.path(), clock).value();
    // The scratch path ends in a slash, so cutting off its length leaves the bare file name.
    const std::string name = path.substr(dir.path().size());
    EXPECT_TRUE(IsTempFileName(name)) << name;
    EXPECT_FALSE(RemoveFile(path));
  }
}

struct NameCase {
  const char* name;
  bool ours;
};

class TempFileNameFormCases : public testing::TestWithParam<NameCase> {};

TEST_P(TempFileNameFormCases, Recognises) { EXPECT_EQ(IsTempFileName(GetParam().name), GetParam().ours); }

// The first six digits must be a valid time of day, and the one to three after them are
// milliseconds as the maker writes them. So "07" is refused because 7 ms is written "7", while a
// lone "0" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, TempFileNameFormCases,
    testing::Values(NameCase{"_v0000000.tmp", true},     // 00:00:00.0
                    NameCase{"_v1234567.tmp", true},     // 12:34:56.7
                    NameCase{"_v12345678.tmp", true},    // 12:34:56.78
                    NameCase{"_v123456789.tmp", true},   // 12:34:56.789
                    NameCase{"_v235959999.tmp", true},   // 23:59:59.999
                    NameCase{"_v123456.tmp", false},     // no milliseconds
                    NameCase{"_v1234567890.tmp", false}, // too many digits
                    NameCase{"_v12345607.tmp", false},   // milliseconds with a leading zero
                    NameCase{"_v2434567.tmp", false},    // hour 24
                    NameCase{"_v1260567.tmp", false},    // minute 60
                    NameCase{"_v1234607.tmp", false},    // second 60
                    NameCase{"_v12a4567.tmp", false}, NameCase{"x_v1234567.tmp", false},
                    NameCase{"_v1234567.tmp.bak", false}, NameCase{"_v1234567.TMP", false},
                    NameCase{"_V1234567.tmp", false}, NameCase{"_v1234567tmp", false},
                    NameCase{"_v.tmp", false}, NameCase{"", false}));

TEST_F(TempFileNameTest, UsesTheTemporaryFolder) {
  TempEnvironment environment;
  // TMPDIR is consulted last, so this works only because the guard above has cleared "temp" and
  // "TEMP".
  setenv("TMPDIR", dir_.path().c_str(), 1);
  const std::string name = MakeTempFileName(SystemClock()).value();
  // The real clock makes the digits unpredictable, so only the folder and the prefix are compared.
  EXPECT_EQ(name.rfind(dir_.path() + "_v", 0), 0u);
  EXPECT_TRUE(FileExists(name));
}

}  // namespace
}  // namespace mimozabs
