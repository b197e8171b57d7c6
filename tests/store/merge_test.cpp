// The merge of the intermediate file into the host's data files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/codec.h"
#include "platform/fault.h"
#include "store/merge_fixture.h"

namespace mimozabs {
namespace {

using namespace merge_test;

// Each test lays down data files and an intermediate file in a scratch folder, chooses in
// `settings_` which data sets take BS, calls `Run` with the number of data sets and compares the
// resulting bytes exactly, so line ends and dropped header lines count too. The merge reads
// `flags_` while it runs and pumps messages through `view_`, so a test can raise stop or skip from
// the pump callback in the middle of a data set. The last test repeats one merge with a fault at
// each file operation in turn and checks what every data set then holds.
class Merge : public MergeFixture {};

struct Before {
  const char* name;
  std::optional<std::string> data;  // nullopt: no data file
  std::string intermediate;
  std::string after;
};

TEST_F(Merge, DataFileAfterForEachStartingPoint) {
  const std::string rows = Rows(3);
  const std::string old = Header() + Rows(2, "old");
  // A missing data file takes the intermediate file's header, but one that exists with zero bytes
  // gets the rows alone. Old LF line ends become CRLF, and an unterminated last line is closed
  // before the first new row: "a\nb\n\nc" turns into "a\r\nb\r\n\r\nc\r\n". Header lines further
  // down the intermediate file are dropped as well.
  const Before cases[] = {
      {"missing", std::nullopt, Header() + rows, Header() + rows},
      {"exists", old, Header() + rows, old + rows},
      {"empty", std::string(), Header() + rows, rows},
      {"LF-only lines", "a\nb\n\nc", Header() + rows, "a\r\nb\r\n\r\nc\r\n" + rows},
      {"header-only into existing", old, Header(), old},
      {"header-only into missing", std::nullopt, Header(), Header()},
      {"intermediate with LF and headers inside", old, Header() + "x\n" + Header() + "y",
       old + "x\r\ny\r\n"},
      {"empty intermediate", old, std::string(), old},
  };
  settings_.takesBS = {0};
  for (const Before& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left its data file here; without the removal a nullopt case would start
    // from that result.
    std::filesystem::remove(Data(0));
    if (c.data) WriteBytes(Data(0), *c.data);
    WriteBytes(Intermediate(), c.intermediate);
    const MergeResult result = Run(1);
    EXPECT_EQ(result.outcome, Outcome::kCompleted);
    if (c.data || !c.intermediate.empty()) {
      EXPECT_EQ(ReadBytes(Data(0)), c.after);
    } else {
      EXPECT_FALSE(Exists(Data(0)));
    }
    EXPECT_FALSE(Exists(Intermediate()));
    EXPECT_EQ(view_.detail, "");
  }
  // Checked once after all cases: a leftover temporary file from any of them would show up here.
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
}

TEST_F(Merge, OnlyDataSetsThatTakeBSAndOnlyBelowTheCount) {
  // With a count of 4, data set 5 takes BS but lies beyond the count, while 0 and 3 lie below it
  // but do not take BS; only 1 and 2 may change.
  settings_.takesBS = {1, 2, 5};
  for (int n = 0; n < 4; ++n) WriteBytes(Data(n), "old" + std::to_string(n) + "\r\n");
  WriteBytes(Intermediate(), Header() + Rows(2));
  EXPECT_EQ(Run(4).outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data(0)), "old0\r\n");
  EXPECT_EQ(ReadBytes(Data(1)), "old1\r\n" + Rows(2));
  EXPECT_EQ(ReadBytes(Data(2)), "old2\r\n" + Rows(2));
  EXPECT_EQ(ReadBytes(Data(3)), "old3\r\n");
  EXPECT_FALSE(Exists(Data(5)));
  EXPECT_FALSE(Exists(Intermediate()));
  EXPECT_EQ(view_.details, (std::vector<std::string>{Sj(u8"データセット1マージ中..."),
                                                     Sj(u8"データセット2マージ中..."), ""}));

