// The merge into a data file that another program holds open: the same
// bytes as the replacing merge where the holder lets us write, the old file
// and one error where it does not, and no loss at any failing call or kill
// of the in-place write. On Windows the holder is a real handle; on Linux
// the fault seam's stand-in (support/file_holder.h).
#include <gtest/gtest.h>

#include <optional>

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "store/merge_fixture.h"
#include "store/replacement_file.h"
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
      EXPECT_EQ(result.outcome, Outcome::kCompleted) << SjisToUtf8(result.message);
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
  const std::string message = SjisToUtf8(result.message);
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
  EXPECT_EQ(result.outcome, Outcome::kCompleted) << SjisToUtf8(result.message);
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
  EXPECT_EQ(SjisToUtf8(result.message), FullPath(Data()) + SjisToUtf8(Sj(u8": 読み取り専用のため書き込みません")));
  EXPECT_EQ(ReadBytes(Data()), old);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv", "mimozabsd.dat"}));
}

// The kept new content mends a data file that a kill cut short during the
// in-place write, and only then.
TEST_F(HeldMerge, TheNextMergeMendsADataFileCutShortInPlace) {
  const std::string complete = Header() + Rows(40, "old") + Rows(3);
  struct Case {
    const char* name;
    std::optional<std::string> data;
    std::string after;
  };
  const Case cases[] = {
      {"cut in the old part", complete.substr(0, 100) + (Header() + Rows(40, "old")).substr(100, 50), complete},
      {"new bytes over an old tail", complete.substr(0, complete.size() - 30) + "ld tail", complete},
      {"complete, the kept file left", complete, complete},
      {"complete, then the host added a line", complete + "host\r\n", complete + "host\r\n"},
      {"missing", std::nullopt, complete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Data());
    if (c.data) WriteBytes(Data(), *c.data);
    WriteBytes(Kept(), complete);
    for (const bool held : {false, true}) {
      if (held && !c.data) continue;
      SCOPED_TRACE(held ? "held (read, write)" : "not held");
      if (c.data) WriteBytes(Data(), *c.data);
      WriteBytes(Kept(), complete);
      std::optional<FileHolder> holder;
      if (held) holder.emplace(Data(), Sharing::kReadWrite);
      HeldFileWait wait({}, {}, 50);
      EXPECT_FALSE(RepairInterruptedRewrite(Data(), {}));
      holder.reset();
      EXPECT_EQ(ReadBytes(Data()), c.after);
      EXPECT_FALSE(Exists(Kept()));
    }
  }
  // In a merge: the mended file's lines are the old ones.
  WriteBytes(Data(), complete.substr(0, 77));
  WriteBytes(Kept(), complete);
  WriteBytes(Intermediate(), Header() + Rows(1, "next"));
  EXPECT_EQ(Run().outcome, Outcome::kCompleted);
  EXPECT_EQ(ReadBytes(Data()), complete + Rows(1, "next"));
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"tvdata0.csv"}));
}

// Every file call of a merge that falls back to the in-place write fails in
// turn: the data file is its old bytes or the complete new ones, or the
// kept copy is there and the next merge's repair makes it complete.
TEST_F(HeldMerge, FailingAtEveryCallOfTheInPlaceWriteLosesNothing) {
  const std::string old = "a\nb\r\n" + Header() + Rows(3000, "old");  // more than one piece
  const std::string intermediate = Header() + Rows(200);
  const std::string complete = Replacing(old, intermediate);
  int torn = 0;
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
    fault::FailAt(0);
    holder.reset();
    const std::string now = ReadBytes(Data());
    if (Exists(Kept())) {
      // Complete already when only the kept copy's deletion failed.
      if (now != complete) {
        ++torn;
        EXPECT_NE(result.outcome, Outcome::kCompleted);
      }
      EXPECT_FALSE(RepairInterruptedRewrite(Data(), {}));
      EXPECT_EQ(ReadBytes(Data()), complete);
    } else {
      EXPECT_TRUE(now == old || now == complete) << now.size() << " bytes";
      if (now != complete) {
        EXPECT_NE(result.outcome, Outcome::kCompleted);
      }
    }
    for (const std::string& name : folder_.Names()) {
      EXPECT_TRUE(name == "tvdata0.csv" || name == "mimozabsd.dat") << name;
    }
    if (!fired) {
      EXPECT_EQ(result.outcome, Outcome::kCompleted);
      break;
    }
    ASSERT_LT(n, 1000u);
  }
  std::printf("held merge fail-at-N: %llu runs, %d left the kept copy for the repair\n",
              static_cast<unsigned long long>(n), torn);
  EXPECT_GT(torn, 0) << "no failure fell inside the in-place write";
}

}  // namespace
}  // namespace mimozabs
