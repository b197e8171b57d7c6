// Whole passes against the sample site with one host file held open by
// another program, as on a user's Windows (a virus scanner, an indexer, a
// spreadsheet, the host): each case's host files are compared byte for byte
// with those of a pass without the holder. On Windows (under Wine, whose
// server enforces share modes) the holder is a real CreateFileW handle; on
// Linux the fault seam's stand-in (support/file_holder.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/pass.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/fault.h"
#include "support/fake_time.h"
#include "support/fake_view.h"
#include "support/file_holder.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"
#include "text/cache_page_name.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::FileHolder;
using testing::ReadFileBytes;
using testing::Sharing;
using testing::WriteFileBytes;

// One host folder and what a pass left in it.
struct Host {
  testing::TestFolder folder;
  std::string plugin = portable::NativeSeparators(folder / "plugin");
  std::string temp = folder / "temp";

  std::string Path(const std::string& name) const { return folder / name; }
  std::string Read(const std::string& name) const { return ReadFileBytes(folder / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(portable::PathOf(folder / name)); }
  // The error lines of the log, in UTF-8.
  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> lines;
    const std::string log = SjisToUtf8(Read("ytk.log"));
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = log.substr(start, end - start);
      if (line.find("(C.ERROR)") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  std::string Log() const { return SjisToUtf8(Read("ytk.log")); }
};

class PassHeldFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new testing::SampleSite(); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  void SetUp() override {
    if (!site_->Available()) GTEST_SKIP() << "the sample site did not start";
  }

  // The host before the pass: one data set taking BS, a data file with an
  // LF-only line (the merge writes it back with CR LF) and a conversion file
  // with its header alone.
  void Prepare(Host& host) {
    std::filesystem::create_directories(portable::PathOf(host.plugin));
    std::filesystem::create_directories(portable::PathOf(host.temp));
    WriteFileBytes(host.Path("ytk.ini"),
                   "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site_->Base() +
                       "\r\n[TSetup.DataList_Items]\r\nCount=1\r\n[DataSet 0]\r\nArea BSD=True\r\n");
    WriteFileBytes(host.Path("tvdata0.csv"), "old line\nLF only\r\n");
    WriteFileBytes(host.Path("tvconvert.csv"), Sj(u8"\"元のTV局名\",\"新しいTV局名\",\r\n"));
  }

  // One pass as the window runs it; `script` may set up pumps of the view.
  void RunPass(Host& host, const std::function<void(Pass&, testing::FakeView&)>& script = nullptr) {
    portable::ScopedEnvironment temp("temp", host.temp);
    FixedClock clock{local_days{2026y / December / 22} + 10h};
    testing::SteppingSleeper sleeper{clock};
    testing::FakeView view;
    TLogFile log(clock, host.plugin, host.plugin + "/mimozabs");
    PassEnvironment environment{host.plugin, clock, sleeper, {}};
    // A fifth of the waits: 0.71 s for a refused call.
    environment.heldFileWaitScale = 5;
    Pass pass(view, log, environment);
    if (script) script(pass, view);
    // Outside the phases (the tables' close as the window closes) the waits
    // do not pump; shortened the same.
    HeldFileWait closing({}, {}, environment.heldFileWaitScale);
    pass.Controller().FormActivate();
    pass.Controller().FormClose();
  }

  // The pass without a holder, once for the suite.
  const Host& Reference() {
    if (!reference_) {
      reference_.emplace();
      Prepare(*reference_);
      RunPass(*reference_);
    }
    return *reference_;
  }

  void ExpectSameFiles(const Host& host, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      EXPECT_TRUE(host.Read(name) == Reference().Read(name))
          << name << ": " << host.Read(name).size() << " bytes, without the holder "
          << Reference().Read(name).size();
    }
  }

  // No new file, kept copy or replacing copy left beside the host files.
  void ExpectNoLeftovers(const Host& host) {
    for (const auto& entry : std::filesystem::directory_iterator(portable::PathOf(host.folder.path()))) {
      const std::string name = portable::Utf8Of(entry.path().filename());
      EXPECT_TRUE(name.find(".new") == std::string::npos && name.find(".rewrite") == std::string::npos &&
                  !IsCopyLeftoverName(name) && name.find(".$$$") == std::string::npos)
          << name;
    }
  }

