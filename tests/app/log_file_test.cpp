/*
 * Tests the log that the plug-in appends to the host's ytk.log, byte for byte. Switching the log
 * on writes a start block with the time and the program's version, WriteLine adds lines, and
 * switching it off or destroying it writes the end line. The fixture's clock moves only when a
 * test moves it, so the expected times are fixed texts. Failures come from real causes, such as
 * missing folders or a file size limit, or from fault::FailAt, which makes a chosen operation
 * fail.
 */
#include "app/log_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "platform/codec.h"
#include "platform/fault.h"
#include "support/scratch_folder.h"
#include "support/portable.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

// Version 1.2.5.0.
const std::string kProgram =
    std::string(MIMOZABS_SOURCE_DIR) + "/tests/platform/data/version/version_fixture.dll";

// The start block for the fixture's clock and kProgram; the clock's 420 ms do not show in it.
const std::string kStart = "--- START ---\t2024-01-05 09:03:07\r\nVersion 1.2.5.0\r\n";

// Gives each test a host folder of its own that holds nothing but the folder "plugin".
class LogFileTest : public ::testing::Test {
 protected:
  LogFileTest() { std::filesystem::create_directory(host_ / "plugin"); }
  std::string Plugin() const { return host_ / "plugin"; }
  std::string HostLog() const { return host_ / "ytk.log"; }

  TestFolder host_;
  FixedClock clock_{local_days{2024y / January / 5} + 9h + 3min + 7s + 420ms};
};

TEST_F(LogFileTest, PassWritesItsLinesByteForByte) {
  WriteFileBytes(HostLog(), "host line\r\n");
  {
    TLogFile log(clock_, Plugin() + "/", kProgram);
    // The name leads out of the plug-in folder, so the lines land behind the one the host wrote.
    log.SetLogFileName(Plugin() + "/../ytk.log");
    log.SetActive(true);
    EXPECT_TRUE(log.WriteLine(Sj(u8"TVミモザ(BS)プラグイン"), false));
    // An error line gets the log file's name in front and " (C.ERROR)" behind it.
    EXPECT_TRUE(log.WriteLine(Sj(u8"1月5日(金)ダウンロード失敗(mimozabs1010505.html)"), true));
    EXPECT_TRUE(log.WriteLine("abc", true));
    // 09:03:07 and 1:02:03 make the 10:05:10 of the end line.
    clock_.Advance(1h + 2min + 3s);
  }  // destroyed while on: the end line
  EXPECT_EQ(ReadFileBytes(HostLog()),
            "host line\r\n" + kStart + Sj(u8"TVミモザ(BS)プラグイン") + "\r\n" + "ytk.log: " +
                Sj(u8"1月5日(金)ダウンロード失敗(mimozabs1010505.html)") + " (C.ERROR)\r\n" +
                "ytk.log: abc (C.ERROR)\r\n" + "--- END ---\t2024-01-05\t10:05:10\r\n");
}

// A log whose last line was cut (a full disk left "Versi") gets its line end
// before the next start block, which is then a line of its own.
TEST_F(LogFileTest, AStartBlockAfterACutLineStartsALineOfItsOwn) {
  // Only CR LF counts as a line end. A text that ends in CR gets just the missing LF, while one
  // that ends in a bare LF gets a whole CR LF. An empty `before` stands for no file at all.
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", ""},
      {"host line\r\n", "host line\r\n"},
      {"--- START ---\t2024-01-04 08:00:00\r\nVersi", "--- START ---\t2024-01-04 08:00:00\r\nVersi\r\n"},
      {"cut after CR\r", "cut after CR\r\n"},
      {"x", "x\r\n"},
      {"lf only\n", "lf only\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    std::filesystem::remove(portable::PathOf(HostLog()));
    if (!c.before.empty()) WriteFileBytes(HostLog(), c.before);
    TLogFile log(clock_, Plugin(), kProgram);
    log.SetLogFileName(HostLog());
    log.SetActive(true);
    EXPECT_TRUE(log.WriteLine("line", false));
    EXPECT_EQ(ReadFileBytes(HostLog()), c.after + kStart + "line\r\n");
    log.SetActive(false);
  }
}

