// mimozabs-inspect pass DIR: every cache page in DIR read as the parse pass
// reads them, all of them counted as fetched in this pass; the final
// intermediate file (sorted, end times closed up) on standard output. Pages
// that give too few programmes are left in place.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart_options.h"
#include "command.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "parse/parse_pass.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/sleeper.h"
#include "platform/temp_files.h"
#include "platform/paths.h"
#include "store/programme_table.h"
#include "store/station_tables.h"

namespace mimozabs::inspect {
namespace {

constexpr const char kPagePattern[] = "mimozabs???????.html";

class NoSettings : public HostSettings {
 public:
  std::string ReadHostSetting(const std::string&) const override { return {}; }
  bool DataSetTakesBS(int) const override { return false; }
  int ReadDataSetCount() const override { return 0; }
};

class StderrLog : public LogSink {
 public:
  bool WriteLine(const std::string& text, bool) override {
    std::fprintf(stderr, "%s\n", SjisToUtf8(text).c_str());
    return true;
  }
};

class NoSleep : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// A private folder for the intermediate file, so that the command never
// touches a pass's own "mimozabsd.dat": a reserved temporary name with ".d"
// appended, created as a new folder (which fails rather than reuse anything
// that is there).
std::string MakePrivateFolder(const Clock& clock) {
  Result<std::string> name = MakeTempFileName(clock);
  if (!name) return {};
  const std::string folder = *name + ".d";
  const std::error_code error = CreateFolder(folder);
  (void)RemoveFile(*name);
  return error ? std::string() : WithTrailingSeparator(folder);
}

int Pass(const std::vector<std::string>& args) {
  const std::optional<ChartOptions> options = ParseChartOptions("pass", args);
  if (!options) return 2;
  std::string dir = options->target;
  while (dir.size() > PathRootLength(dir) && IsPathSeparator(dir.back())) dir.pop_back();
  if (!FolderExists(dir)) {
    std::fprintf(stderr, "mimozabs-inspect pass: %s is no folder\n", dir.c_str());
    return 1;
  }
  Result<std::vector<std::string>> names = ListFiles(dir, kPagePattern);
  if (!names) {
    std::fprintf(stderr, "mimozabs-inspect pass: cannot list %s: %s\n", dir.c_str(),
                 names.error().message().c_str());
    return 1;
  }
  std::vector<std::string> fetched;
  for (const std::string& name : *names) fetched.push_back(JoinPath(dir, name));

  TMemTable tableTV = MakeTableTV();
  if (!LoadConversionTable("pass", *options, tableTV)) return 1;
  // No file names: the station tables are read and extended in memory only.
  TMemTable tableTVChData = MakeTableTVChData();
  TMemTable tableMas = MakeTableMas();
  const Clock& clock = OptionsClock(*options);
  const std::string folder = MakePrivateFolder(clock);
  if (folder.empty()) {
    std::fprintf(stderr, "mimozabs-inspect pass: cannot make a temporary folder\n");
    return 1;
  }
  TransportFlags flags;
  QuietView view;
  NoSleep sleeper;
  NoSettings settings;
  StderrLog log;
  ParsePassContext context{flags,         view,     clock,    sleeper,          settings,
                           log,           options->siteBase,  tableMas,         tableTV,
                           tableTVChData, dir,      fetched,  clock.Today(),    clock.Today(),
                           folder};
  context.deleteFailedPages = false;
  int status = 0;
  try {
    ParseChartPages(context);
    Result<std::string> bytes = ReadWholeFile(folder + kIntermediateFileName);
    if (bytes) {
      WriteOutput(*options, *bytes);
    } else {
      std::fprintf(stderr, "mimozabs-inspect pass: no intermediate file: %s\n",
                   bytes.error().message().c_str());
      status = 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mimozabs-inspect pass: %s\n", SjisToUtf8(error.what()).c_str());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}

const InspectCommand kPass("pass",
                           "DIR [--now \"yyyy-mm-dd hh:nn:ss\"] [--convert CSVFILE] "
                           "[--site-base URL] [--utf8]  (every cache page of DIR, sorted and closed up)",
                           Pass);

}  // namespace
}  // namespace mimozabs::inspect
