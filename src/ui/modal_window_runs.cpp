/*
 * Runs a plain window modally by turning its hiding, closing or destruction into the finished
 * signal that ends the wait. The watch lives on RunModalWindow's stack for the run.
 */
#include "ui/modal_window_runs.h"

#include <QEvent>
#include <QWidget>

#include "ui/dialogs/modal_run.h"

TShownWatch::TShownWatch(QWidget* window) : window_(window) {
  window->installEventFilter(this);
  // By the time destroyed arrives, window_ is already null, so isVisible answers false.
  connect(window, &QObject::destroyed, this, [this] { emit finished(kModalCancel); });
}

bool TShownWatch::isVisible() const { return window_ && window_->isVisible(); }

bool TShownWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
    emit finished(kModalCancel);
  // Passing the event on lets the window still handle it.
  return QObject::eventFilter(watched, event);
}

TModalAnswer RunModalWindow(TAdvToolBarFormPatched* window, const QObject* caller) {
  if (!window) return {};
  TShownWatch watch(window);
  return RunShownModal(window, caller, [&watch](TAdvToolBarFormPatched*) { WaitWhileShown(&watch); },
                       [](const TAdvToolBarFormPatched&) { return kModalCancel; });
}
