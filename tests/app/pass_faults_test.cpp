// Whole passes against the sample site with the Nth counted file or process
// operation failing, for every N from 1 until a run sees no failure. After
// each run: the pass ended, the log kept its old lines and says what it
// should, every host file is its old bytes or a complete new form, and no
// temporary file of ours is left except those the rules leave.
//
// The site serves two pages of the day and answers 404 to the other
// fourteen, so that a pass is cheap; the runs go in child processes, several
// at a time, since most of a pass is the wait for the site.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "fetch/site_address.h"
#include "support/pass_child.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ChildReport;
using testing::MaskTimesOfDay;
using testing::ReadFileBytes;
using testing::RunFolder;
using testing::SplitCrLfLines;
using testing::WriteFileBytes;
namespace fs = std::filesystem;

// The two pages the site serves; the day is the clock's.
struct ServedPage {
  int panel;
  int hour;
  const char* name;
};
constexpr ServedPage kServed[] = {{1, 5, "mimozabs1122205.html"}, {3, 17, "mimozabs3122217.html"}};

std::vector<std::string> SiteArguments() {
  std::vector<std::string> arguments = {"--mode", "404"};
  for (const ServedPage& page : kServed) {
    arguments.push_back("--rule");
    arguments.push_back("mode=ok&panel=" + std::to_string(page.panel) +
                        "&hour=" + std::to_string(page.hour));
  }
  return arguments;
}

const std::string kOldLog = "host line before the pass\r\n";
const std::string kOldData = "old data line 1\r\nold data line 2\r\n";

