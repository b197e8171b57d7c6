#include "pass_rows.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host_settings.h"
#include "core/log_sink.h"
#include "parse/parse_pass.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/sleeper.h"
#include "platform/paths.h"
#include "platform/temp_files.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "text/cache_page_name.h"

namespace mimozabs::inspect {
namespace {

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

// How many reserved names a private folder is tried under.
constexpr int kPrivateFolderAttempts = 100;

// A private folder for the intermediate file, so that the command never
// touches a pass's own "mimozabsd.dat": a reserved temporary name with ".d"
// appended, created as a new folder (which fails rather than reuse anything
// that is there). The reserved files stay until the folder is removed, so a
// second copy running at the same moment (with the same "--now" clock)
// reserves the next name, never this one; a folder left by a killed copy
// makes it try the next name.
class PrivateFolder {
 public:
  explicit PrivateFolder(const Clock& clock) {
    for (int attempt = 0; attempt < kPrivateFolderAttempts; ++attempt) {
      Result<std::string> name = MakeTempFileName(clock);
      if (!name) return;
      reserved_.push_back(*name);
      const std::string folder = *name + ".d";
      const std::error_code error = CreateFolder(folder);
      if (!error) {
        folder_ = WithTrailingSeparator(folder);
        return;
      }
      if (error != std::errc::file_exists) return;
    }
  }
  ~PrivateFolder() {
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(std::u8string(folder_.begin(), folder_.end())),
                                  ignored);
    }
    for (const std::string& name : reserved_) (void)RemoveFile(name);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // The folder ending in a separator, empty when none could be made.
  const std::string& Path() const { return folder_; }

 private:
  std::vector<std::string> reserved_;
  std::string folder_;
};

}  // namespace

std::optional<PassRows> ReadPassRows(const char* command, const ChartOptions& options) {
  std::string dir = options.target;
  while (dir.size() > PathRootLength(dir) && IsPathSeparator(dir.back())) dir.pop_back();
  if (!FolderExists(dir)) {
    std::fprintf(stderr, "mimozabs-inspect %s: %s is no folder\n", command, dir.c_str());
    return std::nullopt;
  }
  Result<std::vector<std::string>> names = ListFiles(dir, kCachePagePattern);
  if (!names) {
    std::fprintf(stderr, "mimozabs-inspect %s: cannot list %s: %s\n", command, dir.c_str(),
                 names.error().message().c_str());
    return std::nullopt;
  }
  std::vector<std::string> fetched;
  for (const std::string& name : *names) fetched.push_back(JoinPath(dir, name));

  TMemTable tableTV = MakeTableTV();
  if (!LoadConversionTable(command, options, tableTV)) return std::nullopt;
  // No file names: the station tables are read and extended in memory only.
  TMemTable tableTVChData = MakeTableTVChData();
  TMemTable tableMas = MakeTableMas();
  const Clock& clock = OptionsClock(options);
  const PrivateFolder privateFolder(clock);
  const std::string& folder = privateFolder.Path();
  if (folder.empty()) {
    std::fprintf(stderr, "mimozabs-inspect %s: cannot make a temporary folder\n", command);
    return std::nullopt;
  }
  TransportFlags flags;
  QuietView view;
  NoSleep sleeper;
  NoSettings settings;
  StderrLog log;
  PassRows rows;
  ParsePassContext context{flags,         view,     clock,    sleeper,          settings,
                           log,           options.siteBase,   tableMas,         tableTV,
                           tableTVChData, dir,      fetched,  clock.Today(),    clock.Today(),
                           folder};
  context.deleteFailedPages = false;
  context.stationCodes = &rows.stationCodes;
  bool ok = false;
  try {
    ParseChartPages(context);
    Result<std::string> bytes = ReadWholeFile(folder + kIntermediateFileName);
    if (bytes) {
      rows.intermediate = std::move(*bytes);
      ok = true;
    } else {
      std::fprintf(stderr, "mimozabs-inspect %s: no intermediate file: %s\n", command,
                   bytes.error().message().c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mimozabs-inspect %s: %s\n", command, SjisToUtf8(error.what()).c_str());
  }
  if (!ok) return std::nullopt;
  return rows;
}

}  // namespace mimozabs::inspect
