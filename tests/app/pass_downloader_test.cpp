// Whole passes while the downloader misbehaves on one page of the day (panel
// 2, 11:00) and serves the other fifteen: no answer at all, a byte a second,
// 100 MB, garbage, broken UTF-8, a 2 MB line, a dropped connection, a
// downloader killed by a signal half-way, no downloader at all. Each pass
// must end within its limits, log what it should and lose no row of the good
// pages. Every case runs in a child process against a site of its own, all at
// once; each reports its wall time and peak memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "support/pass_child.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::RunFolder;
using testing::SplitCrLfLines;
using testing::WriteFileBytes;

constexpr char kPage[] = "mimozabs2122211.html";
constexpr char kPageRule[] = "panel=2&hour=11";
const std::string kOldLog = "host line before the pass\r\n";
const std::string kOldData = "old data line\r\n";

// What the pass must make of the misbehaving page.
enum class Expect {
  kFailed,        // logged as failed; the other pages' rows, exactly
  kWhole,         // the page counts: every row of every page
  kDropped,       // came whole, not valid UTF-8: no rows, told as such, deleted from the cache
  kRowsReadable,  // every page's rows, the broken texts read somehow
  kNothing,       // no page at all: every page logged as failed
};

struct Case {
  const char* name;
  std::string rule;  // site rule for the page, empty for none
  Expect expect;
  WgetSettings wget;
  // A downloader script in the case's folder, instead of wget ("" for none).
  const char* script = "";
};

WgetSettings Limits(int networkSeconds, int limitSeconds) {
  WgetSettings w;
  w.networkTimeoutSeconds = networkSeconds;
  w.timeLimit = seconds(limitSeconds);
  return w;
}

WgetSettings Program(const std::string& program) {
  WgetSettings w;
  w.program = program;
  return w;
}

// A downloader that passes every page to wget but, for the misbehaving page,
// writes its first 20000 bytes (to standard output, which is the output
// file) and then dies of SIGKILL, as a download cut
// off by the OOM killer or a user would.
constexpr char kKilledScript[] =
    "#!/bin/sh\n"
    "prev=; url=\n"
    "for a in \"$@\"; do\n"
    "  [ \"$prev\" = \"--\" ] && url=$a\n"
    "  prev=$a\n"
    "done\n"
    "case \"$url\" in\n"
    "  *bs2.action?head=2026122211*)\n"
    "    wget --quiet -O - -- \"$url\" | head -c 20000\n"
    "    kill -KILL $$ ;;\n"
    "esac\n"
    "exec wget \"$@\"\n";

// 100 MB; under the address sanitizer, whose reader runs several times
// slower, 20 MB, so that the case stays within the suite's time.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kHugeSize = "20000000";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr const char* kHugeSize = "20000000";
#else
constexpr const char* kHugeSize = "100000000";
#endif
#else
constexpr const char* kHugeSize = "100000000";
#endif

std::vector<Case> Cases() {
  return {
      {"hang (short limits)", "mode=hang", Expect::kFailed, Limits(2, 6)},
      {"hang (default limits)", "mode=hang", Expect::kFailed, WgetSettings{}},
      {"trickle, a byte a second", "mode=trickle&interval=1", Expect::kFailed, Limits(3, 5)},
      // Past the downloader's output limit (16 MB): ended, logged as failed.
      {"huge", std::string("mode=huge&size=") + kHugeSize, Expect::kFailed, WgetSettings{}},
      {"large, under the output limit", "mode=huge&size=12000000", Expect::kWhole, WgetSettings{}},
      {"garbage", "mode=garbage", Expect::kDropped, WgetSettings{}},
      {"badutf8", "mode=badutf8", Expect::kRowsReadable, WgetSettings{}},
      {"longline, 2 MB", "mode=longline", Expect::kWhole, WgetSettings{}},
      {"drop", "mode=drop", Expect::kFailed, WgetSettings{}},
      {"500", "mode=500", Expect::kFailed, WgetSettings{}},
      {"wget missing", "", Expect::kNothing, Program("mimozabs-no-such-downloader")},
      {"wget killed by SIGKILL half-way", "", Expect::kFailed, WgetSettings{}, kKilledScript},
  };
}

