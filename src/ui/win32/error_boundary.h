// The program-wide handler of errors that reach a window's event boundary:
// they are written to the log set here as error lines, and nothing is shown.
#pragma once

#include <functional>

#include "core/log_sink.h"
#include "ui/common/error_report.h"

namespace mimozabs::win32ui {

// Where errors go; null: nowhere. The sink must outlive its use.
void SetErrorLog(LogSink* log);
LogSink* ErrorLog();
// Where errors go instead of the log while a window of `owner` is up (the
// setup dialog's controller); called inside the catch block.
void SetErrorHandler(const void* owner, std::function<void()> handler);
void ClearErrorHandler(const void* owner);
// Hands the error being handled (inside a catch block) to the error handler,
// else writes it to the error log.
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
