#include "ui/common/error_report.h"

#include "platform/codec.h"
#include "ui/common/region_data.h"

namespace mimozabs {

std::string ErrorTextForLog(const std::exception& error) {
  if (dynamic_cast<const RegionError*>(&error) != nullptr) return Utf8ToSjis(error.what());
  return error.what();
}

void LogCurrentError(LogSink& log) noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      log.WriteLine(ErrorTextForLog(error), true);
    } catch (...) {
      log.WriteLine("unknown error", true);
    }
  } catch (...) {
    // Reporting must never throw itself; the error is lost with the log.
  }
}

}  // namespace mimozabs
