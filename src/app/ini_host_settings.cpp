#include "app/ini_host_settings.h"

#include "platform/codec.h"
#include "platform/error_text.h"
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

Result<std::string> IniHostSettings::ReadText() const { return ReadIniText(file_); }

std::string IniHostSettings::UnreadableText(std::error_code error) const {
  return FileErrorText(file_, error) + Sj(u8" (ホストの設定を読めません)");
}

std::string IniHostSettings::Read(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
  const Result<std::string> text = ReadText();
  if (!text) throw SettingsUnreadable(UnreadableText(text.error()), text.error());
  std::optional<std::string> value = ini::FindValue(*text, section, key);
  return value ? std::move(*value) : fallback;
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
