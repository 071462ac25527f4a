// The journeys' driver: the program runs its own message loop, so a journey
// is a list of steps polled from that loop, each waiting for what the user
// would wait for (a menu, a dialog, a caption) and then clicking or typing.
// A step that opens a modal window blocks in that window's loop; polling goes
// on inside it, so the next steps drive the modal window. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <string>

class QAbstractItemView;
class QAbstractButton;
class QMenu;
class QWidget;
class TMainForm;

class TJourney {
 public:
  using Ready = std::function<bool()>;
  using Act = std::function<void()>;

  // Waits until ready() holds, then runs act.
  void Step(std::string what, Ready ready, Act act = {});
  void Do(std::string what, Act act) { Step(std::move(what), [] { return true; }, std::move(act)); }
  void WaitUntil(std::string what, Ready ready) { Step(std::move(what), std::move(ready), {}); }

  // Starts polling; once the steps are done the main window is closed.
  void Start(TMainForm& form);
  bool Completed() const { return completed_; }
  // The program writes its snapshot as it closes at the end (not after a failure).
  bool writeSnapshot = false;

 private:
  struct TStep {
    std::string what;
    Ready ready;
    Act act;
  };
  void Schedule();
  void Poll();
  void Abort(const std::string& why);
  void CloseEverything();

  std::deque<TStep> steps_;
  QPointer<TMainForm> form_;
  qint64 stepStart_ = 0;
  qint64 closeStart_ = 0;  // when closing after a failure began
  bool aborted_ = false;
  bool completed_ = false;
};

// What the user sees: the topmost modal window, the open menu, the focused control.
QWidget* ModalWindow();
// A window other than an export's page progress is up (the message that
// ends an export comes after the progress).
bool MessageShowing();
// The list window shown modally, its grid and its rows (-1 without a list).
QWidget* ListWindow();
QAbstractItemView* ListGrid();
int ListRows();
// The record editor or the product editor shown modally.
QWidget* EditorWindow();
QMenu* OpenMenu();
QWidget* Focused();

// Keys and text to the focused control, as typed.
void Type(const QString& text);
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Tab until `wanted` has the focus, as a user steps through its window; a
// failed assertion names `what` and where the focus is.
void FocusByTab(const std::string& what, QWidget* wanted);
// A mouse click in the middle of the widget (or at its menu item).
void Click(QWidget* widget);
void ClickMenuItem(QMenu* menu, const QString& text);
// The texts of one column of a view, top to bottom.
QStringList ColumnTexts(const QAbstractItemView& view, int column);
// The whole text of a message dialog (headline and content).
QString DialogText(QWidget* dialog);
// The dialog's button whose caption reads text (mnemonic marks left out); null without one.
QAbstractButton* ButtonReading(QWidget* dialog, const QString& text);
