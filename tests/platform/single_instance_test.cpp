/*
 * Checks the single-instance mark between two processes, and against unsuitable names, links and
 * folders. Each test first points XDG_RUNTIME_DIR at a scratch folder or at a value that cannot be
 * used, then asks for the mark. The second process is this test binary doing its "lock" job: it
 * writes "held" or "refused" to an answer file, then waits for a file of that name with ".release"
 * added. The mark belongs to the process and not to a test, so a test that takes it must release
 * it again.
 */
#include "platform/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test_child.h"

namespace mimozabs {
namespace {

using testing::ChildRequest;
using testing::ScratchFolder;
using testing::Slurp;

// Points XDG_RUNTIME_DIR at a folder of the test for the test's life.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(const std::string& path) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) old_ = old;
    // Tells a variable that was unset from one set to an empty string, so that the destructor can
    // restore either state.
    had_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (had_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::string old_;
  bool had_ = false;
};

// The process id keeps two test runs on one machine apart, which matters for the fallback folder
// under the shared /tmp.
std::string TestName() { return "mimozabs-test-" + std::to_string(getpid()); }

TEST(SingleInstanceTest, SecondProcessIsRefusedUntilTheFirstEnds) {
  ScratchFolder dir;
  RuntimeFolder runtime(dir.path());
  const std::string name = TestName();
  ProcessRequest request =
      ChildRequest("lock", dir / "answer", {"MIMOZABS_TEST_LOCK_NAME=" + name,
                                            "XDG_RUNTIME_DIR=" + dir.path()});
  bool refused_while_held = false;
  // Runs in this process while the child is alive. It does nothing until the answer reads "held",
  // then tries for the same mark and creates the release file that lets the child end.
  request.pump = [&] {
    if (Slurp(dir / "answer") != "held") return;
    refused_while_held = !CheckSingleInstance(name);
    std::ofstream(dir / "answer.release") << "";
  };
  const ProcessResult r = RunProcess(request);
  ASSERT_EQ(r.end, ProcessEnd::kExited);
  EXPECT_EQ(Slurp(dir / "answer"), "held");
  EXPECT_TRUE(refused_while_held);
  // The child has ended: its lock went with it.
  EXPECT_TRUE(CheckSingleInstance(name));
  ReleaseSingleInstance();
}

TEST(SingleInstanceTest, HolderRefusesAChildUntilItReleases) {
  ScratchFolder dir;
  RuntimeFolder runtime(dir.path());
  const std::string name = TestName();
  ASSERT_TRUE(CheckSingleInstance(name));
  EXPECT_FALSE(CheckSingleInstance(name));  // held by this process already
  const std::vector<std::string> env = {"MIMOZABS_TEST_LOCK_NAME=" + name,
                                        "XDG_RUNTIME_DIR=" + dir.path()};
  // The release file exists before the child starts, so the child ends right after answering. No
  // pump is set here that could create it later.
  std::ofstream(dir / "refused.release") << "";
  ASSERT_EQ(RunProcess(ChildRequest("lock", dir / "refused", env)).end, ProcessEnd::kExited);
  EXPECT_EQ(Slurp(dir / "refused"), "refused");
  ReleaseSingleInstance();
  ReleaseSingleInstance();  // harmless
  std::ofstream(dir / "held.release") << "";
  ASSERT_EQ(RunProcess(ChildRequest("lock", dir / "held", env)).end, ProcessEnd::kExited);
  EXPECT_EQ(Slurp(dir / "held"), "held");
}

TEST(SingleInstanceTest, BadNamesAreRefused) {
  ScratchFolder dir;
  RuntimeFolder runtime(dir.path());
  // The explicit length 3 keeps the NUL byte inside the last name; built from the bare literal,
  // the string would stop after "x".
  for (const std::string& name : {std::string(), std::string("a/b"), std::string(".."),
                                 std::string("x\0y", 3)}) {
    EXPECT_FALSE(CheckSingleInstance(name)) << name;
  }
}

TEST(SingleInstanceTest, PlantedLockFileLinkIsNotFollowed) {
  ScratchFolder dir;
  RuntimeFolder runtime(dir.path());
  const std::string name = TestName();
  // The link's target does not exist, so an open that followed the link and created the file would
  // make "target" appear.
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / (name + ".lock")).c_str()), 0);
  EXPECT_FALSE(CheckSingleInstance(name));
  EXPECT_FALSE(std::ifstream(dir / "target").good());
}

TEST(SingleInstanceTest, RuntimeFolderOpenToOthersIsNotUsed) {
  // An XDG_RUNTIME_DIR that the group or others can write into is passed
  // over for the private folder under /tmp, which is made 0700.
  for (const mode_t mode : {mode_t{0777}, mode_t{0770}, mode_t{0702}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << mode);
    ScratchFolder dir;
    ASSERT_EQ(chmod(dir.path().c_str(), mode), 0);
    RuntimeFolder runtime(dir.path());
    const std::string name = TestName();
    ASSERT_TRUE(CheckSingleInstance(name));
    ReleaseSingleInstance();
    struct stat st {};
    EXPECT_FALSE(std::ifstream(dir / (name + ".lock")).good());
    const std::string fallback = "/tmp/" + name + "-" + std::to_string(geteuid());
    // lstat looks at the entry itself, so a link standing there would not pass with the mode of
    // the folder it leads to.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // rmdir removes only an empty folder, so the lock file has to go first. The next mode uses the
    // same name and needs a fresh start.
    std::remove((fallback + "/" + name + ".lock").c_str());
    rmdir(fallback.c_str());
  }
}

TEST(SingleInstanceTest, ForeignOrOpenFallbackFolderIsRefused) {
  ScratchFolder dir;
  RuntimeFolder runtime("relative/not-absolute");
  const std::string name = TestName();
  const std::string fallback = "/tmp/" + name + "-" + std::to_string(geteuid());
  // Open to the group or others: refused, not repaired.
  for (const mode_t mode : {mode_t{0777}, mode_t{0770}, mode_t{0750}}) {
    ASSERT_EQ(mkdir(fallback.c_str(), 0700), 0);
    // mkdir's mode is cut down by the umask, so the group and other bits are set with chmod, which
    // is not.
    ASSERT_EQ(chmod(fallback.c_str(), mode), 0);
    EXPECT_FALSE(CheckSingleInstance(name)) << std::oct << mode;
    rmdir(fallback.c_str());
  }
  // A link in its place: refused.
  ASSERT_EQ(symlink(dir.path().c_str(), fallback.c_str()), 0);
  EXPECT_FALSE(CheckSingleInstance(name));
  unlink(fallback.c_str());
}

}  // namespace
}  // namespace mimozabs