std::string OldConversions() {
  return Sj(u8"\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳフジ\",\"フジ\",\r\n\"局\",\"新局\",\r\n");
}
std::string OldStations() {
  return "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n\"OLD\",\"999\",\"http://old/\",\r\n";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A host as the pass finds it: settings, a log, a data file and both station
// tables from earlier runs.
void PrepareHost(const RunFolder& folder, const std::string& siteBase) {
  folder.MakeFolders();
  WriteFileBytes(folder.File("ytk.ini"),
                 "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + siteBase +
                     "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
  WriteFileBytes(folder.File("ytk.log"), kOldLog);
  WriteFileBytes(folder.File("tvdata0.csv"), kOldData);
  WriteFileBytes(folder.File("tvconvert.csv"), OldConversions());
  WriteFileBytes(folder.File("tvchdata.csv"), OldStations());
}

// The outcome of a run, read from its folder.
struct Outcome {
  std::string log;
  std::string data;
  std::string conversions;
  std::string conversionsBackup;
  std::string stations;
  std::string stationsBackup;
  std::map<std::string, std::string> cache;  // name -> bytes
  std::vector<std::string> strayHostFiles;   // anything new in the host folder
  std::vector<std::string> tempFiles;
};

std::string ReadIfThere(const std::string& path) {
  return fs::exists(path) ? ReadFileBytes(path) : std::string("<missing>");
}

Outcome ReadOutcome(const RunFolder& folder) {
  Outcome o;
  o.log = ReadIfThere(folder.File("ytk.log"));
  o.data = ReadIfThere(folder.File("tvdata0.csv"));
  o.conversions = ReadIfThere(folder.File("tvconvert.csv"));
  o.conversionsBackup = ReadIfThere(folder.File("tvconvert.old"));
  o.stations = ReadIfThere(folder.File("tvchdata.csv"));
  o.stationsBackup = ReadIfThere(folder.File("tvchdata.old"));
  static const std::set<std::string> known = {"ytk.ini",       "ytk.log",       "tvdata0.csv",
                                              "tvconvert.csv", "tvconvert.old", "tvchdata.csv",
                                              "tvchdata.old",  "plugin",        "Cache"};
  for (const auto& entry : fs::directory_iterator(folder.Host())) {
    const std::string name = entry.path().filename().string();
    if (!known.count(name)) o.strayHostFiles.push_back(name);
  }
  if (fs::exists(folder.Cache())) {
    for (const auto& entry : fs::directory_iterator(folder.Cache())) {
      o.cache[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
  }
  for (const auto& entry : fs::directory_iterator(folder.Temp())) {
    o.tempFiles.push_back(entry.path().filename().string());
  }
  std::sort(o.strayHostFiles.begin(), o.strayHostFiles.end());
  std::sort(o.tempFiles.begin(), o.tempFiles.end());
  return o;
}

// Data rows of a table file (every line after the header).
std::vector<std::string> Rows(const std::string& table) {
  std::vector<std::string> lines = SplitCrLfLines(table);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

class PassFaultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new testing::SampleSite(SiteArguments()); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  void SetUp() override {
    if (!site_->Available()) GTEST_SKIP() << "the sample site did not start";
  }

  // A fault-free run in a fresh folder; `missing` names a served page that
  // the site answers with 404 for this run.
  Outcome Reference(const std::string& root, const ServedPage* missing, ChildReport& report) {
    if (missing != nullptr) {
      EXPECT_TRUE(site_->Control("mode=404&panel=" + std::to_string(missing->panel) +
                                 "&hour=" + std::to_string(missing->hour)));
    }
    RunFolder folder(root);
    PrepareHost(folder, site_->Base());
    int status = 0;
    EXPECT_TRUE(testing::WaitPassChild(testing::StartPassChild(folder, {}), seconds(120), status));
    if (missing != nullptr) {
      EXPECT_TRUE(site_->Reset());
    }
    report = testing::ReadChildReport(folder).value_or(ChildReport{});
    return ReadOutcome(folder);
  }

  static testing::SampleSite* site_;
};

testing::SampleSite* PassFaultsTest::site_ = nullptr;

// Everything a fault run is checked against.
struct Expectations {
  Outcome full;                                 // no failure
  std::map<std::string, Outcome> withoutPage;  // one served page not fetched
  std::vector<std::string> referenceLog;        // masked new lines of the full run
  std::string siteBase;
};

// The checks of one run; every problem found is a line of the result.
std::vector<std::string> CheckRun(const ChildReport& report, const Outcome& o,
                                  const Expectations& e, bool& settingDefaulted) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& what) { problems.push_back(what); };
  const std::string op = report.operation;
  const bool removeFailed = op == "remove";
  // A folder sync fails after its rename: the file is the new one by then.
  const bool afterRename = op == "sync folder";

  // The log: its old lines, then whole lines.
  std::vector<std::string> lines;
  if (o.log.rfind(kOldLog, 0) != 0) {
    problem("the log lost its earlier lines");
  } else {
    const std::string added = o.log.substr(kOldLog.size());
    if (!added.empty() && added.substr(added.size() - 2) != "\r\n") problem("a log line is cut");
    lines = SplitCrLfLines(MaskTimesOfDay(SjisToUtf8(added)));
  }
  // Lines the reference does not write: the failure of a served page (and
  // why it failed), a page that could not be written into the cache, an
  // error that escaped.
  std::string failedPage;
  std::vector<std::string> core;
  std::vector<std::string> errors;
  for (const std::string& line : lines) {
    bool extra = false;
    for (const ServedPage& page : kServed) {
      // A page that could not be read is passed over with an error line
      // that names it: the pass goes on without its rows.
      if (Contains(line, std::string("(") + page.name + ")") ||
          Contains(line, std::string(page.name) + "書き込みエラー") ||
          Contains(line, std::string(page.name) + ": ")) {
        failedPage = page.name;
        extra = true;
      }
    }
    // Why pages failed: once per reason, with the first such page.
    if (Contains(line, "ダウンロード失敗の理由: ")) extra = true;
    if (!extra && Contains(line, "(C.ERROR)") && !Contains(line, "ダウンロード失敗(")) {
      errors.push_back(line);
      extra = true;
    }
    if (!extra) core.push_back(line);
  }
  // A settings read that fails reads as the setting's default (as the
  // profile functions do): a plan to Sunday, no data set, or the compiled-in
  // site base. Such a run is held to the rules, not to the reference.
  const bool readFailed = op == "open" || op == "read";
  auto planLine = [](const std::vector<std::string>& from) {
    for (const std::string& line : from) {
      if (Contains(line, "ダウンロード開始")) return line;
    }
    return std::string();
  };
  auto failureLines = [](const std::vector<std::string>& from) {
    return std::count_if(from.begin(), from.end(),
                         [](const std::string& line) { return Contains(line, "ダウンロード失敗("); });
  };
  const bool planChanged =
      readFailed && !planLine(lines).empty() && planLine(lines) != planLine(e.referenceLog);
  const bool noDownload = readFailed && report.reachedEnd && report.logActive &&
                          failureLines(lines) == 0 && failureLines(e.referenceLog) > 0;
  std::string dataWithSiteBase = o.data;
  for (std::size_t at; (at = dataWithSiteBase.find(kDefaultListingsSiteBase)) != std::string::npos;) {
    dataWithSiteBase.replace(at, std::strlen(kDefaultListingsSiteBase), e.siteBase);
  }
  const Outcome* expected = &e.full;
  if (!failedPage.empty()) expected = &e.withoutPage.at(failedPage);
  const bool baseDefaulted = readFailed && dataWithSiteBase != o.data &&
                             dataWithSiteBase == expected->data;
  const bool defaulted = planChanged || noDownload || baseDefaulted;
  settingDefaulted = defaulted;

  // The rest of the log is the reference's lines in order, less those a
  // failed write or an escaped error cost.
  std::size_t r = 0;
  std::size_t missing = 0;
  for (const std::string& line : core) {
    if (defaulted) break;
    while (r < e.referenceLog.size() && e.referenceLog[r] != line) {
      ++r;
      ++missing;
    }
    if (r == e.referenceLog.size()) {
      problem("log line not in the reference (or out of order): " + line);
      break;
    }
    ++r;
  }
  missing += e.referenceLog.size() - std::min(r, e.referenceLog.size());
  if (!report.logActive) {
    // A failed start block switches the log off for the run.
    if (core.size() > 2) problem("the log went on after it was switched off");
  } else if (!report.reachedEnd) {
    if (errors.size() != 1) {
      problem("an error escaped the pass but the log has " + std::to_string(errors.size()) +
              " error lines");
    } else if (lines.size() < 2 || lines[lines.size() - 2] != errors[0]) {
      problem("the error line is not the last line before the end line");
    }
  } else {
    // A station file that could not be written does not end the pass: one
    // error line for each such file. Nor does a data file (or the
    // intermediate file) that fails in the merge: one error line that names
    // it and the system's error. A cache folder that cannot be listed loses
    // the pass's pages, and says so in one line.
    int conversionLines = 0;
    int stationLines = 0;
    int mergeLines = 0;
    int cacheLines = 0;
    for (const std::string& error : errors) {
      if (Contains(error, "/tvconvert.")) {
        ++conversionLines;
      } else if (Contains(error, "/tvchdata.")) {
        ++stationLines;
      } else if (Contains(error, "/tvdata0.csv: ") || Contains(error, "/mimozabsd.dat: ")) {
        ++mergeLines;
        if (!Contains(error, ": 入出力エラーが起きました (C.ERROR)")) problem("a merge error line without the system's error: " + error);
      } else if (op == "list" && Contains(error, "/Cache/BSD: ") &&
                 Contains(error, "キャッシュフォルダーの一覧を読めません")) {
        ++cacheLines;
      } else {
        problem("an error line without an escaped error: " + error);
      }
    }
    if (conversionLines > 1 || stationLines > 1) problem("a station file's failure logged more than once");
    if (mergeLines > 1) problem("a merge failure logged more than once");
    if (cacheLines > 1) problem("the cache folder's failure logged more than once");
    if (missing > 1 && !defaulted) problem(std::to_string(missing) + " log lines missing");
  }

  // A file's sync and its folder's sync fail alike: during the pass, the
  // pass ends with an error line that names the file (or the new file
  // beside it) and the system's error; in the tables' close as the window
  // closes, after the pass, the close's error line names the file.
  if ((op == "sync" || op == "sync folder") && report.logActive && !report.reachedEnd) {
    const bool named = errors.size() == 1 && Contains(errors[0], ": 入出力エラーが起きました (C.ERROR)") &&
                       (Contains(errors[0], "/tvdata0.csv") || Contains(errors[0], "/tvconvert.") ||
                        Contains(errors[0], "/tvchdata.") || Contains(errors[0], "/mimozabsd."));
    if (!named) {
      problem("a failing " + op + " is not logged as the error of its file: " +
              (errors.empty() ? std::string("no error line") : errors[0]));
    }
  }

  // The data file: old bytes, or old bytes and all new rows.
  if (planChanged) {
    // A longer plan: old bytes, then whole rows and no second header.
    if (o.data.rfind(kOldData, 0) != 0) problem("tvdata0.csv lost its old lines");
    for (const std::string& row : SplitCrLfLines(o.data.substr(std::min(o.data.size(), kOldData.size())))) {
      if (row.empty() || row.back() != ',' || Contains(row, "開始時間")) {
        problem("tvdata0.csv has a line that is no whole row: " + row.substr(0, 40));
        break;
      }
    }
  } else if (noDownload) {
    if (o.data != kOldData) problem("tvdata0.csv changed though no data set was read");
  } else if (o.data != kOldData && o.data != expected->data && !baseDefaulted) {
    problem("tvdata0.csv is neither its old bytes nor old bytes and all new rows (" +
            std::to_string(SplitCrLfLines(o.data).size()) + " lines, expected " +
            std::to_string(SplitCrLfLines(expected->data).size()) + ")");
  }
  if (!report.reachedEnd && o.data != kOldData && op != "remove" && !afterRename) {
    problem("the data file changed although the pass failed before its end");
  }

  // The conversion table: old bytes, or the complete new table with the
  // backup beside it.
  if (o.conversions != OldConversions()) {
    if (o.conversions != e.full.conversions) {
      problem("tvconvert.csv is neither old nor complete: " +
              std::to_string(SplitCrLfLines(o.conversions).size()) + " lines");
    }
    if (o.conversionsBackup != OldConversions() && o.conversionsBackup != e.full.conversions) {
      problem("tvconvert.old is not a complete table beside the new one");
    }
  }
  // The station data table: old rows, then rows the references add, whole.
  auto stationTableOk = [&](const std::string& table) {
    if (table == OldStations()) return true;
    if (table.rfind(OldStations(), 0) != 0 || table.substr(table.size() - 2) != "\r\n") return false;
    std::set<std::string> known;
    for (const auto& row : Rows(e.full.stations)) known.insert(row);
    for (const auto& [name, outcome] : e.withoutPage) {
      for (const auto& row : Rows(outcome.stations)) known.insert(row);
    }
    std::set<std::string> seen;
    for (const auto& row : Rows(table)) {
      if (!known.count(row) || !seen.insert(row).second) return false;
    }
    return true;
  };
  if (!stationTableOk(o.stations)) {
    problem("tvchdata.csv is not a complete table (" + std::to_string(o.stations.size()) + " bytes)");
  } else if (o.stations != OldStations() && !stationTableOk(o.stationsBackup)) {
    problem("tvchdata.old is not a complete table beside the new one");
  }

  // Cache pages are whole pages of the site.
  for (const auto& [name, bytes] : o.cache) {
    auto full = e.full.cache.find(name);
    if (full == e.full.cache.end()) {
      if (planChanged) continue;  // a day the reference did not plan
      problem("unexpected file in the cache: " + name);
    } else if (full->second != bytes) {
      problem("cache page " + name + " differs from the site's (" + std::to_string(bytes.size()) +
              " bytes)");
    }
  }

  // Temporary files: the intermediate file may stay when the merge did not
  // end; anything else only when deleting it was the failure.
  for (const std::string& name : o.tempFiles) {
    if (name == "mimozabsd.dat" && (o.data == kOldData || afterRename)) continue;
    if (removeFailed) continue;
    problem("left in the temporary folder: " + name);
  }
  for (const std::string& name : o.strayHostFiles) {
    if (removeFailed) continue;
    problem("left in the host folder: " + name);
  }
  return problems;
}

TEST_F(PassFaultsTest, EveryFailingCallOfAPassKeepsTheHostFilesWholeAndTheLogTrue) {
  testing::TestFolder root;
  ChildReport reference;
  Expectations e;
  e.full = Reference(root / "reference", nullptr, reference);
  ASSERT_FALSE(reference.fired);
  ASSERT_TRUE(reference.reachedEnd);
  ASSERT_GT(reference.calls, 10u);
  for (const ServedPage& page : kServed) {
    ChildReport variant;
    e.withoutPage[page.name] = Reference(root / (std::string("without-") + page.name), &page, variant);
    ASSERT_NE(e.withoutPage[page.name].data, e.full.data);
  }
  ASSERT_EQ(e.full.cache.size(), 2u);
  e.siteBase = site_->Base();
  ASSERT_GT(Rows(e.full.data).size(), Rows(kOldData).size() + 20);
  {
    const std::vector<std::string> lines = SplitCrLfLines(MaskTimesOfDay(SjisToUtf8(e.full.log)));
    // Less the old line, and the lines that say why pages failed: a failing
    // call may change the reason (the site base read as its default), and
    // the runs are held to the rest.
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
      if (!Contains(*line, "ダウンロード失敗の理由: ")) e.referenceLog.push_back(*line);
    }
  }

  // Every N from 1 to one past the reference's count; the last run must see
  // no failure.
  const std::uint64_t last = reference.calls + 1;
  const std::size_t parallel = 32;
  std::map<std::string, int> byOperation;
  std::vector<std::string> failures;
  int defaultedRuns = 0;
  double slowest = 0;
  std::uint64_t slowestN = 0;
  const auto sweepStart = steady_clock::now();
  struct Running {
    std::uint64_t n;
    pid_t pid;
    steady_clock::time_point started;
  };
  std::vector<Running> running;
  std::uint64_t next = 1;
  auto finish = [&](const Running& run, int status, bool ended) {
    const std::string where = root / ("run-" + std::to_string(run.n));
    const std::string label = "N=" + std::to_string(run.n);
    RunFolder folder(where);
    const double took = duration<double>(steady_clock::now() - run.started).count();
    if (took > slowest) {
      slowest = took;
      slowestN = run.n;
    }
    const std::optional<ChildReport> report = testing::ReadChildReport(folder);
    if (!ended) {
      failures.push_back(label + ": the pass did not end");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !report) {
      failures.push_back(label + ": the run crashed (status " + std::to_string(status) + ")");
    } else {
      if (run.n < last && !report->fired) failures.push_back(label + ": no call failed");
      if (run.n == last && report->fired) failures.push_back(label + ": the last run still failed");
      ++byOperation[report->operation.empty() ? "(none)" : report->operation];
      bool defaulted = false;
      for (const std::string& p : CheckRun(*report, ReadOutcome(folder), e, defaulted)) {
        failures.push_back(label + " (" + report->operation + "): " + p);
      }
      if (defaulted) ++defaultedRuns;
    }
    std::error_code ignored;
    fs::remove_all(where, ignored);
  };
  while (next <= last || !running.empty()) {
    while (next <= last && running.size() < parallel) {
      RunFolder folder(root / ("run-" + std::to_string(next)));
      PrepareHost(folder, site_->Base());
      testing::ChildRun run;
      run.failAt = next;
      running.push_back({next, testing::StartPassChild(folder, run), steady_clock::now()});
      ++next;
    }
    bool any = false;
    for (std::size_t i = 0; i < running.size();) {
      int status = 0;
      const Running run = running[i];
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
        finish(run, status, true);
      } else if (steady_clock::now() - run.started > seconds(120)) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
        finish(run, status, false);
      } else {
        ++i;
        continue;
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      any = true;
    }
    if (!any) usleep(5000);
  }
  const double sweepSeconds = duration<double>(steady_clock::now() - sweepStart).count();

  std::ostringstream summary;
  summary << "N reached " << last << " (reference calls " << reference.calls << "), sweep "
          << sweepSeconds << " s, slowest run " << slowest << " s (N=" << slowestN
          << "), settings read as defaults in " << defaultedRuns << " runs; failing operations:";
  for (const auto& [operation, count] : byOperation) summary << " " << operation << "=" << count;
  std::printf("%s\n", summary.str().c_str());
  RecordProperty("summary", summary.str());
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " problems:\n" << all;
  // A settings read that fails ends the pass: no run goes on with made-up
  // settings.
  EXPECT_EQ(defaultedRuns, 0);
}

}  // namespace
}  // namespace mimozabs
