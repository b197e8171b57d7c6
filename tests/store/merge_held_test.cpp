// The merge into a data file that another program holds open: the same
// bytes as the replacing merge where the holder lets us write, the old file
// and one error where it does not, and no loss at any failing call or kill
// of the in-place write. On Windows the holder is a real handle; on Linux
// the fault seam's stand-in (support/file_holder.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "store/merge_fixture.h"
#include "store/replacement_file.h"
#include "store/rewrite_state.h"
#include "support/file_holder.h"

namespace mimozabs {
namespace {

using namespace merge_test;
using testing::FileHolder;
using testing::Sharing;

// The merge into data set 0 alone (the one data set that takes BS).
class HeldMerge : public MergeFixture {
 protected:
  void SetUp() override { settings_.takesBS = {0}; }

  std::string Data() const { return MergeFixture::Data(0); }
  std::string Kept() const { return RewriteFileName(Data()); }

  MergeResult Run() {
    // The waits for the holder shortened fifty-fold: 71 ms in all.
    HeldFileWait wait([this] { view_.ProcessPendingMessages(); }, [this] { return flags_.StopRequested; }, 50);
    return MergeIntoDataSets(folder_.Path(), Intermediate(), settings_, 1, flags_, view_);
  }

  // What the replacing merge gives for the same start, in a folder of its own.
  std::string Replacing(const std::string& old, const std::string& intermediate) {
    ScratchFolder other;
    WriteBytes(DataFileName(other.Path(), 0), old);
    WriteBytes(other / "mimozabsd.dat", intermediate);
    TransportFlags flags;
    FakeView view;
    EXPECT_EQ(MergeIntoDataSets(other.Path(), other / "mimozabsd.dat", settings_, 1, flags, view).outcome,
              Outcome::kCompleted);
    return ReadBytes(DataFileName(other.Path(), 0));
  }

