// Retries for files that another program holds open, the error texts of the
// error lines, and CopyFile's replacing copy. Both builds: on Windows the
// holder is a real handle (support/file_holder.h).
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/error_text.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/scratch_folder.h"
#include "support/file_holder.h"

namespace mimozabs {
namespace {

using testing::FileHolder;
using testing::Sharing;
using testing_support::ScratchFolder;

// What a holder refuses with on this system.
std::error_code Busy() {
#ifdef _WIN32
  // RetryWhileHeld must recognise this code as a held file; otherwise the retry tests below would
  // stop after one call.
  return win32::ErrorFrom(ERROR_SHARING_VIOLATION);
#else
  return std::make_error_code(std::errc::device_or_resource_busy);
#endif
}

TEST(HeldFileRetry, ARefusalIsTriedAgainWithTheWindowPumpedUntilTheHolderLetsGo) {
  int pumps = 0;
  // RetryWhileHeld is not handed this object: it finds the wait that is alive at the time of the
  // call. The object therefore has to be made first and stay in scope during the call.
  HeldFileWait wait([&] { ++pumps; }, {}, 10);
  int calls = 0;
  // Calls 1, 2 and 3 are refused and call 4 succeeds. Three waits lie between them, and since one
  // wait may pump more than once, the pump count has only a lower bound.
  const std::error_code result = RetryWhileHeld("x", [&] { return ++calls < 4 ? Busy() : std::error_code{}; });
  EXPECT_FALSE(result);
  EXPECT_EQ(calls, 4);
  EXPECT_GE(pumps, 3) << "every wait pumps";
}

TEST(HeldFileRetry, EightTriesInAllThenTheRefusalStands) {
  // Both functions may be empty: nothing is pumped and nothing can stop the wait early.
  HeldFileWait wait({}, {}, 1000);
  int calls = 0;
  EXPECT_EQ(RetryWhileHeld("x", [&] { ++calls; return Busy(); }), Busy());
  // kHeldFileWaits has one entry for each pause between two tries, so there is one more try than
  // there are entries. The last refusal is then returned as it is.
  EXPECT_EQ(calls, static_cast<int>(kHeldFileWaits.size()) + 1);
  // Other errors are never retried.
  calls = 0;
  const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
  EXPECT_EQ(RetryWhileHeld("x", [&] { ++calls; return missing; }), missing);
  EXPECT_EQ(calls, 1);
}

TEST(HeldFileRetry, AStopGivesUpTheWaitAtOnce) {
  bool stop = false;
  int pumps = 0;
  // The pump sets the flag on its second run and the second function reports it. Both capture by
  // reference, so stop and pumps must outlive the wait.
  HeldFileWait wait([&] { if (++pumps == 2) stop = true; }, [&] { return stop; });
  const auto started = std::chrono::steady_clock::now();
  int calls = 0;
  EXPECT_EQ(RetryWhileHeld("x", [&] { ++calls; return Busy(); }), Busy());
  // How pumps fall across the tries is not fixed, so the counts are bounded and not exact. Once
  // stopped, the call returns the last refusal and not an error of its own.
  EXPECT_LE(calls, 3);
  EXPECT_LE(pumps, 3);
  // Far below the 3.55 s of the whole budget.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(HeldFileRetry, AStopGivesUpAWaitWithoutAPumpToo) {
  HeldFileWait wait({}, [] { return true; });
  int calls = 0;
  EXPECT_EQ(RetryWhileHeld("x", [&] { ++calls; return Busy(); }), Busy());
  EXPECT_EQ(calls, 1) << "the wait went on after the stop";
}

// The calls of one operation the user sees share one budget of waits.
TEST(HeldFileRetry, OneOperationWaitsOnceOverAllItsCalls) {
  HeldFileWait wait({}, {}, 1000);
  const int tries = static_cast<int>(kHeldFileWaits.size()) + 1;
  int calls = 0;
  {
    HeldFileBudget operation;
    EXPECT_EQ(RetryWhileHeld("x", [&] { ++calls; return Busy(); }), Busy());
    EXPECT_EQ(calls, tries);
    calls = 0;
    EXPECT_EQ(RetryWhileHeld("y", [&] { ++calls; return Busy(); }), Busy());
    EXPECT_EQ(calls, 1) << "a second call of the operation waited again";
  }
  calls = 0;
  EXPECT_EQ(RetryWhileHeld("y", [&] { ++calls; return Busy(); }), Busy());
  EXPECT_EQ(calls, tries) << "the next operation has a budget of its own";
}

// A copy whose source is held for a while and whose destination cannot be
// replaced: the open's retries and the rename's together are one budget.
TEST(HeldFileRetry, ACopyWaitsOnceForItsOpenAndItsRename) {
  ScratchFolder folder;
  folder.Write("from.csv", "new");
  folder.Write("to.csv", "old");
  std::optional<FileHolder> source;
  source.emplace(folder / "from.csv", Sharing::kNone);
  FileHolder destination(folder / "to.csv", Sharing::kRead);
  ASSERT_TRUE(source->Holding() && destination.Holding());
  int pumps = 0;
  HeldFileWait wait([&] { if (++pumps == 3) source.reset(); }, {}, 1000);
  EXPECT_TRUE(CopyFile(folder / "from.csv", folder / "to.csv", CopyMode::kReplace));
  EXPECT_EQ(folder.Read("to.csv"), "old");
  EXPECT_GE(pumps, 3);
#ifndef _WIN32
  // The refusals since the source was let go (the stand-in counts from
  // there): the rename's, fewer than a whole budget's eight tries, as the
  // open spent the first waits.
  EXPECT_LT(fault::HeldRefusals(), kHeldFileWaits.size() + 1);
  EXPECT_GE(fault::HeldRefusals(), 1u);
#endif
}

TEST(HeldFileRetry, AnotherThreadWaitsWithoutPumping) {
  // Atomic because the helper thread would be the one to change it if the rule were broken.
  std::atomic<int> pumps{0};
  HeldFileWait wait([&] { ++pumps; }, {}, 100);
  // The helper still gets its retries, with two refusals before a success; only the pumping is
  // withheld from it. Its result is dropped because the test is about the pump count, read after
  // the join.
  std::thread helper([] {
    int calls = 0;
    (void)RetryWhileHeld("x", [&] { return ++calls < 3 ? Busy() : std::error_code{}; });
  });
  helper.join();
  EXPECT_EQ(pumps.load(), 0) << "the pump belongs to the thread that made the wait";
}

TEST(HeldFileRetry, FileCallsOnAHeldFileRetryUntilItIsLetGo) {
  ScratchFolder folder;
  folder.Write("data.csv", "old");
  folder.Write("data.new", "new");
  // Optional so that the pump can destroy the holder in the middle of a retry. It is declared
  // before the wait, whose pump refers to it, and so outlives it.
  std::optional<FileHolder> holder;
  holder.emplace(folder / "data.csv", Sharing::kRead);
  ASSERT_TRUE(holder->Holding());
  int pumps = 0;
  // The third pump lets the file go, as another program would while the user waits. The single
  // RenameReplace call below has to get through by its own retries.
  HeldFileWait wait([&] { if (++pumps == 3) holder.reset(); }, {}, 10);
  EXPECT_FALSE(RenameReplace(folder / "data.new", folder / "data.csv"));
  EXPECT_GE(pumps, 3);
  EXPECT_EQ(folder.Read("data.csv"), "new");
}

TEST(HeldFileRetry, WhatEachSharingLetsThrough) {
  ScratchFolder folder;
  const std::string path = folder / "data.csv";
  folder.Write("data.csv", "old bytes");
  HeldFileWait wait({}, {}, 1000);
  struct Case {
    Sharing sharing;
    bool read, write, replace;
  };
  const Case cases[] = {{Sharing::kReadWrite, true, true, false},
                        {Sharing::kRead, true, false, false},
                        {Sharing::kWrite, false, true, false},
                        {Sharing::kNone, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sharing));
    FileHolder holder(path, c.sharing);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(File::OpenRead(path).ok(), c.read);
    Result<File> write = File::OpenWriteExisting(path);
    EXPECT_EQ(write.ok(), c.write);
    if (!write) {
      EXPECT_TRUE(IsHeldRefusal(write.error(), path)) << write.error().message();
    }
    write = std::error_code{};
    folder.Write("other", "x");
    const std::error_code renamed = RenameReplace(folder / "other", path);
    EXPECT_EQ(!renamed, c.replace);
    EXPECT_TRUE(IsHeldRefusal(renamed, path)) << renamed.message();
    EXPECT_TRUE(CopyFile(folder / "other", path, CopyMode::kReplace)) << "the copy's rename is refused";
    holder.Release();
    EXPECT_EQ(folder.Read("data.csv"), "old bytes");
  }
  // No copy of ours was left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(portable::PathOf(folder.path()))) {
    EXPECT_FALSE(IsCopyLeftoverName(portable::Utf8Of(entry.path().filename()))) << entry.path();
  }
}

