#include "ui/dialogs/modal_run.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

TModalRun::TModalRun(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

TModalRun::~TModalRun() {
  if (loop_) loop_->quit();
}

int TModalRun::Exec(int closeResult) {
  if (!window_ || loop_) return closeResult;
  result_ = closeResult;
  finished_ = false;
  const Qt::WindowModality old = window_->windowModality();
  window_->setWindowModality(Qt::ApplicationModal);
  window_->show();
  QEventLoop loop;
  loop_ = &loop;
  // The window (and this run, its child) may be freed while the loop runs.
  QPointer<TModalRun> self(this);
  if (!finished_) loop.exec(QEventLoop::DialogExec);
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
  if (watched == window_ && (event->type() == QEvent::Close || orphaned) && loop_ && !finished_) {
    finished_ = true;
    loop_->quit();
  }
  return QObject::eventFilter(watched, event);
}
