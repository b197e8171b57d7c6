/*
 * Stops exceptions from event handlers before they reach the toolkit's event loop. notify passes
 * them to ReportCurrentError, which offers them to the installed handler and falls back to the log
 * when there is none. The constructor also loads the Japanese toolkit texts.
 */
#include "ui/qt/plugin_application.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace mimozabs {

void ReportCurrentError() noexcept {
  PluginApplication* app = PluginApplication::Instance();
  if (app == nullptr || app->HandleError()) return;
  if (app->Log() != nullptr) LogCurrentError(*app->Log());
}

void PluginApplication::SetErrorHandler(const void* owner, std::function<void()> handler) {
  handler_owner_ = owner;
  handler_ = std::move(handler);
}

void PluginApplication::ClearErrorHandler(const void* owner) {
  // Only the latest owner can clear: once B has set its handler after A, a late clear by A changes
  // nothing.
  if (handler_owner_ != owner) return;
  handler_owner_ = nullptr;
  handler_ = nullptr;
}

bool PluginApplication::HandleError() {
  if (!handler_) return false;
  handler_();
  return true;
}

bool LoadToolkitTranslations(QCoreApplication& app, const QString& folder) {
  auto* translator = new QTranslator(&app);
  // The application owns the translator as its parent, so one that failed to load would otherwise
  // stay until exit.
  if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

// No application display name is set: the toolkit would append it to every
// window title, and each window's title is its own caption.
PluginApplication::PluginApplication(int& argc, char** argv) : QApplication(argc, argv) {
  LoadToolkitTranslations(*this, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

PluginApplication::~PluginApplication() = default;

PluginApplication* PluginApplication::Instance() {
  // Null too when the running application is of another class.
  return dynamic_cast<PluginApplication*>(QCoreApplication::instance());
}

bool PluginApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentError();
    return false;
  }
}

}  // namespace mimozabs