TEST(HeldFileRetry, AFileMarkedReadOnlyIsNoPassingRefusal) {
  ScratchFolder folder;
  const std::string path = folder / "data.csv";
  folder.Write("data.csv", "old");
  EXPECT_FALSE(IsMarkedReadOnly(path));
  ASSERT_TRUE(testing::MarkReadOnly(path, true));
  EXPECT_TRUE(IsMarkedReadOnly(path));
  // A missing file and a folder both count as not marked, so asking about them is no error.
  EXPECT_FALSE(IsMarkedReadOnly(folder / "missing"));
  EXPECT_FALSE(IsMarkedReadOnly(folder.path()));
  // Windows refuses to write it with access denied, which is not retried
  // (Wine, run as root here, lets the write through: the merge's own test
  // of the mark keeps the file untouched).
  EXPECT_FALSE(IsHeldRefusal(std::make_error_code(std::errc::permission_denied), path));
#ifdef _WIN32
  // The same code is judged by what the path is: a marked file, a missing one and a folder each
  // rule out a holder, so waiting would not help.
  EXPECT_FALSE(IsHeldRefusal(win32::ErrorFrom(ERROR_ACCESS_DENIED), path));
  EXPECT_FALSE(IsHeldRefusal(win32::ErrorFrom(ERROR_ACCESS_DENIED), folder / "missing"));
  EXPECT_FALSE(IsHeldRefusal(win32::ErrorFrom(ERROR_ACCESS_DENIED), folder.path()));
#endif
  // With the mark gone, the same access denied on the same path changes its meaning, as checked
  // below on Windows.
  ASSERT_TRUE(testing::MarkReadOnly(path, false));
#ifdef _WIN32
  // Not marked, access denied is what a hold without delete sharing can give.
  EXPECT_TRUE(IsHeldRefusal(win32::ErrorFrom(ERROR_ACCESS_DENIED), path));
#endif
}

