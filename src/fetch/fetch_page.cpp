#include "fetch/fetch_page.h"

#include "platform/codec.h"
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

// Less than the spacing since the last start. A last start that lies ahead
// (the clock was set back) counts as long ago, so that the pass does not
// wait for the clock to catch up.
bool TooSoon(LocalMillis now, LocalMillis last) {
  const auto elapsed = now - last;
  return elapsed >= std::chrono::milliseconds(0) && elapsed < kFetchSpacing;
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

  // Spacing: a stop ends the wait early, the fetch still goes on.
  while (TooSoon(in_.clock.Now(), in_.lastFetchTime) && !in_.flags.StopRequested) {
    Pump();
    in_.sleeper.Sleep(kFetchSpacingStep);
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
        in_.log.WriteLine(Utf8ToSjis(file) + writeError, false);
      }
    }
    // Reserved before the run, so it exists also when nothing came.
    RemoveFile(*temporary);
  }

  Pump();
  for (int i = 0; i < kSettleSteps; ++i) {
    Pump();
    in_.sleeper.Sleep(kSettleStep);
  }
  return size;
}

}  // namespace mimozabs
