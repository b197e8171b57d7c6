// Window placement kept between runs in QSettings("Brenwick", "ヨテイクス2"),
// one group per window class ("TFormDLL", "TSetup"): the registry key
// software\Brenwick\ヨテイクス2 on Windows, a file under ~/.config here.
#pragma once

#include <QString>

class QWidget;

namespace mimozabs {

// The organisation and application names of the placement store.
inline constexpr const char* kPlacementOrganisation = "Brenwick";
QString PlacementApplication();

// Moves (and with `withSize` resizes and maximizes) the window as saved;
// false when nothing usable is saved. A saved place that lies on no screen any
// more is not used, so that the window never opens out of sight.
bool RestoreWindowPlacement(QWidget& window, const QString& group, bool withSize);
// Saves the window's place, size and state.
void SaveWindowPlacement(const QWidget& window, const QString& group);

}  // namespace mimozabs