#ifndef _WIN32
// A disk that fills during a line: the line is cut where the system cut its
// one write (and the log is off for the run); the next start block begins
// a line of its own.
TEST_F(LogFileTest, ALineCutByAFullDiskIsEndedBeforeTheNextStartBlock) {
  WriteFileBytes(HostLog(), "host line\r\n");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with an error that the log can handle.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  {
    TLogFile log(clock_, Plugin(), kProgram);
    log.SetLogFileName(HostLog());
    // Room for the host's line and 40 bytes: the start block ends in "Versi".
    struct rlimit small = old;
    // The host's line takes 11 bytes. In the start block the first line takes 35 with its CR LF,
    // so 5 bytes of the second still fit.
    small.rlim_cur = 11 + 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    log.SetActive(true);
    EXPECT_FALSE(log.WriteLine("lost", false));
    // The limit counts for the whole process, so it is lifted before anything else is written.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    log.SetActive(false);
  }
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFileBytes(HostLog()).substr(0, 51), "host line\r\n" + kStart.substr(0, 40));
  TLogFile next(clock_, Plugin(), kProgram);
  next.SetLogFileName(HostLog());
  next.SetActive(true);
  const std::string text = ReadFileBytes(HostLog());
  // The new block must follow right behind the added line end, which also shows that switching the
  // failed log off wrote no end line.
  EXPECT_NE(text.find(kStart.substr(0, 40) + "\r\n" + kStart), std::string::npos) << text;
}
#endif

TEST_F(LogFileTest, SwitchingOffWritesTheEndLineOnce) {
  TLogFile log(clock_, Plugin(), kProgram);
  log.SetLogFileName(HostLog());
  log.SetActive(false);  // off already: nothing
  EXPECT_FALSE(std::filesystem::exists(HostLog()));
  log.SetActive(true);
  log.SetActive(true);  // a second start block
  log.SetActive(false);
  log.SetActive(false);
  EXPECT_FALSE(log.Active());
  EXPECT_FALSE(log.WriteLine("dropped", false));
  // The end line has a tab between date and time, where the start line has a blank.
  EXPECT_EQ(ReadFileBytes(HostLog()), kStart + kStart + "--- END ---\t2024-01-05\t09:03:07\r\n");
}

// A relative name is joined to the folder as text, with a separator only where one is missing, and
// ".." is not resolved. An absolute name stays as it is.
TEST_F(LogFileTest, RelativeNameIsCompletedAgainstTheProgramFolder) {
  const struct {
    std::string folder;
    std::string name;
    std::string completed;
  } cases[] = {
      {Plugin() + "/", "ytk.log", Plugin() + "/ytk.log"},
      {Plugin(), "ytk.log", Plugin() + portable::NativeSeparators("/ytk.log")},
      {Plugin() + "/", "../ytk.log", Plugin() + "/../ytk.log"},
      {Plugin() + "/", HostLog(), HostLog()},
  };
  for (const auto& c : cases) {
    TLogFile log(clock_, c.folder, kProgram);
    log.SetLogFileName(c.name);
    log.SetActive(true);
    EXPECT_EQ(log.LogFileName(), c.completed);
    EXPECT_EQ(ReadFileBytes(c.completed).substr(0, kStart.size()), kStart) << c.name;
    log.SetActive(false);
    // Cases share files (the first two both name plugin/ytk.log), so a block left by one would
    // satisfy the check of the next.
    std::filesystem::remove(c.completed);
  }
}

