/*
 * Holds one error log and one error handler for the whole program, and sends a caught error to the
 * handler when one is set, else to the log.
 */
#include "ui/win32/error_boundary.h"

namespace mimozabs::win32ui {
namespace {

LogSink* error_log = nullptr;
const void* handler_owner = nullptr;

std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void SetErrorLog(LogSink* log) { error_log = log; }

LogSink* ErrorLog() { return error_log; }

void SetErrorHandler(const void* owner, std::function<void()> handler) {
  handler_owner = owner;
  Handler() = std::move(handler);
}

void ClearErrorHandler(const void* owner) {
  // An earlier owner that clears late must not remove its successor's handler.
  if (handler_owner != owner) return;
  handler_owner = nullptr;
  Handler() = nullptr;
}

void ReportCurrentError() noexcept {
  if (Handler()) {
    try {
      Handler()();
    } catch (...) {
    }
    return;
  }
  if (error_log != nullptr) LogCurrentError(*error_log);
}

}  // namespace mimozabs::win32ui
