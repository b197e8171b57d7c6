// The XMLTV file written by a process killed with SIGKILL at random moments:
// it is always the old file or the whole new one. The test relaunches this
// test binary as the child that writes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "store/store_fixture.h"
#include "store/xmltv_file.h"

namespace mimozabs {
namespace {

using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;

constexpr const char* kChildFileVariable = "MIMOZABS_XMLTV_KILL_CHILD";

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
  std::_Exit(WriteXmltvFile(path, NewDocument(), {}).ok() ? 0 : 3);
}

pid_t StartChild(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kChildFileVariable, path.c_str(), 1);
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
  const int kills = 40;
  int sawOld = 0, sawComplete = 0, sawHalfWritten = 0;
  for (int k = 0; k < kills; ++k) {
    prepare();
    const pid_t pid = StartChild(path);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    (void)WaitFor(pid);
    if (store_test::Exists(path + ".new")) ++sawHalfWritten;
    const std::string now = ReadBytes(path);
    if (now == old) {
      ++sawOld;
    } else if (now == complete) {
      ++sawComplete;
    } else {
      ADD_FAILURE() << "kill " << k << ": the file is neither old nor complete, " << now.size() << " bytes";
    }
    (void)::unlink((path + ".new").c_str());
  }
  std::printf("xmltv kill test: %d kills; old %d, complete %d, killed while writing %d; whole write %lld us\n",
              kills, sawOld, sawComplete, sawHalfWritten, static_cast<long long>(fullMicros));
  EXPECT_EQ(sawOld + sawComplete, kills);
  EXPECT_GT(sawHalfWritten, 0) << "no kill landed while the new file was being written";
}

}  // namespace
}  // namespace mimozabs
