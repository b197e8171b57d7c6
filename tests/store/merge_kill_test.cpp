// A merge killed with SIGKILL at random moments: the data file is always its
// old bytes or its old bytes followed by every new row. The test relaunches
// this test binary as the child that merges.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/codec.h"
#include "platform/fault.h"
#include "platform/held_files.h"
#include "store/merge.h"
#include "store/replacement_file.h"
#include "store/store_fixture.h"

namespace mimozabs {
namespace {

using store_test::FakeSettings;
using store_test::FakeView;
using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;

constexpr const char* kChildFolderVariable = "MIMOZABS_STORE_KILL_CHILD";
// Set: the child's data file is held by a reader that shares reading and
// writing (the fault seam's stand-in), so the merge writes it in place.
constexpr const char* kChildHoldVariable = "MIMOZABS_STORE_KILL_HOLD";

// The child: merges the intermediate file of the folder named by the
// environment into data set 0 and exits. Skipped in an ordinary run.
TEST(MergeKillChild, Merge) {
  const char* folder = std::getenv(kChildFolderVariable);
  if (folder == nullptr) GTEST_SKIP() << "runs only as the child of MergeKill";
  FakeSettings settings;
  settings.takesBS = {0};
  TransportFlags flags;
  FakeView view;
  const std::string host = std::string(folder) + "/";
  if (std::getenv(kChildHoldVariable) != nullptr) fault::HoldPath(DataFileName(host, 0), fault::Hold::kSharesReadWrite);
  // The retries of the held rename cost no time here.
  HeldFileWait wait({}, {}, 1000);
  const MergeResult result = MergeIntoDataSets(host, host + "mimozabsd.dat", settings, 1, flags, view);
  std::_Exit(result.outcome == MergeResult::Outcome::kCompleted ? 0 : 3);
}

pid_t StartChild(const std::string& folder, bool held = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kChildFolderVariable, folder.c_str(), 1);
    if (held) ::setenv(kChildHoldVariable, "1", 1);
    char filter[] = "--gtest_filter=MergeKillChild.Merge";
    char* argv[] = {const_cast<char*>("/proc/self/exe"), filter, nullptr};
    ::execv("/proc/self/exe", argv);
    std::_Exit(127);
  }
  return pid;
}

std::string Row(int i) {
  return "\"13/07/2009 21:00:00\",\"BS" + std::to_string(i % 9) + "\",\"13/07/2009 22:00:00\",\"title " +
         std::to_string(i) + "\",\"memo memo memo memo memo memo memo memo memo memo " + std::to_string(i) +
         "\",\"4\",\"http://tv.example/schedule/" + std::to_string(i) + "\",\"\",\"536870912\",,\r\n";
}

// Kills `kills` merges at random moments; `held`: with the data file held, so
// that each writes it in place, and a kill during that write leaves the
// complete new content beside it for the next merge's repair.
void KillMerges(bool held, int kills) {
  ScratchFolder folder;
  const std::string header = Sj(u8"\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\","
                                u8"\"URL\",\"GCODE\",\"予備\",\"予備\",\r\n");
  std::string rows;
  for (int i = 0; i < 30000; ++i) rows += Row(i);
  std::string old = header;
  for (int i = 0; old.size() < (24u << 20); ++i) old += Row(1000000 + i);
  const std::string complete = old + rows;
  const std::string data = folder / "tvdata0.csv";
  const std::string intermediate = folder / "mimozabsd.dat";

  // The files are flushed before each child starts, so that every child's own
  // flush to the disk costs about the same and the kill moments spread over
  // the whole merge.
  auto prepare = [&] {
    WriteBytes(data, old);
    WriteBytes(intermediate, header + rows);
    ::sync();
  };
  auto waitFor = [](pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  };

  // One whole merge first, to learn how long a child runs.
  prepare();
  const auto started = std::chrono::steady_clock::now();
  const int status = waitFor(StartChild(folder.Path(), held));
  const auto full = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(ReadBytes(data) == complete);
  const auto fullMicros = std::chrono::duration_cast<std::chrono::microseconds>(full).count();

  std::mt19937 random(20091213);
  // Up to a third more than the whole run, so that some kills come after the
  // rename; held, the in-place write is the later half of the run, where
  // most kills go.
  std::uniform_int_distribution<long long> moment(held ? fullMicros / 3 : 0, fullMicros * 4 / 3);
  const std::string kept = RewriteFileName(data);
  int sawOld = 0, sawComplete = 0, sawHalfWritten = 0, finished = 0, sawMended = 0;
  // Held, the kills go on (up to 200) until one has cut an in-place write.
  int k = 0;
  for (; k < kills || (held && sawMended == 0 && k < 200); ++k) {
    prepare();
    std::filesystem::remove(kept);
    const pid_t pid = StartChild(folder.Path(), held);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    const int childStatus = waitFor(pid);
    if (!WIFSIGNALED(childStatus)) ++finished;
    if (store_test::Exists(data + ".new")) ++sawHalfWritten;
    std::string now = ReadBytes(data);
    if (store_test::Exists(kept)) {
      // Killed during the in-place write (or before the kept copy went):
      // the repair of the next merge makes the file complete.
      EXPECT_TRUE(held);
      EXPECT_FALSE(RepairInterruptedRewrite(data, {}));
      if (now != complete) ++sawMended;
      now = ReadBytes(data);
      EXPECT_FALSE(store_test::Exists(kept));
    }
    if (now == old) {
      ++sawOld;
    } else if (now == complete) {
      ++sawComplete;
    } else {
      ADD_FAILURE() << "kill " << k << ": data file is neither old nor complete, " << now.size()
                    << " bytes (old " << old.size() << ", complete " << complete.size() << ")";
    }
  }
  std::printf("merge kill test%s: %d kills, %zu new rows into %zu bytes; old %d, complete %d "
              "(mended %d), killed while writing %d, finished before the kill %d; full merge %lld us\n",
              held ? " (held: in place)" : "", k, static_cast<std::size_t>(30000), old.size(), sawOld,
              sawComplete, sawMended, sawHalfWritten, finished, static_cast<long long>(fullMicros));
  EXPECT_EQ(sawOld + sawComplete, k);
  EXPECT_GT(sawHalfWritten, 0) << "no kill landed while the new file was being written";
  if (held) {
    EXPECT_GT(sawMended, 0) << "no kill landed in the in-place write";
  }
}

TEST(MergeKill, DataFileIsOldOrCompleteAfterEveryKill) { KillMerges(false, 52); }

TEST(MergeKill, AnInPlaceWriteKilledIsMendedByTheNextMerge) { KillMerges(true, 24); }

}  // namespace
}  // namespace mimozabs