  // The same pass again appends the same rows again.
  WriteBytes(Intermediate(), Header() + Rows(2));
  EXPECT_EQ(Run(4).outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data(1)), "old1\r\n" + Rows(2) + Rows(2));
}

TEST_F(Merge, NothingToDoStillDeletesTheIntermediateFile) {
  // No data set takes BS here, so 0 covers a loop with no turns and 3 a loop that passes over
  // every data set.
  for (const int count : {0, 3}) {
    WriteBytes(Intermediate(), Header() + Rows(1));
    EXPECT_EQ(Run(count).outcome, Outcome::kCompleted);
    EXPECT_FALSE(Exists(Intermediate()));
    EXPECT_TRUE(folder_.Names().empty());
  }
}

TEST_F(Merge, StopKeepsRowsSoFarAndEndsTheMerge) {
  settings_.takesBS = {0, 1};
  WriteBytes(Data(0), "old\r\n");
  WriteBytes(Intermediate(), Header() + Rows(10));
  // Pumps come after each line of the intermediate file: after the header
  // and three rows, stop is pressed.
  view_.onPump = [this](int pump) {
    if (pump == 4) flags_.StopRequested = true;
  };
  EXPECT_EQ(Run(2).outcome, Outcome::kStopped);
  EXPECT_EQ(ReadBytes(Data(0)), "old\r\n" + Rows(3));
  EXPECT_FALSE(Exists(Data(1)));
  // A stop is no failure: the intermediate file goes although rows 4 to 10 and the whole of data
  // set 1 were never merged.
  EXPECT_FALSE(Exists(Intermediate()));
}

TEST_F(Merge, SkipEndsOnlyTheDataSetInHand) {
  settings_.takesBS = {0, 1};
  WriteBytes(Intermediate(), Header() + Rows(10));
  view_.onPump = [this](int pump) {
    // Pump 3 follows the header and two rows. The pump count runs on into data set 1, so the
    // comparison raises the flag once, and data set 1 gets all ten rows only if the merge clears
    // it.
    if (pump == 3) flags_.SkipRequested = true;
  };
  EXPECT_EQ(Run(2).outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data(0)), Header() + Rows(2));
  EXPECT_EQ(ReadBytes(Data(1)), Header() + Rows(10));
}

