// Window placement kept between runs in QSettings("Brenwick", "ヨテイクス2"),
// one group per window class ("TFormDLL", "TSetup"): the registry key
// software\Brenwick\ヨテイクス2 on Windows, a file under ~/.config here. What
// is kept and when it is used: ui/common/placement_rules.h.
#pragma once

#include <QString>

#include "ui/common/placement_rules.h"

class QWidget;

namespace mimozabs {

// The application name of the placement store (kPlacementApplication).
QString PlacementApplication();

// Moves (and with `withSize` resizes and maximizes) the window as saved;
// false when nothing usable is saved. A saved place that lies on no screen any
// more is not used, so that the window never opens out of sight.
bool RestoreWindowPlacement(QWidget& window, const QString& group, bool withSize);
// Saves the window's place, size and state.
void SaveWindowPlacement(const QWidget& window, const QString& group);

}  // namespace mimozabs