struct Running {
  Case c;
  std::unique_ptr<testing::SampleSite> site;
  std::unique_ptr<RunFolder> folder;
  pid_t pid = -1;
};

void StartCase(Running& r, const std::string& root) {
  std::vector<std::string> arguments;
  if (!r.c.rule.empty()) arguments = {"--rule", r.c.rule + "&" + kPageRule};
  r.site = std::make_unique<testing::SampleSite>(arguments);
  r.folder = std::make_unique<RunFolder>(root);
  r.folder->MakeFolders();
  WriteFileBytes(r.folder->File("ytk.ini"),
                 "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + r.site->Base() +
                     "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
  WriteFileBytes(r.folder->File("ytk.log"), kOldLog);
  WriteFileBytes(r.folder->File("tvdata0.csv"), kOldData);
  testing::ChildRun run;
  run.wget = r.c.wget;
  if (*r.c.script != '\0') {
    const std::string script = root + "/downloader.sh";
    WriteFileBytes(script, r.c.script);
    chmod(script.c_str(), 0700);
    run.wget.program = script;
  }
  r.pid = testing::StartPassChild(*r.folder, run);
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The data with the site's base (its port differs from site to site) as BASE.
std::string WithoutBase(std::string data, const std::string& base) {
  for (std::size_t at; (at = data.find(base)) != std::string::npos;) data.replace(at, base.size(), "BASE");
  return data;
}

bool InCache(const RunFolder& folder, const std::string& name) {
  return std::filesystem::exists(folder.Cache() + "/" + name);
}

class PassDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SampleSite probe;
    if (!probe.Available()) GTEST_SKIP() << "the sample site did not start";
  }
};