  // A holder that cost the pass nothing: the host files of the pass without
  // it, no error line, nothing left beside them.
  void ExpectAsWithoutTheHolder(const Host& host) {
    ExpectSameFiles(host, {"tvdata0.csv", "tvconvert.csv", "tvchdata.csv"});
    EXPECT_TRUE(host.ErrorLines().empty()) << host.ErrorLines()[0];
    ExpectNoLeftovers(host);
  }

  static testing::SampleSite* site_;
  static std::optional<Host> reference_;
};

testing::SampleSite* PassHeldFilesTest::site_ = nullptr;
std::optional<Host> PassHeldFilesTest::reference_;

TEST_F(PassHeldFilesTest, ADataFileHeldByAReaderThatSharesWritingGetsEveryRow) {
  ASSERT_GT(Reference().Read("tvdata0.csv").size(), 1000u);
  EXPECT_EQ(Reference().Read("tvdata0.csv").rfind("old line\r\nLF only\r\n", 0), 0u);
  for (const Sharing sharing : {Sharing::kReadWrite, Sharing::kReadWriteDelete}) {
    SCOPED_TRACE(sharing == Sharing::kReadWrite ? "read + write" : "read + write + delete");
    Host host;
    Prepare(host);
    {
      FileHolder holder(host.Path("tvdata0.csv"), sharing);
      ASSERT_TRUE(holder.Holding());
      RunPass(host);
    }
    ExpectAsWithoutTheHolder(host);
  }
}

// A holder that does not let the data file be written (sharing reading
// only), nor read (sharing writing only, or nothing): the old bytes stay,
// and one error line names the file and says why.
TEST_F(PassHeldFilesTest, ADataFileHeldWithoutWriteSharingKeepsItsBytesWithOneErrorLine) {
  const struct {
    const char* name;
    Sharing sharing;
  } holders[] = {{"read", Sharing::kRead}, {"write", Sharing::kWrite}, {"nothing", Sharing::kNone}};
  for (const auto& h : holders) {
    SCOPED_TRACE(std::string("shares ") + h.name);
    Host host;
    Prepare(host);
    const std::string old = host.Read("tvdata0.csv");
    {
      FileHolder holder(host.Path("tvdata0.csv"), h.sharing);
      ASSERT_TRUE(holder.Holding());
      RunPass(host);
    }
    EXPECT_EQ(host.Read("tvdata0.csv"), old);
    ExpectSameFiles(host, {"tvconvert.csv", "tvchdata.csv"});
    const std::vector<std::string> errors = host.ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    // The whole path as the system writes it, and why.
    EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("tvdata0.csv")) + ": ", 0), 0u) << errors[0];
    EXPECT_GT(errors[0].size(), ("ytk.log: " + FullPath(host.Path("tvdata0.csv")) + ":  (C.ERROR)").size())
        << "no reason: " << errors[0];
    std::printf("the error line (shares %s): %s\n", h.name, errors[0].c_str());
    ExpectNoLeftovers(host);
  }
}

// Two data sets take BS and the first one's file is held: the second still
// gets every row, and the one error line names the first.
TEST_F(PassHeldFilesTest, OneHeldDataFileCostsOnlyItsOwnDataSet) {
  Host host;
  Prepare(host);
  WriteFileBytes(host.Path("ytk.ini"),
                 "[TSetup]\r\nNoDLLAfterDays_Text=1\r\nmimozabs_site_base=" + site_->Base() +
                     "\r\n[TSetup.DataList_Items]\r\nCount=2\r\n[DataSet 0]\r\nArea BSD=True\r\n"
                     "[DataSet 1]\r\nArea BSD=True\r\n");
  WriteFileBytes(host.Path("tvdata1.csv"), host.Read("tvdata0.csv"));
  const std::string old = host.Read("tvdata0.csv");
  {
    FileHolder holder(host.Path("tvdata0.csv"), Sharing::kRead);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
  }
  EXPECT_EQ(host.Read("tvdata0.csv"), old);
  EXPECT_TRUE(host.Read("tvdata1.csv") == Reference().Read("tvdata0.csv"))
      << host.Read("tvdata1.csv").size() << " bytes, the pass without the holder gave "
      << Reference().Read("tvdata0.csv").size();
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("tvdata0.csv")) + ": ", 0), 0u) << errors[0];
  ExpectNoLeftovers(host);
}

