#include "app/ini_host_settings.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "text/int_text.h"

namespace mimozabs {

std::string DataSetSection(int n) { return "DataSet " + std::to_string(n); }

IniHostSettings::IniHostSettings(const std::string& programFolder) {
  file_ = JoinPath(JoinPath(programFolder.empty() ? std::string(1, PathSeparator()) : programFolder, ".."),
                   "ytk.ini");
}

IniHostSettings IniHostSettings::AtFile(std::string file) {
  IniHostSettings settings("");
  settings.file_ = std::move(file);
  return settings;
}

std::string IniHostSettings::Read(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
  return ReadIniString(file_, section, key, fallback);
}

std::string IniHostSettings::ReadHostSetting(const std::string& key) const {
  return Read(host_keys::kSetup, key, "");
}

bool IniHostSettings::DataSetTakesBS(int n) const {
  return Read(DataSetSection(n), host_keys::kAreaBsd, "False") == "True";
}

int IniHostSettings::ReadDataSetCount() const {
  return ReadCountSetting(Read(host_keys::kDataList, host_keys::kCount, "0"), kMostDataSets);
}

std::string IniHostSettings::ReadSetup(const std::string& key, const std::string& fallback) const {
  return Read(host_keys::kSetup, key, fallback);
}

std::error_code IniHostSettings::WriteSetup(const std::string& key, const std::string& value) {
  return WriteIniString(file_, host_keys::kSetup, key, value);
}

}  // namespace mimozabs
