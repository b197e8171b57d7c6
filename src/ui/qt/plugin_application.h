// The application object. Its notify is the application-wide handler for
// errors that nothing else caught: no exception may travel through the
// toolkit's event loop, so every one that reaches it is written to the log as
// an error line and nothing is shown. It speaks Japanese in the toolkit's own
// texts too, whatever the machine's locale.
#pragma once

#include <QApplication>
#include <functional>

#include "core/log_sink.h"
#include "ui/common/error_report.h"

namespace mimozabs {

// Writes the error that is being handled (call inside a catch block) to the
// application's log as an error line, if there is a log (LogCurrentError).
void ReportCurrentError() noexcept;

// Installs the toolkit's Japanese texts (standard dialog buttons, the menus
// of its editors) from the folder `folder` into `app`. False when they are not
// there: the toolkit then keeps its English texts.
bool LoadToolkitTranslations(QCoreApplication& app, const QString& folder);

class PluginApplication : public QApplication {
 public:
  PluginApplication(int& argc, char** argv);
  ~PluginApplication() override;

  // Where errors go; null: nowhere. The sink must outlive its use.
  void SetLog(LogSink* log) { log_ = log; }
  LogSink* Log() const { return log_; }
  // Where errors go instead of the log while a window of `owner` is up (the
  // setup dialog's controller); called inside the catch block.
  void SetErrorHandler(const void* owner, std::function<void()> handler);
  void ClearErrorHandler(const void* owner);
  bool HandleError();

  bool notify(QObject* receiver, QEvent* event) override;

  // The running PluginApplication, or null.
  static PluginApplication* Instance();

 private:
  LogSink* log_ = nullptr;
  const void* handler_owner_ = nullptr;
  std::function<void()> handler_;
};

}  // namespace mimozabs
