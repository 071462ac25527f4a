/*
 * Runs windows, dialogs, menus, drags and plain waits in nested event loops, and reports
 * afterwards whether the caller still exists. Anything may be freed while such a loop runs, so
 * each function guards the objects it needs with QPointer before waiting and checks them before
 * touching anything after it. A plain window gets a TModalRun as its child, which ends the loop on
 * Finish, on a close event or when the window loses its parent. TModalWait is the same idea
 * without a window, ended by Quit, a time limit or the caller's end.
 */
#include "ui/dialogs/modal_run.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDrag>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// Changed only by TModalRunCount objects, so it falls again however a scope is left, and nested
// runs add up. The menu, drag and TModalWait functions below do not count themselves.
int modalRunsWaiting = 0;
}  // namespace

int ModalRunsWaiting() { return modalRunsWaiting; }
TModalRunCount::TModalRunCount() { ++modalRunsWaiting; }
TModalRunCount::~TModalRunCount() { --modalRunsWaiting; }

TModalRun::TModalRun(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

TModalRun::~TModalRun() {
  // Wakes a loop still running in Exec, which then finds the run gone and returns closeResult.
  if (loop_) loop_->quit();
}

int TModalRun::Exec(int closeResult) {
  // A second Exec during a run returns at once instead of nesting.
  if (!window_ || loop_) return closeResult;
  result_ = closeResult;
  finished_ = false;
  // Qt applies a changed modality only to a hidden window, so it is set before show() and restored
  // after hide().
  const Qt::WindowModality old = window_->windowModality();
  window_->setWindowModality(Qt::ApplicationModal);
  window_->show();
  QEventLoop loop;
  loop_ = &loop;
  // The window (and this run, its child) may be freed while the loop runs.
  QPointer<TModalRun> self(this);
  // Finish may already have been called while show() ran; a loop entered now would wait for a quit
  // that is past.
  if (!finished_) {
    const TModalRunCount running;
    loop.exec(QEventLoop::DialogExec);
  }
  if (!self) return closeResult;
  loop_ = nullptr;
  if (window_) {
    window_->hide();
    window_->setWindowModality(old);
  }
  return result_;
}

void TModalRun::Finish(int result) {
  result_ = result;
  finished_ = true;
  if (window_) window_->hide();
  if (loop_) loop_->quit();
}

bool TModalRun::eventFilter(QObject* watched, QEvent* event) {
  // Closed, or taken off its owner as the owner went (form_ptr.h): the run ends.
  const bool orphaned = event->type() == QEvent::ParentChange && window_ && !window_->parent();
  // result_ is left alone, so such an end answers with the closeResult given to Exec.
  if (watched == window_ && (event->type() == QEvent::Close || orphaned) && loop_ && !finished_) {
    finished_ = true;
    loop_->quit();
  }
  return QObject::eventFilter(watched, event);
}

namespace {

bool CallerWent(const QObject* caller, const QPointer<const QObject>& guard) { return caller && !guard; }

}  // namespace

TModalAnswer RunModal(QWidget& window, const QObject* caller, int closeResult) {
  TModalAnswer answer;
  QPointer<QWidget> self(&window);
  QPointer<const QObject> callerGuard(caller);
  QPointer<QWidget> owner(window.parentWidget());
  // Noted before the run, since afterwards a null guard could mean an owner that went or none at
  // all.
  const bool watchOwner = !owner.isNull();
  // The run is the window's child: a Finish from the window's own code ends it.
  QPointer<TModalRun> run(new TModalRun(&window));
  const int result = run->Exec(closeResult);
  if (!self) return answer;
  // The window lives on and may be run again; runs left behind would pile up as its children and
  // keep filtering its events.
  delete run;
  if (CallerWent(caller, callerGuard) || (watchOwner && !owner)) {
    answer.end = TModalEnd::CallerGone;
    return answer;
  }
  answer.end = TModalEnd::Answered;
  answer.result = result;
  return answer;
}

TModalAnswer RunModal(QDialog& dialog, const QObject* caller) {
  TModalAnswer answer;
  QPointer<QDialog> self(&dialog);
  QPointer<const QObject> callerGuard(caller);
  QPointer<QWidget> owner(dialog.parentWidget());
  const bool watchOwner = !owner.isNull();
  // Hidden without done() (its owner went, see form_ptr.h) is a cancel.
  dialog.setResult(QDialog::Rejected);
  {
    const TModalRunCount running;
    dialog.exec();
  }
  if (!self) return answer;
  if (CallerWent(caller, callerGuard) || (watchOwner && !owner)) {
    answer.end = TModalEnd::CallerGone;
    return answer;
  }
  answer.end = TModalEnd::Answered;
  const int result = dialog.result();
  // Other numbers given to done() pass unchanged: done(5) answers 5.
  answer.result = result == QDialog::Accepted ? kModalOk : result == QDialog::Rejected ? kModalCancel : result;
  return answer;
}

TMenuAnswer RunModal(QMenu& menu, const QPoint& at, const QObject* caller) {
  TMenuAnswer answer;
  QPointer<QMenu> self(&menu);
  QPointer<const QObject> callerGuard(caller);
  QAction* chosen = menu.exec(at);
  // A lost caller is reported even when the menu went with it. A menu dismissed without a choice
  // counts as Answered, with a null action.
  if (CallerWent(caller, callerGuard)) answer.end = TModalEnd::CallerGone;
  if (!self || CallerWent(caller, callerGuard)) return answer;
  answer.end = TModalEnd::Answered;
  answer.chosen = chosen;
  return answer;
}

Qt::DropAction RunModal(QDrag& drag, Qt::DropActions actions, Qt::DropAction preferred, const QObject* caller) {
  QPointer<const QObject> callerGuard(caller);
  const Qt::DropAction done = drag.exec(actions, preferred);
  // IgnoreAction keeps a finished move from being followed up for a caller that went. The drag is
  // not touched after exec, as Qt deletes it.
  return CallerWent(caller, callerGuard) ? Qt::IgnoreAction : done;
}

TWaitEnd TModalWait::Run(const QObject* caller, int limitMs) {
  if (quit_) {  // answered before the wait began
    quit_ = false;
    return TWaitEnd::Done;
  }
  QPointer<const QObject> callerGuard(caller);
  QEventLoop loop;
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&loop, &timedOut] {
    timedOut = true;
    loop.quit();
  });
  // A negative limit waits without end; 0 runs out as soon as the loop turns.
  if (limitMs >= 0) limit.start(limitMs);
  if (caller) QObject::connect(caller, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop_ = &loop;
  loop.exec(QEventLoop::DialogExec);
  // The wait may belong to the caller: nothing of it is touched once the caller went.
  if (CallerWent(caller, callerGuard)) return TWaitEnd::CallerGone;
  const bool answered = quit_;
  quit_ = false;
  // An answer wins over a limit that ran out in the same wait.
  return answered || !timedOut ? TWaitEnd::Done : TWaitEnd::TimedOut;
}

void TModalWait::Quit() {
  quit_ = true;
  if (loop_) loop_->quit();
}