  void Prepare(const std::string& old, const std::string& intermediate) {
    WriteBytes(Data(), old);
    WriteBytes(Intermediate(), intermediate);
  }
};

struct Start {
  const char* name;
  std::string old;
  std::string intermediate;
};

TEST_F(HeldMerge, AHolderThatSharesWritingGetsTheBytesOfTheReplacingMerge) {
  const std::string old = Header() + Rows(2, "old");
  const Start starts[] = {
      {"exists", old, Header() + Rows(3)},
      {"empty", std::string(), Header() + Rows(3)},
      {"LF-only lines, no last line end", "a\nb\n\nc", Header() + Rows(3)},
      {"header-only intermediate", old, Header()},
      {"headers inside the intermediate", old, Header() + "x\n" + Header() + "y"},
      {"a long old file", old + Rows(30000, "long"), Header() + Rows(500)},
  };
  for (const Sharing sharing : {Sharing::kReadWrite, Sharing::kReadWriteDelete}) {
    for (const Start& s : starts) {
      SCOPED_TRACE(std::string(s.name) + (sharing == Sharing::kReadWrite ? " (read, write)" : " (read, write, delete)"));
      const std::string expected = Replacing(s.old, s.intermediate);
      Prepare(s.old, s.intermediate);
      FileHolder holder(Data(), sharing);
      ASSERT_TRUE(holder.Holding());
      const MergeResult result = Run();
      holder.Release();
      EXPECT_EQ(result.outcome, Outcome::kCompleted) << ErrorsOf(result);
      EXPECT_TRUE(ReadBytes(Data()) == expected) << ReadBytes(Data()).size() << " bytes, expected " << expected.size();
      EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
    }
  }
}

TEST_F(HeldMerge, AHolderThatSharesOnlyReadingLeavesTheOldFileAndOneError) {
  const std::string old = Header() + Rows(2, "old");
  Prepare(old, Header() + Rows(3));
  FileHolder holder(Data(), Sharing::kRead);
  ASSERT_TRUE(holder.Holding());
  const MergeResult result = Run();
  holder.Release();
  EXPECT_EQ(result.outcome, Outcome::kIoFailed);
  ASSERT_FALSE(result.errors.empty());
  const std::string message = SjisToUtf8(result.errors.front());
  EXPECT_NE(message.find(FullPath(Data()) + ": "), std::string::npos) << message;
  EXPECT_EQ(ReadBytes(Data()), old);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv", "mimozabsd.dat"}));
}

TEST_F(HeldMerge, AHolderThatLetsGoDuringTheRetriesCostsNothing) {
  const std::string old = Header() + Rows(2, "old");
  const std::string expected = Replacing(old, Header() + Rows(3));
  Prepare(old, Header() + Rows(3));
  std::optional<FileHolder> holder;
  holder.emplace(Data(), Sharing::kRead);
  ASSERT_TRUE(holder->Holding());
  // Let go a few pumps into the waits (the merge pumps once per row before).
  int pumpsAtCommit = -1;
  view_.onPump = [&](int pump) {
    if (pumpsAtCommit < 0 && pump > 8) pumpsAtCommit = pump;
    if (pumpsAtCommit >= 0 && pump == pumpsAtCommit + 3) holder.reset();
  };
  const MergeResult result = Run();
  holder.reset();
  EXPECT_EQ(result.outcome, Outcome::kCompleted) << ErrorsOf(result);
  EXPECT_EQ(ReadBytes(Data()), expected);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
}

TEST_F(HeldMerge, StopDuringTheRetriesEndsAtOnceWithTheOldFileWhole) {
  const std::string old = Header() + Rows(2, "old");
  Prepare(old, Header() + Rows(3));
  FileHolder holder(Data(), Sharing::kRead);
  ASSERT_TRUE(holder.Holding());
  int stoppedAt = 0;
  view_.onPump = [&](int pump) {
    if (pump == 8) {
      flags_.StopRequested = true;
      stoppedAt = pump;
    }
  };
  const MergeResult result = Run();
  holder.Release();
  EXPECT_EQ(result.outcome, Outcome::kStopped);
  EXPECT_EQ(ReadBytes(Data()), old);
  EXPECT_LE(view_.pumps, stoppedAt + 2) << "the waits went on after the stop";
  EXPECT_FALSE(Exists(Data() + ".new"));
  EXPECT_FALSE(Exists(Kept()));
}

TEST_F(HeldMerge, ADataFileMarkedReadOnlyIsNeverWritten) {
  const std::string old = Header() + Rows(2, "old");
  Prepare(old, Header() + Rows(3));
  ASSERT_TRUE(testing::MarkReadOnly(Data(), true));
  const MergeResult result = Run();
  EXPECT_TRUE(IsMarkedReadOnly(Data()));
  ASSERT_TRUE(testing::MarkReadOnly(Data(), false));
  EXPECT_EQ(result.outcome, Outcome::kIoFailed);
  ASSERT_FALSE(result.errors.empty());
  EXPECT_EQ(SjisToUtf8(result.errors.front()), FullPath(Data()) + SjisToUtf8(Sj(u8": 読み取り専用のため書き込みません")));
  EXPECT_EQ(ReadBytes(Data()), old);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv", "mimozabsd.dat"}));
  // Nor mended: a torn file marked read-only keeps its kept copy, one error
  // line, whether or not its data set takes BS.
  for (const bool takes : {true, false}) {
    settings_.takesBS = takes ? std::set<int>{0} : std::set<int>{};
    const std::string torn = old.substr(0, old.size() - 7);
    ASSERT_TRUE(testing::MarkReadOnly(Data(), false));
    WriteBytes(Data(), torn);
    WriteBytes(Kept(), old);
    ASSERT_TRUE(testing::MarkReadOnly(Data(), true));
    const MergeResult again = Run();
    ASSERT_TRUE(testing::MarkReadOnly(Data(), false));
    EXPECT_EQ(again.errors.size(), 1u);
    EXPECT_EQ(ReadBytes(Data()), torn);
    EXPECT_TRUE(Exists(Kept()));
    std::filesystem::remove(Kept());
  }
}

// The kept new content mends a data file that a kill cut short during the
// in-place write, and only then: a data file that the host changed since
// is left alone.
TEST_F(HeldMerge, TheNextMergeMendsOnlyWhatTheCutWriteLeft) {
  // CR LF: the write appends after the old bytes; LF: it rewrites them all
  // (the old file long enough for several blocks of the state's hashes).
  const std::string crlfOld = Header() + Rows(40, "old");
  std::string lfOld;
  for (const char c : Header() + Rows(6000, "lf")) {
    if (c != '\r') lfOld += c;
  }
  const std::string crlfNew = crlfOld + Rows(3);
  const std::string lfNew = Header() + Rows(6000, "lf") + Rows(3);
  ASSERT_GT(lfOld.size(), 3u * 65536);
  using Outcome = RepairResult::Outcome;
  struct Case {
    const char* name;
    std::string old;
    std::string kept;
    std::optional<std::string> data;  // nullopt: missing
    Outcome outcome;
    bool withState = true;
  };
  const std::string host = Header() + Rows(2, "host");
  std::string lfLaterBlockChanged = lfNew.substr(0, 1000) + lfOld.substr(1000);
  lfLaterBlockChanged[lfLaterBlockChanged.size() - 5] = 'X';
  const Case cases[] = {
      {"untouched", crlfOld, crlfNew, crlfOld, Outcome::kMended},
      {"cut in the new rows", crlfOld, crlfNew, crlfNew.substr(0, crlfOld.size() + 30), Outcome::kMended},
      {"complete, the kept file left", crlfOld, crlfNew, crlfNew, Outcome::kWholeAlready},
      {"complete, then the host added a line", crlfOld, crlfNew, crlfNew + "host\r\n", Outcome::kWholeAlready},
      {"rewritten by the host", crlfOld, crlfNew, host, Outcome::kChangedSince},
      {"cut, then the host added a line", crlfOld, crlfNew, crlfNew.substr(0, crlfOld.size() + 30) + "host\r\n",
       Outcome::kChangedSince},
      {"removed by the host", crlfOld, crlfNew, std::nullopt, Outcome::kChangedSince},
      {"LF, untouched", lfOld, lfNew, lfOld, Outcome::kMended},
      {"LF, cut in the first block", lfOld, lfNew, lfNew.substr(0, 1000) + lfOld.substr(1000), Outcome::kMended},
      {"LF, cut in a later block", lfOld, lfNew, lfNew.substr(0, 200000) + lfOld.substr(200000), Outcome::kMended},
      {"LF, cut past the old end", lfOld, lfNew, lfNew.substr(0, lfOld.size() + 10), Outcome::kMended},
      {"LF, a later block changed", lfOld, lfNew, lfLaterBlockChanged, Outcome::kChangedSince},
      {"no state, cut past the old end", crlfOld, crlfNew, crlfNew.substr(0, crlfNew.size() - 9), Outcome::kMended,
       false},
      {"no state, the old bytes changed", lfOld, lfNew, lfNew.substr(0, 1000) + lfOld.substr(1000),
       Outcome::kChangedSince, false},
      {"no state, missing", crlfOld, crlfNew, std::nullopt, Outcome::kMended, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool held : {false, true}) {
      if (held && !c.data) continue;
      SCOPED_TRACE(held ? "held (read, write)" : "not held");
      std::filesystem::remove(Data());
      if (c.data) WriteBytes(Data(), *c.data);
      WriteBytes(Kept(), c.kept);
      if (c.withState) WriteBytes(RewriteStateFileName(Data()), FormatRewriteState(DescribeFile(c.old)));
      std::optional<FileHolder> holder;
      if (held) holder.emplace(Data(), Sharing::kReadWrite);
      HeldFileWait wait({}, {}, 50);
      const RepairResult repair = RepairInterruptedRewrite(Data(), {});
      holder.reset();
      EXPECT_FALSE(repair.error);
      EXPECT_EQ(static_cast<int>(repair.outcome), static_cast<int>(c.outcome));
      const std::optional<std::string> after =
          c.outcome == Outcome::kMended ? std::optional<std::string>(c.kept) : c.data;
      EXPECT_EQ(Exists(Data()), after.has_value());
      if (after) {
        EXPECT_TRUE(ReadBytes(Data()) == *after) << ReadBytes(Data()).size() << " bytes";
      }
      EXPECT_FALSE(Exists(Kept()));
      EXPECT_FALSE(Exists(RewriteStateFileName(Data())));
    }
  }
  // A state marked done (the kept file's deletion failed after a good
  // write): never written again, whatever the data file holds.
  WriteBytes(Data(), crlfOld);
  WriteBytes(Kept(), crlfNew);
  RewriteState done;
  done.done = true;
  WriteBytes(RewriteStateFileName(Data()), FormatRewriteState(done));
  EXPECT_EQ(RepairInterruptedRewrite(Data(), {}).outcome, Outcome::kWholeAlready);
  EXPECT_EQ(ReadBytes(Data()), crlfOld);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));

