#include "ui/qt/qt_messages.h"

#include <QMessageLogContext>

namespace mimozabs {
namespace {

QtMessageHandler previous_handler = nullptr;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (IsHarmlessQtMessage(type, message)) return;
  if (previous_handler != nullptr) previous_handler(type, context, message);
}

}  // namespace

bool IsHarmlessQtMessage(QtMsgType type, const QString& message) {
  if (type != QtWarningMsg) return false;
  // The whole text of the one, the start of the other (the fallback folder
  // it names follows). Qt's other runtime-folder warnings (wrong owner or
  // permissions) mean something and stay.
  return message == QLatin1String("This plugin does not support setting window masks") ||
         message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void DropHarmlessQtMessages() {
  const QtMessageHandler before = qInstallMessageHandler(&Handle);
  // Installed twice, the handler must not hand messages to itself.
  if (before != &Handle) previous_handler = before;
}

}  // namespace mimozabs
