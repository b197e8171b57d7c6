// Qt's own messages that tell the user of the plug-in nothing: the offscreen
// platform (the program's choice when there is no display) cannot shape a
// window, and a start as root has no XDG_RUNTIME_DIR. Both are known and
// harmless here; every other message still reaches the standard error.
#pragma once

#include <QString>
#include <QtGlobal>

namespace mimozabs {

// True for one of the two messages above.
bool IsHarmlessQtMessage(QtMsgType type, const QString& message);

// Installs a message handler that drops the harmless messages and hands
// every other one to the handler that was installed before it (Qt's own
// unless a test put one there). Call before the application object is made.
void DropHarmlessQtMessages();

}  // namespace mimozabs
