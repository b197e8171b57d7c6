// mimozabs-inspect settings INIFILE: what the plug-in reads from a host
// settings file, key by key, and what it makes of it. The first question when
// a data set was not updated.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ini_host_settings.h"
#include "app/pass_controller.h"
#include "command.h"
#include "fetch/download_plan.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace mimozabs::inspect {
namespace {

void Print(const std::string& name, const std::string& sjis_value) {
  std::printf("%s=%s\n", name.c_str(), SjisToUtf8(sjis_value).c_str());
}

int Show(const std::vector<std::string>& args);

// A file that is there but cannot be read is said, as the pass says it,
// instead of the defaults it would otherwise show.
int Run(const std::vector<std::string>& args) {
  try {
    return Show(args);
  } catch (const SettingsUnreadable& error) {
    std::fprintf(stderr, "mimozabs-inspect: %s\n", SjisToUtf8(error.what()).c_str());
    return 1;
  }
}

int Show(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: mimozabs-inspect settings INIFILE\n");
    return 2;
  }
  using namespace host_keys;
  const IniHostSettings settings = IniHostSettings::AtFile(args[0]);
  const std::string setup = kSetup;
  for (const char* key : {kDataDir, kDays, kReuse, kFastMode, kAskOnConnect, kSiteBase}) {
    Print(setup + "/" + key, settings.ReadHostSetting(key));
  }
  Print(std::string(kDataList) + "/" + kCount, settings.Read(kDataList, kCount, ""));
  const int count = settings.ReadDataSetCount();
  for (int n = 0; n < count; ++n) {
    Print(DataSetSection(n) + "/" + kAreaBsd, settings.Read(DataSetSection(n), kAreaBsd, ""));
  }

  // The host's folder is the folder of its settings file; the program lies
  // in a sub-folder of it.
  const std::filesystem::path file(std::u8string(args[0].begin(), args[0].end()));
  const std::u8string host = std::filesystem::absolute(file).parent_path().u8string();
  const std::string plugin = JoinPath(std::string(host.begin(), host.end()), "plugin");
  const std::string folder = WithoutTrailingSeparator(LexicallyNormal(
      DataFolderFromSetting(settings.ReadHostSetting(kDataDir), WithTrailingSeparator(plugin))));
  std::printf("data folder=%s\n", folder.c_str());

  const int days = ReadDayCount(settings);
  if (days > 0) {
    std::printf("day count=%d\n", days);
  } else {
    std::printf("day count=through the first Sunday after today\n");
  }
  std::printf("re-use=%s\n", settings.ReadHostSetting(kReuse) == "True" ? "on" : "off");
  std::printf("fast mode=%s\n", settings.ReadHostSetting(kFastMode) == "False" ? "off" : "on");
  std::printf("data set count=%d\n", count);
  std::string taking;
  for (int n = 0; n < count; ++n) {
    if (settings.DataSetTakesBS(n)) taking += (taking.empty() ? "" : " ") + std::to_string(n);
  }
  std::printf("data sets taking BS=%s\n", taking.empty() ? "none" : taking.c_str());
  return 0;
}

const InspectCommand kCommand("settings", "INIFILE", Run);

}  // namespace
}  // namespace mimozabs::inspect
