#include "chart_options.h"

#include <cstdio>

#include "fetch/site_address.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "store/station_tables.h"

namespace mimozabs::inspect {
namespace {

std::optional<LocalMillis> ParseNow(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month(static_cast<unsigned>(mo)),
                                        std::chrono::day(static_cast<unsigned>(d))};
  if (!ymd.ok() || mo < 1 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
    return std::nullopt;
  }
  return LocalMillis{Date{ymd}} + std::chrono::hours{h} + std::chrono::minutes{mi} +
         std::chrono::seconds{s};
}

}  // namespace

std::optional<ChartOptions> ParseChartOptions(const char* command,
                                              const std::vector<std::string>& args) {
  ChartOptions options;
  options.siteBase = kDefaultListingsSiteBase;
  bool haveTarget = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--utf8") {
      options.utf8 = true;
    } else if ((arg == "--now" || arg == "--convert" || arg == "--site-base") && !hasValue) {
      std::fprintf(stderr, "mimozabs-inspect %s: %s needs a value\n", command, arg.c_str());
      return std::nullopt;
    } else if (arg == "--now") {
      options.now = ParseNow(args[++i]);
      if (!options.now) {
        std::fprintf(stderr, "mimozabs-inspect %s: --now wants \"yyyy-mm-dd hh:nn:ss\", not \"%s\"\n",
                     command, args[i].c_str());
        return std::nullopt;
      }
    } else if (arg == "--convert") {
      options.convertFile = args[++i];
    } else if (arg == "--site-base") {
      options.siteBase = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "mimozabs-inspect %s: unknown option %s\n", command, arg.c_str());
      return std::nullopt;
    } else if (haveTarget) {
      std::fprintf(stderr, "mimozabs-inspect %s: more than one file given\n", command);
      return std::nullopt;
    } else {
      options.target = arg;
      haveTarget = true;
    }
  }
  if (!haveTarget) {
    std::fprintf(stderr,
                 "usage: mimozabs-inspect %s %s [--now \"yyyy-mm-dd hh:nn:ss\"] [--convert CSVFILE] "
                 "[--site-base URL] [--utf8]\n",
                 command, std::string(command) == "page" ? "FILE" : "DIR");
    return std::nullopt;
  }
  return options;
}

const Clock& OptionsClock(const ChartOptions& options) {
  if (!options.now) return SystemClock();
  static FixedClock fixed{LocalMillis{}};
  fixed.Set(*options.now);
  return fixed;
}

bool LoadConversionTable(const char* command, const ChartOptions& options, TMemTable& tableTV) {
  if (options.convertFile.empty()) return true;
  Result<std::string> bytes = ReadWholeFile(options.convertFile);
  if (!bytes) {
    std::fprintf(stderr, "mimozabs-inspect %s: cannot read %s: %s\n", command,
                 options.convertFile.c_str(), bytes.error().message().c_str());
    return false;
  }
  const TableStatus status = tableTV.LoadFromCsv(*bytes, options.convertFile);
  if (!status.ok()) {
    std::fprintf(stderr, "mimozabs-inspect %s: %s\n", command, SjisToUtf8(status.message).c_str());
    return false;
  }
  return true;
}

void WriteTableOutput(const ChartOptions& options, const TMemTable& table) {
  if (options.utf8) {
    WriteOutput(options, table.SaveToCsv());
    return;
  }
  table.WriteCsv([](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size(); });
  std::fflush(stdout);
}

void WriteOutput(const ChartOptions& options, const std::string& sjis) {
  const std::string out = options.utf8 ? SjisToUtf8(sjis) : sjis;
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace mimozabs::inspect