TEST_F(PassDownloaderTest, EveryMisbehaviourEndsInTimeLogsAndLosesNothing) {
  testing::TestFolder root;
  // The references: every page, and every page but the misbehaving one.
  std::vector<Running> runs;
  runs.push_back({{"reference: every page", "", Expect::kWhole, {}}, {}, {}});
  runs.push_back({{"reference: the page 404", "mode=404", Expect::kFailed, {}}, {}, {}});
  for (const Case& c : Cases()) runs.push_back({c, {}, {}});
  for (std::size_t i = 0; i < runs.size(); ++i) {
    StartCase(runs[i], root / ("case-" + std::to_string(i)));
    ASSERT_TRUE(runs[i].site->Available());
  }

  std::vector<std::optional<testing::ChildReport>> reports(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    int status = 0;
    // Far beyond every limit of a pass: a run still going then hangs.
    const bool ended = testing::WaitPassChild(runs[i].pid, minutes(3), status);
    EXPECT_TRUE(ended) << runs[i].c.name << ": the pass did not end";
    if (ended) reports[i] = testing::ReadChildReport(*runs[i].folder);
    EXPECT_TRUE(reports[i].has_value()) << runs[i].c.name << ": the run crashed";
  }
  const std::string full =
      WithoutBase(ReadFileBytes(runs[0].folder->File("tvdata0.csv")), runs[0].site->Base());
  const std::string without =
      WithoutBase(ReadFileBytes(runs[1].folder->File("tvdata0.csv")), runs[1].site->Base());
  ASSERT_EQ(full.rfind(kOldData, 0), 0u);
  ASSERT_GT(SplitCrLfLines(without).size(), 100u);
  ASSERT_LT(SplitCrLfLines(without).size(), SplitCrLfLines(full).size());
  const std::string failedLine = Sj(u8"ytk.log: 12月22日(火)ダウンロード失敗(") + kPage + ") (C.ERROR)\r\n";
  const std::string reasonLine = Sj(u8"ytk.log: ダウンロード失敗の理由: ");

  std::ostringstream figures;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Running& r = runs[i];
    if (!reports[i]) continue;
    SCOPED_TRACE(r.c.name);
    const testing::ChildReport& report = *reports[i];
    const RunFolder& folder = *r.folder;
    const std::string data = WithoutBase(ReadFileBytes(folder.File("tvdata0.csv")), r.site->Base());
    const std::string log = ReadFileBytes(folder.File("ytk.log"));
    const bool huge = r.c.rule.rfind("mode=huge&size=", 0) == 0;
    const std::string size = huge ? " " + r.c.rule.substr(15) + " bytes" : "";
    figures << "  " << r.c.name << size << ": " << report.seconds << " s, peak " << report.peakKilobytes / 1024
            << " MB\n";

    EXPECT_TRUE(report.reachedEnd);
    EXPECT_EQ(log.rfind(kOldLog, 0), 0u) << "the log keeps its earlier lines";
    EXPECT_EQ(Count(log, Sj(u8"ダウンロード終了\r\n")), 1);
    EXPECT_EQ(Count(log, "--- END ---"), 1);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    // Nothing of ours is left in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Temp()));

    switch (r.c.expect) {
      case Expect::kFailed:
        EXPECT_EQ(data, without) << "every row of the good pages, no row of the bad one";
        EXPECT_EQ(Count(log, failedLine), 1);
        // Beside it, at most one line that says why (none when the
        // downloader cannot tell, as for an empty answer).
        EXPECT_LE(Count(log, reasonLine), 1);
        EXPECT_EQ(Count(log, "(C.ERROR)") - Count(log, reasonLine), 1);
        EXPECT_FALSE(InCache(folder, kPage));
        break;
      case Expect::kWhole:
        EXPECT_EQ(data, full);
        EXPECT_EQ(Count(log, "(C.ERROR)"), 0);
        EXPECT_TRUE(InCache(folder, kPage));
        break;
      case Expect::kDropped:
        EXPECT_EQ(data, without);
        // The page came whole, not in its encoding: no rows, one line tells it.
        EXPECT_EQ(Count(log, Sj(u8"ytk.log: 12月22日(火): 1ページの文字コードがUTF-8として正しくないため"
                                u8"読み取れません (C.ERROR)\r\n")),
                  1);
        EXPECT_EQ(Count(log, "(C.ERROR)"), 1);
        EXPECT_FALSE(InCache(folder, kPage)) << "a page without programmes is deleted";
        break;
      case Expect::kRowsReadable: {
        // A line that is not valid UTF-8 converts to an empty line, as the
        // converter's rules say; a title on such a line gives no programme.
        // Every other row is there.
        EXPECT_EQ(Count(log, "(C.ERROR)"), 0);
        ASSERT_EQ(data.rfind(kOldData, 0), 0u);
        const auto rows = SplitCrLfLines(data.substr(kOldData.size()));
        std::multiset<std::string> have(rows.begin(), rows.end());
        for (const std::string& row : SplitCrLfLines(without.substr(kOldData.size()))) {
          auto found = have.find(row);
          EXPECT_NE(found, have.end()) << "a row of a good page is missing: " << row.substr(0, 60);
          if (found != have.end()) have.erase(found);
        }
        const std::size_t fullRows = SplitCrLfLines(full.substr(kOldData.size())).size();
        EXPECT_LE(rows.size(), fullRows);
        for (const std::string& row : rows) {
          ASSERT_TRUE(!row.empty() && row.back() == ',') << row;
        }
        figures << "    rows: " << rows.size() << " of " << fullRows
                << " (programmes whose title line held broken UTF-8 are not read)\n";
        break;
      }
      case Expect::kNothing:
        EXPECT_EQ(data, kOldData) << "an existing data file gets no second header";
        EXPECT_EQ(Count(log, Sj(u8"ダウンロード失敗(")), 16);
        EXPECT_FALSE(std::filesystem::exists(folder.Cache()) &&
                     !std::filesystem::is_empty(folder.Cache()));
        break;
    }
  }
  std::printf("downloader cases (all at once, one child each):\n%s", figures.str().c_str());
  RecordProperty("figures", figures.str());
}

}  // namespace
}  // namespace mimozabs