TEST_F(LogFileTest, BlankNameWritesNothing) {
  for (const std::string name : {"", "   ", "\t"}) {
    TLogFile log(clock_, Plugin(), kProgram);
    log.SetLogFileName(name);
    log.SetActive(true);
    EXPECT_FALSE(log.WriteLine("x", false));
    EXPECT_FALSE(log.WriteLine("x", true));
  }
  // Nothing anywhere in the host folder but the plug-in folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::recursive_directory_iterator(host_.path())) {
    ++entries;
  }
  // The one entry is the plug-in folder itself; a log file made there would count as a second.
  EXPECT_EQ(entries, 1);
}

// The folder "logs" does not exist beforehand; switching the log on makes it.
TEST_F(LogFileTest, OneMissingFolderLevelIsMade) {
  TLogFile log(clock_, Plugin(), kProgram);
  log.SetLogFileName("logs/ytk.log");
  log.SetActive(true);
  EXPECT_TRUE(log.Active());
  EXPECT_TRUE(log.WriteLine("x", false));
  EXPECT_EQ(ReadFileBytes(Plugin() + "/logs/ytk.log"), kStart + "x\r\n");
}

TEST_F(LogFileTest, UnwritableLogIsOffForTheRun) {
  const std::string cases[] = {
      "a/b/ytk.log",  // two missing levels
      "",             // the log path is a folder (set below)
  };
  for (const std::string& name : cases) {
    TLogFile log(clock_, Plugin(), kProgram);
    std::string path = name;
    if (path.empty()) {
      path = Plugin() + "/folder.log";
      std::filesystem::create_directory(path);
    }
    log.SetLogFileName(path);
    log.SetActive(true);
    EXPECT_FALSE(log.Active()) << name;
    EXPECT_FALSE(log.WriteLine("x", false)) << name;
  }
  // With two levels missing, not even the first is made.
  EXPECT_FALSE(std::filesystem::exists(Plugin() + "/a"));
}

TEST_F(LogFileTest, FailedLineReturnsFalseAndTheLogStaysOn) {
  TLogFile log(clock_, Plugin(), kProgram);
  log.SetLogFileName(HostLog());
  log.SetActive(true);
  // Each round makes a later step of the same WriteLine fail. Fired() shows that the call really
  // got as far as that step, and FailAt(0) ends the fault before the next check.
  for (std::uint64_t nth = 1; nth <= 3; ++nth) {  // open, write, flush
    fault::FailAt(nth);
    EXPECT_FALSE(log.WriteLine("lost", false)) << nth;
    EXPECT_TRUE(fault::Fired()) << nth;
    fault::FailAt(0);
    EXPECT_TRUE(log.Active());
  }
  EXPECT_TRUE(log.WriteLine("kept", false));
  const std::string text = ReadFileBytes(HostLog());
  EXPECT_EQ(text.substr(0, kStart.size()), kStart);
  // Looks only for the kept line, since a round that failed late may have left bytes of its own in
  // the file.
  EXPECT_NE(text.find("kept\r\n"), std::string::npos);
}

// A failed start block turns the log off, unlike a failed line, which costs only itself.
TEST_F(LogFileTest, FailedStartBlockSwitchesTheLogOff) {
  TLogFile log(clock_, Plugin(), kProgram);
  log.SetLogFileName(HostLog());
  fault::FailAt(1);
  log.SetActive(true);
  fault::FailAt(0);
  EXPECT_FALSE(log.Active());
  EXPECT_FALSE(log.WriteLine("dropped", false));
}

// The version line is still written, with nothing behind its blank.
TEST_F(LogFileTest, UnreadableProgramFileGivesAnEmptyVersion) {
  TLogFile log(clock_, Plugin(), Plugin() + "/missing");
  log.SetLogFileName(HostLog());
  log.SetActive(true);
  EXPECT_EQ(ReadFileBytes(HostLog()), "--- START ---\t2024-01-05 09:03:07\r\nVersion \r\n");
}

}  // namespace
}  // namespace mimozabs
