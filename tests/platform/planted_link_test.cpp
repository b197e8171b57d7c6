// A reserved temporary name that someone swaps for a symbolic link (the owner
// of a shared temporary folder can) must never lead a write elsewhere: not a
// create-or-empty open, nor a child's standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/process.h"
#include "test_child.h"

namespace mimozabs {
namespace {

using testing::ScratchFolder;
using testing::Slurp;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }

TEST(PlantedLinkTest, CreateOrEmptyRefusesALinkAndLeavesItsTargetAlone) {
  ScratchFolder dir;
  Write(dir / "victim", "precious");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "_v1.tmp").c_str()), 0);
  Result<File> file = File::CreateTruncate(dir / "_v1.tmp");
  EXPECT_FALSE(file);
  EXPECT_EQ(Slurp(dir / "victim"), "precious");
  // A plain file under the name is emptied and written as before.
  Write(dir / "_v2.tmp", "old");
  Result<File> plain = File::CreateTruncate(dir / "_v2.tmp");
  ASSERT_TRUE(plain);
  ASSERT_FALSE(plain->WriteAll("new"));
  ASSERT_FALSE(plain->Close());
  EXPECT_EQ(Slurp(dir / "_v2.tmp"), "new");
}

TEST(PlantedLinkTest, CopyingTheModeNeverChangesALinksTarget) {
  ScratchFolder dir;
  Write(dir / "data.csv", "rows");
  ASSERT_EQ(chmod((dir / "data.csv").c_str(), 0644), 0);
  Write(dir / "victim", "precious");
  ASSERT_EQ(chmod((dir / "victim").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "data.csv.new").c_str()), 0);
  EXPECT_TRUE(CopyPermissions(dir / "data.csv", dir / "data.csv.new"));
  struct stat info {};
  ASSERT_EQ(stat((dir / "victim").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // A plain file takes the mode.
  Write(dir / "plain.new", "x");
  ASSERT_EQ(chmod((dir / "plain.new").c_str(), 0600), 0);
  EXPECT_FALSE(CopyPermissions(dir / "data.csv", dir / "plain.new"));
  ASSERT_EQ(stat((dir / "plain.new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(PlantedLinkTest, StandardOutputGoesIntoTheFileButNeverThroughALink) {
  ScratchFolder dir;
  Write(dir / "out.tmp", "stale content");
  ProcessRequest request;
  request.arguments = {"/bin/sh", "-c", "printf body"};
  request.standard_output = dir / "out.tmp";
  ProcessResult result = RunProcess(request);
  ASSERT_EQ(result.end, ProcessEnd::kExited);
  EXPECT_EQ(Slurp(dir / "out.tmp"), "body");

  Write(dir / "victim", "precious");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "link.tmp").c_str()), 0);
  request.standard_output = dir / "link.tmp";
  result = RunProcess(request);
  EXPECT_EQ(result.end, ProcessEnd::kFailedToStart);
  EXPECT_EQ(Slurp(dir / "victim"), "precious");
}

}  // namespace
}  // namespace mimozabs
