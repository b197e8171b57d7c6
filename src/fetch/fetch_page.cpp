#include "fetch/fetch_page.h"

#include <algorithm>

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/temp_files.h"

namespace mimozabs {

std::string RewriteAmpersands(const std::string& address) {
  std::string out;
  out.reserve(address.size() + 16);
  for (char c : address) {
    if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// What is left of the spacing since the last start; zero once it has
// passed. A last start that lies ahead (the clock was set back) counts as
// long ago, so that the pass does not wait for the clock to catch up.
std::chrono::milliseconds SpacingLeft(LocalMillis now, LocalMillis last) {
  const auto elapsed = now - last;
  using std::chrono::milliseconds;
  if (elapsed < milliseconds(0) || elapsed >= kFetchSpacing) return milliseconds(0);
  return std::chrono::duration_cast<milliseconds>(kFetchSpacing - elapsed);
}

}  // namespace

void ChartPageFetcher::ReportFailure(const DownloadFailure& failure) {
  if (failure.kind == DownloadFailureKind::kNone) return;
  for (const DownloadFailure& seen : reported_) {
    if (seen == failure) return;
  }
  reported_.push_back(failure);
  in_.log.WriteLine(DownloadFailureText(failure), true);
}

std::uint64_t ChartPageFetcher::FetchPage(const std::string& address, const std::string& file) {
  if (in_.flags.StopRequested) return 0;

  // Spacing: a stop ends the wait early, the fetch still goes on. The last
  // step sleeps only what is left, so that a start falls on the spacing and
  // not up to a step after it.
  for (auto left = SpacingLeft(in_.clock.Now(), in_.lastFetchTime);
       left.count() > 0 && !in_.flags.StopRequested;
       left = SpacingLeft(in_.clock.Now(), in_.lastFetchTime)) {
    Pump();
    in_.sleeper.Sleep(std::min(left, kFetchSpacingStep));
  }
  in_.lastFetchTime = in_.clock.Now();

  const std::string url = SjisToUtf8(RewriteAmpersands(address));
  std::uint64_t size = 0;
  // The temporary file is reserved (created empty, owner-only) before the
  // downloader writes into it; without one there is nothing to fetch into.
  if (auto temporary = MakeTempFileNameIn(in_.tempFolder, in_.clock)) {
    const bool counted = in_.downloader.Download(url, *temporary, [this] { Pump(); });
    if (counted) size = FileSize(*temporary).value_or(0);
    if (size == 0) ReportFailure(in_.downloader.LastFailure());
    if (size > 0) {
      if (CopyFile(*temporary, file, CopyMode::kReplace)) {
        static const std::string writeError = Sj(u8"書き込みエラー");
        in_.log.WriteLine(Utf8ToSjis(FullPath(file)) + writeError, false);
      }
    }
    // Reserved before the run, so it exists also when nothing came. One that
    // cannot be removed now goes with the leftover clean-up of a later pass.
    (void)RemoveFile(*temporary);
  }

  Pump();
  for (int i = 0; i < kSettleSteps; ++i) {
    Pump();
    in_.sleeper.Sleep(kSettleStep);
  }
  return size;
}

}  // namespace mimozabs
