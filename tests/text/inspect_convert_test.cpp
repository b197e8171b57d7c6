// mimozabs-inspect convert as a maintainer runs it: the Shift-JIS file, and a
// clear message with a non-zero exit when a file is missing or unwritable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace mimozabs {
namespace {

using testing_support::ScratchFolder;

class InspectConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = std::string(MIMOZABS_BINARY_DIR) + "/tools/inspect/mimozabs-inspect";
    if (!FileExists(tool_)) GTEST_SKIP() << "mimozabs-inspect is not built";
  }
  // Runs the tool with `args`; its exit code, standard error in `err`.
  int Run(const std::string& args, std::string& err) {
    const std::string command = "'" + tool_ + "' convert " + args + " 2>'" + (dir_ / "err") + "'";
    const int status = std::system(command.c_str());
    err = dir_.Read("err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string tool_;
  ScratchFolder dir_;
};

TEST_F(InspectConvertTest, ConvertsAPage) {
  dir_.Write("page.html", "<span>\U0001F21E番組</span>\n");
  std::string err;
  EXPECT_EQ(Run("'" + (dir_ / "page.html") + "' '" + (dir_ / "out.txt") + "'", err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(dir_.Read("out.txt"), "<span>" + Sj(u8"【再】番組") + "</span>\r\n");
}

TEST_F(InspectConvertTest, MissingSourceOrUnwritableOutputFails) {
  std::string err;
  EXPECT_EQ(Run("'" + (dir_ / "missing.html") + "' '" + (dir_ / "out.txt") + "'", err), 1);
  EXPECT_NE(err.find("cannot open " + (dir_ / "missing.html") + ": No such file or directory"),
            std::string::npos)
      << err;
  EXPECT_FALSE(FileExists(dir_ / "out.txt"));

  dir_.Write("page.html", "x\n");
  EXPECT_EQ(Run("'" + (dir_ / "page.html") + "' '" + (dir_ / "no/out.txt") + "'", err), 1);
  EXPECT_NE(err.find("cannot create " + (dir_ / "no/out.txt")), std::string::npos) << err;

  EXPECT_EQ(Run("'" + (dir_ / "page.html") + "'", err), 2);
  EXPECT_NE(err.find("usage: mimozabs-inspect convert SRC DST"), std::string::npos) << err;
}

}  // namespace
}  // namespace mimozabs
