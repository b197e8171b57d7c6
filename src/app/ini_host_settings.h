// The host's settings file "../ytk.ini" beside the program's folder, read and
// written key by key: every call opens, reads (or writes) and closes the file,
// so a change the host makes during a pass is seen by every later read.
// A missing file gives every key's default; a file that is there but cannot
// be read (held by another program past the file services' waits, no
// permission) is an error, never the defaults: the pass must not run on
// settings it made up.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "core/host_settings.h"
#include "platform/result.h"

namespace mimozabs {

// Sections and keys of the host settings file.
namespace host_keys {
inline constexpr const char* kSetup = "TSetup";
inline constexpr const char* kDataList = "TSetup.DataList_Items";
inline constexpr const char* kDataDir = "DataDir_Text";
inline constexpr const char* kDays = "NoDLLAfterDays_Text";
inline constexpr const char* kReuse = "NotExistsDLL_Checked";
inline constexpr const char* kFastMode = "mimozabs_fast_mode";
inline constexpr const char* kAskOnConnect = "QonConnect_Checked";
inline constexpr const char* kSiteBase = "mimozabs_site_base";
inline constexpr const char* kCount = "Count";
inline constexpr const char* kAreaBsd = "Area BSD";
}  // namespace host_keys

// "DataSet " followed by n in decimal digits.
std::string DataSetSection(int n);

// The most data sets a pass looks at, however many "Count" says: each costs
// a read of the settings file in the download and again in the merge, and a
// host keeps a handful.
inline constexpr int kMostDataSets = 1000;

// The settings file exists but cannot be read; what() is the error line's
// text (Shift-JIS): the file's whole path and the reason.
class SettingsUnreadable : public std::runtime_error {
 public:
  SettingsUnreadable(const std::string& text, std::error_code error) : std::runtime_error(text), error_(error) {}
  std::error_code error() const { return error_; }

 private:
  std::error_code error_;
};

class IniHostSettings : public HostSettings {
 public:
  // `programFolder`: the program's folder (UTF-8, with or without a trailing
  // "/"); the settings file is "../ytk.ini" from there.
  explicit IniHostSettings(const std::string& programFolder);
  // Over a settings file named directly (for tools).
  static IniHostSettings AtFile(std::string file);

  // The settings file's path.
  const std::string& FileName() const { return file_; }

  std::string ReadHostSetting(const std::string& key) const override;
  bool DataSetTakesBS(int n) const override;
  // "Count" as a count setting (text/int_text.h), at most kMostDataSets.
  int ReadDataSetCount() const override;

  // These read calls throw SettingsUnreadable when the file cannot be read.
  // Any key of any section, `fallback` when missing; Shift-JIS.
  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) const;

  // The whole settings text (empty when the file is missing), or why it
  // cannot be read; never throws.
  Result<std::string> ReadText() const;
  // The text of an error line (Shift-JIS) for a file that cannot be read:
  // its whole path and the reason.
  std::string UnreadableText(std::error_code error) const;

  // The setup dialog's pair over section "TSetup".
  std::string ReadSetup(const std::string& key, const std::string& fallback) const;
  // Writes one key of section "TSetup" (the dialog writes
  // "mimozabs_fast_mode", as "True" or "False", and the listings site's
  // address and the XMLTV file). Other bytes of the file stay.
  std::error_code WriteSetup(const std::string& key, const std::string& value);

 private:
  std::string file_;
};

}  // namespace mimozabs
