// The side caption of the program's popup menus: a band along the left edge
// of a menu whose text reads upwards, naming what the menu acts on (the row
// under a list's menu). The menus share one look, so there is one caption for
// the whole program: a list sets it before its menu opens; the other menus
// and every item click clear it. Main thread.
#pragma once

#include <QString>

class QMenu;

// Shows text in the band of menu, the font fitted to the menu's height (at
// most 14 points); the band moves there from a menu that had it. An empty
// text removes the band. Without a menu only the caption changes.
void SetPopupCaption(const QString& text, QMenu* menu);
// The caption shown now; empty when none.
QString PopupCaption();
// The menu that carries the band; null when none.
QMenu* PopupCaptionMenu();
// The font size the caption was fitted to.
int PopupCaptionFontSize();
