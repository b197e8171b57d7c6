// The program-wide handler of errors that reach a window's event boundary:
// they are written to the log set here as error lines, and nothing is shown.
#pragma once

#include "core/log_sink.h"
#include "ui/common/error_report.h"

namespace mimozabs::win32ui {

// Where errors go; null: nowhere. The sink must outlive its use.
void SetErrorLog(LogSink* log);
LogSink* ErrorLog();
// Writes the error being handled (inside a catch block) to the error log.
void ReportCurrentError() noexcept;

// Runs `handler`; an error is written to `log`, never passed on.
template <typename Handler>
void Guarded(LogSink& log, Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    LogCurrentError(log);
  }
}

}  // namespace mimozabs::win32ui