TEST(CopyLeftovers, TheNamesOfTheReplacingCopy) {
  struct Case {
    const char* name;
    bool leftover;
  };
  // A leftover is a non-empty name, then ".copy-", digits, "-" and digits up to the end. So
  // ".copy-1-2" has no name in front, "a.copy--2" and "a.copy-1-" each lack a number,
  // "a.copy-1-2x" has text after it and "a.copy-1-2-3" has one number too many. A strict form
  // keeps users' files with similar names from being taken for leftovers.
  const Case cases[] = {
      {"tvconvert.old.copy-1234-5", true},  {"mimozabs1122210.html.copy-77-123456", true},
      {".copy-1-2", false},                 {"a.copy-12", false},
      {"a.copy--2", false},                 {"a.copy-1-", false},
      {"a.copy-1-2x", false},               {"a.copy-x-2", false},
      {"a.copy-1-2-3", false},              {"tvdata0.csv", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCopyLeftoverName(c.name), c.leftover) << c.name;
}

TEST(CopyLeftovers, AReplacingCopyLeavesNothingBeside) {
  ScratchFolder folder;
  folder.Write("from", "new bytes");
  folder.Write("to", "old");
  EXPECT_FALSE(CopyFile(folder / "from", folder / "to", CopyMode::kReplace));
  EXPECT_EQ(folder.Read("to"), "new bytes");
  // Counting the entries finds a leftover whatever its name, which a check with IsCopyLeftoverName
  // could not do. Only "from" and "to" may be there.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(portable::PathOf(folder.path()))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);
}

TEST(ErrorText, TheWholePathAndAJapaneseReason) {
  using std::errc;
  struct Case {
    errc error;
    const char* reason;
  };
  const Case cases[] = {
      {errc::permission_denied, "アクセスが拒否されました"},
      {errc::device_or_resource_busy, "ほかのプログラムが使用中です"},
      {errc::no_space_on_device, "ディスクの空き領域が足りません"},
      {errc::no_such_file_or_directory, "ファイルまたはフォルダーが見つかりません"},
      {errc::read_only_file_system, "読み取り専用のファイルシステムです"},
      {errc::io_error, "入出力エラーが起きました"},
  };
  // The codes are built from std::errc, so the texts are expected to be the same in both builds.
  for (const Case& c : cases) EXPECT_EQ(ErrorReason(std::make_error_code(c.error)), c.reason);
#ifdef _WIN32
  // A folder followed by ".." is folded away, "." is dropped and either separator comes out as
  // "\", so an error line shows one plain path even when the caller joined it from parts.
  EXPECT_EQ(FullPath("Z:\\host\\plugins/..\\tvdata0.csv"), "Z:\\host\\tvdata0.csv");
  EXPECT_EQ(FullPath("Z:/host/./plugins/../ヨテイクス/tvdata0.csv"), "Z:\\host\\ヨテイクス\\tvdata0.csv");
#else
  EXPECT_EQ(FullPath("/host/plugins/../tvdata0.csv"), "/host/tvdata0.csv");
  EXPECT_EQ(FullPath("/host/./plugins/../ヨテイクス/tvdata0.csv"), "/host/ヨテイクス/tvdata0.csv");
#endif
}

#ifdef _WIN32
// A real holder's refusal reads as the system says it, in the user's
// language, without the line end FormatMessageW gives.
TEST(ErrorText, AWindowsRefusalKeepsItsCodeAndTheSystemsText) {
  ScratchFolder folder;
  const std::string path = folder / "data.csv";
  folder.Write("data.csv", "old");
  // Shares nothing, so that even opening for reading is refused.
  FileHolder holder(path, Sharing::kNone);
  ASSERT_TRUE(holder.Holding());
  HeldFileWait wait({}, {}, 1000);
  Result<File> read = File::OpenRead(path);
  ASSERT_FALSE(read.ok());
  // value() keeps the system's own number, while the comparison with std::errc goes through the
  // error's category. One error can therefore pass both checks.
  EXPECT_EQ(read.error().value(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(read.error() == std::errc::permission_denied) << "compares as on Linux";
  const std::string reason = ErrorReason(read.error());
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '\n');
  EXPECT_NE(reason.back(), '\r');
  // The wording depends on the system's language, so it is printed for a person to read and not
  // compared.
  std::printf("sharing violation reads: %s\n", reason.c_str());
}
#endif

}  // namespace
}  // namespace mimozabs
