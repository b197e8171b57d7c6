/*
 * Carries exceptions that escape Qt event handlers into the log of the running pass. notify
 * catches them, ReportCurrentError finds the application's current log, and LogCurrentError
 * rethrows the active exception to learn its type and text. Without a log the error is dropped.
 */
#include "ui/plugin_application.h"

#include "platform/codec.h"
#include "ui/region_data.h"

namespace mimozabs {

std::string ErrorTextForLog(const std::exception& error) {
  // A RegionError carries UTF-8 text and is converted; other messages go to the log byte for byte.
  if (dynamic_cast<const RegionError*>(&error) != nullptr) return Utf8ToSjis(error.what());
  return error.what();
}

// Call only from inside a catch block: the bare throw with no active exception ends the program.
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

void ReportCurrentError() noexcept {
  PluginApplication* app = PluginApplication::Instance();
  if (app != nullptr && app->Log() != nullptr) LogCurrentError(*app->Log());
}

PluginApplication::PluginApplication(int& argc, char** argv) : QApplication(argc, argv) {}

PluginApplication::~PluginApplication() = default;

PluginApplication* PluginApplication::Instance() {
  // Null when no application exists or it is of another type, so callers must check.
  return dynamic_cast<PluginApplication*>(QCoreApplication::instance());
}

bool PluginApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentError();
    // Tells Qt the event was not handled; the event loop goes on.
    return false;
  }
}

}  // namespace mimozabs
