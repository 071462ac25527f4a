// Messages, questions, one-line input and hosted panels, all through the
// query dialog. The caller names the buttons it wants by result number; they
// show in a fixed order, and the pressed one comes back by position, so
// Buttons lists its numbers in that order ([6, 7], [1], [6, 15, 2]...).
// A dialog closed without a button answers the last entry; one that closes
// itself after a time-out never answers yes (see TimedOutAnswer). Main thread.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

#include "foundation/variant.h"

class QObject;
class QWidget;
class TTolvaQueryDialog;

// Result numbers of the buttons.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrBack = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrForward = 11;
inline constexpr int mrTest = 12;
inline constexpr int mrVerified = 14;  // Ok or yes with the check box ticked
inline constexpr int mrOverwrite = 15;

// The answer of a dialog that closed itself: cancel (or no) when offered,
// else the last entry unless it would say yes, else cancel.
int TimedOutAnswer(const std::vector<int>& buttons);

// The button texts of the task dialog: translated, or the Czech built-in
// ones when the table or all its button rows are missing.
QString TaskButtonText(int result, bool translated);

int ShowTaskDialog(const std::string& content, const std::string& instruction, const std::vector<int>& buttons,
                   QWidget* owner = nullptr, const std::string& verificationText = {}, int iconKind = 0,
                   const QString& iconName = {}, int defaultButton = 0, int autoCloseSeconds = -1);

// The numbered message "m<number>" with its "%" places filled from inserts;
// Fallback without a headline when the row is missing.
int ShowNumberedMessage(int number, const std::vector<TVariant>& inserts, const std::vector<int>& buttons,
                        QObject* owner, const std::string& fallback, int defaultButton = 0);
// The "%" places of text filled in order; once the inserts run out the next
// "%" is dropped and the rest is kept as it is. Without inserts unchanged.
std::string FillPlaceholders(const std::string& text, const std::vector<TVariant>& inserts);
int ShowInfoMessage(int number, QObject* owner, const std::string& insert = {});
int ShowTextMessage(const QString& content, const QString& instruction, const QString& verificationText,
                    int iconKind, QWidget* owner);

// One line of input: the edited text after Ok, fallback otherwise.
std::string InputText(const std::string& prompt, const std::string& defaultText, QObject* owner,
                      const std::string& fallback);

struct TPanelDialogOptions {
  std::string title;  // the window's title; empty: the program's name
  std::string instruction;
  int defaultButton = 0;
  int iconKind = 0;
  QString iconName;
  std::function<void(TTolvaQueryDialog&)> onShow;
  // The closing check of a button (by its result number); false keeps the dialog open.
  std::function<bool(TTolvaQueryDialog&, int result)> onQueryClose;
  std::string verificationText;
  bool verifyChecked = false;
};
// How a panel dialog was closed. The caller reads the values from its own
// panel's controls (they are still there after Ok).
struct TPanelAnswer {
  int result = mrCancel;       // the button's result; the last button's when closed otherwise
  bool verifyChecked = false;  // the verification box
  bool Accepted() const { return result == mrOk || result == mrYes; }
};
// Hosts panel in the dialog until a button closes it.
TPanelAnswer ShowPanelDialog(QObject* owner, const std::vector<int>& buttons, QWidget* panel,
                             const TPanelDialogOptions& options = {});
