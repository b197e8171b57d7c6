// The XMLTV copy of a pass's programme rows, for the guides and media centres
// that read XMLTV, when the host setting "mimozabs_xmltv_file" names a file.
// It never touches what the host reads: any failure is one error line in the
// log and the pass goes on.
#pragma once

#include <string>

#include "core/host_settings.h"
#include "core/log_sink.h"
#include "core/pass_view.h"
#include "store/station_tables.h"
#include "store/table.h"

namespace mimozabs {

// Section "TSetup": the XMLTV file (Shift-JIS path; a relative one from the
// program's folder; empty or missing: no XMLTV file).
inline constexpr const char kXmltvFileSettingKey[] = "mimozabs_xmltv_file";

struct XmltvOutputInputs {
  const HostSettings& settings;
  LogSink& log;
  PassView& view;
  // The program's folder, ending in "/".
  std::string programFolder;
  std::string siteBase;
  const StationCodes& stationCodes;
};

class XmltvOutput {
 public:
  // Reads the setting.
  explicit XmltvOutput(XmltvOutputInputs inputs);

  bool Enabled() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

  // When enabled: reads the rows of the intermediate file (before the merge
  // deletes it) while the window's messages keep running. A file that cannot
  // be read whole is one error line, and nothing is written later.
  void TakeRows(const std::string& intermediateFile);

  // When enabled and the rows were read: writes the XMLTV file of them. A
  // failure is one error line; the file then stays as it was.
  void Write();

 private:
  void LogError(const std::string& sjisText);

  XmltvOutputInputs in_;
  std::string path_;
  TMemTable rows_;
  bool have_rows_ = false;
};

}  // namespace mimozabs