  // In a merge: the mended file's lines are the old ones; a data set that no
  // longer takes BS is mended too.
  WriteBytes(Data(), crlfNew.substr(0, crlfOld.size() + 77));
  WriteBytes(Kept(), crlfNew);
  WriteBytes(RewriteStateFileName(Data()), FormatRewriteState(DescribeFile(crlfOld)));
  WriteBytes(Intermediate(), Header() + Rows(1, "next"));
  EXPECT_EQ(Run().outcome, MergeResult::Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data()), crlfNew + Rows(1, "next"));
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
  settings_.takesBS = {};
  WriteBytes(Data(), crlfNew.substr(0, crlfOld.size() + 77));
  WriteBytes(Kept(), crlfNew);
  WriteBytes(RewriteStateFileName(Data()), FormatRewriteState(DescribeFile(crlfOld)));
  EXPECT_EQ(Run().outcome, MergeResult::Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data()), crlfNew);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
}

// A reader of the data file during an in-place write of a CR LF file sees
// the old bytes whole at every moment, followed by some of the new rows;
// the new rows cross a piece of the write (1 MB).
TEST_F(HeldMerge, AReaderDuringTheInPlaceWriteSeesTheOldRowsWhole) {
  std::string old = Header();
  while (old.size() < (3u << 19)) old += Rows(100, "old");  // 1.5 MB
  std::string rows;
  while (rows.size() < (3u << 19)) rows += Rows(100, "new");
  Prepare(old, Header() + rows);
  const std::string complete = old + rows;
  FileHolder holder(Data(), Sharing::kReadWrite);
  ASSERT_TRUE(holder.Holding());
  int looks = 0, partial = 0;
  view_.onPump = [&](int) {
    if (!Exists(Kept())) return;
    ++looks;
    const std::string now = ReadBytes(Data());
    EXPECT_EQ(now.compare(0, old.size(), old), 0) << "old bytes changed during the write";
    EXPECT_EQ(complete.compare(0, now.size(), now), 0) << "bytes that are not the new rows";
    if (now.size() > old.size() && now.size() < complete.size()) ++partial;
  };
  const MergeResult result = Run();
  holder.Release();
  EXPECT_EQ(result.outcome, Outcome::kCompleted) << ErrorsOf(result);
  EXPECT_TRUE(ReadBytes(Data()) == complete);
  EXPECT_GT(partial, 0) << "the reader never looked in the middle of the write (" << looks << " looks)";
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
}

