// Small helpers many windows use: waiting while messages are processed, the
// clipboard, the "copy item" entry of a pop-up menu, the work-area height, a
// window's state, "a (b)" texts and the state-of-matter code. Main thread.
#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <string>

class QMenu;
class QWidget;
class TAllData;

// Processes messages until ms have passed; with whileMouseDown it stops as
// soon as the left button is no longer held.
void Delay(int ms, bool whileMouseDown);
void CopyToClipboard(const QString& text);
// The tag of the copy entry.
inline constexpr int kCopyItemTag = 200000;
// Replaces the menu's copy entry (a separator and "<copy>   text", tagged
// kCopyItemTag, the whole text as its hint) by one for this text; a blank
// text only removes the old one.
void AddCopyItemMenu(const QString& text, QMenu* menu);
// The "app" address of the info-table entry of that name; only http and https
// addresses: anything else in the row is not handed to the desktop.
std::optional<std::string> InfoLinkAddress(const TAllData* tables, const std::string& name);
// Opens that address with the user's browser, on a worker thread.
void OpenInfoLink(const std::string& name);
// Height of the work area of the screen of the active window (or the first screen).
int WorkAreaHeight();
// The height a 768-pixel window keeps once the task bar is taken off.
int WorkAreaHeight768();
// The state of the window, of the window it is placed in, normal for none.
Qt::WindowStates FormWindowState(const QWidget* form);
// a + " (" + b + ")" when b is not blank, else a.
QString FormatWithParens(const QString& a, const QString& b);
