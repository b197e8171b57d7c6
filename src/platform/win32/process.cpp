#include "platform/process.h"

#include "platform/fault.h"

namespace mimozabs {

// The Windows build starts no programs: its pass downloads in-process.
// Asking for one gives a start that failed, as for a missing program.
ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  if (request.arguments.empty() || request.arguments[0].empty()) {
    result.error = std::make_error_code(std::errc::invalid_argument);
    return result;
  }
  if (fault::ShouldFail("process start")) {
    result.error = std::make_error_code(std::errc::io_error);
    return result;
  }
  result.error = std::make_error_code(std::errc::not_supported);
  return result;
}

}  // namespace mimozabs