TEST_F(PassHeldFilesTest, ADataFileMarkedReadOnlyIsLeftUntouchedWithOneErrorLine) {
  Host host;
  Prepare(host);
  const std::string old = host.Read("tvdata0.csv");
  ASSERT_TRUE(testing::MarkReadOnly(host.Path("tvdata0.csv"), true));
  RunPass(host);
  EXPECT_TRUE(IsMarkedReadOnly(host.Path("tvdata0.csv"))) << "the mark was dropped";
  ASSERT_TRUE(testing::MarkReadOnly(host.Path("tvdata0.csv"), false));
  EXPECT_EQ(host.Read("tvdata0.csv"), old);
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "ytk.log: " + FullPath(host.Path("tvdata0.csv")) + ": 読み取り専用のため書き込みません (C.ERROR)");
  ExpectNoLeftovers(host);
}

// A holder that lets the conversion table be read but not replaced: the
// pass goes on converting through it, its failure is told once (though the
// pass tries the write again as the window closes), and a later pass writes
// the table.
TEST_F(PassHeldFilesTest, AHeldConversionFileDoesNotEndThePassAndALaterPassWritesIt) {
  for (const Sharing sharing : {Sharing::kReadWrite, Sharing::kRead}) {
    SCOPED_TRACE(sharing == Sharing::kReadWrite ? "read + write" : "read");
    Host host;
    Prepare(host);
    const std::string old = host.Read("tvconvert.csv");
    {
      FileHolder holder(host.Path("tvconvert.csv"), sharing);
      ASSERT_TRUE(holder.Holding());
      RunPass(host);
    }
    ExpectSameFiles(host, {"tvdata0.csv", "tvchdata.csv"});
    EXPECT_EQ(host.Read("tvconvert.csv"), old);
    const std::vector<std::string> errors = host.ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("tvconvert.csv")) + ": ", 0), 0u) << errors[0];
    // Let go, the next pass writes the table.
    RunPass(host);
    ExpectSameFiles(host, {"tvconvert.csv"});
    ExpectNoLeftovers(host);
  }
}

// A conversion table that cannot be read at all ends the pass (no name
// unconverted reaches the host): one error line, the data file untouched.
TEST_F(PassHeldFilesTest, AConversionFileHeldWithoutSharingEndsThePassWithOneErrorLine) {
  Host host;
  Prepare(host);
  const std::string data = host.Read("tvdata0.csv");
  {
    FileHolder holder(host.Path("tvconvert.csv"), Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
  }
  EXPECT_EQ(host.Read("tvdata0.csv"), data);
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("tvconvert.csv")) + ": ", 0), 0u) << errors[0];
}

