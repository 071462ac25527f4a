// Window placement in the local rows.
#include "shell/stored_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/window_placement.h"

namespace {

// Windows are found by object name; with duplicates the first in Qt's list is taken.
QWidget* TopLevel(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name) return w;
  return nullptr;
}

}  // namespace

// Returns nullopt on success as well, since the window is moved right here; a caller cannot tell
// from the result whether a placement was applied.
std::optional<QByteArray> TStoredPlacement::LoadPlacement(const QString& windowName) {
  QWidget* window = TopLevel(windowName);
  if (!window) return std::nullopt;
  TScreen placement;
  const int monitors = static_cast<int>(QGuiApplication::screens().size());
  if (!RestoreWindowPlacement(registry_, placement, windowName.toStdString(), monitors)) return std::nullopt;
  // The record's right and bottom lie one past the edge, while QRect's corners are inclusive: Left
  // 100 and Right 500 become 100 to 499, width 400.
  const QRect rect(QPoint(placement.Left, placement.Top), QPoint(placement.Right - 1, placement.Bottom - 1));
  // A rectangle off every screen is not taken.
  bool visible = false;
  for (const QScreen* screen : QGuiApplication::screens()) visible = visible || screen->availableGeometry().intersects(rect);
  // One shared pixel with a screen's free area is enough; a side under 50 pixels is refused and
  // the window keeps its present place.
  if (!visible || rect.width() < 50 || rect.height() < 50) return std::nullopt;
  // Set before maximizing, so that the window has this rectangle to return to.
  window->setGeometry(rect);
  if (placement.WindowState == TWindowState::Maximized) window->setWindowState(Qt::WindowMaximized);
  return std::nullopt;
}

void TStoredPlacement::SavePlacement(const QString& windowName, const QByteArray&) {
  QWidget* window = TopLevel(windowName);
  if (!window) return;
  // For a maximized window this is the rectangle it returns to, not the one filling the screen.
  const QRect rect = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
  TScreen placement;
  placement.MonitorCount = static_cast<int>(QGuiApplication::screens().size());
  placement.Left = rect.left();
  placement.Top = rect.top();
  // The reverse of the - 1 in LoadPlacement; change both together, or the window shrinks or grows
  // with each save and restore.
  placement.Right = rect.right() + 1;
  placement.Bottom = rect.bottom() + 1;
  placement.WindowState = window->isMaximized() ? TWindowState::Maximized : TWindowState::Normal;
  SaveWindowPlacement(registry_, placement, windowName.toStdString());
}
