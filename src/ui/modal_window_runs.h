// RunModal for windows that are not a TDialogForm: Qt's own dialogs (print,
// file) and QDialog windows, and the plain windows of the program (base
// form). The same guard as for a TDialogForm (dialog_form.h): the answer
// says whether the window or the caller went during the run. Main thread.
//
//   TFormPtr<QPrintDialog> dialog(new QPrintDialog(&printer, owner));
//   if (!RunModal(dialog, this).Accepted()) return;
#pragma once

#include <QObject>
#include <QPointer>

#include "ui/dialog_form.h"

class QDialog;

// Ends with the dialog's own result: Accepted is kModalOk, anything else kModalCancel.
TModalAnswer RunModalWindow(QDialog* dialog, const QObject* caller);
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