// The order that makes the in-place write outlive a power cut, in the calls
// of one run (as a fail-at-every-call loop names them, one per run): the
// state written and the kept copy's folder synced before the target is
// touched (its seek), and the target synced before the kept copy goes.
void ExpectDurableInPlaceOrder(const std::vector<std::string>& calls) {
  using Iterator = std::vector<std::string>::const_iterator;
  const Iterator seek = std::find(calls.begin(), calls.end(), "seek");
  ASSERT_NE(seek, calls.end()) << "no in-place write";
  const Iterator rename = std::find(std::make_reverse_iterator(seek), calls.rend(), "rename").base() - 1;
  ASSERT_TRUE(rename >= calls.begin() && *rename == "rename") << "no rename to the kept copy";
  EXPECT_NE(std::find(rename, seek, "sync folder"), seek) << "the kept copy's folder is not synced before the write";
  const Iterator stateWrite = std::find(std::make_reverse_iterator(rename), calls.rend(), "write").base() - 1;
  ASSERT_TRUE(stateWrite >= calls.begin() && *stateWrite == "write") << "no state written";
  EXPECT_NE(std::find(stateWrite, rename, "sync"), rename) << "the state is not synced before the kept copy is made";
  const Iterator cut = std::find(seek, calls.end(), "set size");
  const Iterator remove = std::find(cut, calls.end(), "remove");
  ASSERT_NE(remove, calls.end()) << "the kept copy never goes";
  EXPECT_NE(std::find(cut, remove, "sync"), remove) << "the in-place write is not synced before the kept copy goes";
}

