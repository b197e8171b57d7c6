/*
 * Keeps a window's place, size and state in one QSettings group. Restoring reads and checks
 * everything before it touches the window, so a false result leaves the window as it was. Saving
 * records the unmaximized rectangle beside the state, which lets a restored window be moved first
 * and maximized afterwards.
 */
#include "ui/qt/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <vector>

namespace mimozabs {

QString PlacementApplication() { return QString::fromUtf8(kPlacementApplication); }

bool RestoreWindowPlacement(QWidget& window, const QString& group, bool withSize) {
  QSettings settings(QString::fromLatin1(kPlacementOrganisation), PlacementApplication());
  settings.beginGroup(group);
  bool okLeft = false;
  bool okTop = false;
  const int left = settings.value(QStringLiteral("Left")).toInt(&okLeft);
  const int top = settings.value(QStringLiteral("Top")).toInt(&okTop);
  if (!okLeft || !okTop) return false;
  // The present size stands in unless both saved numbers are positive: Width 800 with Height 0
  // changes nothing. It also serves the visibility check when withSize is false.
  QSize size = window.size();
  if (withSize) {
    bool okWidth = false;
    bool okHeight = false;
    const int width = settings.value(QStringLiteral("Width")).toInt(&okWidth);
    const int height = settings.value(QStringLiteral("Height")).toInt(&okHeight);
    if (okWidth && okHeight && width > 0 && height > 0) size = QSize(width, height);
  }
  std::vector<PlaceRect> workAreas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The available area leaves out task bars and panels.
    const QRect area = screen->availableGeometry();
    workAreas.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  if (!PlaceIsVisible({left, top, size.width(), size.height()}, workAreas)) return false;
  if (withSize) window.resize(size);
  window.move(left, top);
  if (withSize &&
      settings.value(QStringLiteral("State")).toString() == QString::fromLatin1(kPlacementStateMaximized)) {
    // Added to the flags already set, after the move, so the normal rectangle is kept for
    // un-maximizing.
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  }
  return true;
}

void SaveWindowPlacement(const QWidget& window, const QString& group) {
  QSettings settings(QString::fromLatin1(kPlacementOrganisation), PlacementApplication());
  settings.beginGroup(group);
  // While maximized, geometry() would give the screen-filling rectangle.
  const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
  const QPoint place = window.isMaximized() ? normal.topLeft() : window.pos();
  settings.setValue(QStringLiteral("Left"), place.x());
  settings.setValue(QStringLiteral("Top"), place.y());
  settings.setValue(QStringLiteral("Width"), normal.width());
  settings.setValue(QStringLiteral("Height"), normal.height());
  settings.setValue(QStringLiteral("State"), QString::fromLatin1(window.isMaximized() ? kPlacementStateMaximized
                                                                                     : kPlacementStateNormal));
}

}  // namespace mimozabs
