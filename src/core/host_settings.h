// The host's settings as the pass reads them. Each call reads the file anew.
#pragma once

#include <string>

namespace mimozabs {

class HostSettings {
 public:
  virtual ~HostSettings() = default;
  // Value of KEY in section "TSetup"; empty when missing. Shift-JIS.
  virtual std::string ReadHostSetting(const std::string& key) const = 0;
  // "Area BSD" of section "DataSet n" is exactly "True".
  virtual bool DataSetTakesBS(int n) const = 0;
  // "Count" of section "TSetup.DataList_Items"; 0 when missing or no number.
  virtual int ReadDataSetCount() const = 0;
};

}  // namespace mimozabs
