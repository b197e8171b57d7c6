// One whole pass in a child process, in a folder of its own: a host folder
// (with the plug-in's sub-folder), a temporary folder and a report of the run.
// The child arms the fault seam, runs the pass as the window would, and
// reports what it saw, its wall time and its peak memory. A child that does
// not end in time is killed, so a hang shows as a failure, not as a stuck
// test.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/pass.h"
#include "platform/codec.h"
#include "platform/fault.h"
#include "support/fake_time.h"
#include "support/fake_view.h"
#include "support/scratch_folder.h"

namespace mimozabs::testing {

// The folders of one run.
class RunFolder {
 public:
  explicit RunFolder(std::string root) : root_(std::move(root)) {}
  const std::string& Root() const { return root_; }
  std::string Host() const { return root_ + "/host"; }
  std::string Plugin() const { return root_ + "/host/plugin"; }
  std::string Temp() const { return root_ + "/temp"; }
  std::string Cache() const { return root_ + "/host/Cache/BSD"; }
  std::string Report() const { return root_ + "/report.txt"; }
  std::string File(const std::string& name) const { return Host() + "/" + name; }

  void MakeFolders() const {
    std::filesystem::create_directories(Plugin());
    std::filesystem::create_directories(Temp());
  }

 private:
  std::string root_;
};

// What a child run tells about itself.
struct ChildReport {
  bool fired = false;
  std::uint64_t calls = 0;
  bool reachedEnd = false;  // the phase text reached "終了処理中"
  bool logActive = false;   // the log was still on when the pass ended
  double seconds = 0;       // wall time of the pass
  long peakKilobytes = 0;   // the child's peak resident memory (ru_maxrss)
  std::string operation;    // the operation that failed, if one did
};

struct ChildRun {
  // The Nth counted call fails; 0 arms the seam far beyond any pass, so that
  // nothing fails but the calls are counted.
  std::uint64_t failAt = 0;
  DownloadSettings download;
  // The pass runs as the holder of the single-instance mark.
  bool holdsInstanceMark = false;
};

// Starts the pass in a child process; the parent gets the child's id.
inline pid_t StartPassChild(const RunFolder& folder, const ChildRun& run) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("temp", folder.Temp().c_str(), 1);
  FixedClock clock{std::chrono::local_days{std::chrono::year{2026} / 12 / 22} + std::chrono::hours{10}};
  SteppingSleeper sleeper{clock};
  FakeView view;
  ChildReport report;
  const auto started = std::chrono::steady_clock::now();
  fault::FailAt(run.failAt == 0 ? ~std::uint64_t{0} : run.failAt);
  {
    TLogFile log(clock, folder.Plugin(), folder.Plugin() + "/mimozabs");
    Pass pass(view, log, PassEnvironment{folder.Plugin(), clock, sleeper, run.download, run.holdsInstanceMark});
    pass.Controller().FormActivate();
    pass.Controller().FormClose();
    report.logActive = log.Active();
  }
  report.fired = fault::Fired();
  report.calls = fault::CallsSeen();
  report.operation = std::string(fault::FiredOperation());
  fault::FailAt(0);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  report.peakKilobytes = usage.ru_maxrss;
  report.reachedEnd = std::find(view.phases.begin(), view.phases.end(), Sj(u8"終了処理中")) !=
                      view.phases.end();
  {
    std::ofstream out(folder.Report());
    out << report.fired << "\n" << report.calls << "\n" << report.reachedEnd << "\n"
        << report.logActive << "\n" << report.seconds << "\n" << report.peakKilobytes << "\n"
        << report.operation << "\n";
  }
  _exit(0);
}

// The child's report; nothing when it wrote none (it crashed).
inline std::optional<ChildReport> ReadChildReport(const RunFolder& folder) {
  std::ifstream in(folder.Report());
  ChildReport report;
  if (!(in >> report.fired >> report.calls >> report.reachedEnd >> report.logActive >>
        report.seconds >> report.peakKilobytes)) {
    return std::nullopt;
  }
  std::string rest;
  std::getline(in, rest);  // the end of the number's line
  std::getline(in, report.operation);
  return report;
}

// Waits for the child at most `limit`; false (and the child killed) when it
// did not end in time.
inline bool WaitPassChild(pid_t pid, std::chrono::milliseconds limit, int& status) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    usleep(10000);
  }
}

// The lines of a CR LF text; a last line without its end is marked.
inline std::vector<std::string> SplitCrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back("UNTERMINATED " + text.substr(start));
  return lines;
}

// Times of day (hh:nn:ss) masked: runs that sleep differently read the clock
// differently.
inline std::string MaskTimesOfDay(std::string text) {
  for (std::size_t i = 0; i + 8 <= text.size(); ++i) {
    auto digit = [&](std::size_t k) { return text[i + k] >= '0' && text[i + k] <= '9'; };
    if (digit(0) && digit(1) && text[i + 2] == ':' && digit(3) && digit(4) && text[i + 5] == ':' &&
        digit(6) && digit(7)) {
      text.replace(i, 8, "hh:nn:ss");
    }
  }
  return text;
}

}  // namespace mimozabs::testing
