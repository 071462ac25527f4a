// TDialogForm: the base of every modal window, and RunModal, the one way to
// run one. Main thread.
//
//   make    MakeForm<TMyDialog>(owner, ...)     -> TFormPtr<TMyDialog>, the one owner
//   run     RunModal(form, this)                -> TModalAnswer (how it ended, the result)
//   result  the window's own typed getters, read only when answer.Accepted()
//           (or answer.Answered() for a result of its own)
//   free    the handle frees the window when it goes out of scope
//
// The base gives every dialog the same keys and foot: Esc is Cancel (Reject),
// Return presses the default button (the row's Ok), F1 opens the window's
// help context; AddButtonRow builds the Ok / Použít / Zrušit row. The first
// show sizes the window from its layout within the screen's free area, unless
// the window was sized or a placement was stored.
#pragma once

#include <QFlags>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <type_traits>

#include "ui/base_form.h"
#include "ui/dialogs/modal_run.h"

class TTolvaGlowButton;

// The buttons of the foot row, in this order from the left.
enum class TDialogButton : std::uint8_t { Ok = 0x1, Apply = 0x2, Cancel = 0x4 };
Q_DECLARE_FLAGS(TDialogButtons, TDialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDialogButtons)

// The foot row AddButtonRow built; a button not asked for is null.
struct TDialogButtonRow {
  QWidget* row = nullptr;
  TTolvaGlowButton* ok = nullptr;  // the default button: Return presses it
  TTolvaGlowButton* apply = nullptr;
  TTolvaGlowButton* cancel = nullptr;
};

class TDialogForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  explicit TDialogForm(QWidget* owner = nullptr);
  ~TDialogForm() override;

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Ends the run with result: sets it and closes the window.
  void EndModal(int result);

  // Adds the foot row (object names btn_ok, btn_apply, btn_cancel; Czech
  // captions until translated) to the window's layout; Ok calls Accept,
  // Použít Apply, Zrušit Reject. Ok becomes the default button.
  TDialogButtonRow AddButtonRow(TDialogButtons buttons);
  // The button Return presses (when enabled); the row's Ok unless set.
  void SetDefaultButton(QPushButton* button);
  QPushButton* DefaultButton() const;

 signals:
  // The window went out of sight with this modal result.
  void finished(int result);

 protected:
  // Ok: ends the run with kModalOk. A window that checks or saves first overrides it.
  virtual void Accept();
  // Esc and Zrušit: ends the run with kModalCancel. Override to ask before dropping changes.
  virtual void Reject();
  // Použít: nothing unless overridden.
  virtual void Apply() {}

  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SizeToLayout();

  QPointer<QPushButton> defaultButton_;
  int modalResult_ = kModalNone;
  bool sized_ = false;
};

// Shows the window application-modal and waits until it hides, closes or is
// freed. caller (usually `this` of the code that runs it) is watched too:
// after anything but Answered, touch neither the window nor the caller.
TModalAnswer RunModalWindow(TDialogForm* window, const QObject* caller);

// A window held by a handle: a TDialogForm, a plain window of the program
// (modal_window_runs.h) or a QDialog (RunModal(QDialog&), dialogs/modal_run.h).
template <class T>
TModalAnswer RunModal(const TFormPtr<T>& form, const QObject* caller = nullptr) {
  if constexpr (std::is_base_of_v<QDialog, T>) {
    if (!form) return {};
    return RunModal(static_cast<QDialog&>(*form), caller);
  } else {
    return RunModalWindow(form.get(), caller);
  }
}
