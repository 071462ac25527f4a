/*
 * Ends, sizes and runs modal windows. Buttons and keys lead to Accept, Apply or Reject; the
 * default Accept and Reject store a result through EndModal and close the window, and hideEvent
 * then reports that result with finished. RunModalWindow starts a hidden window with no result,
 * waits until it is gone and reads the result back, so a window closed without one counts as
 * cancelled.
 */
#include "ui/dialog_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/controls/glow_button.h"
#include "ui/form_translation.h"
#include "ui/dialogs/modal_run.h"
#include "ui/theme/button_pictures.h"
#include "ui/window_services.h"

TDialogForm::TDialogForm(QWidget* owner) : TAdvToolBarFormPatched(owner) {}

TDialogForm::~TDialogForm() = default;

// The result is stored before close() because closing hides the window, and hideEvent sends
// modalResult_ with finished.
void TDialogForm::EndModal(int result) {
  modalResult_ = result;
  close();
}

void TDialogForm::Accept() { EndModal(kModalOk); }

void TDialogForm::Reject() { EndModal(kModalCancel); }

TDialogButtonRow TDialogForm::AddButtonRow(TDialogButtons buttons) {
  TDialogButtonRow foot;
  foot.row = new QWidget(this);
  foot.row->setObjectName(QStringLiteral("PanelBottom"));
  auto* layout = new QHBoxLayout(foot.row);
  layout->addStretch(1);
  const auto add = [&](TDialogButton which, const char* name, const QString& caption, void (TDialogForm::*click)()) {
    if (!buttons.testFlag(which)) return static_cast<TTolvaGlowButton*>(nullptr);
    auto* button = new TTolvaGlowButton(caption, foot.row);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(true);
    MarkForMnemonic(button);
    layout->addWidget(button);
    // Calling through a member pointer still dispatches virtually, so a derived window's Accept,
    // Apply or Reject runs.
    connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return button;
  };
  foot.ok = add(TDialogButton::Ok, "btn_ok", QStringLiteral("&Ok"), &TDialogForm::Accept);
  foot.apply = add(TDialogButton::Apply, "btn_apply", QStringLiteral("Použít"), &TDialogForm::Apply);
  foot.cancel = add(TDialogButton::Cancel, "btn_cancel", QStringLiteral("Zrušit"), &TDialogForm::Reject);
  if (foot.ok) SetDefaultButton(foot.ok);
  if (FormLayout()) FormLayout()->addWidget(foot.row);
  AssignPicturesByClass({"TTolvaGlowButton"}, foot.row);
  return foot;
}

void TDialogForm::SetDefaultButton(QPushButton* button) {
  if (defaultButton_) defaultButton_->setDefault(false);
  defaultButton_ = button;
  if (button) button->setDefault(true);
}

QPushButton* TDialogForm::DefaultButton() const { return defaultButton_.data(); }

void TDialogForm::keyPressEvent(QKeyEvent* event) {
  // Shift and the keypad flag still count as plain, so Enter on the keypad works like Return.
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  switch (event->key()) {
    case Qt::Key_Escape:
      event->accept();
      Reject();
      return;
    case Qt::Key_F1:
      if (!plain) break;
      event->accept();
      ShowHelp(this, HelpContext());
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A focused button presses itself; what reaches the window presses the default.
      if (!plain || !defaultButton_ || !defaultButton_->isEnabled() || !defaultButton_->isVisible()) break;
      event->accept();
      defaultButton_->click();
      return;
    default: break;
  }
  TAdvToolBarFormPatched::keyPressEvent(event);
}

void TDialogForm::hideEvent(QHideEvent* event) {
  TAdvToolBarFormPatched::hideEvent(event);
  // A minimised window gets a hide event too but still counts as visible, so finished is not sent
  // for it.
  if (!isVisible()) emit finished(modalResult_);
}

void TDialogForm::showEvent(QShowEvent* event) {
  if (!sized_) {
    sized_ = true;
    // An explicit resize() sets WA_Resized, so a window that chose its own size keeps it.
    if (isWindow() && !testAttribute(Qt::WA_Resized)) SizeToLayout();
  }
  TAdvToolBarFormPatched::showEvent(event);
}

// As large as the layout asks, never beyond the screen's free area (the
// base then places it; a stored placement still wins).
void TDialogForm::SizeToLayout() {
  QScreen* where = parentWidget() ? parentWidget()->screen() : screen();
  if (!where) return;
  const QSize wanted = sizeHint().expandedTo(minimumSizeHint()).expandedTo(minimumSize());
  // The frame the window system draws around it takes room of the area too.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // Example: a free area of 1920 x 1040 with frame margins of 8, 31, 8 and 8 leaves 1904 x 1001.
  const QSize room = where->availableGeometry().size().shrunkBy(frame);
  resize(wanted.boundedTo(room));
}

TModalAnswer RunModalWindow(TDialogForm* window, const QObject* caller) {
  // Clears the result of an earlier run; one set while the window was hidden is dropped as well.
  if (window && !window->isVisible()) window->SetModalResult(kModalNone);
  return RunShownModal(window, caller, [](TDialogForm* shown) { WaitWhileShown(shown); }, [](const TDialogForm& shown) {
    return shown.ModalResult() == kModalNone ? kModalCancel : shown.ModalResult();
  });
}
