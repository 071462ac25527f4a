// The look of the program's pop-up menus (flat one-pixel frame in the
// theme's colours, no drop shadow) and menu items that keep their menu open
// when clicked, so that several can be ticked in a row. Main thread.
#pragma once

class QAction;
class QApplication;

// The mark of a keep-open item, kept in its hint.
inline constexpr const char* kKeepMenuOpenHint = "hidemenu_123";

// On: the item's clicks leave its menu open; off: they close it again.
void SetKeepMenuOpen(QAction* item, bool on);
bool KeepsMenuOpen(const QAction* item);
// Installs the menu handling for every menu of the process (once).
void InstallMenuLook(QApplication& app);
