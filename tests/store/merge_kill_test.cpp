// A merge killed with SIGKILL at random moments, and at chosen calls of the
// merge's pump (the child stops there and says so through a pipe, so that
// those kills land while it writes however loaded the machine is): the data
// file is always its old bytes or its old bytes followed by every new row,
// at once or after the next merge's repair. The test relaunches this test
// binary as the child that merges.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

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
// The child's end of the pipe: one byte for each call of the pump, telling
// the stage of the write: 'n' while the new file is written, 'k' while the
// kept copy of an in-place write is there, 'o' otherwise.
constexpr const char* kChildPipeVariable = "MIMOZABS_STORE_KILL_PIPE";
// The stage and the call of the pump in it at which the child stops until
// it is killed: "k12" stops at the 12th call while the kept copy is there.
constexpr const char* kChildStopVariable = "MIMOZABS_STORE_KILL_STOP";

char StageOf(const std::string& data) {
  if (store_test::Exists(RewriteFileName(data))) return 'k';
  if (store_test::Exists(data + ".new")) return 'n';
  return 'o';
}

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
  const std::string data = DataFileName(host, 0);
  if (std::getenv(kChildHoldVariable) != nullptr) fault::HoldPath(data, fault::Hold::kSharesReadWrite);
  const char* pipe = std::getenv(kChildPipeVariable);
  const char* stop = std::getenv(kChildStopVariable);
  const int pipeFd = pipe != nullptr ? std::atoi(pipe) : -1;
  const char stopStage = stop != nullptr ? stop[0] : '\0';
  const long stopAt = stop != nullptr ? std::atol(stop + 1) : 0;
  long calls = 0;
  if (pipeFd >= 0) {
    view.onPump = [&](int) {
      const char stage = StageOf(data);
      (void)!::write(pipeFd, &stage, 1);
      if (stage == stopStage && ++calls == stopAt) {
        for (;;) ::pause();
      }
    };
  }
  // The retries of the held rename cost no time here.
  HeldFileWait wait({}, {}, 1000);
  const MergeResult result = MergeIntoDataSets(host, host + "mimozabsd.dat", settings, 1, flags, view);
  std::_Exit(result.outcome == MergeResult::Outcome::kCompleted ? 0 : 3);
}

// `pipeFd` (or -1) and `stop` (or empty) as in the child's variables above.
pid_t StartChild(const std::string& folder, bool held = false, int pipeFd = -1, const std::string& stop = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kChildFolderVariable, folder.c_str(), 1);
    if (held) ::setenv(kChildHoldVariable, "1", 1);
    if (pipeFd >= 0) ::setenv(kChildPipeVariable, std::to_string(pipeFd).c_str(), 1);
    if (!stop.empty()) ::setenv(kChildStopVariable, stop.c_str(), 1);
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

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reads the child's bytes from `fd` until `count` calls of the pump in
// `stage` have come (0: until the child closes its end), or 10 minutes have
// passed; counts every stage's calls into `seen` ('k', 'n', 'o').
void ReadCalls(int fd, char stage, long count, std::map<char, long>& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  char bytes[4096];
  while ((count == 0 || seen[stage] < count) && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    // The child writes nothing after the call it stops in.
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) ++seen[bytes[i]];
  }
}

// The old data file: the header and rows of some 24 MB, lines ended by CR LF
// or (`lf`) by LF alone, which the merge writes back with CR LF (`crlf`).
struct OldFile {
  std::string bytes;
  std::string crlf;
};
OldFile MakeOld(const std::string& header, bool lf) {
  OldFile old{header, header};
  for (int i = 0; old.crlf.size() < (24u << 20); ++i) old.crlf += Row(1000000 + i);
  old.bytes = old.crlf;
  if (lf) {
    old.bytes.clear();
    for (const char c : old.crlf) {
      if (c != '\r') old.bytes += c;
    }
  }
  return old;
}

