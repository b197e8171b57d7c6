// The XMLTV file of whole passes against the sample listings site: written
// beside the host's data when the host setting names it, checked from the
// outside (XMLTV's validator, and read back by Python's XML parser against
// the host's data file); off, it leaves no trace; a place that cannot be
// written costs one log line and nothing else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "app/pass.h"
#include "platform/codec.h"
#include "support/fake_time.h"
#include "support/fake_view.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Every file below `folder` (relative name -> bytes), the settings and the
// log left out.
std::map<std::string, std::string> HostFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    if (name != "ytk.log" && name != "ytk.ini") files[name] = ReadFileBytes(entry.path().string());
  }
  return files;
}

// The names of the files that differ between two folders' files.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end() || other->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : b) {
    if (!a.count(name)) names.push_back(name);
  }
  return names;
}

// The log's lines, with the times of day (the only thing that may differ
// between two passes) masked.
std::vector<std::string> LogLines(const std::string& sjis) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    if (sjis[i] == '\r' && i + 1 < sjis.size() && sjis[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += std::isdigit(static_cast<unsigned char>(sjis[i])) ? '9' : sjis[i];
    }
  }
  return lines;
}

int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PassXmltvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!site.Available()) GTEST_SKIP() << "the sample site did not start";
  }
  void TearDown() override { unsetenv("temp"); }

  // One pass as the window runs it, in a host folder of its own with one data
  // set that takes BS; `setting` is the XMLTV file setting (Shift-JIS), or
  // nothing. The clock starts at the same moment for every pass.
  void RunPass(const std::string& host, const std::string* setting,
               const std::function<void(Pass&, testing::FakeView&)>& script = nullptr,
               const std::string& takesBS = "True") {
    const std::string plugin = host + "/plugin";
    std::filesystem::create_directories(plugin);
    std::filesystem::create_directories(host + "/temp");
    setenv("temp", (host + "/temp").c_str(), 1);
    WriteFileBytes(host + "/ytk.ini",
                   "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site.Base() + "\r\n" +
                       (setting ? "mimozabs_xmltv_file=" + *setting + "\r\n" : std::string()) +
                       "[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=" + takesBS + "\r\n");
    FixedClock clock{local_days{2026y / December / 22} + 10h};
    testing::SteppingSleeper sleeper{clock};
    testing::FakeView view;
    TLogFile log(clock, plugin, plugin + "/mimozabs");
    Pass pass(view, log, PassEnvironment{plugin, clock, sleeper, {}});
    if (script) script(pass, view);
    pass.Controller().FormActivate();
    pass.Controller().FormClose();
  }

  static std::string Check(const std::string& arguments) {
    return std::string("'") + MIMOZABS_PYTHON + "' '" + MIMOZABS_XMLTV_CHECK + "' " + arguments;
  }

  testing::SampleSite site;
  testing::TestFolder folder;
};

TEST_F(PassXmltvTest, ThePassWritesEveryRowAsValidXmltvBesideTheHostsData) {
  const std::string host = folder / "host";
  // Relative from the program's folder, a Japanese folder name in Shift-JIS.
  std::filesystem::create_directories(host + "/番組表");
  const std::string setting = Sj(u8"../番組表/guide.xml");
  RunPass(host, &setting);

  const std::string file = host + "/番組表/guide.xml";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
  EXPECT_EQ(ReadFileBytes(host + "/ytk.log").find("(C.ERROR)"), std::string::npos);

  const int valid = RunCommand(Check("validate '" + file + "'"));
  if (valid == 77) {
    ADD_FAILURE() << "tv_validate_file is missing: scripts/install-deps.sh installs xmltv-util";
  } else {
    EXPECT_EQ(valid, 0) << "tv_validate_file rejects " << file;
  }
  EXPECT_EQ(RunCommand(Check("compare '" + file + "' '" + host + "/tvdata0.csv' '" + site.Base() + "'")), 0);
}

