// The one place that runs nested event loops: every modal run of a window,
// a menu, a Qt dialog, a drag or a wait for an answer goes through these,
// and each answers how it ended. A nested loop lets anything be freed while
// it runs, the caller too: after any end but Answered (Done for a wait),
// touch neither the window nor the caller. Main thread.
//
//   RunModal(form, this)            a TDialogForm (dialog_form.h)
//   RunModal(window, this, result)  a plain window of the program
//   RunModal(dialog, this)          a QDialog: Qt's own, a message box
//   RunModal(menu, at, this)        a popup menu: the chosen action
//   RunModal(drag, ..., this)       a drag: the drop action
//   TModalWait                      a wait for an answer or a time limit
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QAction;
class QDialog;
class QDrag;
class QMenu;
class QPoint;

// Modal results a dialog ends with; a window may add its own above kModalIgnore.
inline constexpr int kModalNone = 0;
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalIgnore = 5;

// Modal runs whose loop has not returned yet. A window still running may
// read the program's files after its loop ends, so they stay while any runs.
int ModalRunsWaiting();
// Counts a run for ModalRunsWaiting while it lives (around a nested loop).
class TModalRunCount {
 public:
  TModalRunCount();
  ~TModalRunCount();
  TModalRunCount(const TModalRunCount&) = delete;
  TModalRunCount& operator=(const TModalRunCount&) = delete;
};

// How a modal run ended.
enum class TModalEnd : std::uint8_t {
  Answered,    // the window ended it (Ok, Cancel, a result of its own, closed)
  WindowGone,  // the window was freed during the run
  CallerGone,  // the caller or the window's owner was freed during the run
};

struct TModalAnswer {
  TModalEnd end = TModalEnd::WindowGone;
  int result = kModalCancel;  // the window's result; kModalCancel unless Answered
  bool Answered() const { return end == TModalEnd::Answered; }
  // Ok, and window and caller still there: the caller may read the window.
  bool Accepted() const { return Answered() && result == kModalOk; }
};

class TModalRun : public QObject {
  Q_OBJECT
 public:
  explicit TModalRun(QWidget* window);
  ~TModalRun() override;
  // Shows the window application-modal and waits; the result set, or
  // closeResult when the window was closed otherwise or lost its owner.
  int Exec(int closeResult);
  // Ends the wait with result (the window is hidden).
  void Finish(int result);
  bool Running() const { return loop_ != nullptr; }
  int Result() const { return result_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QEventLoop* loop_ = nullptr;
  int result_ = 0;
  bool finished_ = false;
};

// A plain window of the program (no TDialogForm, a list shown to pick
// from) shown application-modal until its TModalRun is finished or it is
// closed (result closeResult then). CallerGone also when its owner went.
TModalAnswer RunModal(QWidget& window, const QObject* caller, int closeResult);
// A QDialog (Qt's own, a message box, a dialog of the program on QDialog):
// Accepted answers kModalOk, Rejected kModalCancel, a result of its own
// (a button's) as it is. CallerGone also when its owner went.
TModalAnswer RunModal(QDialog& dialog, const QObject* caller);
// How a popup menu ended: the chosen action, null when nothing was chosen;
// WindowGone when the menu was freed, CallerGone when the caller was.
struct TMenuAnswer {
  TModalEnd end = TModalEnd::WindowGone;
  QAction* chosen = nullptr;
  bool Answered() const { return end == TModalEnd::Answered; }
};
TMenuAnswer RunModal(QMenu& menu, const QPoint& at, const QObject* caller);
// The drop action; Qt::IgnoreAction when the caller went meanwhile.
Qt::DropAction RunModal(QDrag& drag, Qt::DropActions actions, Qt::DropAction preferred, const QObject* caller);

// How a wait ended.
enum class TWaitEnd : std::uint8_t { Done, TimedOut, CallerGone };

// Waits for an answer that arrives as an event (a callback, a message):
// whatever brings it calls Quit(). Run ends on Quit, after limitMs (none
// when negative) or when the caller is freed.
class TModalWait {
 public:
  TWaitEnd Run(const QObject* caller, int limitMs = -1);
  void Quit();
  bool Running() const { return !loop_.isNull(); }

 private:
  QPointer<QEventLoop> loop_;  // null again once the wait's loop is gone
  bool quit_ = false;
};

// Waits while a shown window stays visible: its finished(int) signal, sent
// when it hides, ends the wait unless a show undid the hide at once (window
// flags re-applied). False when the window was freed meanwhile (its owner
// went), so the caller must not touch it then.
template <class Window>
bool WaitWhileShown(Window* window) {
  QPointer<Window> self(window);
  QEventLoop loop;
  QObject::connect(
      window, &Window::finished, &loop, [&loop, self] {
        if (!self || !self->isVisible()) loop.quit();
      },
      Qt::QueuedConnection);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::DialogExec);
  return !self.isNull();
}

// Shows window application-modal and waits (wait(window)) until it hides,
// closes or is freed; the answer's result is what result(window) reads then.
// CallerGone also when the window's owner went.
template <class Window, class Wait, class Result>
TModalAnswer RunShownModal(Window* window, const QObject* caller, Wait wait, Result result) {
  TModalAnswer answer;
  if (!window || window->isVisible()) return answer;
  QPointer<Window> self(window);
  QPointer<const QObject> callerGuard(caller);
  QPointer<QWidget> owner(window->parentWidget());
  const bool watchOwner = !owner.isNull();
  const Qt::WindowModality modality = window->windowModality();
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  // A window may end at once while it shows (nothing to edit).
  if (window->isVisible()) {
    const TModalRunCount running;
    wait(window);
  }
  if (!self) return answer;
  if (self->isVisible()) self->hide();
  self->setWindowModality(modality);
  if ((caller && !callerGuard) || (watchOwner && !owner)) {
    answer.end = TModalEnd::CallerGone;
    return answer;
  }
  answer.end = TModalEnd::Answered;
  answer.result = result(*self);
  return answer;
}