TEST_F(Merge, DataFileKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files carry no permission bits; the new file takes the folder's rights";
#endif
  settings_.takesBS = {0};
  WriteBytes(Data(0), "old\r\n");
  // Set explicitly, because the mode of a newly created file depends on the umask. The merge puts
  // a new file in the old one's place, so the mode has to be carried over.
  ASSERT_EQ(::chmod(Data(0).c_str(), 0640), 0);
  WriteBytes(Intermediate(), Header() + Rows(1));
  EXPECT_EQ(Run(1).outcome, Outcome::kCompleted);
  struct stat st {};
  ASSERT_EQ(::stat(Data(0).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Merge, StaleNewFileOfAKilledRunIsReplaced) {
  settings_.takesBS = {0};
  WriteBytes(Data(0), "old\r\n");
  // The new content must replace these bytes, not follow them, and the name must be gone after the
  // rename.
  WriteBytes(Data(0) + ".new", "half of an earlier merge");
  WriteBytes(Intermediate(), Header() + Rows(1));
  EXPECT_EQ(Run(1).outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data(0)), "old\r\n" + Rows(1));
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
}

// Fail the nth file operation of the merge, for n = 1, 2, ... until a merge
// runs without a failure. After each run: every data set is complete or
// exactly as it was, only the one the failure hit is not complete (all of
// them when it hit the intermediate file), the failure is told, and nothing
// but the data files and the intermediate file is left in the folder.
TEST_F(Merge, FailingAtEveryFileOperationLosesNothing) {
  settings_.takesBS = {0, 1, 2, 4};
  const std::string rows = Rows(200);
  const std::string intermediate = Header() + rows;
  std::string bigOld = Header();
  while (bigOld.size() < (3u << 20)) bigOld += Rows(100, "old");  // several write buffers
  const std::optional<std::string> before[] = {bigOld, std::nullopt, std::string(), std::string("x\r\n"),
                                               std::string("y\r\n")};
  auto complete = [&](int n) -> std::string {
    if (!before[n]) return intermediate;
    return *before[n] + rows;
  };

  std::uint64_t n = 1;
  int failures = 0;
  int folderSyncFailures = 0;
  for (;; ++n) {
    for (int d = 0; d < 5; ++d) {
      std::filesystem::remove(Data(d));
      if (before[d]) WriteBytes(Data(d), *before[d]);
    }
    WriteBytes(Intermediate(), intermediate);
    fault::FailAt(n);
    const MergeResult result = Run(5);
    const bool fired = fault::Fired();
    const std::string operation(fault::FiredOperation());
    fault::FailAt(0);
    if (operation == "sync folder") {
      // After the rename: reported like a failing file sync, naming the data
      // file, which holds its new rows.
      ++folderSyncFailures;
      EXPECT_EQ(result.outcome, Outcome::kIoFailed) << n;
      ASSERT_FALSE(result.errors.empty()) << n;
      EXPECT_NE(result.errors.front().find("tvdata"), std::string::npos) << result.errors.front();
    }

    bool inHandSeen = false;  // a data set that takes BS left undone
    int undone = 0;
    for (int d = 0; d < 5; ++d) {
      SCOPED_TRACE("n=" + std::to_string(n) + " data set " + std::to_string(d));
      const bool takes = settings_.takesBS.count(d) > 0;
      const bool exists = Exists(Data(d));
      const std::string now = exists ? ReadBytes(Data(d)) : std::string();
      const bool untouched = before[d] ? (exists && now == *before[d]) : !exists;
      const bool done = exists && now == complete(d);
      EXPECT_TRUE(untouched || (takes && done));
      if (!takes) continue;
      if (!done) {
        inHandSeen = true;
        ++undone;
      }
    }
    std::set<std::string> allowed = {"tvdata0.csv", "tvdata2.csv", "tvdata3.csv", "tvdata4.csv",
                                     "tvdata1.csv", "mimozabsd.dat"};
    for (const std::string& name : folder_.Names()) EXPECT_EQ(allowed.count(name), 1u) << name << " n=" << n;

    if (!fired) {
      EXPECT_EQ(result.outcome, Outcome::kCompleted);
      EXPECT_FALSE(inHandSeen);
      EXPECT_FALSE(Exists(Intermediate()));
      break;
    }
    ++failures;
    // Only the deletion of the intermediate file at the very end may fail
    // unseen: every row has then reached its data files.
    if (inHandSeen) {
      EXPECT_NE(result.outcome, Outcome::kCompleted) << "a failure reported as success, n=" << n;
      EXPECT_FALSE(result.errors.empty()) << "a failure not told, n=" << n;
      // One failing call costs its own data set only, unless it hit the
      // intermediate file, which every data set reads.
      if (result.errors.empty() || result.errors.front().find("mimozabsd.dat") == std::string::npos) {
        EXPECT_EQ(undone, 1) << n;
      }
    } else if (result.outcome == Outcome::kCompleted) {
      EXPECT_TRUE(Exists(Intermediate())) << n;
    }
    if (inHandSeen) {
      EXPECT_TRUE(Exists(Intermediate())) << "the intermediate file went with a data set undone";
    }
    ASSERT_LT(n, 10000u);
  }
  std::printf("merge fail-at-N: %llu runs, %d with a failure\n", static_cast<unsigned long long>(n),
              failures);
  RecordProperty("merge_fail_at_n_runs", static_cast<int>(n));
  EXPECT_GT(n, 10u);
  EXPECT_EQ(folderSyncFailures, 4) << "one folder sync for each data set that takes BS";
}

}  // namespace
}  // namespace mimozabs