// Every file call of a merge that falls back to the in-place write fails in
// turn: the data file is its old bytes or the complete new ones, or the
// kept copy is there and the next merge's repair makes it complete. A CR LF
// data file gets the new rows after its old bytes, an LF one is rewritten
// whole; both in the order that outlives a power cut.
TEST_F(HeldMerge, FailingAtEveryCallOfTheInPlaceWriteLosesNothing) {
  const struct {
    const char* name;
    std::string old;
  } starts[] = {
      {"CR LF", Header() + Rows(30000, "old")},     // more than one piece
      {"LF", "a\nb\r\n" + Header() + Rows(3000, "old")},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    const std::string& old = start.old;
    const std::string intermediate = Header() + Rows(200);
    const std::string complete = Replacing(old, intermediate);
    int torn = 0;
    std::vector<std::string> calls;
    std::uint64_t n = 1;
    for (;; ++n) {
      SCOPED_TRACE("n=" + std::to_string(n));
      std::filesystem::remove(Kept());
      Prepare(old, intermediate);
      std::optional<FileHolder> holder;
      holder.emplace(Data(), Sharing::kReadWrite);
      fault::FailAt(n);
      const MergeResult result = Run();
      const bool fired = fault::Fired();
      calls.emplace_back(fault::FiredOperation());
      fault::FailAt(0);
      holder.reset();
      const std::string now = ReadBytes(Data());
      if (Exists(Kept())) {
        // Complete already when only the kept copy's deletion failed.
        if (now != complete) {
          ++torn;
          EXPECT_NE(result.outcome, Outcome::kCompleted);
          EXPECT_FALSE(result.errors.empty());
        }
        EXPECT_FALSE(RepairInterruptedRewrite(Data(), {}).error);
        EXPECT_EQ(ReadBytes(Data()), complete);
      } else {
        EXPECT_TRUE(now == old || now == complete) << now.size() << " bytes";
        if (now != complete) {
          EXPECT_NE(result.outcome, Outcome::kCompleted);
        }
      }
      // A state file whose kept file went is stale; the next repair removes it.
      if (!Exists(Kept()) && Exists(RewriteStateFileName(Data()))) {
        EXPECT_EQ(RepairInterruptedRewrite(Data(), {}).outcome, RepairResult::Outcome::kNothingToMend);
        EXPECT_EQ(ReadBytes(Data()), now);
      }
      for (const std::string& name : folder_.Names()) {
        EXPECT_TRUE(name == "tvdata0.csv" || name == "mimozabsd.dat") << name;
      }
      if (!fired) {
        EXPECT_EQ(result.outcome, Outcome::kCompleted);
        calls.pop_back();
        break;
      }
      ASSERT_LT(n, 1000u);
    }
    std::printf("held merge fail-at-N (%s): %llu runs, %d left the kept copy for the repair\n", start.name,
                static_cast<unsigned long long>(n), torn);
    EXPECT_GT(torn, 0) << "no failure fell inside the in-place write";
    ExpectDurableInPlaceOrder(calls);
  }
}

// Every file call of the repair of a torn data file fails in turn: the file
// stays as the kill left it, with the kept copy for a later try, or is
// complete; the rename that mends it is followed by a sync of its folder,
// the in-place mend (held) synced before the kept copy goes.
TEST_F(HeldMerge, FailingAtEveryCallOfTheRepairLosesNothing) {
  const std::string old = Header() + Rows(40, "old");
  const std::string complete = old + Rows(3000);
  const std::string tornFile = complete.substr(0, old.size() + 1000);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held (read, write)" : "not held");
    std::vector<std::string> calls;
    std::uint64_t n = 1;
    for (;; ++n) {
      SCOPED_TRACE("n=" + std::to_string(n));
      WriteBytes(Data(), tornFile);
      WriteBytes(Kept(), complete);
      WriteBytes(RewriteStateFileName(Data()), FormatRewriteState(DescribeFile(old)));
      std::optional<FileHolder> holder;
      if (held) holder.emplace(Data(), Sharing::kReadWrite);
      HeldFileWait wait({}, {}, 1000);
      fault::FailAt(n);
      const RepairResult repair = RepairInterruptedRewrite(Data(), {});
      const bool fired = fault::Fired();
      calls.emplace_back(fault::FiredOperation());
      fault::FailAt(0);
      holder.reset();
      const std::string now = ReadBytes(Data());
      EXPECT_TRUE(now == complete || (now == tornFile && Exists(Kept())) ||
                  (repair.error && CouldBeLeftByTheWrite(DescribeFile(old), complete, now) && Exists(Kept())))
          << now.size() << " bytes";
      if (now != complete) {
        EXPECT_TRUE(repair.error);
      }
      EXPECT_FALSE(RepairInterruptedRewrite(Data(), {}).error);
      EXPECT_EQ(ReadBytes(Data()), complete);
      EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
      if (!fired) {
        EXPECT_FALSE(repair.error);
        calls.pop_back();
        break;
      }
      ASSERT_LT(n, 1000u);
    }
    if (!held) {
      const auto rename = std::find(calls.begin(), calls.end(), "rename");
      ASSERT_NE(rename, calls.end());
      ASSERT_NE(rename + 1, calls.end());
      EXPECT_EQ(*(rename + 1), "sync folder") << "the mending rename is not followed by a sync of its folder";
    } else {
      const auto cut = std::find(calls.begin(), calls.end(), "set size");
      const auto remove = std::find(cut, calls.end(), "remove");
      ASSERT_NE(remove, calls.end());
      EXPECT_NE(std::find(cut, remove, "sync"), remove) << "the in-place mend is not synced before the kept copy goes";
    }
  }
}

}  // namespace
}  // namespace mimozabs
