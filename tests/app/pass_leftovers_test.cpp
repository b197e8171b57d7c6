// A pass killed while it fetches a page leaves the page's reserved temporary
// file behind, with the bytes so far. The next pass that holds the
// single-instance mark removes it once it is an hour old; a pass that does
// not hold the mark, or a file that is younger, is left alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/temp_files.h"
#include "support/pass_child.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::RunFolder;
using testing::WriteFileBytes;
namespace fs = std::filesystem;

void WriteSettings(const RunFolder& folder, const std::string& siteBase) {
  WriteFileBytes(folder.File("ytk.ini"),
                 "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + siteBase +
                     "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
}

std::set<std::string> TempNames(const RunFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Temp())) names.insert(entry.path().filename().string());
  return names;
}

// True while a process of the machine has `path` open (the downloader that
// the killed pass started writes into it and outlives the kill).
bool AnyProcessHasOpen(const std::string& path) {
  std::error_code error;
  const fs::path file = fs::canonical(path, error);
  if (error) return false;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    std::error_code ignored;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", ignored)) {
      if (fs::read_symlink(fd.path(), ignored) == file) return true;
    }
  }
  return false;
}

// One whole pass; true when it ended normally.
bool RunPass(const RunFolder& folder, bool holdsInstanceMark) {
  testing::ChildRun run;
  run.holdsInstanceMark = holdsInstanceMark;
  int status = 0;
  if (!testing::WaitPassChild(testing::StartPassChild(folder, run), minutes(2), status)) return false;
  const auto report = testing::ReadChildReport(folder);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && report && report->reachedEnd;
}

TEST(PassLeftovers, APassKilledDuringAFetchIsClearedUpByTheNextPassThatHoldsTheMark) {
  testing::SampleSite site;
  if (!site.Available()) GTEST_SKIP() << "the sample site did not start";
  testing::TestFolder root;
  RunFolder folder(root / "run");
  folder.MakeFolders();

  std::string leftover;
  {
    // Every page a byte a second: the pass is inside its first fetch.
    testing::SampleSite trickling({"--mode", "trickle"});
    WriteSettings(folder, trickling.Base());
    testing::ChildRun run;
    run.holdsInstanceMark = true;
    const pid_t pid = testing::StartPassChild(folder, run);
    for (const auto until = steady_clock::now() + seconds(30); steady_clock::now() < until && leftover.empty();) {
      std::this_thread::sleep_for(milliseconds(50));
      for (const std::string& name : TempNames(folder)) {
        std::error_code ignored;
        if (fs::file_size(folder.Temp() + "/" + name, ignored) > 0) leftover = name;
      }
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(leftover.empty()) << "the pass did not start its fetch";
  }
  // The downloader ran in the killed process and went with it: its reserved
  // output file stays behind, and nothing holds it open.
  const std::set<std::string> leftovers = TempNames(folder);
  ASSERT_EQ(leftovers.count(leftover), 1u);
  ASSERT_LE(leftovers.size(), 2u);
  const auto anyOpen = [&] {
    for (const std::string& name : leftovers) {
      if (AnyProcessHasOpen(folder.Temp() + "/" + name)) return true;
    }
    return false;
  };
  for (const auto until = steady_clock::now() + seconds(60); steady_clock::now() < until && anyOpen();) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_FALSE(anyOpen()) << "the downloader did not end";
  ASSERT_EQ(TempNames(folder), leftovers);
  for (const std::string& name : leftovers) EXPECT_TRUE(IsTempFileName(name)) << name;

  WriteSettings(folder, site.Base());
  // Younger than an hour: it may belong to a pass still running.
  ASSERT_TRUE(RunPass(folder, true));
  EXPECT_EQ(TempNames(folder), leftovers);

  for (const std::string& name : leftovers) {
    fs::last_write_time(folder.Temp() + "/" + name, fs::file_time_type::clock::now() - hours(2));
  }
  // Without the mark another pass of this program may be fetching.
  ASSERT_TRUE(RunPass(folder, false));
  EXPECT_EQ(TempNames(folder), leftovers);

  ASSERT_TRUE(RunPass(folder, true));
  EXPECT_TRUE(TempNames(folder).empty()) << *TempNames(folder).begin();
}

}  // namespace
}  // namespace mimozabs
