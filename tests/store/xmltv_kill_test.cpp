// The XMLTV file written by a process killed with SIGKILL at random moments,
// and at chosen calls of the writer's pump (the child stops there and says
// so through a pipe, so that those kills land while it writes however loaded
// the machine is): it is always the old file or the whole new one. The test
// relaunches this test binary as the child that writes.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "store/store_fixture.h"
#include "store/xmltv_file.h"

namespace mimozabs {
namespace {

using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;

constexpr const char* kChildFileVariable = "MIMOZABS_XMLTV_KILL_CHILD";
// The child's end of the pipe: one byte for each call of the pump.
constexpr const char* kChildPipeVariable = "MIMOZABS_XMLTV_KILL_PIPE";
// The call of the pump at which the child stops until it is killed.
constexpr const char* kChildStopVariable = "MIMOZABS_XMLTV_KILL_STOP";

// A document of some 24 MB, the same in parent and child, made quickly so
// that the child's time goes to the write.
std::string NewDocument() {
  std::string block;
  for (int i = 0; i < 24; ++i) {
    block += "  <programme start=\"20261222050000 +0900\" channel=\"bs" + std::to_string(i) +
             ".mimozabs\">\n    <title lang=\"ja\">title</title>\n  </programme>\n";
  }
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
  document.reserve((24u << 20) + block.size() + 16);
  while (document.size() < (24u << 20)) document += block;
  return document + "</tv>\n";
}

// The child: writes the new document over the file named by the environment
// and exits. Skipped in an ordinary run.
TEST(XmltvKillChild, Write) {
  const char* path = std::getenv(kChildFileVariable);
  if (path == nullptr) GTEST_SKIP() << "runs only as the child of XmltvKill";
  const char* pipe = std::getenv(kChildPipeVariable);
  const char* stop = std::getenv(kChildStopVariable);
  const int pipeFd = pipe != nullptr ? std::atoi(pipe) : -1;
  const long stopAt = stop != nullptr ? std::atol(stop) : 0;
  long calls = 0;
  // Without the pipe no pump, as before: the syncs and the rename run directly.
  std::function<void()> pump;
  if (pipeFd >= 0) {
    pump = [&] {
      (void)!::write(pipeFd, "p", 1);
      if (++calls == stopAt) {
        for (;;) ::pause();
      }
    };
  }
  std::_Exit(WriteXmltvFile(path, NewDocument(), pump).ok() ? 0 : 3);
}

// `pipeFd` (or -1) and `stopAt` (or 0) as in the child's variables above.
pid_t StartChild(const std::string& path, int pipeFd = -1, long stopAt = 0) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kChildFileVariable, path.c_str(), 1);
    if (pipeFd >= 0) ::setenv(kChildPipeVariable, std::to_string(pipeFd).c_str(), 1);
    if (stopAt > 0) ::setenv(kChildStopVariable, std::to_string(stopAt).c_str(), 1);
    char filter[] = "--gtest_filter=XmltvKillChild.Write";
    char* argv[] = {const_cast<char*>("/proc/self/exe"), filter, nullptr};
    ::execv("/proc/self/exe", argv);
    std::_Exit(127);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reads bytes of the pump's calls from `fd` until `count` have come, the
// writer has closed its end, or 10 minutes have passed; the number read.
long ReadCalls(int fd, long count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  long got = 0;
  char bytes[256];
  while (got < count && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    const long want = std::min<long>(static_cast<long>(sizeof bytes), count - got);
    const ssize_t n = ::read(fd, bytes, static_cast<std::size_t>(want));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  return got;
}

TEST(XmltvKill, FileIsOldOrCompleteAfterEveryKill) {
  ScratchFolder folder;
  const std::string path = folder / "guide.xml";
  const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n</tv>\n";
  const std::string complete = NewDocument();
  const auto prepare = [&] {
    WriteBytes(path, old);
    ::sync();
  };

  // One whole write first, to learn how long a child runs.
  prepare();
  const auto started = std::chrono::steady_clock::now();
  const int status = WaitFor(StartChild(path));
  const auto fullMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
          .count();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(ReadBytes(path) == complete);

  std::mt19937 random(20261222);
  // Up to a third more than the whole run, so that some kills come after the rename.
  std::uniform_int_distribution<long long> moment(0, fullMicros * 4 / 3);
  int kills = 40;
  int sawOld = 0, sawComplete = 0, sawHalfWritten = 0;
  // What a killed child left, counted; `which` names the kill in a failure.
  const auto check = [&](const std::string& which) {
    if (store_test::Exists(path + ".new")) ++sawHalfWritten;
    const std::string now = ReadBytes(path);
    if (now == old) {
      ++sawOld;
    } else if (now == complete) {
      ++sawComplete;
    } else {
      ADD_FAILURE() << which << ": the file is neither old nor complete, " << now.size() << " bytes";
    }
    (void)::unlink((path + ".new").c_str());
  };
  for (int k = 0; k < kills; ++k) {
    prepare();
    const pid_t pid = StartChild(path);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    (void)WaitFor(pid);
    check("kill " + std::to_string(k));
  }
  const int randomKills = kills;
  const int randomHalfWritten = sawHalfWritten;

  // Kills at chosen calls of the pump: the first calls come after pieces of
  // the new file, the last during the syncs and the rename. How many calls
  // a whole write makes first, with the pump reporting each one.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  prepare();
  const pid_t counted = StartChild(path, pipeFds[1]);
  ::close(pipeFds[1]);
  const long wholeCalls = ReadCalls(pipeFds[0], std::numeric_limits<long>::max());
  ::close(pipeFds[0]);
  const int countedStatus = WaitFor(counted);
  ASSERT_TRUE(WIFEXITED(countedStatus) && WEXITSTATUS(countedStatus) == 0) << countedStatus;
  ASSERT_GE(wholeCalls, 24) << "one call after each of the 24 pieces";
  std::vector<long> stops;
  for (long call = 1; call < wholeCalls; call += std::max(1L, wholeCalls / 12)) stops.push_back(call);
  stops.push_back(wholeCalls);
  int stopKills = 0;
  for (const long stopAt : stops) {
    prepare();
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = StartChild(path, pipeFds[1], stopAt);
    ::close(pipeFds[1]);
    // The child stops in that call (or ends, when this run makes fewer).
    (void)ReadCalls(pipeFds[0], stopAt);
    ::kill(pid, SIGKILL);
    (void)WaitFor(pid);
    ::close(pipeFds[0]);
    ++stopKills;
    check("kill at call " + std::to_string(stopAt) + " of the pump");
  }
  kills += stopKills;
  std::printf("xmltv kill test: %d kills (%d at random moments, %d at calls of the pump of %ld); old %d, "
              "complete %d, killed while writing %d (%d at random moments); whole write %lld us\n",
              kills, randomKills, stopKills, wholeCalls, sawOld, sawComplete, sawHalfWritten,
              randomHalfWritten, static_cast<long long>(fullMicros));
  EXPECT_EQ(sawOld + sawComplete, kills);
  EXPECT_GT(sawHalfWritten, 0) << "no kill landed while the new file was being written";
}

}  // namespace
}  // namespace mimozabs
