#include "ui/win32/error_boundary.h"

namespace mimozabs::win32ui {
namespace {

LogSink* error_log = nullptr;

}  // namespace

void SetErrorLog(LogSink* log) { error_log = log; }

LogSink* ErrorLog() { return error_log; }

void ReportCurrentError() noexcept {
  if (error_log != nullptr) LogCurrentError(*error_log);
}

}  // namespace mimozabs::win32ui
