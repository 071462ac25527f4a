// RunModal for the plain windows of the program (base form) held by a
// handle: the same guard as for a TDialogForm (dialog_form.h), the answer
// says whether the window or the caller went during the run. A QDialog held
// by a handle runs through RunModal(QDialog&) (dialogs/modal_run.h). Main thread.
//
//   TFormPtr<TAdvToolBarFormPatched> window = MakeForm<...>(owner);
//   if (RunModal(window, this).end == TModalEnd::CallerGone) return;
#pragma once

#include <QObject>
#include <QPointer>

#include "ui/dialog_form.h"

// A plain window has no result of its own: Answered when it hid, with kModalCancel.
TModalAnswer RunModalWindow(TAdvToolBarFormPatched* window, const QObject* caller);

// Tells a wait (WaitWhileShown) that the watched window hid, closed or was
// freed; the same signal a TDialogForm sends.
class TShownWatch : public QObject {
  Q_OBJECT
 public:
  explicit TShownWatch(QWidget* window);
  bool isVisible() const;

 signals:
  void finished(int result);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
};