TEST_F(PassXmltvTest, OffLeavesNoTraceAndAnUnwritablePlaceCostsOneLogLineOnly) {
  const std::string off = folder / "off";
  RunPass(off, nullptr);
  const std::map<std::string, std::string> files = HostFiles(off);
  ASSERT_TRUE(files.count("tvdata0.csv"));
  const std::vector<std::string> log = LogLines(ReadFileBytes(off + "/ytk.log"));

  // An empty setting is off too; a place below a file or in a missing folder,
  // or one of the host's own files, is one error line and nothing else.
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0}, {"../ytk.ini/guide.xml", 1}, {"../no/guide.xml", 1}, {"../plugin/../tvdata0.csv", 1}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [place, errorLines] = cases[i];
    const std::string host = folder / ("host" + std::to_string(i));
    RunPass(host, &place);
    EXPECT_EQ(Differences(HostFiles(host), files), std::vector<std::string>{}) << place;
    std::vector<std::string> lines = LogLines(ReadFileBytes(host + "/ytk.log"));
    int errors = 0;
    for (auto line = lines.begin(); line != lines.end();) {
      if (line->find(Sj(u8"XMLTVファイルを書けません")) == std::string::npos) {
        ++line;
        continue;
      }
      EXPECT_NE(line->find("(C.ERROR)"), std::string::npos) << SjisToUtf8(*line);
      line = lines.erase(line);
      ++errors;
    }
    EXPECT_EQ(errors, errorLines) << place;
    EXPECT_EQ(lines, log) << place;
  }
}

TEST_F(PassXmltvTest, APassThatMergedNoRowsOrWasStoppedWritesNoFile) {
  const std::string setting = "guide.xml";
  // No data set takes BS: nothing reached the host.
  const std::string none = folder / "none";
  RunPass(none, &setting, nullptr, "False");
  EXPECT_FALSE(std::filesystem::exists(none + "/plugin/guide.xml"));

  // Stopped during the merge, twenty lines into the data file: the host
  // keeps the rows copied so far, but the user asked the pass to end.
  const std::string stopped = folder / "stopped";
  RunPass(stopped, &setting, [](Pass& pass, testing::FakeView& view) {
    view.onPump = [&pass, &view, merging = 0]() mutable {
      if (view.DetailText() == Sj(u8"データセット0マージ中...") && ++merging == 20) {
        pass.Controller().ButtonStopClick();
      }
    };
  });
  const std::string data = ReadFileBytes(stopped + "/tvdata0.csv");
  EXPECT_GT(std::count(data.begin(), data.end(), '\n'), 10);
  EXPECT_FALSE(std::filesystem::exists(stopped + "/plugin/guide.xml"));
  EXPECT_FALSE(std::filesystem::exists(stopped + "/plugin/guide.xml.new"));

  // Stopped the same way after the merge met an error (a cut write's kept
  // copy of a data file the host has changed since): still no file.
  const std::string failed = folder / "failed";
  RunPass(failed, &setting, [&failed](Pass& pass, testing::FakeView& view) {
    WriteFileBytes(failed + "/tvdata0.csv", "host\r\n");
    WriteFileBytes(failed + "/tvdata0.csv.rewrite", "kept\r\n");
    view.onPump = [&pass, &view, merging = 0]() mutable {
      if (view.DetailText() == Sj(u8"データセット0マージ中...") && ++merging == 20) {
        pass.Controller().ButtonStopClick();
      }
    };
  });
  EXPECT_NE(ReadFileBytes(failed + "/ytk.log").find("(C.ERROR)"), std::string::npos);
  EXPECT_GT(ReadFileBytes(failed + "/tvdata0.csv").size(), std::string("host\r\n").size());
  EXPECT_FALSE(std::filesystem::exists(failed + "/plugin/guide.xml"));
}

}  // namespace
}  // namespace mimozabs
