#include "platform/process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/fault.h"
#include "test_child.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;
using testing::ChildRequest;
using testing::ScratchFolder;
using testing::Slurp;

TEST(RunProcessTest, ChildThatEndsGivesItsExitCode) {
  ScratchFolder dir;
  for (int code : {0, 7}) {
    const ProcessResult r = RunProcess(ChildRequest("exit:" + std::to_string(code), dir / "out"));
    EXPECT_EQ(r.end, ProcessEnd::kExited);
    EXPECT_EQ(r.exit_code, code);
    EXPECT_FALSE(r.error);
  }
}

TEST(RunProcessTest, ChildRunsInTheGivenFolderWithStreamsOnDevNull) {
  ScratchFolder dir;
  ProcessRequest request = ChildRequest("where", dir / "out");
  request.working_folder = dir.path();
  const ProcessResult r = RunProcess(request);
  ASSERT_EQ(r.end, ProcessEnd::kExited);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Slurp(dir / "out"), dir.path() + "\neof null null\n");
}

TEST(RunProcessTest, ArgumentsReachTheChildAsTheyStand) {
  // No shell sees them: quotes, ";" and "$(...)" are plain bytes.
  ScratchFolder dir;
  ProcessRequest request = ChildRequest("arguments", dir / "out");
  const std::vector<std::string> arguments = {
      "http://a.example/x?a=1&amp;b=2", "-O", "it's \"quoted\"; touch " + (dir / "pwned"),
      "$(touch " + (dir / "pwned") + ")", ""};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  ASSERT_EQ(RunProcess(request).end, ProcessEnd::kExited);
  std::string expected;
  for (const std::string& a : arguments) expected += a + "\n";
  EXPECT_EQ(Slurp(dir / "out"), expected);
  EXPECT_FALSE(std::ifstream(dir / "pwned").good());
}

TEST(RunProcessTest, TimeLimitKillsTheChildAndItsChildren) {
  ScratchFolder dir;
  ProcessRequest request = ChildRequest("tree", dir / "out");
  request.time_limit = 1500ms;
  int pumps = 0;
  request.pump = [&] { ++pumps; };
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess(request);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.end, ProcessEnd::kKilledByLimit);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 10s);
  // The pump runs once per 100 ms look: about 15 times, fewer on a loaded
  // machine, never in a busy loop.
  EXPECT_GE(pumps, 5);
  EXPECT_LE(pumps, 16);
  // The grandchild was in the child's group and went with it: gone, or a
  // zombie waiting for whoever reaps orphans here.
  const std::string grandchild = Slurp(dir / "out");
  ASSERT_FALSE(grandchild.empty());
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    std::ifstream stat("/proc/" + grandchild + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z";
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "grandchild " << grandchild << " still runs";
}

// A child that writes more than the output limit is ended, whether it would
// go on for ever or has already ended by the time it is looked at; up to the
// limit, or without one, it runs to its end.
TEST(RunProcessTest, OutputLimitEndsAChildThatWritesTooMuch) {
  struct Case {
    const char* name;
    const char* command;
    std::uint64_t limit;
    ProcessEnd end;
  };
  const Case cases[] = {
      {"endless", "exec cat /dev/zero", 1 << 20, ProcessEnd::kOutputTooLarge},
      {"2 MB, then its end", "head -c 2097152 /dev/zero", 1 << 20, ProcessEnd::kOutputTooLarge},
      {"the limit exactly", "head -c 1048576 /dev/zero", 1 << 20, ProcessEnd::kExited},
      {"no limit", "head -c 2097152 /dev/zero", 0, ProcessEnd::kExited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    std::ofstream(dir / "out.tmp").flush();
    ProcessRequest request;
    request.arguments = {"/bin/sh", "-c", c.command};
    request.standard_output = dir / "out.tmp";
    request.output_limit = c.limit;
    request.time_limit = 20s;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = RunProcess(request);
    EXPECT_EQ(r.end, c.end);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
}

TEST(RunProcessTest, PumpThatThrowsLeavesNoChildBehind) {
  ScratchFolder dir;
  ProcessRequest request = ChildRequest("sleep", dir / "out");
  int pumps = 0;
  request.pump = [&] {
    if (++pumps == 3) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW((void)RunProcess(request), std::runtime_error);
  // The child was killed and reaped: this process has no child left.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(RunProcessTest, ProgramsThatCannotStartAreReportedAsSuch) {
  ScratchFolder dir;
  ProcessRequest missing;
  missing.arguments = {"mimozabs-no-such-program"};
  ProcessRequest missing_path = ChildRequest("exit:0", dir / "out");
  missing_path.arguments = {dir / "nothing-here"};
  ProcessRequest bad_folder = ChildRequest("exit:0", dir / "out");
  bad_folder.working_folder = dir / "no-such-folder";
  ProcessRequest empty;
  for (const ProcessRequest* request : {&missing, &missing_path, &bad_folder, &empty}) {
    const ProcessResult r = RunProcess(*request);
    EXPECT_EQ(r.end, ProcessEnd::kFailedToStart);
    EXPECT_TRUE(r.error);
  }
  EXPECT_EQ(RunProcess(missing).error, std::errc::no_such_file_or_directory);
}

TEST(RunProcessTest, FaultSeamFailsTheStartWithoutStartingAnything) {
  ScratchFolder dir;
  fault::FailAt(1);
  const ProcessResult r = RunProcess(ChildRequest("where", dir / "out"));
  fault::FailAt(0);
  EXPECT_EQ(r.end, ProcessEnd::kFailedToStart);
  EXPECT_EQ(r.error, std::errc::io_error);
  EXPECT_EQ(Slurp(dir / "out"), "");
}

}  // namespace
}  // namespace mimozabs
