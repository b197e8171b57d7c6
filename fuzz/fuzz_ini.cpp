// Settings text from outside: reading must never fault, and a value written
// must read back while the rest of the text reads as before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* section : {"TSetup", "TSetup.DataList_Items", "DataSet 0", ""}) {
    for (const char* key : {"DataDir_Text", "Count", "Area BSD", "A"}) {
      (void)mimozabs::ini::FindValue(text, section, key);
    }
  }
  const std::string written =
      mimozabs::ini::SetValue(text, "TSetup", "mimozabs_fast_mode", "False");
  if (mimozabs::ini::FindValue(written, "tsetup", "MIMOZABS_FAST_MODE") != "False") std::abort();
  // Other keys read as they did.
  for (const char* key : {"DataDir_Text", "NoDLLAfterDays_Text", "A"}) {
    if (mimozabs::ini::FindValue(written, "TSetup", key) !=
        mimozabs::ini::FindValue(text, "TSetup", key)) {
      std::abort();
    }
  }
  if (mimozabs::ini::FindValue(written, "DataSet 0", "Area BSD") !=
      mimozabs::ini::FindValue(text, "DataSet 0", "Area BSD")) {
    std::abort();
  }
  return 0;
}