// Kills `kills` merges at random moments, then more at chosen calls of the
// pump; `held`: with the data file held, so that each writes it in place,
// and a kill during that write leaves the complete new content beside it
// for the next merge's repair; `lf`: an old file with LF line ends, which
// the in-place write rewrites whole (else only the new rows are written
// after the old bytes).
void KillMerges(bool held, int kills, bool lf = false) {
  ScratchFolder folder;
  const std::string header = Sj(u8"\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\","
                                u8"\"URL\",\"GCODE\",\"予備\",\"予備\",\r\n");
  std::string rows;
  for (int i = 0; i < 30000; ++i) rows += Row(i);
  const OldFile oldFile = MakeOld(header, lf);
  const std::string& old = oldFile.bytes;
  const std::string complete = oldFile.crlf + rows;
  const std::string data = folder / "tvdata0.csv";
  const std::string intermediate = folder / "mimozabsd.dat";
  const std::string kept = RewriteFileName(data);

  // The files are flushed before each child starts, so that every child's own
  // flush to the disk costs about the same and the kill moments spread over
  // the whole merge.
  auto prepare = [&] {
    WriteBytes(data, old);
    WriteBytes(intermediate, header + rows);
    std::filesystem::remove(kept);
    std::filesystem::remove(RewriteStateFileName(data));
    ::sync();
  };

  // One whole merge first, to learn how long a child runs.
  prepare();
  const auto started = std::chrono::steady_clock::now();
  const int status = WaitFor(StartChild(folder.Path(), held));
  const auto full = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(ReadBytes(data) == complete);
  const auto fullMicros = std::chrono::duration_cast<std::chrono::microseconds>(full).count();

  int sawOld = 0, sawComplete = 0, sawHalfWritten = 0, finished = 0, sawMended = 0;
  // What a killed child left, counted; `which` names the kill in a failure.
  const auto judge = [&](const std::string& which, int childStatus) {
    if (!WIFSIGNALED(childStatus)) ++finished;
    if (store_test::Exists(data + ".new")) ++sawHalfWritten;
    std::string now = ReadBytes(data);
    if (store_test::Exists(kept)) {
      // Killed during the in-place write (or before the kept copy went):
      // the repair of the next merge makes the file complete.
      EXPECT_TRUE(held) << which;
      const RepairResult repair = RepairInterruptedRewrite(data, {});
      EXPECT_FALSE(repair.error) << which;
      EXPECT_NE(repair.outcome, RepairResult::Outcome::kChangedSince) << which;
      if (now != complete) ++sawMended;
      now = ReadBytes(data);
      EXPECT_FALSE(store_test::Exists(kept)) << which;
      EXPECT_FALSE(store_test::Exists(RewriteStateFileName(data))) << which;
    } else if (!lf && held && now.size() > old.size() && now.size() < complete.size()) {
      ADD_FAILURE() << which << ": torn without the kept copy";
    }
    if (now == old) {
      ++sawOld;
    } else if (now == complete) {
      ++sawComplete;
    } else {
      ADD_FAILURE() << which << ": data file is neither old nor complete, " << now.size()
                    << " bytes (old " << old.size() << ", complete " << complete.size() << ")";
    }
  };

  std::mt19937 random(20091213);
  // Up to a third more than the whole run, so that some kills come after the
  // rename; held, the in-place write is the later half of the run, where
  // most kills go.
  std::uniform_int_distribution<long long> moment(held ? fullMicros / 3 : 0, fullMicros * 4 / 3);
  int k = 0;
  for (; k < kills; ++k) {
    prepare();
    const pid_t pid = StartChild(folder.Path(), held);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    judge("kill " + std::to_string(k), WaitFor(pid));
  }
  const int randomKills = k;

  // Kills at chosen calls of the pump in each stage. How many calls a whole
  // merge makes in each stage first, with the pump reporting each one.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  prepare();
  const pid_t counted = StartChild(folder.Path(), held, pipeFds[1]);
  ::close(pipeFds[1]);
  std::map<char, long> whole;
  ReadCalls(pipeFds[0], 'o', 0, whole);
  ::close(pipeFds[0]);
  const int countedStatus = WaitFor(counted);
  ASSERT_TRUE(WIFEXITED(countedStatus) && WEXITSTATUS(countedStatus) == 0) << countedStatus;
  ASSERT_TRUE(ReadBytes(data) == complete);
  ASSERT_GT(whole['n'], 0) << "the pump never ran while the new file was written";
  if (held) {
    ASSERT_GE(whole['k'], lf ? 24 : 4) << "one call after each piece of the in-place write";
  }
  std::vector<std::string> stops;
  for (const char stage : held ? std::string("nk") : std::string("n")) {
    const long calls = whole[stage];
    for (long call = 1; call < calls; call += std::max(1L, calls / 8)) stops.push_back(stage + std::to_string(call));
    stops.push_back(stage + std::to_string(calls));
  }
  int stopKills = 0;
  for (const std::string& stop : stops) {
    prepare();
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = StartChild(folder.Path(), held, pipeFds[1], stop);
    ::close(pipeFds[1]);
    // The child stops in that call (or ends, when this run makes fewer).
    std::map<char, long> seen;
    ReadCalls(pipeFds[0], stop[0], std::atol(stop.c_str() + 1), seen);
    ::kill(pid, SIGKILL);
    const int childStatus = WaitFor(pid);
    ::close(pipeFds[0]);
    ++stopKills;
    ++k;
    judge("kill at call " + stop.substr(1) + " of the pump in stage " + stop[0], childStatus);
  }
  std::printf("merge kill test%s%s: %d kills (%d at random moments, %d at calls of the pump: %ld while the "
              "new file was written, %ld in place), %zu new rows into %zu bytes; old %d, complete %d "
              "(mended %d), killed while writing %d, finished before the kill %d; full merge %lld us\n",
              held ? " (held: in place)" : "", lf ? " (LF data file)" : "", k, randomKills, stopKills,
              whole['n'], whole['k'], static_cast<std::size_t>(30000), old.size(), sawOld, sawComplete, sawMended,
              sawHalfWritten, finished, static_cast<long long>(fullMicros));
  EXPECT_EQ(sawOld + sawComplete, k);
  EXPECT_GT(sawHalfWritten, 0) << "no kill landed while the new file was being written";
  if (held) {
    EXPECT_GT(sawMended, 0) << "no kill landed in the in-place write";
  }
}

