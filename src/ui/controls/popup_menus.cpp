/*
 * One event filter on the application sees the events of each QMenu, so menus need no setup of
 * their own. An item's keep-open mark is its tooltip: SetKeepMenuOpen writes it, and the filter
 * asks KeepsMenuOpen when a mouse button is released over the item. InstallMenuLook has to run
 * before either effect shows.
 */
#include "ui/controls/popup_menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Watches every menu: drops the shadow before it shows and takes the clicks
// of keep-open items.
class TMenuWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu) return false;
    if (event->type() == QEvent::Polish) {
      menu->setWindowFlag(Qt::NoDropShadowWindowHint, true);
      return false;
    }
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QAction* item = menu->actionAt(mouse->position().toPoint());
    // Submenu, disabled and unmarked items go on to QMenu's own handling.
    if (!item || !item->isEnabled() || item->menu() || !KeepsMenuOpen(item)) return false;
    // The item acts and the menu stays up.
    item->trigger();
    menu->update();
    // QMenu never gets this release, so it neither closes nor triggers the item a second time.
    return true;
  }
};

}  // namespace

void SetKeepMenuOpen(QAction* item, bool on) {
  if (!item) return;
  // Either way a tooltip the item had before is lost.
  item->setToolTip(on ? QString::fromLatin1(kKeepMenuOpenHint) : QString());
}

bool KeepsMenuOpen(const QAction* item) {
  return item && item->toolTip() == QLatin1String(kKeepMenuOpenHint);
}

void InstallMenuLook(QApplication& app) {
  static TMenuWatcher* watcher = nullptr;
  if (watcher) return;
  watcher = new TMenuWatcher(&app);
  app.installEventFilter(watcher);
}
