#include "fetch/download_plan.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "fetch/cache_names.h"
#include "fetch/day_text.h"
#include "fetch/page_end.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "text/int_text.h"

namespace mimozabs {
namespace {

using std::chrono::days;
using std::chrono::hours;

int DaysBetween(Date from, Date to) { return static_cast<int>((to - from).count()); }

// The latest Saturday strictly before `today` (a week ago on a Saturday).
Date SaturdayBefore(Date today) { return today - days(DayOfWeekNumber(today)); }

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class Plan {
 public:
  explicit Plan(DownloadInputs& in)
      : in_(in), today_(in.clock.Today()), errorBefore_(SaturdayBefore(today_) + days(6)) {}

  void Run() {
    static const std::string started = Sj(u8"ダウンロード開始");
    static const std::string title = Sj(u8" TVミモザ(BS) ");
    static const std::string until = Sj(u8"～");

    const LocalMillis now = in_.clock.Now();
    in_.firstDay = std::chrono::floor<days>(now - hours(5));
    const int dayCount = ReadDayCount(in_.settings);
    in_.lastDay = dayCount > 0 ? today_ + days(dayCount - 1)
                               : SaturdayBefore(today_) + days(8);
    in_.log.WriteLine(StandardDateTimeText(std::chrono::floor<std::chrono::seconds>(now)) + title +
                          DayText(in_.firstDay) + until + DayText(in_.lastDay) + started,
                      false);

    in_.flags.SkipRequested = false;
    reuse_ = in_.settings.ReadHostSetting("NotExistsDLL_Checked") == "True";

    for (int i = 0; i < in_.dataSetCount && !in_.flags.StopRequested; ++i) {
      if (in_.settings.DataSetTakesBS(i)) {
        // A folder that cannot be made shows up as failed copies of the fetches.
        (void)CreateFolders(CacheFolder(in_.dataDir));
        in_.view.SetProgressRange(0, DaysBetween(in_.firstDay, in_.lastDay) + 1);
        RunDays();
      }
      in_.flags.SkipRequested = false;
      in_.view.ProcessPendingMessages();
    }
  }

 private:
  bool Going() const { return !in_.flags.StopRequested && !in_.flags.SkipRequested; }

  void RunDays() {
    bool planEnded = false;
    for (Date d = in_.firstDay; d <= in_.lastDay && Going() && !planEnded; d += days(1)) {
      for (int panel = 1; panel <= kPanelCount && Going(); ++panel) {
        in_.view.SetProgressPosition(DaysBetween(in_.firstDay, d));
        for (int hour : kStartHours) {
          if (!Going()) break;
          HandlePage(d, panel, hour, planEnded);
          in_.view.ProcessPendingMessages();
        }
        in_.view.ProcessPendingMessages();
      }
    }
  }

  void HandlePage(Date d, int panel, int hour, bool& planEnded) {
    static const std::string fetching = Sj(u8"をダウンロード中...");
    static const std::string failed = Sj(u8"ダウンロード失敗(");

    const std::string address = ChartPageAddress(in_.siteBase, panel, d, hour);
    const std::string path = CacheFilePath(in_.dataDir, panel, d, hour);
    if (Contains(in_.fetchedPages, path)) return;
    // A cached page whose document stops early (fetch/page_end.h) is never
    // re-used: it is fetched again.
    if (reuse_ && d > in_.firstDay + days(1) && d < in_.firstDay + days(5) && CachedPageIsWhole(path)) {
      return;  // the existing page remains and is not parsed again
    }
    in_.view.SetDetailText("  " + PaddedDayText(d) + fetching);
    const std::uint64_t size = in_.fetcher.FetchPage(address, path);
    if (size < kSmallestGoodPage) {
      if (DaysBetween(today_, d) > kFurthestReportedDay) {
        planEnded = true;
      } else {
        in_.log.WriteLine(DayText(d) + failed + Utf8ToSjis(CacheFileName(panel, d, hour)) + ")",
                          d < errorBefore_);
      }
    }
    in_.fetchedPages.push_back(path);
  }

  DownloadInputs& in_;
  const Date today_;
  // Failures of days before the Friday after the Saturday before today are
  // error lines.
  const Date errorBefore_;
  bool reuse_ = false;
};

}  // namespace

int ReadDayCount(const HostSettings& settings) {
  return ReadCountSetting(settings.ReadHostSetting("NoDLLAfterDays_Text"), kMostPlanDays);
}

void PurgeCache(DownloadInputs& in) {
  in.flags.SkipRequested = false;
  const Date start = SaturdayBefore(in.clock.Today());
  std::vector<std::chrono::month_day> kept;
  for (int i = 0; i <= kPurgeWindowDays; ++i) {
    const std::chrono::year_month_day day{start + days(i)};
    kept.push_back(day.month() / day.day());
  }

  const std::string folder = CacheFolder(in.dataDir);
  auto names = ListFiles(folder, kCachePagePattern);
  if (!names) return;  // no cache folder: nothing to purge
  for (const std::string& name : *names) {
    if (in.flags.StopRequested || in.flags.SkipRequested) break;
    // A name that is no page name of the pass has no day in the window.
    const std::optional<CachePageName> page = CachePageName::Parse(name);
    if (!page || std::find(kept.begin(), kept.end(),
                           std::chrono::month{page->month} / std::chrono::day{page->day}) == kept.end()) {
      (void)RemoveFile(JoinPath(folder, name));  // a failed delete waits for the next pass
    }
    in.view.ProcessPendingMessages();
  }
}

void DownloadCharts(DownloadInputs& in) { Plan(in).Run(); }

}  // namespace mimozabs
