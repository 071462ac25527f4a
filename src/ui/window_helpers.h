// Helpers the windows share: the date-edit mask, number ranges in edits,
// stepping tab sets, finding field controls, waiting with messages, small
// JSON records. Main thread.
#pragma once

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

#include "foundation/range_texts.h"
#include "foundation/variant.h"

class QAbstractButton;
class QApplication;
class QKeyEvent;
class QObject;
class QTabBar;
class QWidget;
class TBasicData;

// The input mask of a date edit for a short date format: the year part
// "9999", the others "#9", joined by the format's separator; "!99.99.9999;1; "
// when the format does not have three parts.
QString DateEditMask(const QString& shortDateFormat);

// Moves the active tab by delta; past the last visible tab back to the first.
// False for anything but a tab set.
bool StepTabSet(QWidget* control, int delta);
// The first child of form named "edt_", "chck_", "cmb_" or "dt_" + field.
QWidget* FindFieldControl(QWidget* form, const QString& field);
// The next control in tab order within the control's window; null without one.
QWidget* NextControl(QWidget* control);
// Processes window messages in steps of 10 ms until ms have passed.
void WaitProcessingMessages(int ms);

// Follows the Esc key for the whole application, so that a closing window can
// wait for its release; installed once at start.
void WatchEscapeKey(QApplication& app);
bool EscapeHeld();
// An Alt combination that no window uses never types its letter into a text
// field (X11 sends Alt+O with the text "o"); installed once at start.
void GuardAltLetters(QApplication& app);
// Whether the key event is such a combination aimed at a text input.
bool IsStrayAltLetter(const QObject* receiver, const QKeyEvent& key);
// Qt's own texts (standard dialogs, the print dialog, context menus) in the
// program's language ("CZ", "SK"; anything else leaves Qt's English); the
// standard buttons those leave in English take the program's own texts.
void UseQtTranslations(const std::string& language);
// An editor's save keys: Ctrl+S presses save, Ctrl+Return (and Enter) ok,
// each only while its button is enabled.
void AddSaveKeys(QWidget* window, QAbstractButton* save, QAbstractButton* ok);
// Processes window messages in steps of 20 ms while Esc is held down, so that
// the Esc that closed one window does not close the one below as well.
void WaitEscapeReleased();

// The two scroll buttons of an office tab set lose their rounding; nothing for
// any other control.
void SquareTabSetButtons(QWidget* control);

// Diagnostic timing of a window or table: remembers the object and the time;
// with log on, writes "Test start [class]" ("[class name]" for a table).
void StartTest(const QObject* object, bool log);
void StartTest(const TBasicData* table, bool log);
struct TTestStart {
  const void* object = nullptr;
  qint64 tick = 0;  // milliseconds of a steady clock
};
const TTestStart& LastTestStart();

// A JSON object text of the pairs in order; "{}" when there are none.
std::string NameValuesToJSON(const std::vector<std::string>& names, const std::vector<TVariant>& values);
