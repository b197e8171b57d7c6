// How the windows report an error that reached their event boundary: as an
// error line of the log, never as a dialog and never passed on.
#pragma once

#include <exception>
#include <string>

#include "core/log_sink.h"

namespace mimozabs {

// The log text (Shift-JIS) of an error: engine errors carry Shift-JIS, the
// window shape's errors UTF-8.
std::string ErrorTextForLog(const std::exception& error);

// Writes the error that is being handled (call inside a catch block) to
// `log` as an error line. Never throws.
void LogCurrentError(LogSink& log) noexcept;

}  // namespace mimozabs