// ytk.ini held by a program that shares nothing: after one wait for the
// holder the pass ends with one error line (the file's whole path, the
// reason) before any phase acts on settings it could not read. A holder
// that lets it be read costs nothing.
TEST_F(PassHeldFilesTest, ASettingsFileHeldWithoutSharingEndsThePassWithOneErrorLine) {
  Host host;
  Prepare(host);
  const std::string data = host.Read("tvdata0.csv");
  const std::string conversions = host.Read("tvconvert.csv");
  {
    FileHolder holder(host.Path("ytk.ini"), Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
#ifndef _WIN32
    EXPECT_EQ(fault::HeldRefusals(), 8u) << "one read's eight tries, not one a setting";
#endif
  }
  EXPECT_EQ(host.Read("tvdata0.csv"), data);
  EXPECT_EQ(host.Read("tvconvert.csv"), conversions);
  EXPECT_FALSE(host.Exists("Cache")) << "the pass fetched";
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << host.Log();
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("ytk.ini")) + ": ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("(ホストの設定を読めません) (C.ERROR)"), std::string::npos) << errors[0];
  EXPECT_EQ(host.Log().find("ダウンロード開始"), std::string::npos) << host.Log();
  std::printf("the error line: %s\n", errors[0].c_str());

  for (const Sharing sharing : {Sharing::kReadWrite, Sharing::kRead}) {
    SCOPED_TRACE(sharing == Sharing::kReadWrite ? "read + write" : "read");
    Host shared;
    Prepare(shared);
    {
      FileHolder holder(shared.Path("ytk.ini"), sharing);
      ASSERT_TRUE(holder.Holding());
      RunPass(shared);
    }
    ExpectAsWithoutTheHolder(shared);
  }
}

// A cache folder held without sharing (a folder handle) cannot be listed:
// the pages fetched into it are lost to this pass, and one line says so.
TEST_F(PassHeldFilesTest, ACacheFolderHeldWithoutSharingIsOneErrorLine) {
#ifndef _WIN32
  GTEST_SKIP() << "Linux has no hold on a folder; parse_pass_test covers a folder that cannot be listed";
#else
  Host host;
  Prepare(host);
  const std::string cache = host.Path("Cache/BSD");
  std::filesystem::create_directories(portable::PathOf(cache));
  {
    FileHolder holder(cache, Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
  }
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << host.Log();
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(cache) + ": ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("キャッシュフォルダーの一覧を読めません"), std::string::npos) << errors[0];
  std::printf("the error line: %s\n", errors[0].c_str());
#endif
}

// The station data file is written after every page: held, it is one error
// line, one wait for the holder (not one a page) and one more try at the end.
TEST_F(PassHeldFilesTest, AHeldStationDataFileIsOneErrorLineAndThePassGoesOn) {
  Host host;
  Prepare(host);
  WriteFileBytes(host.Path("tvchdata.csv"), "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n");
  {
    FileHolder holder(host.Path("tvchdata.csv"), Sharing::kReadWrite);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
#ifndef _WIN32
    // The stand-in counts the refusals: two writes (the first page's and
    // the last try), each a rename refused eight times; not one a page.
    EXPECT_EQ(fault::HeldRefusals(), 16u);
#endif
  }
  ExpectSameFiles(host, {"tvdata0.csv", "tvconvert.csv"});
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("tvchdata.csv")) + ": ", 0), 0u) << errors[0];
  ExpectNoLeftovers(host);
}

// The station data file held without sharing cannot even be read: one wait
// for the holder in the pass (not one a page), one error line, and the pass
// goes on without it.
TEST_F(PassHeldFilesTest, AStationDataFileHeldWithoutSharingIsWaitedForOnce) {
  Host host;
  Prepare(host);
  const std::string stations = "\"TVChannel\",\"TVChannelNo\",\"TVURL\",\r\n";
  WriteFileBytes(host.Path("tvchdata.csv"), stations);
  {
    FileHolder holder(host.Path("tvchdata.csv"), Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
#ifndef _WIN32
    EXPECT_EQ(fault::HeldRefusals(), 8u) << "one read's eight tries";
#endif
  }
  ExpectSameFiles(host, {"tvdata0.csv", "tvconvert.csv"});
  EXPECT_EQ(host.Read("tvchdata.csv"), stations);
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(host.Path("tvchdata.csv")) + ": ", 0), 0u) << errors[0];
  ExpectNoLeftovers(host);
}

