// What a hostile "DataDir_Text" or "temp" can and cannot make a pass do. A
// data folder pointing anywhere (here a stand-in for /etc) lets the purge
// delete only files named like the plug-in's pages, only in its Cache/BSD
// folder, and never through a link; a temporary folder where someone planted
// links under the names the pass will use is never written through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/pass_child.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::RunFolder;
using testing::WriteFileBytes;
namespace fs = std::filesystem;

void RunPassIn(const RunFolder& folder) {
  testing::ChildRun run;
  int status = 0;
  ASSERT_TRUE(testing::WaitPassChild(testing::StartPassChild(folder, run), minutes(2), status));
  ASSERT_TRUE(testing::ReadChildReport(folder).has_value());
}

void Settings(const RunFolder& folder, const std::string& base, const std::string& dataDir) {
  WriteFileBytes(folder.File("ytk.ini"),
                 "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + base +
                     "\r\nDataDir_Text=" + dataDir +
                     "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
}

TEST(PassHostileFoldersTest, ADataFolderAnywhereLetsThePurgeDeleteOnlyThePluginsOwnPageNames) {
  testing::TestFolder root;
  RunFolder folder(root.path());
  folder.MakeFolders();
  // The "system folder" the setting points at, with a cache folder someone
  // filled with look-alikes.
  const std::string etc = root / "etc";
  const std::string cache = etc + "/Cache/BSD";
  fs::create_directories(cache + "/mimozabs3020105.html");  // a folder of a page's name
  WriteFileBytes(etc + "/passwd", "root:x:0:0");
  WriteFileBytes(etc + "/mimozabs1020105.html", "outside the cache folder");
  for (const char* name : {"passwd", "mimozabs1020105.htm", "mimozabs10201051.html",
                           "Mimozabs1020105.html", "mimozabs1020105.html.bak"}) {
    WriteFileBytes(cache + "/" + name, name);
  }
  WriteFileBytes(cache + "/mimozabs1020105.html", "a page of 1 February");   // outside the window
  WriteFileBytes(cache + "/mimozabs4122305.html", "a page of 23 December");  // inside it
  ASSERT_EQ(symlink((etc + "/passwd").c_str(), (cache + "/mimozabs2020105.html").c_str()), 0);
  // Nothing answers at the site's address: the pass purges, fetches nothing and ends.
  Settings(folder, "http://127.0.0.1:9", etc);
  RunPassIn(folder);

  EXPECT_FALSE(fs::exists(cache + "/mimozabs1020105.html")) << "an old page is purged";
  EXPECT_FALSE(fs::is_symlink(cache + "/mimozabs2020105.html")) << "the link itself goes";
  EXPECT_EQ(ReadFileBytes(etc + "/passwd"), "root:x:0:0") << "never what it points at";
  EXPECT_TRUE(fs::is_directory(cache + "/mimozabs3020105.html"));
  EXPECT_EQ(ReadFileBytes(cache + "/mimozabs4122305.html"), "a page of 23 December");
  EXPECT_EQ(ReadFileBytes(etc + "/mimozabs1020105.html"), "outside the cache folder");
  for (const char* name : {"passwd", "mimozabs1020105.htm", "mimozabs10201051.html",
                           "Mimozabs1020105.html", "mimozabs1020105.html.bak"}) {
    EXPECT_EQ(ReadFileBytes(cache + "/" + name), name) << name;
  }
}

TEST(PassHostileFoldersTest, LinksPlantedUnderTheTemporaryNamesAreNeverWrittenThrough) {
  testing::SampleSite site;
  if (!site.Available()) GTEST_SKIP() << "the sample site did not start";
  testing::TestFolder root;
  RunFolder folder(root.path());
  folder.MakeFolders();
  Settings(folder, site.Base(), "");
  // The clock starts at 10:00:00.000 and moves only when the pass sleeps:
  // plant a link under every temporary name of its first seconds, and under
  // the intermediate file's names.
  const std::string victim = root / "victim";
  WriteFileBytes(victim, "precious");
  int planted = 0;
  for (int second = 0; second < 60; ++second) {
    for (int ms = 0; ms < 1000; ms += 100) {
      char name[32];
      std::snprintf(name, sizeof name, "/_v1000%02d%d.tmp", second, ms);
      planted += symlink(victim.c_str(), (folder.Temp() + name).c_str()) == 0;
    }
  }
  for (const char* name : {"/mimozabsd.dat", "/mimozabsd.$$$"}) {
    planted += symlink(victim.c_str(), (folder.Temp() + name).c_str()) == 0;
  }
  ASSERT_EQ(planted, 602);
  RunPassIn(folder);

  EXPECT_EQ(ReadFileBytes(victim), "precious");
  const std::string data = ReadFileBytes(folder.File("tvdata0.csv"));
  EXPECT_GT(std::count(data.begin(), data.end(), '\n'), 100) << "the pass still works";
  const std::string log = ReadFileBytes(folder.File("ytk.log"));
  EXPECT_EQ(log.find("(C.ERROR)"), std::string::npos) << log;
}

}  // namespace
}  // namespace mimozabs
