#include "app/ini_host_settings.h"

#include <charconv>
#include <limits>

#include "platform/ini.h"
#include "platform/paths.h"

namespace mimozabs {

std::string DataSetSection(int n) { return "DataSet " + std::to_string(n); }

std::optional<int> ParseWholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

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
  return ParseWholeNumber(Read(host_keys::kDataList, host_keys::kCount, "0")).value_or(0);
}

std::string IniHostSettings::ReadSetup(const std::string& key, const std::string& fallback) const {
  return Read(host_keys::kSetup, key, fallback);
}

std::error_code IniHostSettings::WriteSetup(const std::string& key, const std::string& value) {
  return WriteIniString(file_, host_keys::kSetup, key, value);
}

}  // namespace mimozabs