TEST_F(PassHeldFilesTest, ACachePageHeldWithoutSharingCostsOnlyItsOwnRows) {
  // The first page of the day, without sharing.
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(portable::PathOf(Reference().Path("Cache/BSD")))) {
    pages.push_back(portable::Utf8Of(entry.path().filename()));
  }
  ASSERT_EQ(pages.size(), 16u);
  std::sort(pages.begin(), pages.end());
  const std::string page = pages[0];
  const std::optional<CachePageName> name = CachePageName::Parse(page);
  ASSERT_TRUE(name.has_value()) << page;

  // What a pass without that page gives.
  Host without;
  Prepare(without);
  ASSERT_TRUE(site_->Control("mode=404&panel=" + std::to_string(name->panel) + "&hour=" +
                                 std::to_string(name->hour)));
  RunPass(without);
  ASSERT_TRUE(site_->Reset());
  ASSERT_NE(without.Read("tvdata0.csv"), Reference().Read("tvdata0.csv")) << "the page gave no rows";

  Host host;
  Prepare(host);
  std::filesystem::create_directories(portable::PathOf(host.Path("Cache/BSD")));
  const std::string held = host.Path("Cache/BSD/" + page);
  WriteFileBytes(held, "a page of an earlier pass");
  {
    FileHolder holder(held, Sharing::kNone);
    ASSERT_TRUE(holder.Holding());
    RunPass(host);
  }
  EXPECT_TRUE(host.Read("tvdata0.csv") == without.Read("tvdata0.csv"))
      << host.Read("tvdata0.csv").size() << " bytes, without the page " << without.Read("tvdata0.csv").size();
  const std::vector<std::string> errors = host.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ytk.log: " + FullPath(held) + ": ", 0), 0u) << errors[0];
  EXPECT_NE(host.Log().find(FullPath(held) + "書き込みエラー\r\n"), std::string::npos) << host.Log();
  std::printf("the page's lines: %s\n", errors[0].c_str());
  ExpectNoLeftovers(host);
}

// The window closes while the conversion table's write waits for its holder:
// the close of the tables waits for the write in hand (no table is closed
// inside its own close), and the pass stops with the host files whole.
TEST_F(PassHeldFilesTest, TheWindowClosedDuringTheRetriesClosesTheTablesAfterTheCallInHand) {
  Host host;
  Prepare(host);
  const std::string conversions = host.Read("tvconvert.csv");
  const std::string data = host.Read("tvdata0.csv");
  FileHolder holder(host.Path("tvconvert.csv"), Sharing::kReadWrite);
  ASSERT_TRUE(holder.Holding());
  bool closed = false;
  RunPass(host, [&](Pass& pass, testing::FakeView& view) {
    view.onPump = [&] {
      // The first pumps of a pass are those of the conversion table's write.
      if (!closed) {
        closed = true;
        pass.Controller().FormClose();
        EXPECT_TRUE(pass.Phases().TableTV().Active()) << "closed inside its own close";
      }
    };
  });
  holder.Release();
  EXPECT_TRUE(closed);
  EXPECT_EQ(host.Read("tvconvert.csv"), conversions);
  EXPECT_EQ(host.Read("tvdata0.csv"), data);
  ExpectNoLeftovers(host);
}

// What killed writes left in the host's folder and the cache: the settings
// write's reserved temporary file and the replacing copies. A pass that
// holds the single-instance mark clears those an hour old.
TEST_F(PassHeldFilesTest, APassClearsWhatKilledWritesLeftBesideTheHostFiles) {
  Host host;
  Prepare(host);
  std::filesystem::create_directories(portable::PathOf(host.Path("Cache/BSD")));
  const char* old[] = {"_v1234567.tmp", "tvconvert.old.copy-12-34", "Cache/BSD/mimozabs1122210.html.copy-5-6"};
  const char* young[] = {"_v1200000.tmp", "tvchdata.old.copy-12-35"};
  for (const char* name : old) {
    WriteFileBytes(host.Path(name), "left");
    ASSERT_TRUE(portable::SetWriteAge(host.Path(name), hours(2)));
  }
  for (const char* name : young) WriteFileBytes(host.Path(name), "in use");
  {
    portable::ScopedEnvironment temp("temp", host.temp);
    FixedClock clock{local_days{2026y / December / 22} + 10h};
    testing::SteppingSleeper sleeper{clock};
    testing::FakeView view;
    TLogFile log(clock, host.plugin, host.plugin + "/mimozabs");
    PassEnvironment environment{host.plugin, clock, sleeper, {}, true};
    Pass pass(view, log, environment);
    // The purge alone, with the data folder the pass would take.
    pass.State().DataDir = DataFolderFromSetting("", host.plugin + "/");
    pass.Phases().PurgeCache();
  }
  for (const char* name : old) EXPECT_FALSE(host.Exists(name)) << name;
  for (const char* name : young) EXPECT_TRUE(host.Exists(name)) << name;
}

