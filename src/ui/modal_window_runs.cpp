#include "ui/modal_window_runs.h"

#include <QDialog>
#include <QEvent>
#include <QWidget>

#include "ui/dialogs/modal_run.h"

TShownWatch::TShownWatch(QWidget* window) : window_(window) {
  window->installEventFilter(this);
  connect(window, &QObject::destroyed, this, [this] { emit finished(kModalCancel); });
}

bool TShownWatch::isVisible() const { return window_ && window_->isVisible(); }

bool TShownWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
    emit finished(kModalCancel);
  return QObject::eventFilter(watched, event);
}

namespace {

// Shows window application-modal and waits until it hides, closes or is
// freed; the answer's result is what result() reads from the window then.
template <class Window, class Result>
TModalAnswer RunWatched(Window* window, const QObject* caller, Result result) {
  TModalAnswer answer;
  if (!window || window->isVisible()) return answer;
  QPointer<Window> self(window);
  QPointer<const QObject> callerGuard(caller);
  QPointer<QWidget> owner(window->parentWidget());
  const bool watchOwner = !owner.isNull();
  const Qt::WindowModality modality = window->windowModality();
  TShownWatch watch(window);
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  if (window->isVisible()) WaitWhileShown(&watch);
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

}  // namespace

TModalAnswer RunModalWindow(QDialog* dialog, const QObject* caller) {
  if (dialog) dialog->setResult(QDialog::Rejected);
  return RunWatched(dialog, caller,
                    [](const QDialog& shown) { return shown.result() == QDialog::Accepted ? kModalOk : kModalCancel; });
}

TModalAnswer RunModalWindow(TAdvToolBarFormPatched* window, const QObject* caller) {
  return RunWatched(window, caller, [](const TAdvToolBarFormPatched&) { return kModalCancel; });
}
