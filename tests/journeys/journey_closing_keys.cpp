/*
 * Queues the closing steps on the journey and returns before they run. The list is therefore
 * looked up through its callback at each use, and the main form, captured by reference, must
 * outlive the steps.
 */
#include "journey_closing_keys.h"

#include <QApplication>
#include <QWidget>

#include "journey_driver.h"
#include "shell/main_form.h"
#include "ui/dialogs/query_dialog.h"

namespace {

// Offscreen nobody gives a window back its focus when one over it closes.
void ActivateForKeys(QWidget* window) {
  // Without a modal window or a focused widget, Press falls back to the active window, so
  // activation comes first.
  if (window && QApplication::activeWindow() != window) {
    window->activateWindow();
    QApplication::processEvents();
  }
}

}  // namespace

void CloseTheListAndKeepTheProgramByKeys(TJourney& j, TMainForm& form, std::function<QWidget*()> list) {
  j.Do("close the list with Esc", [list] {
    ActivateForKeys(list());
    Press(Qt::Key_Escape);
  });
  j.WaitUntil("the list is gone", [list] { return list() == nullptr; });
  j.Do("press Esc on the home page", [&form] {
    ActivateForKeys(&form);
    Press(Qt::Key_Escape);
  });
  j.Step("the program asks whether to quit", [] { return qobject_cast<TTolvaQueryDialog*>(ModalWindow()) != nullptr; },
         [] { Press(Qt::Key_Escape); });
  j.WaitUntil("the program stays", [&form] { return !ModalWindow() && form.isVisible(); });
}