// The data file's new content sits beside it, written out: the pass is in
// the rename's retries (or the sync just before it).
bool InTheRetries(const Host& host) {
  const std::string path = host.Path("tvdata0.csv.new");
  std::error_code error;
  const auto size = std::filesystem::file_size(portable::PathOf(path), error);
  return !error && size > 0;
}

TEST_F(PassHeldFilesTest, AHolderThatLetsGoDuringTheRetriesCostsNothing) {
  Host host;
  Prepare(host);
  std::optional<FileHolder> holder;
  holder.emplace(host.Path("tvdata0.csv"), Sharing::kRead);
  ASSERT_TRUE(holder->Holding());
  int since = -1;
  RunPass(host, [&](Pass&, testing::FakeView& view) {
    view.onPump = [&] {
      if (since < 0 && InTheRetries(host)) since = 0;
      if (since >= 0 && ++since == 20) holder.reset();
    };
  });
  EXPECT_GE(since, 20) << "the pass never waited for the holder";
  holder.reset();
  ExpectAsWithoutTheHolder(host);
}

// A virus scanner that holds the pass's own intermediate file for 15 s from
// the moment it first appears (sharing reading and writing, not deletion,
// so that the file cannot be replaced meanwhile): the pass waits for it and
// loses no row. The waits here are a fifth: 3 s of holding.
TEST_F(PassHeldFilesTest, TheIntermediateFileHeldFifteenSecondsByAScannerLosesNoRow) {
  Host host;
  Prepare(host);
  const std::string intermediate = host.temp + "/mimozabsd.dat";
  std::optional<FileHolder> scanner;
  std::optional<steady_clock::time_point> since;
  bool released = false;
  RunPass(host, [&](Pass&, testing::FakeView& view) {
    view.onPump = [&] {
      if (!since && std::filesystem::exists(portable::PathOf(intermediate))) {
        scanner.emplace(intermediate, Sharing::kReadWrite);
        if (scanner->Holding()) since = steady_clock::now();
      }
      if (since && !released && steady_clock::now() - *since > seconds(15) / 5) {
        scanner.reset();
        released = true;
      }
    };
  });
  scanner.reset();
  ASSERT_TRUE(since.has_value()) << "the scanner never held the file";
  EXPECT_TRUE(released) << "the pass did not wait for the scanner";
  ExpectAsWithoutTheHolder(host);
}

TEST_F(PassHeldFilesTest, StopDuringTheRetriesEndsThePassAtOnceWithNothingTorn) {
  Host host;
  Prepare(host);
  const std::string old = host.Read("tvdata0.csv");
  FileHolder holder(host.Path("tvdata0.csv"), Sharing::kRead);
  ASSERT_TRUE(holder.Holding());
  int since = -1;
  int pumpsAfterStop = 0;
  RunPass(host, [&](Pass& pass, testing::FakeView& view) {
    view.onPump = [&] {
      if (since >= 0) {
        ++pumpsAfterStop;
        return;
      }
      if (InTheRetries(host)) {
        since = 0;
        pass.Controller().ButtonStopClick();
      }
    };
  });
  holder.Release();
  ASSERT_EQ(since, 0) << "the pass never waited for the holder";
  EXPECT_LT(pumpsAfterStop, 10) << "the waits went on after the stop";
  EXPECT_EQ(host.Read("tvdata0.csv"), old);
  EXPECT_TRUE(host.ErrorLines().empty()) << host.ErrorLines()[0];
  EXPECT_NE(host.Log().find("停止ボタン押下"), std::string::npos);
  ExpectNoLeftovers(host);
}

}  // namespace
}  // namespace mimozabs