TEST(MergeKill, DataFileIsOldOrCompleteAfterEveryKill) { KillMerges(false, 52); }

TEST(MergeKill, AnInPlaceWriteKilledIsMendedByTheNextMerge) { KillMerges(true, 24); }

TEST(MergeKill, AnInPlaceRewriteOfAnLFDataFileKilledIsMendedByTheNextMerge) { KillMerges(true, 8, true); }

// Killed in the in-place write, then the host rewrites the data file (drops
// the old rows, adds its own) before the next pass: the host's file is kept,
// the next merge adds its rows to it, and one error line tells of the torn
// write not mended.
TEST(MergeKill, AHostChangeAfterAKillInTheInPlaceWriteIsKept) {
  ScratchFolder folder;
  const std::string header = Sj(u8"\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\","
                                u8"\"URL\",\"GCODE\",\"予備\",\"予備\",\r\n");
  std::string rows;
  for (int i = 0; i < 30000; ++i) rows += Row(i);
  const std::string old = MakeOld(header, false).bytes;
  const std::string data = folder / "tvdata0.csv";
  const std::string intermediate = folder / "mimozabsd.dat";
  WriteBytes(data, old);
  WriteBytes(intermediate, header + rows);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = StartChild(folder.Path(), true, pipeFds[1], "k2");
  ::close(pipeFds[1]);
  std::map<char, long> seen;
  ReadCalls(pipeFds[0], 'k', 2, seen);
  ::kill(pid, SIGKILL);
  const int status = WaitFor(pid);
  ::close(pipeFds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child finished before its stop";
  ASSERT_TRUE(store_test::Exists(RewriteFileName(data)));
  ASSERT_NE(ReadBytes(data), old) << "the in-place write had not begun";

  const std::string host = header + Row(7000001) + Row(7000002);
  WriteBytes(data, host);
  WriteBytes(intermediate, header + Row(1));
  FakeSettings settings;
  settings.takesBS = {0};
  TransportFlags flags;
  FakeView view;
  const MergeResult result = MergeIntoDataSets(folder.Path(), intermediate, settings, 1, flags, view);
  EXPECT_EQ(ReadBytes(data), host + Row(1));
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(SjisToUtf8(result.errors[0]).find("tvdata0.csv: "), std::string::npos) << SjisToUtf8(result.errors[0]);
  EXPECT_EQ(result.rowsMerged, 1u);
  EXPECT_FALSE(store_test::Exists(RewriteFileName(data)));
  EXPECT_FALSE(store_test::Exists(RewriteStateFileName(data)));
}

}  // namespace
}  // namespace mimozabs
